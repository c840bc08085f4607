/*
 * Enables the purchase buttons according to the cash balance and carries out the purchases. A
 * truck purchase runs in a fixed order: charge, change the live truck, add the amount to its saved
 * total, send the event. A refused charge ends it before anything changes. Catching speed takes
 * another path, raising a signal instead of changing the truck.
 */
#include "player/upgrade_manager_ui.h"

#include <algorithm>
#include <cmath>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/log.h"

namespace pd {

namespace {

constexpr int kNeeds = 100;  // the balance must be above this for any button

int Balance() {
    const ResourceManager* cash = ResourceManager::_instance.get();
    return cash ? cash->startingCash : 0;
}

// Adds to the running total under the key, so repeated purchases accumulate. A negative stored
// value counts as zero: -1 plus 5 stores 5.
void AddBought(const char* key, int amount) { SaveSavedInt(key, std::max(0, LoadSavedInt(key)) + amount); }

}  // namespace

Signal<float>& UpgradeManagerUi::CatchingSpeedBought() {
    static Signal<float> signal;
    return signal;
}

void UpgradeManagerUi::Awake() {
    // The pd:: prefix is needed because the member PlayerData hides the type of the same name
    // here.
    if (pd::PlayerData* data = PlayerData.get()) data->RestoreSaved();
}

void UpgradeManagerUi::Update() {
    if (!panel || !panel->activeInHierarchy()) return;
    const bool can = Balance() > kNeeds;
    for (const Ref<Button>& b : buttons)
        if (Button* button = b.get()) button->SetInteractable(can);
}

bool UpgradeManagerUi::Pay(int price) {
    ResourceManager* cash = ResourceManager::_instance.get();
    // The test is strict and ignores the price: a balance of 100 is refused even for a price of
    // 50, while 101 passes and a price of 100 leaves 1.
    if (!cash || cash->startingCash <= kNeeds) return false;
    // Spent through the cash manager: the balance is stored at once, never left for the next gain.
    cash->ChargeCash(price);
    return true;
}

// The truck is tested first, so without one nothing is charged.
bool UpgradeManagerUi::BuyForTruck() { return Player && Pay(100); }

void UpgradeManagerUi::UpGradeTruckSpeed(int Speed) {
    if (!BuyForTruck()) return;
    Player->UpdateSpeed(Speed);
    AddBought(keys::kPlayerSpeedBought, Speed);
    GAEventManager::Send(events::UpgradeSpeed(Speed));
}

void UpgradeManagerUi::UpGradeTruckStackCapcity(int Stack) {
    if (!BuyForTruck()) return;
    Player->UpdateStack(Stack);
    AddBought(keys::kPlayerStackBought, Stack);
    GAEventManager::Send(events::UpgradeStack(Stack));
}

void UpgradeManagerUi::UpGradeRage(float Range) {
    if (!BuyForTruck()) return;
    Player->UpdateRange(Range);
    // The saved total is an integer, so the range is kept in thousandths: 0.25 adds 250.
    AddBought(keys::kPlayerRangeBought, static_cast<int>(std::lround(Range * 1000.f)));
    GAEventManager::Send(events::UpgradeRange(Range));
}

void UpgradeManagerUi::UpGradeCatchingSpeed(float Range) {
    if (!Pay(50)) return;
    log::Error("Upgraded");
    CatchingSpeedBought().Raise(Range);
    GAEventManager::Send(events::UpgradeCatchingSpeed(Range));
}

// Goes negative when the price exceeds the balance: 80 against 120 gives -40.
int UpgradeManagerUi::RemainingPayment() const { return Balance() - PriceToPay; }

void UpgradeManagerUi::OpenPanel() {
    if (GameObject* p = panel.get()) p->SetActive(true);
    // Sets the buttons at once, so the panel does not open with states left from an earlier
    // balance.
    Update();
}

void UpgradeManagerUi::ClosePanel() {
    if (GameObject* p = panel.get()) p->SetActive(false);
}

PD_COMPONENT(UpgradeManagerUi, Behaviour) {
    t.Field("PlayerData", &UpgradeManagerUi::PlayerData);
    t.Field("Player", &UpgradeManagerUi::Player);
    t.Field("PriceToPay", &UpgradeManagerUi::PriceToPay);
    t.Field("panel", &UpgradeManagerUi::panel);
    t.Field("buttons", &UpgradeManagerUi::buttons);
    t.Op("UpGradeTruckSpeed", &UpgradeManagerUi::UpGradeTruckSpeed);
    t.Op("UpGradeTruckStackCapcity", &UpgradeManagerUi::UpGradeTruckStackCapcity);
    t.Op("UpGradeRage", &UpgradeManagerUi::UpGradeRage);
    t.Op("UpGradeCatchingSpeed", &UpgradeManagerUi::UpGradeCatchingSpeed);
    t.Op("OpenPanel", &UpgradeManagerUi::OpenPanel);
    t.Op("ClosePanel", &UpgradeManagerUi::ClosePanel);
}

}  // namespace pd
