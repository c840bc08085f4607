// Every key the game saves, in one place, so all parts agree on names. All
// values are integers; composite keys are plain concatenations.
#pragma once
#include <string>
#include <string_view>

#include "core/game_types.h"

namespace pd::keys {

inline constexpr const char* kCash = "CurrentCoinCollected";        // balance; -1 until first start
inline constexpr const char* kCareerLevel = "CurrentCareerPP";      // 0..4
inline constexpr const char* kCareerLevelCash = "CareerLevelCash";  // earned toward the next level
inline constexpr const char* kTutorial1 = "tutorial1";              // cash tours: 1, 2, 3, 4 once run
inline constexpr const char* kTutorial2 = "tutorial2";
inline constexpr const char* kTutorial3 = "tutorial3";
inline constexpr const char* kTutorial4 = "tutorial4";
inline constexpr const char* kIntroTutorial1 = "intialtut1";  // opening tour steps
inline constexpr const char* kIntroTutorial2 = "intialtut2";
inline constexpr const char* kIntroTutorial3 = "intialtut3";
inline constexpr const char* kReducePickRate = "ReducePickRate";  // catching-speed upgrade bought
inline constexpr const char* kReceptionShown = "ReceptionShown";  // presence only
inline constexpr const char* kTutorialDone = "tutorialDone";      // presence only
inline constexpr const char* kSelectedCharacter = "selectedCharacter";
inline constexpr const char* kLevelNo = "LevelNo";
// What the upgrade panel added to the truck, on top of its record and the truck pad's steps.
inline constexpr const char* kPlayerSpeedBought = "PlayerSpeedBought";
inline constexpr const char* kPlayerStackBought = "PlayerStackBought";
inline constexpr const char* kPlayerRangeBought = "PlayerRangeBoughtMilli";  // thousandths of a unit

// The truck pad saves its level and payment under this name, as a building pad under its building's.
inline constexpr const char* kPlayerPadName = "Player";

// Key parts of the composite keys.
inline constexpr const char* kCurrentItemCount = "CurrentItemCount";
inline constexpr const char* kCurrentUpgradeLevel = "CurrentUpgradeLevel";
inline constexpr const char* kPricePaid = "PricePaid";
inline constexpr const char* kProductCount = "ProductCount";

// {buildingName}CurrentItemCount{ItemTypes}: a machine pile's top index.
inline std::string PileCount(std::string_view buildingName, ItemTypes item) {
    return std::string(buildingName) + kCurrentItemCount + std::string(EnumName(item));
}
// {buildingName}ProductCount{ItemTypes}: a machine's product pile's top index,
// apart from its input piles' keys so that an input and a product of one kind
// never overwrite each other.
inline std::string ProductPileCount(std::string_view buildingName, ItemTypes item) {
    return std::string(buildingName) + kProductCount + std::string(EnumName(item));
}
// {buildingName}CurrentUpgradeLevel: written after each unlock or upgrade.
inline std::string BuildingLevel(std::string_view buildingName) {
    return std::string(buildingName) + kCurrentUpgradeLevel;
}
// {buildingName}PricePaid: paid into the building's next step so far.
inline std::string BuildingPricePaid(std::string_view buildingName) { return std::string(buildingName) + kPricePaid; }
// {helperName}CurrentItemCount{BuildingType}: 1 once a staff member is unlocked.
inline std::string StaffUnlocked(std::string_view helperName, BuildingType type) {
    return std::string(helperName) + kCurrentItemCount + std::string(EnumName(type));
}
// {helperName}CurrentUpgradeLevel{BuildingType}: a staff member's level (1 unlocked), written after each purchase.
inline std::string StaffLevel(std::string_view helperName, BuildingType type) {
    return std::string(helperName) + kCurrentUpgradeLevel + std::string(EnumName(type));
}

// Whether a stored key belongs to the catalogue above (plain or composite):
// the progress reset removes exactly these.
bool IsCatalogued(std::string_view key);

}  // namespace pd::keys
