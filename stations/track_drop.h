// The delivery truck. Driving between pen and pick-up comes with the
// transport; until then sending it back does nothing.
#pragma once
#include "platform/object.h"

namespace pd {

class TrackDrop : public Behaviour {
public:
    void MoveToPick() {}
    void MoveToDrop() {}
};

}  // namespace pd
