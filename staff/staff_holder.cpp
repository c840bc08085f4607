#include "staff/staff_holder.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "flow/popups.h"
#include "platform/log.h"

namespace pd {

BuildingType StaffHolder::Floor() const {
    const StaffController* staff = staffController.get();
    return staff ? staff->staffFloor : BuildingType::RawMaterial;
}

void StaffHolder::Awake() {
    // What was bought in an earlier run comes back once; the record keeps it
    // through death reloads.
    if (HelperData* data = helperData.get()) data->RestoreSaved(Floor());
}

void StaffHolder::Start() {
    Awake();  // a pad made in code gets its record after its creation
    InitData();
}

void StaffHolder::InitData() {
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
    // An unlocked worker comes back into play; it starts itself.
    StaffController* staff = staffController.get();
    if (staff && staff->IsUnlockedInStore()) staff->gameObject()->SetActive(true);
}

int StaffHolder::CurrentUpgradePrice() const {
    const HelperData* data = helperData.get();
    if (!data) return 0;
    const float price = static_cast<float>((data->currentUpgradeLevel + 1) * data->baseUpgradePrice);
    return static_cast<int>(data->upgradePriceMultiplier * price);
}

// The price shown is the price charged, locked or not.
int StaffHolder::RemainingPayment() const { return std::max(0, CurrentUpgradePrice() - pricePaid); }

int StaffHolder::TotalUpgrades() const { return helperData ? static_cast<int>(helperData->upgradeAffects.size()) : 0; }

void StaffHolder::StartUpgrade() {
    if (!CanUpgrade()) return;
    ShowOffer();
    StartCoroutine("UpgradeRoutine");
}

void StaffHolder::StopPlayerUpgrade() {
    StopCoroutine("UpgradeRoutine");
    UIController::Hide();
}

// The pad's popup, as every pad shows it: the step on offer and its price.
void StaffHolder::ShowOffer() const {
    const GameObject* zone = detailPopup ? detailPopup->gameObject() : gameObject();
    UIController::ShowFor(const_cast<GameObject*>(zone), detailPopup ? detailPopup->offset : glm::vec3(0.f),
                          UpdateRequiredPopUpText(), RemainingPayment());
}

Routine StaffHolder::UpgradeRoutine() {
    float interval = 0.3f;
    co_await Wait(0.5f);
    for (;;) {
        if (interval > 0.1f) interval -= 0.02f;
        UpgradeHelper();
        UpdateRequiredPriceText();
        // A short balance keeps the offer up with the price still to pay.
        if (UIController* ui = UIController::instance.get()) {
            ui->UpdateRemainingPrice(UpdateRequiredPopUpText());
            ui->UpdatePrice(RemainingPayment());
        }
        co_await Wait(interval);
    }
}

void StaffHolder::UpgradeHelper() {
    HelperData* data = helperData.get();
    StaffController* staff = staffController.get();
    if (!data || !staff || !CanUpgrade()) return;
    ResourceManager* cash = ResourceManager::_instance.get();
    const int price = RemainingPayment();
    if (!cash || !cash->HasRequiredCash(price)) return;  // the stay goes on until the cash covers it
    log::Info("Building Upgraded");
    cash->ChargeCash(price);
    if (detailPopup && upgradeSpritePos) detailPopup->gameObject()->SetPosition(upgradeSpritePos->position());

    const bool unlock = data->currentUpgradeLevel <= 0;
    if (!unlock) data->UpdateBuildingStats();
    ++data->currentUpgradeLevel;
    // Saved before the worker starts, so its own scene start reads it unlocked.
    SaveSavedInt(keys::StaffUnlocked(data->helperName, staff->staffFloor), 1);
    SaveSavedInt(keys::StaffLevel(data->helperName, staff->staffFloor), data->currentUpgradeLevel);
    if (unlock) staff->StartWorking();
    else staff->UpdateHelper(helperData);

    pricePaid = 0;
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
    StopPlayerUpgrade();
}

void StaffHolder::UpdateRequiredPriceText() {
    if (Text* t = upgradeText.get()) t->SetText(std::to_string(RemainingPayment()));
    // A worker with nothing left to buy takes no more stays.
    if (!CanUpgrade() && detailPopup) detailPopup->gameObject()->SetActive(false);
}

void StaffHolder::UpdateRequiredLevelText() {
    if (Text* t = levelText.get())
        t->SetText(Level() <= 0 ? std::string("Unlock") : "LV " + std::to_string(Level() + 1));
}

std::string StaffHolder::UpdateRequiredPopUpText() const {
    return (Level() <= 0 ? "Add " : "Upgrade ") + BuildingName();
}

PD_COMPONENT(StaffHolder, Behaviour) {
    t.Field("upgradeText", &StaffHolder::upgradeText);
    t.Field("levelText", &StaffHolder::levelText);
    t.Field("helperData", &StaffHolder::helperData);
    t.Field("detailPopup", &StaffHolder::detailPopup);
    t.Field("upgradeSpritePos", &StaffHolder::upgradeSpritePos);
    t.Field("pricePaid", &StaffHolder::pricePaid);
    t.Field("staffController", &StaffHolder::staffController);
    t.Op("InitData", &StaffHolder::InitData);
    t.Op("StartUpgrade", &StaffHolder::StartUpgrade);
    t.Op("StopPlayerUpgrade", &StaffHolder::StopPlayerUpgrade);
    t.Op("UpgradeHelper", &StaffHolder::UpgradeHelper);
    t.Op("UpdateRequiredPriceText", &StaffHolder::UpdateRequiredPriceText);
    t.Op("UpdateRequiredLevelText", &StaffHolder::UpdateRequiredLevelText);
    t.Op("AddRawMaterialToMachine", &StaffHolder::AddRawMaterialToMachine);
    t.Op("RemoveRawMaterialToMachine", &StaffHolder::RemoveRawMaterialToMachine);
    t.RoutineOp("UpgradeRoutine", &StaffHolder::UpgradeRoutine);
}

}  // namespace pd
