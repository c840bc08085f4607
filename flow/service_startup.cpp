/*
 * Starts the outside services as the scene's components come up and sends the game's design
 * events. Each service pointer is checked before use, so a build without one goes on without it.
 * The start-up steps announce themselves through GAEventManager::Send, which needs the instance
 * that Awake stores; FacebookManager finishes its work in a callback.
 */
#include "flow/service_startup.h"

#include "flow/design_events.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/types.h"

namespace pd {

Ref<GAEventManager> GAEventManager::instance;

// The instance is set first, so calls to Send get through from here on; a later manager replaces
// an earlier one.
void GAEventManager::Awake() {
    instance = this;
    Services* s = App().services;
    if (s && s->analytics) s->analytics->Initialize();
    if (s && s->attribution) s->attribution->Start();
    SendDesignEvent(events::kAppsFlyerStarted);
}

void GAEventManager::SendDesignEvent(const std::string& eventName) { SendDesignEventToServices(eventName); }

void GAEventManager::Send(std::string_view eventName) {
    // What SendDesignEvent does, without copying the name first.
    if (instance.get()) {
        SendDesignEventToServices(eventName);
        return;
    }
    log::Error("design event \"" + std::string(eventName) + "\" dropped: no GAEventManager in the scene");
}

void FacebookManager::InitFBManually() {
    Social* social = App().services ? App().services->social.get() : nullptr;
    if (!social) return;
    // An SDK that is already up only needs activating; this path sends no design events.
    if (social->IsInitialized()) {
        social->ActivateApp();
        return;
    }
    Ref<FacebookManager> self = this;  // the callback may come after a reload
    social->Init(
        [self] {
            if (FacebookManager* m = self.get()) m->InitCallback();
        },
        [](bool) {});
    // Marks the request, not its success; InitCallback sends kFacebookInitialized once the SDK
    // reports itself ready.
    GAEventManager::Send(events::kFacebookInit);
}

void FacebookManager::InitCallback() {
    Social* social = App().services ? App().services->social.get() : nullptr;
    // Being called back is no proof of success, so the state is asked again.
    if (!social || !social->IsInitialized()) {
        log::Error("Failed to Initialize the Facebook SDK");
        return;
    }
    social->ActivateApp();
    log::Info("Facebook Sdk initialized");
    GAEventManager::Send(events::kFacebookInitialized);
}

void FlurryStart::Start() {
    // The key is a setting supplied with the build (settings.json or
    // PADDOCK_USAGE_KEY), never a literal, and never logged.
    if (UsageAnalytics* usage = App().services ? App().services->usage.get() : nullptr)
        usage->WithCrashReporting(true)
            .WithLogEnabled(true)
            .WithLogLevel(2)
            .WithMessaging(true)
            .WithPerformanceMetrics(PerformanceMetrics::All)
            .Build(App().settings.usageKey);
    // Sent with or without a usage service.
    GAEventManager::Send(events::kFlurryInit);
}

PD_COMPONENT(GAEventManager, Behaviour) {
    t.Op("SendDesignEvent", &GAEventManager::SendDesignEvent);
    t.Static("instance", &GAEventManager::instance);
}
PD_COMPONENT(FacebookManager, Behaviour) {
    t.Op("InitFBManually", &FacebookManager::InitFBManually);
    t.Op("InitCallback", &FacebookManager::InitCallback);
}
PD_COMPONENT(FlurryStart, Behaviour) {}

}  // namespace pd
