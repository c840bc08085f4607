#include "production/building_holder.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "flow/design_events.h"
#include "flow/popups.h"
#include "flow/service_startup.h"
#include "platform/app.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "production/building_manager.h"

namespace pd {

namespace {

int LoadInt(const std::string& key) { return LoadSavedInt(key); }
void SaveInt(const std::string& key, int value) { SaveSavedInt(key, value); }
void SetActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}
bool HasStation(BuildingType t) { return t == BuildingType::RawMaterial || t == BuildingType::Pole; }
bool IsMachine(BuildingType t) { return t == BuildingType::Paint || t == BuildingType::Cloth; }
bool SendsEvents(BuildingType t) { return static_cast<int>(t) <= static_cast<int>(BuildingType::Pole); }

}  // namespace

Signal<BuildingHolder&>& BuildingHolder::StationWanted() {
    static Signal<BuildingHolder&> signal;
    return signal;
}
Signal<BuildingHolder&>& BuildingHolder::CoinWanted() {
    static Signal<BuildingHolder&> signal;
    return signal;
}

void BuildingHolder::Awake() { Restore(); }

void BuildingHolder::Restore() {
    BuildingData* data = buildingData.get();
    if (!data || !levelKey_.empty()) return;
    levelKey_ = keys::BuildingLevel(data->buildingName);
    paidKey_ = keys::BuildingPricePaid(data->buildingName);
    offer_.reserve(std::string_view("Upgrade ").size() + data->buildingName.size());
    // What was bought in an earlier run comes back once; the record keeps it
    // through death reloads. A level gate saves 0 once bought.
    data->RestoreLevel(LoadInt(levelKey_));
    pricePaid = std::max(0, LoadInt(paidKey_));
    if (AtTop()) pricePaid = 0;
}

void BuildingHolder::Start() {
    Restore();  // a pad made in code gets its record after its creation
    InitData();
}

void BuildingHolder::InitData() {
    UpdateFill();
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
    if (IsObjectLocked()) return;
    SetActive(unlockImage, false);
    SetActive(upgradeImage, true);
    InstantiateObject(false);
}

bool BuildingHolder::AtTop() const {
    const BuildingData* data = buildingData.get();
    if (!data) return true;
    if (buildingType == BuildingType::Level) return !data->IsLocked();
    return data->IsFullyUpgraded();
}

int BuildingHolder::CurrentUpgradePrice() const {
    const BuildingData* data = buildingData.get();
    if (!data) return 0;
    if (data->IsLocked()) return data->baseUpgradePrice;
    const float price = static_cast<float>((data->currentUpgradeLevel + 1) * data->baseUpgradePrice);
    return static_cast<int>(price * data->upgradePriceMultiplier);
}

int BuildingHolder::RemainingPayment() const {
    if (!buildingData || AtTop()) return 0;
    if (IsObjectLocked()) return buildingData->baseUpgradePrice - pricePaid;
    return std::max(0, CurrentUpgradePrice() - pricePaid);
}

// ---------------------------------------------------------------- paying

void BuildingHolder::StartUpgrade() {
    if (AtTop()) return;
    GameObject* zone = detailPopup ? detailPopup->gameObject() : gameObject();
    UIController::ShowFor(zone, detailPopup ? detailPopup->offset : glm::vec3(0.f), Offer(), RemainingPayment());
    StartCoroutine("UpgradeRoutine");
}

void BuildingHolder::StopPlayerUpgrade() {
    StopCoroutine("UpgradeRoutine");
    multiplier = 1;
    UIController::Hide();
}

Routine BuildingHolder::UpgradeRoutine() {
    co_await Wait(0.5f);
    float interval = 0.3f;
    for (;;) {
        if (interval > 0.1f) interval -= 0.05f;
        UnlockBuilding();
        UpdateRequiredPriceText();
        UpdateRequiredLevelText();
        if (UIController* ui = UIController::instance.get()) ui->UpdatePrice(AtTop() ? -1 : RemainingPayment());
        co_await Wait(interval);
    }
}

void BuildingHolder::UnlockBuilding() {
    if (AtTop()) return;
    ResourceManager* cash = ResourceManager::_instance.get();
    const int amount = multiplier;
    const int remaining = RemainingPayment();
    // The last tick pays only what is left: nothing paid is ever lost.
    const int pay = std::min(amount, remaining);
    if (remaining > 0 && cash && cash->HasRequiredCash(pay)) {
        ++multiplier;
        pricePaid += pay;
        cash->ChargeCash(pay);
        SavePaid();
        UpdateFill();
        // With every pool coin in flight the payment still counts.
        if (!tutorial) CoinWanted().Raise(*this);
        haptics::Light();
    } else if (remaining <= 0) {
        CompleteStep(Form::Pad);
        return;
    }
    if (!cash || !cash->HasRequiredCash(amount)) multiplier = 1;
}

