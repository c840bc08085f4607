// The truck's configuration and upgrade record: a data asset shared by the
// truck, the spawners and both ways of upgrading. Upgrades change it in memory
// for the rest of the app run; what was bought (the truck pad's level and the
// panel's additions) is saved by the pad and the panel and brought back once
// per app run.
#pragma once
#include <string>
#include <vector>

#include "core/upgrades.h"
#include "platform/types.h"

namespace pd {

struct PlayerTotalUpgrades {
    std::string upgradeName;
    std::vector<UpgradeAffect> upgradeAffect;
    static void Describe(StructBuilder<PlayerTotalUpgrades>& f) {
        f.Field("upgradeName", &PlayerTotalUpgrades::upgradeName);
        f.Field("upgradeAffect", &PlayerTotalUpgrades::upgradeAffect);
    }
};

struct CharactersData {
    std::string animatorPath;
    static void Describe(StructBuilder<CharactersData>& f) { f.Field("animatorPath", &CharactersData::animatorPath); }
};

class PlayerData : public Asset {
public:
    int currentUpgradeLevel = 0;  // 0 or less: the pad is not bought yet
    int baseUpgradePrice = 0;
    float upgradePriceMultiplier = 1.f;
    float speed = 0.f;
    int stack = 0;
    float Range = 0.f;
    float NoToReducePickRate = 0.f;
    int playerHealth = 0;
    std::vector<PlayerTotalUpgrades> upgradeAffects;
    std::vector<CharactersData> charactersData;

    // Applies the upgrade record of the current level.
    void UpdatePlayerStats();
    int UpgradeCount() const { return static_cast<int>(upgradeAffects.size()); }

    // Brings the record up to what earlier runs bought: the truck pad's steps
    // up to its saved level, then the panel's saved additions. The record
    // outlives a death reload, so this acts once per app run.
    void RestoreSaved();

private:
    PD_REGISTRY_FRIEND(PlayerData);
    bool restored_ = false;
};

}  // namespace pd
