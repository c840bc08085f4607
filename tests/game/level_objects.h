// The level-wide objects every purchase test needs: design events, the store
// wrapper, the building registry and the cash manager with its two texts; and
// standing on a pad, as the truck does, with the payments the cash saw.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "flow/popups.h"
#include "flow/service_startup.h"
#include "platform/camera.h"
#include "platform/game_time.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "production/building_manager.h"

namespace pd::testing {

inline ResourceManager* MakeLevelObjects(Runtime& rt) {
    GameObject* level = rt.CreateObject("Level");
    level->AddComponent<GAEventManager>();
    level->AddComponent<LevelManager>();
    level->AddComponent<BuildingManager>();
    GameObject* c = rt.CreateObject("Cash");
    ResourceManager* cash = c->AddComponent<ResourceManager>();
    cash->cashText = rt.CreateObject("CashText", c)->AddComponent<Text>();
    cash->CareerLevelText = rt.CreateObject("CareerText", c)->AddComponent<Text>();
    return cash;
}

// The pads' popup on a screen canvas, its camera looking down at the ground
// from the south; inactive until a pad shows it. One frame runs so it is the
// popup every pad finds.
inline UIController* MakePadPopup(Runtime& rt) {
    GameObject* canvas = rt.CreateObject("Pad UI");
    canvas->AddComponent<Canvas>();
    GameObject* cam = rt.CreateObject("Camera");
    cam->SetPosition({0.f, 10.f, -10.f});
    cam->SetRotation(EulerToQuat({45.f, 0.f, 0.f}));
    auto* ui = canvas->AddComponent<UIController>();
    ui->camera = cam->AddComponent<Camera>();
    GameObject* popup = rt.CreateObject("Popup", canvas);
    popup->AddComponent<RectTransform>();
    popup->SetActive(false);
    ui->popup = popup;
    ui->popupText = rt.CreateObject("Offer", popup)->AddComponent<Text>();
    ui->priceText = rt.CreateObject("Price", popup)->AddComponent<Text>();
    rt.Frame();
    return ui;
}

// One payment: how much left the cash, and when after the truck arrived.
struct Payment {
    int amount;
    float at;
};

// Stays on the pad for `seconds`, its routine started and stopped as its zone
// starts and stops it.
template <class Pad>
std::vector<Payment> StandOn(Runtime& rt, const ResourceManager& cash, Pad& pad, float seconds) {
    std::vector<Payment> paid;
    const float start = Time::time();
    pad.StartUpgrade();
    for (int i = 0, n = static_cast<int>(seconds * 60.f); i < n; ++i) {
        const int before = cash.startingCash;
        rt.Frame();
        if (cash.startingCash != before) paid.push_back({before - cash.startingCash, Time::time() - start});
    }
    pad.StopPlayerUpgrade();
    return paid;
}

inline int CountEvents(const Services& services, const std::string& name) {
    const auto& all = services.RecordedEvents();
    return static_cast<int>(std::count(all.begin(), all.end(), name));
}

}  // namespace pd::testing
