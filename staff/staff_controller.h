// A staff worker. Walking between work points comes with the staff; for now
// it holds the animation controller whose carry layers the inventory sets.
#pragma once
#include "platform/animator.h"
#include "platform/object.h"

namespace pd {

class StaffController : public Behaviour {
public:
    Ref<Animator> anima;
    // Items still to bring to the current order; staff work comes later.
    int GetRemainingOrder() const { return 0; }
};

}  // namespace pd
