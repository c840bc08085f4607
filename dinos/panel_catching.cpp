// The panel's catching-speed purchase reaches every dinosaur out, and the
// ones spawned later, through the dinosaur registry.
#include "dinos/spawn_manager.h"
#include "player/upgrade_manager_ui.h"

namespace pd {

namespace {

void CatchFaster(float by) {
    SpawnManager* registry = SpawnManager::instance.get();
    if (!registry) return;
    registry->noToMinusItemPickRate = by;
    registry->DinoPickRateFaster(by);
}

const bool kConnected = (UpgradeManagerUi::CatchingSpeedBought().Connect(CatchFaster), true);

}  // namespace

}  // namespace pd
