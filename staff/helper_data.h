// A staff worker's record: one shared data asset per worker. Its pad and the
// reception's panel change it in memory for the rest of the app run; its
// level is saved by the pad and brought back once per app run.
#pragma once
#include <string>
#include <vector>

#include "core/game_types.h"
#include "core/upgrades.h"
#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class HelperData : public Asset {
public:
    Ref<GameObject> helperPrefab;  // kept for the content; nothing reads it
    std::string image;             // picture (sprite name) on the upgrade panel
    std::string helperName;        // display name and saved-key prefix
    int currentUpgradeLevel = 0;   // 0 not unlocked, 1 unlocked, n + 1 upgraded n times
    int baseUpgradePrice = 0;
    float upgradePriceMultiplier = 1.f;
    float speed = 0.f;                          // raised by IncreaseSpeed
    int stackCapacity = 0;                      // the worker's load size
    std::vector<TotalUpgrades> upgradeAffects;  // entry L takes the level from L to L + 1 (L >= 1)

    // Applies step currentUpgradeLevel; the caller raises the level afterwards.
    void UpdateBuildingStats();
    // A step is left to buy: the unlock, or an upgrade while an entry beyond
    // the current level remains.
    bool CanUpgrade() const { return static_cast<int>(upgradeAffects.size()) - 2 >= currentUpgradeLevel; }

    // Brings the record up to a saved level: the unlock, then each step in
    // order. The record outlives a death reload, so this acts once per app
    // run; later calls (a reload) do nothing. A saved level beyond the steps
    // stops at the top.
    void RestoreLevel(int savedLevel);
    // RestoreLevel from the saved keys of the worker of that line: its level,
    // or 1 when only its unlock flag was saved.
    void RestoreSaved(BuildingType staffFloor);

private:
    PD_REGISTRY_FRIEND(HelperData);
    bool restored_ = false;
};

}  // namespace pd
