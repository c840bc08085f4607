// A holding station: the catchable dinosaur's own one-item station, and the pen.
#pragma once
#include "platform/object.h"

namespace pd {

class ObjectStackController : public Behaviour {
public:
    float itemMoveTime = 1.f;  // how long a catch takes
};

}  // namespace pd
