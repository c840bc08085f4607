// The upgrade panel: four buttons that each buy an instant improvement of the
// live truck (speed, stack capacity, range, catching speed) while the balance
// is above 100. Every spend goes through the cash manager, so it is stored at
// once, and what was bought is saved so the next app run's truck has it too.
#pragma once
#include <vector>

#include "platform/object.h"
#include "platform/signal.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_data.h"

namespace pd {

class UpgradeManagerUi : public Behaviour {
public:
    Ref<pd::PlayerData> PlayerData;  // the record; the purchases reach it through the truck
    Ref<PlayerController> Player;    // the live truck
    int PriceToPay = 0;
    Ref<GameObject> panel;             // the panel's screen, opened from the HUD
    std::vector<Ref<Button>> buttons;  // shown pressable only while the balance allows a purchase

    void Awake() override;
    void Update() override;

    void UpGradeTruckSpeed(int Speed);
    void UpGradeTruckStackCapcity(int Stack);
    void UpGradeRage(float Range);
    void UpGradeCatchingSpeed(float Range);
    int RemainingPayment() const;
    void OpenPanel();
    void ClosePanel();

    // The catching-speed purchase reaches the roaming dinosaurs through this.
    static Signal<float>& CatchingSpeedBought();

private:
    // A purchase needs more than 100 whatever it costs; false: nothing happens.
    bool Pay(int price);
    bool BuyForTruck();  // 100 for a change of the live truck, when there is one
};

}  // namespace pd
