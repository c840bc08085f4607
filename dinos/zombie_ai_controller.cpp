#include "dinos/zombie_ai_controller.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(ZombieAIController, Behaviour) { t.Field("ParentSpawnObj", &ZombieAIController::ParentSpawnObj); }
}  // namespace pd
