// The helicopter that empties the pens. Its flight comes with the transport;
// until then its descent routine ends at once.
#pragma once
#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

class HeliPickObj : public Behaviour {
public:
    static Ref<HeliPickObj> instance;
    void Awake() override;
    Routine HeliMov();
};

}  // namespace pd
