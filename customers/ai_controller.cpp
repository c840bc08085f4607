#include "customers/ai_controller.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(AIController, Behaviour) { t.Field("OnAIReachedDestination", &AIController::OnAIReachedDestination); }
}  // namespace pd
