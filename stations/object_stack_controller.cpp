#include "stations/object_stack_controller.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(ObjectStackController, Behaviour) { t.Field("itemMoveTime", &ObjectStackController::itemMoveTime); }
}  // namespace pd
