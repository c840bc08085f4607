/*
 * Rebuilds a worker's speed and stack capacity from its saved unlock flag and level by replaying
 * upgrade steps. RestoreSaved reads the keys, RestoreLevel climbs one level at a time, and
 * UpdateBuildingStats adds the current level's effects to the fields. Those additions pile up in
 * the shared asset, so restored_ keeps the replay from running twice.
 */
#include "staff/helper_data.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/save_keys.h"

namespace pd {

void HelperData::UpdateBuildingStats() {
    if (currentUpgradeLevel < 0 || currentUpgradeLevel >= static_cast<int>(upgradeAffects.size())) return;
    for (const UpgradeAffect& a : upgradeAffects[static_cast<size_t>(currentUpgradeLevel)].upgradeAffect) {
        switch (a.currentUpgradeEffect) {
            case UpgradeType::IncreaseStack: stackCapacity += static_cast<int>(a.multiplier); break;  // toward zero
            case UpgradeType::IncreaseSpeed: speed += a.multiplier; break;
            case UpgradeType::IncreaseCapacity: break;
        }
    }
}

void HelperData::RestoreLevel(int savedLevel) {
    if (restored_) return;
    restored_ = true;
    // The unlock applies no step; every later level applies the step it leaves.
    const int top = std::max(1, static_cast<int>(upgradeAffects.size()) - 1);
    const int target = std::min(savedLevel, top);
    // With four entries and a saved level of 9, top is 3: going from 0 to 1 applies nothing, then
    // entries 1 and 2 are applied, ending at level 3.
    while (currentUpgradeLevel < target) {
        if (currentUpgradeLevel > 0) UpdateBuildingStats();
        ++currentUpgradeLevel;
    }
}

void HelperData::RestoreSaved(BuildingType staffFloor) {
    if (restored_) return;
    const int unlocked = LoadSavedInt(keys::StaffUnlocked(helperName, staffFloor));
    const int level = LoadSavedInt(keys::StaffLevel(helperName, staffFloor));
    // Without the unlock flag a saved level is ignored, and the call still uses up the one
    // restore.
    RestoreLevel(unlocked > 0 ? std::max(level, 1) : 0);
}

PD_ASSET(HelperData, Asset) {
    t.Field("helperPrefab", &HelperData::helperPrefab);
    t.Field("image", &HelperData::image);
    t.Field("helperName", &HelperData::helperName);
    t.Field("currentUpgradeLevel", &HelperData::currentUpgradeLevel);
    t.Field("baseUpgradePrice", &HelperData::baseUpgradePrice);
    t.Field("upgradePriceMultiplier", &HelperData::upgradePriceMultiplier);
    t.Field("speed", &HelperData::speed);
    t.Field("stackCapacity", &HelperData::stackCapacity);
    t.Field("upgradeAffects", &HelperData::upgradeAffects);
}

}  // namespace pd
