// Upgrade steps shared by the truck, building and staff records: each record
// holds one step per level.
#pragma once
#include <vector>

#include "core/game_types.h"

namespace pd {

struct UpgradeAffect {
    UpgradeType currentUpgradeEffect = UpgradeType::IncreaseCapacity;
    float multiplier = 0.f;  // an amount added to the named value, not a factor
    static void Describe(StructBuilder<UpgradeAffect>& f) {
        f.Field("currentUpgradeEffect", &UpgradeAffect::currentUpgradeEffect);
        f.Field("multiplier", &UpgradeAffect::multiplier);
    }
};

struct TotalUpgrades {
    std::vector<UpgradeAffect> upgradeAffect;  // applied together as one step
    static void Describe(StructBuilder<TotalUpgrades>& f) { f.Field("upgradeAffect", &TotalUpgrades::upgradeAffect); }
};

}  // namespace pd
