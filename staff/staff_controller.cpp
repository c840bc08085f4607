#include "staff/staff_controller.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(StaffController, Behaviour) { t.Field("anima", &StaffController::anima); }
}  // namespace pd