void BuildingHolder::UpgradeBuiling() { CompleteStep(Form::Panel); }

void BuildingHolder::CompleteStep(Form form) {
    BuildingData* data = buildingData.get();
    if (!data || AtTop()) return;
    if (form == Form::Panel) {
        // The panel pays what the pad has not: a partial payment is not lost.
        ResourceManager* cash = ResourceManager::_instance.get();
        const int price = RemainingPayment();
        if (!cash || !cash->HasRequiredCash(price)) return;
        cash->ChargeCash(price);
    }
    log::Info("Building Upgraded");
    if (form == Form::Pad) multiplier = 1;
    if (detailPopup && upgradeSpritePos) detailPopup->gameObject()->SetPosition(upgradeSpritePos->position());

    const bool unlock = data->IsLocked();
    if (unlock) {
        SetActive(unlockImage, false);
        SetActive(upgradeImage, true);
        OnBuildingUnlock.Invoke();
    } else {
        data->UpdateBuildingStats();
    }
    // A level gate is bought once: 0 marks it so.
    if (buildingType == BuildingType::Level) data->currentUpgradeLevel = 0;
    else ++data->currentUpgradeLevel;

    if (unlock) {
        InstantiateObject(true);
    } else if (HasStation(buildingType)) {
        StationWanted().Raise(*this);
    } else if (IsMachine(buildingType) && buildingController) {
        buildingController->UpdateStack(buildingData);
    }
    if (SendsEvents(buildingType))
        GAEventManager::Send(unlock ? events::BuildingUnlocked(data->buildingName)
                                    : events::BuildingUpgraded(data->buildingName));

    pricePaid = 0;
    SavePaid();
    UpdateFill();
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
    StopPlayerUpgrade();
    SaveInt(levelKey_, data->currentUpgradeLevel);
}

void BuildingHolder::SavePaid() {
    if (!paidKey_.empty()) SaveInt(paidKey_, pricePaid);
}

void BuildingHolder::UpdateFill() {
    const int price = CurrentUpgradePrice();
    fill =
        AtTop() || price <= 0 ? 0.f : std::clamp(static_cast<float>(pricePaid) / static_cast<float>(price), 0.f, 1.f);
    if (GameObject* f = fillObject.get()) f->SetLocalScale({fill, 1.f, fill});
}

// ---------------------------------------------------------------- the building

void BuildingHolder::InstantiateObject(bool showEffect) {
    GameObject* building = spawnedBuilding.get();
    BuildingManager* registry = BuildingManager::_instance.get();
    switch (buildingType) {
        case BuildingType::RawMaterial:
            // The pen stands all along, fenced off; it comes into play here.
            StationWanted().Raise(*this);
            break;
        case BuildingType::Paint:
        case BuildingType::Cloth:
            if (!building) break;
            building->SetActive(true);
            if (showEffect) ShowBuildingUnlockEffect(building);
            buildingController = building->GetComponent<BuildingController>();
            if (BuildingController* machine = buildingController.get()) {
                machine->UpdateStack(buildingData);
                if (registry) {
                    if (buildingType == BuildingType::Paint) registry->AddPaintBuilding(machine);
                    else registry->AddClothBuilding(machine);
                }
            }
            break;
        case BuildingType::Pole:
            if (!building) break;
            StationWanted().Raise(*this);
            building->SetActive(true);
            if (showEffect) ShowBuildingUnlockEffect(animatableObject.get());
            clothHanger = ForwardRef<ClothHanger>::On(building);
            if (registry && clothHanger) registry->AddPoleBuilding(clothHanger);
            break;
        case BuildingType::None: break;
        case BuildingType::Level:
            // A gate bought in an earlier run only stays hidden.
            if (showEffect) {
                if (LevelManager* lm = LevelManager::instance.get()) {
                    lm->SaveLevel();
                    lm->LoadNextScene();
                }
            }
            break;
    }
    HideChildren();
}

void BuildingHolder::HideChildren() {
    for (GameObject* child : gameObject()->children()) child->SetActive(false);
}

