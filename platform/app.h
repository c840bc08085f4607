// What the front end hands the game for the run: the preferences store, the
// outside services and the player's settings. The game reaches them only here.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_log.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace pd {

struct AppServices {
    Store* store = nullptr;
    Services* services = nullptr;
    Settings settings;
    // Keeps `settings` where the front end keeps them (settings.json, the
    // browser's storage); none: they last for this run only.
    std::function<bool(const Settings&)> saveSettings;
    EventLog eventsSent;  // every design event, in order sent (state dumps)
    int hapticsLight = 0;
    int hapticsMedium = 0;
};

// The services of this app run. Front ends and tests install theirs; without
// one, a run gets an in-memory store and in-memory services.
AppServices& App();
void SetApp(AppServices* app);

// Writes App().settings through the front end's saver; true when kept (or nothing keeps them).
bool SaveAppSettings();

// Sends a design event through the analytics service and remembers it.
void SendDesignEventToServices(std::string_view name);

}  // namespace pd
