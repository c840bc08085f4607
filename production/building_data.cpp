/*
 * Applies upgrade steps to a building's stats and replays them up to a saved level. Applying a
 * step does not advance the level; the replay loop does that itself.
 */
#include "production/building_data.h"

#include <algorithm>

namespace pd {

void BuildingData::UpdateBuildingStats() {
    // A level outside the steps (locked, or past the last) has nothing to apply.
    if (currentUpgradeLevel < 0 || currentUpgradeLevel >= UpgradeCount()) return;
    for (const UpgradeAffect& a : upgradeAffects[static_cast<size_t>(currentUpgradeLevel)].upgradeAffect) {
        switch (a.currentUpgradeEffect) {
            case UpgradeType::IncreaseSpeed: processingSpeed += a.multiplier; break;
            // Each effect is cut to a whole number on its own, so two of 1.5 add 2, not 3.
            case UpgradeType::IncreaseStack: stackCapacity += static_cast<int>(a.multiplier); break;  // toward zero
            case UpgradeType::IncreaseCapacity: seatingCapacity += static_cast<int>(a.multiplier); break;
        }
    }
}

void BuildingData::RestoreLevel(int savedLevel) {
    // Only the first call replays; later ones return even if given a higher level.
    if (restored_) return;
    restored_ = true;
    // The level equals the number of steps done: from level 0, a saved 2 applies steps 0 and 1.
    // With three steps, a saved 5 stops at 3.
    const int target = std::min(savedLevel, UpgradeCount());
    while (currentUpgradeLevel < target) {
        if (!IsLocked()) UpdateBuildingStats();
        ++currentUpgradeLevel;
    }
}

PD_ASSET(BuildingData, Asset) {
    t.Field("buildingPrefab", &BuildingData::buildingPrefab);
    t.Field("image", &BuildingData::image);
    t.Field("buildingName", &BuildingData::buildingName);
    t.Field("currentUpgradeLevel", &BuildingData::currentUpgradeLevel);
    t.Field("baseUpgradePrice", &BuildingData::baseUpgradePrice);
    t.Field("upgradePriceMultiplier", &BuildingData::upgradePriceMultiplier);
    t.Field("seatingCapacity", &BuildingData::seatingCapacity);
    t.Field("processingSpeed", &BuildingData::processingSpeed);
    t.Field("stackCapacity", &BuildingData::stackCapacity);
    t.Field("upgradeAffects", &BuildingData::upgradeAffects);
}

}  // namespace pd
