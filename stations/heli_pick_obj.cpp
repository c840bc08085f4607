#include "stations/heli_pick_obj.h"

#include "platform/types.h"

namespace pd {

Ref<HeliPickObj> HeliPickObj::instance;

void HeliPickObj::Awake() {
    if (!instance) instance = this;
}

// Not built yet: the helicopter does not fly.
Routine HeliPickObj::HeliMov() { co_return; }

PD_COMPONENT(HeliPickObj, Behaviour) {
    t.RoutineOp("HeliMov", &HeliPickObj::HeliMov);
    t.Static("instance", &HeliPickObj::instance);
}

}  // namespace pd
