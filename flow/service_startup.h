// Start-up of the outside services: analytics with attribution, the social
// network, usage analytics. GAEventManager is also the one channel for the
// game's design events.
#pragma once
#include <string>
#include <string_view>

#include "platform/object.h"

namespace pd {

class GAEventManager : public Behaviour {
public:
    static Ref<GAEventManager> instance;  // the last one created

    void Awake() override;
    void SendDesignEvent(const std::string& eventName);
    // Sends through the live manager; with none, the event is dropped with an
    // error line instead of crashing the game.
    static void Send(std::string_view eventName);
};

class FacebookManager : public Behaviour {
public:
    void Start() override { InitFBManually(); }
    void InitFBManually();
    void InitCallback();
};

class FlurryStart : public Behaviour {
public:
    void Start() override;
};

}  // namespace pd
