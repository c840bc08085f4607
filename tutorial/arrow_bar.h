// The guidance arrow. Pointing at a target comes with the tutorials; until
// then setting a target does nothing.
#pragma once
#include "platform/object.h"

namespace pd {

class ArrowBar : public Behaviour {
public:
    void SetTarget(GameObject*) {}
};

}  // namespace pd
