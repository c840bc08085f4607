// Every design event name the game sends to the analytics service.
#pragma once
#include <string>
#include <string_view>

#include "platform/text_format.h"

namespace pd::events {

inline constexpr const char* kAppsFlyerStarted = "AppsFlyerSDK:Started";
inline constexpr const char* kFacebookInit = "Facebook:Init";
inline constexpr const char* kFacebookInitialized = "Facebook:Initialized";
inline constexpr const char* kFlurryInit = "Flurry:Init";
inline constexpr const char* kTutorialComplete = "TutorialComplete";

// Names joined with a text, without a separator.
inline std::string BuildingUnlocked(std::string_view building) { return "BuildingUnlocked:" + std::string(building); }
inline std::string BuildingUpgraded(std::string_view building) { return "BuildingUpgraded:" + std::string(building); }
inline std::string ObjectPicked(std::string_view station) { return "ObjectPicked:" + std::string(station); }
inline std::string ObjectDroped(std::string_view station) { return "ObjectDroped:" + std::string(station); }
// Upgrades carry their increment in its default decimal form.
inline std::string UpgradeSpeed(int increment) { return "Upgrade:Speed:" + std::to_string(increment); }
inline std::string UpgradeStack(int increment) { return "Upgrade:Stack:" + std::to_string(increment); }
inline std::string UpgradeRange(float increment) { return "Upgrade:Range:" + ShortestFloat(increment); }
inline std::string UpgradeCatchingSpeed(float increment) { return "Upgrade:CatchingSpeed:" + ShortestFloat(increment); }

}  // namespace pd::events
