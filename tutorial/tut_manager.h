// The guided camera tours. The tours themselves come with the tutorials; until
// then each tour is a routine that ends at once, so callers can already start
// them on their own behaviours and test whether one is running.
#pragma once
#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

class TutManager : public Behaviour {
public:
    static Ref<TutManager> instance;  // the first one created while none is live
    void Awake() override;

    Routine InitialTutorial();
    Routine InitialTutorial2();
    Routine InitialTutorial3();
    Routine FirstTutorial();
    Routine SecondTutorial();
    Routine ThirdTutorial();
    Routine FourthTutorial();
};

}  // namespace pd