void BuildingHolder::ShowBuildingUnlockEffect(GameObject* go) {
    if (!go) return;
    const glm::vec3 scale = go->localScale();
    go->SetLocalScale(glm::vec3(0.f));
    DoScale(go, scale, 0.5f).SetEase(Ease::OutSine);
    if (LevelManager* lm = LevelManager::instance.get()) lm->ShowConfetiParticle(go);
}

// ---------------------------------------------------------------- texts

void BuildingHolder::UpdateRequiredPriceText() {
    if (Text* t = upgradeText.get())
        t->SetText(AtTop() ? std::string("MAX") : std::to_string(std::max(0, RemainingPayment())));
}

void BuildingHolder::UpdateRequiredLevelText() {
    if (Text* t = levelText.get())
        t->SetText(IsObjectLocked() ? std::string("Unlock") : "LV " + std::to_string(CurrentUpgradeLevel() + 1));
    // A building at the top takes no more payments: its zone is switched off.
    if (AtTop() && detailPopup) detailPopup->gameObject()->SetActive(false);
}

const std::string& BuildingHolder::Offer() const {
    // Written into a kept buffer: stepping onto a pad builds no new text.
    offer_.assign(IsObjectLocked() ? "Add " : "Upgrade ");
    if (buildingData) offer_ += buildingData->buildingName;
    return offer_;
}

void BuildingHolder::UpdateRequiredPopUpText() {
    if (UIController* ui = UIController::instance.get()) ui->UpdateRemainingPrice(Offer());
}

void BuildingHolder::AddRawMaterialToMachine() {
    if (BuildingController* machine = buildingController.get()) {
        machine->UpdateText();
        machine->CanAddItem(ItemTypes::VelociRapters_Dino);
    }
}

void BuildingHolder::RemoveRawMaterialToMachine() {
    if (BuildingController* machine = buildingController.get()) machine->RemoveRawMaterial();
}

PD_COMPONENT(BuildingHolder, Behaviour) {
    t.Field("upgradeText", &BuildingHolder::upgradeText);
    t.Field("levelText", &BuildingHolder::levelText);
    t.Field("buildingData", &BuildingHolder::buildingData);
    t.Field("detailPopup", &BuildingHolder::detailPopup);
    t.Field("upgradeSpritePos", &BuildingHolder::upgradeSpritePos);
    t.State("pricePaid", &BuildingHolder::pricePaid);
    t.Field("spawnedBuilding", &BuildingHolder::spawnedBuilding);
    t.Field("animatableObject", &BuildingHolder::animatableObject);
    t.State("buildingController", &BuildingHolder::buildingController);
    t.State("objectStackController", &BuildingHolder::objectStackController);
    t.State("clothHanger", &BuildingHolder::clothHanger);
    t.Field("OnBuildingUnlock", &BuildingHolder::OnBuildingUnlock);
    t.Field("buildingType", &BuildingHolder::buildingType);
    t.Field("unlockImage", &BuildingHolder::unlockImage);
    t.Field("upgradeImage", &BuildingHolder::upgradeImage);
    t.Field("tutorial", &BuildingHolder::tutorial);
    t.State("multiplier", &BuildingHolder::multiplier);
    t.State("fill", &BuildingHolder::fill);
    t.Field("fillObject", &BuildingHolder::fillObject);
    t.Op("StartUpgrade", &BuildingHolder::StartUpgrade);
    t.Op("StopPlayerUpgrade", &BuildingHolder::StopPlayerUpgrade);
    t.Op("UnlockBuilding", &BuildingHolder::UnlockBuilding);
    t.Op("UpgradeBuiling", &BuildingHolder::UpgradeBuiling);
    t.Op("InitData", &BuildingHolder::InitData);
    t.Op("InstantiateObject", &BuildingHolder::InstantiateObject);
    t.Op("ShowBuildingUnlockEffect", &BuildingHolder::ShowBuildingUnlockEffect);
    t.Op("UpdateRequiredPriceText", &BuildingHolder::UpdateRequiredPriceText);
    t.Op("UpdateRequiredLevelText", &BuildingHolder::UpdateRequiredLevelText);
    t.Op("UpdateRequiredPopUpText", &BuildingHolder::UpdateRequiredPopUpText);
    t.Op("AddRawMaterialToMachine", &BuildingHolder::AddRawMaterialToMachine);
    t.Op("RemoveRawMaterialToMachine", &BuildingHolder::RemoveRawMaterialToMachine);
    t.RoutineOp("UpgradeRoutine", &BuildingHolder::UpgradeRoutine);
}

}  // namespace pd
