/*
 * Brings the truck's record up to what was saved by replaying upgrade records and then adding the
 * separately bought amounts. UpdatePlayerStats applies the record at the current level and leaves
 * the level alone, so the caller raises it afterwards.
 */
#include "player/player_data.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/save_keys.h"

namespace pd {

namespace {
int Bought(const char* key) { return std::max(0, LoadSavedInt(key)); }  // never saved reads -1
}  // namespace

void PlayerData::RestoreSaved() {
    if (restored_) return;
    restored_ = true;
    // A saved level beyond the records is capped, 7 with 5 records giving 5; one never saved reads
    // -1 and, from level 0, runs no step.
    const int level = std::min(LoadSavedInt(keys::BuildingLevel(keys::kPlayerPadName)), UpgradeCount());
    // From level 0 to a saved 2 this applies records 0 and 1.
    while (currentUpgradeLevel < level) {
        UpdatePlayerStats();
        ++currentUpgradeLevel;
    }
    speed += static_cast<float>(Bought(keys::kPlayerSpeedBought));
    stack += Bought(keys::kPlayerStackBought);
    // Saved as whole thousandths: 1500 adds 1.5.
    Range += static_cast<float>(Bought(keys::kPlayerRangeBought)) / 1000.f;
}

void PlayerData::UpdatePlayerStats() {
    // A level outside the records, such as the one past the last, applies nothing.
    if (currentUpgradeLevel < 0 || currentUpgradeLevel >= static_cast<int>(upgradeAffects.size())) return;
    for (const UpgradeAffect& a : upgradeAffects[static_cast<size_t>(currentUpgradeLevel)].upgradeAffect) {
        switch (a.currentUpgradeEffect) {
            case UpgradeType::IncreaseStack: stack += static_cast<int>(a.multiplier); break;  // toward zero
            case UpgradeType::IncreaseSpeed: speed += a.multiplier; break;
            case UpgradeType::IncreaseCapacity: break;  // nothing for the truck
        }
    }
}

PD_ASSET(PlayerData, Asset) {
    t.Field("currentUpgradeLevel", &PlayerData::currentUpgradeLevel);
    t.Field("baseUpgradePrice", &PlayerData::baseUpgradePrice);
    t.Field("upgradePriceMultiplier", &PlayerData::upgradePriceMultiplier);
    t.Field("speed", &PlayerData::speed);
    t.Field("stack", &PlayerData::stack);
    t.Field("Range", &PlayerData::Range);
    t.Field("NoToReducePickRate", &PlayerData::NoToReducePickRate);
    t.Field("playerHealth", &PlayerData::playerHealth);
    t.Field("upgradeAffects", &PlayerData::upgradeAffects);
    t.Field("charactersData", &PlayerData::charactersData);
}

}  // namespace pd
