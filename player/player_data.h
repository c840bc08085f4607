// The truck's configuration and upgrade record: a data asset shared by the
// truck, the spawners and both ways of upgrading. Upgrades change it in memory
// for the rest of the app run; it is never saved.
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
};

}  // namespace pd
