// The building record: one shared data asset per building (pen, machine,
// hanger, level gate). Pads and upgrade panels change it in memory for the
// rest of the app run; only its level is saved, by the pad.
#pragma once
#include <string>
#include <vector>

#include "core/upgrades.h"
#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class BuildingData : public Asset {
public:
    Ref<GameObject> buildingPrefab;  // kept for the content; nothing reads it
    std::string image;               // icon (sprite name) on the upgrade panel
    std::string buildingName;        // display name, saved-key prefix, design-event suffix
    int currentUpgradeLevel = -1;    // -1 locked, 0 unlocked, n upgraded n times
    int baseUpgradePrice = 0;        // unlock price and base of every upgrade price
    float upgradePriceMultiplier = 1.f;
    int seatingCapacity = 0;                    // raised by IncreaseCapacity
    float processingSpeed = 0.f;                // raised by IncreaseSpeed
    int stackCapacity = 0;                      // handed to the building's piles as maxStack
    std::vector<TotalUpgrades> upgradeAffects;  // entry k takes the level from k to k + 1

    int UpgradeCount() const { return static_cast<int>(upgradeAffects.size()); }
    bool IsLocked() const { return currentUpgradeLevel < 0; }
    // Unlocked and no step left to buy.
    bool IsFullyUpgraded() const {
        return !IsLocked() && (UpgradeCount() == 0 || currentUpgradeLevel >= UpgradeCount());
    }
    // A step is left to buy (the unlock condition is the pad's business).
    bool CanUpgrade() const { return UpgradeCount() >= 1 && currentUpgradeLevel <= UpgradeCount() - 1; }
    // Applies step currentUpgradeLevel; the caller raises the level afterwards.
    void UpdateBuildingStats();
    void LoadData() {}  // the record keeps what the content and upgrades gave it

    // Brings the record up to a saved level: the unlock, then each step in
    // order. The record outlives a death reload, so this acts once per app
    // run; later calls (a reload, a second pad on the same record) do nothing.
    // A saved level beyond the steps stops at the top.
    void RestoreLevel(int savedLevel);

private:
    PD_REGISTRY_FRIEND(BuildingData);
    bool restored_ = false;
};

}  // namespace pd
