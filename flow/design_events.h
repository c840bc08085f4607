// Every design event name the game sends to the analytics service.
#pragma once
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/text_format.h"

namespace pd::events {

inline constexpr const char* kAppsFlyerStarted = "AppsFlyerSDK:Started";
inline constexpr const char* kFacebookInit = "Facebook:Init";
inline constexpr const char* kFacebookInitialized = "Facebook:Initialized";
inline constexpr const char* kFlurryInit = "Flurry:Init";
inline constexpr const char* kTutorialComplete = "TutorialComplete";

// A name joined from two texts on the stack: the names are short, so sending
// one (a catch, a delivery) costs no heap allocation; a longer one still works.
class EventName {
public:
    EventName(std::string_view head, std::string_view tail) {
        if (head.size() + tail.size() <= kInline) {
            std::memcpy(inline_, head.data(), head.size());
            std::memcpy(inline_ + head.size(), tail.data(), tail.size());
            size_ = head.size() + tail.size();
        } else {
            long_.append(head).append(tail);
        }
    }
    std::string_view view() const { return long_.empty() ? std::string_view(inline_, size_) : long_; }
    operator std::string_view() const { return view(); }
    friend bool operator==(const EventName& e, std::string_view s) { return e.view() == s; }
    friend std::ostream& operator<<(std::ostream& os, const EventName& e) { return os << e.view(); }

private:
    static constexpr size_t kInline = 96;
    char inline_[kInline];
    size_t size_ = 0;
    std::string long_;
};

// Names joined with a text, without a separator.
inline EventName BuildingUnlocked(std::string_view building) { return {"BuildingUnlocked:", building}; }
inline EventName BuildingUpgraded(std::string_view building) { return {"BuildingUpgraded:", building}; }
inline EventName ObjectPicked(std::string_view station) { return {"ObjectPicked:", station}; }
inline EventName ObjectDroped(std::string_view station) { return {"ObjectDroped:", station}; }
// Upgrades carry their increment in its default decimal form.
inline EventName UpgradeSpeed(int increment) { return {"Upgrade:Speed:", std::to_string(increment)}; }
inline EventName UpgradeStack(int increment) { return {"Upgrade:Stack:", std::to_string(increment)}; }
inline EventName UpgradeRange(float increment) { return {"Upgrade:Range:", ShortestFloat(increment)}; }
inline EventName UpgradeCatchingSpeed(float increment) { return {"Upgrade:CatchingSpeed:", ShortestFloat(increment)}; }

}  // namespace pd::events
