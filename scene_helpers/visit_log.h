// A zone handler for level designers: logs and counts who entered and left,
// to check a trigger zone's wiring without a station behind it.
#pragma once
#include "platform/object.h"

namespace pd {

class VisitLog : public Behaviour {
public:
    int enters = 0;
    int leaves = 0;
    void Entered(GameObject* visitor);
    void Left(GameObject* visitor);
};

}  // namespace pd
