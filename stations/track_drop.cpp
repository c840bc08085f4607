#include "stations/track_drop.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(TrackDrop, Behaviour) {
    t.Op("MoveToPick", &TrackDrop::MoveToPick);
    t.Op("MoveToDrop", &TrackDrop::MoveToDrop);
}
}  // namespace pd
