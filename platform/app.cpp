/*
 * Reaches the run's services through one global pointer, so saving settings and sending events act
 * on whichever set is installed.
 */
#include "platform/app.h"

#include <memory>

#include "platform/game_time.h"

namespace pd {

namespace {
AppServices* g_app = nullptr;

AppServices& Fallback() {
    // Statics, so the pointers app holds stay valid between calls.
    static MemoryStore store;
    static Services services = MakeMemoryServices([] { return static_cast<double>(Time::time()); });
    static AppServices app{&store, &services, Settings{}, {}, {}, 0, 0};
    return app;
}
}  // namespace

AppServices& App() { return g_app ? *g_app : Fallback(); }
// Keeps only the pointer, so the object must outlive its use; null brings back the fallback.
void SetApp(AppServices* app) { g_app = app; }

bool SaveAppSettings() {
    AppServices& a = App();
    return !a.saveSettings || a.saveSettings(a.settings);
}

void SendDesignEventToServices(std::string_view name) {
    AppServices& a = App();
    // Logged before the null checks, so an event is remembered even without analytics.
    a.eventsSent.push_back(name);
    if (a.services && a.services->analytics) a.services->analytics->DesignEvent(name);
}

}  // namespace pd
