/*
 * Spawns one panel per pad in each of two lists and turns the pad's state into texts, a picture
 * and a pressable or faded button. A panel stores only a reference to its pad and asks it afresh
 * for level and price, so the pad remains the one holder of upgrade state. UpgradePanel does the
 * shared drawing, while its two subclasses answer Price and CanUpgrade for their kind of pad. A
 * press runs UpgradeBuilding, which hands the purchase to the pad and then refills the panel.
 */
#include "production/upgrade_manager.h"

#include "core/resource_manager.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

namespace {
// An unset reference is skipped, so a panel may lack some of its parts.
void SetActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}
void SetText(const Ref<Text>& t, std::string s) {
    if (Text* text = t.get()) text->SetText(std::move(s));
}
}  // namespace

// ---------------------------------------------------------------- both panels

void UpgradePanel::OnEnable() {
    Button* b = upgradeBtn.get();
    if (!b) return;
    const ResourceManager* cash = ResourceManager::_instance.get();
    // With no resource manager the button is disabled. The fade below reads the interactable flag,
    // so this call has to come first.
    b->SetInteractable(cash && cash->HasRequiredCash(Price()));
    // A button that cannot be pressed is shown faded.
    if (Image* look = b->gameObject()->GetComponent<Image>()) look->SetAlpha(b->interactable ? 1.f : 0.4f);
}

// Swaps the buy button and level row for the fully upgraded notice once CanUpgrade, answered by
// the subclass, turns false.
void UpgradePanel::CheckIfObjectUpgraded() {
    if (CanUpgrade()) {
        SetActive(upgradeBtnsObject, true);
        SetActive(levelTextObject, true);
        return;
    }
    SetActive(upgradeBtnsObject, false);
    SetActive(levelTextObject, false);
    SetActive(fullyUpgradedObject, true);
}

// Level 3 at price 250 gives "Level 3", "Level 4" and "$250". The texts are written even at the
// top level, where CheckIfObjectUpgraded has already switched the level row off.
void UpgradePanel::Show(const std::string& name, const std::string& picture, int level, int price) {
    CheckIfObjectUpgraded();
    SetText(upgradeNameTxt, name);
    SetText(currentLvlTxt, "Level " + std::to_string(level));
    SetText(nextLvlTxt, "Level " + std::to_string(level + 1));
    SetText(upgradePriceTxt, "$" + std::to_string(price));
    if (Image* img = upgradeImage.get()) img->SetPicture(picture);
}

// ---------------------------------------------------------------- building panel

void UpgradePanelUI::PopulateDate(BuildingHolder* pad) {
    // Stored first, because UpdateUIOfPanel, Price and CanUpgrade all read the pad from this
    // field.
    buildingHolder = pad;
    UpdateUIOfPanel();
}

// A locked building is sold at its unlock price, and a step partly paid on
// the pad at what is left of it: the price shown is what a press charges.
int UpgradePanelUI::Price() const {
    const BuildingHolder* pad = buildingHolder.get();
    return pad ? pad->RemainingPayment() : 0;
}

bool UpgradePanelUI::CanUpgrade() const {
    const BuildingHolder* pad = buildingHolder.get();
    return pad && !pad->AtTop();
}

void UpgradePanelUI::UpdateUIOfPanel() {
    const BuildingHolder* pad = buildingHolder.get();
    if (!pad) return;
    log::Info("UpdateUIOfPanel");
    const int level = pad->ShowCurrentLevelForUI();
    // A pad without building data still gets its name, level and price, with an empty picture
    // name.
    Show(pad->BuildingName(), pad->buildingData ? pad->buildingData->image : std::string(), level, Price());
    log::Info("Current Level" + std::to_string(level));
    log::Info("Next Level" + std::to_string(level + 1));
    log::Info("Price" + std::to_string(Price()));
}

void UpgradePanelUI::UpgradeBuilding() {
    haptics::Light();
    // Whether the purchase goes through is the pad's decision. The refill below runs either way
    // and shows the state the pad ended up in.
    if (BuildingHolder* pad = buildingHolder.get()) pad->UpgradeBuiling();
    UpdateUIOfPanel();
}

// ---------------------------------------------------------------- staff panel

IStaffUpgradable* UpgradeSaffPanelUI::Pad() const {
    // The staff pad is reached through its interface, found by a run-time cast. The result is null
    // when the reference is empty or the component does not implement IStaffUpgradable, so callers
    // test it before use.
    return dynamic_cast<IStaffUpgradable*>(buildingHolder.component());
}

void UpgradeSaffPanelUI::PopulateDate(ForwardRef<StaffHolder> pad) {
    buildingHolder = pad;
    UpdateUIOfPanel();
}

int UpgradeSaffPanelUI::Price() const {
    const IStaffUpgradable* pad = Pad();
    return pad ? pad->RemainingPayment() : 0;
}

bool UpgradeSaffPanelUI::CanUpgrade() const {
    const IStaffUpgradable* pad = Pad();
    return pad && pad->HelperCanUpgrade();
}

void UpgradeSaffPanelUI::UpdateUIOfPanel() {
    const IStaffUpgradable* pad = Pad();
    if (!pad) return;
    const int c = pad->HelperLevel();
    Show(pad->HelperName(), pad->HelperImage(), c <= 0 ? 0 : c + 1, Price());
}

void UpgradeSaffPanelUI::UpgradeBuilding() {
    if (IStaffUpgradable* pad = Pad()) pad->UpgradeHelper();
    UpdateUIOfPanel();
}

// ---------------------------------------------------------------- the screen

void UpgradeManager::Start() { SpawnUpgradePanels(); }

// Each call adds a full set of panels without removing earlier ones, and Start already makes one
// call.
void UpgradeManager::SpawnUpgradePanels() {
    // Panels stack down their container in list order.
    const auto place = [this](GameObject* panel, int index) {
        // The offset is taken from the template's own position: with a spacing of 120, panels 0, 1
        // and 2 sit 0, 120 and 240 below it.
        if (RectTransform* r = panel->GetComponent<RectTransform>()) r->anchoredPosition.y -= panelSpacing * index;
    };
    int index = 0;
    if (upgradePanel && buildingUpgradePanel)
        for (const Ref<BuildingHolder>& pad : buildingHolders) {
            GameObject* panel = Instantiate(upgradePanel.get(), buildingUpgradePanel.get());
            place(panel, index++);
            // An empty list entry still takes a slot, and its panel keeps the template's contents.
            if (auto* ui = panel->GetComponent<UpgradePanelUI>()) ui->PopulateDate(pad.get());
        }
    // Staff panels have their own container, so their stacking starts again from the top.
    index = 0;
    if (staffUpgrade && staffUpgradePanel)
        for (const ForwardRef<StaffHolder>& pad : staffHolders) {
            GameObject* panel = Instantiate(staffUpgrade.get(), staffUpgradePanel.get());
            place(panel, index++);
            if (auto* ui = panel->GetComponent<UpgradeSaffPanelUI>()) ui->PopulateDate(pad);
        }
}

template <class F>
void UpgradeManager::ForEachPanel(F f) {
    // Visits direct children only. Looking up the base type UpgradePanel finds both panel kinds,
    // and children without one are skipped.
    for (const Ref<GameObject>& container : {buildingUpgradePanel, staffUpgradePanel})
        if (GameObject* c = container.get())
            for (GameObject* child : c->children())
                if (auto* panel = child->GetComponent<UpgradePanel>()) f(*panel);
}

void UpgradeManager::OpenScreen() {
    // Refilled before the screen is activated, so it never appears with old texts.
    ForEachPanel([](UpgradePanel& p) { p.UpdateUIOfPanel(); });
    SetActive(screen, true);
}

void UpgradeManager::CloseScreen() { SetActive(screen, false); }

PD_COMPONENT(UpgradePanel, Behaviour) {
    t.Field("upgradeNameTxt", &UpgradePanel::upgradeNameTxt);
    t.Field("upgradePriceTxt", &UpgradePanel::upgradePriceTxt);
    t.Field("currentLvlTxt", &UpgradePanel::currentLvlTxt);
    t.Field("nextLvlTxt", &UpgradePanel::nextLvlTxt);
    t.Field("upgradeImage", &UpgradePanel::upgradeImage);
    t.Field("upgradeBtn", &UpgradePanel::upgradeBtn);
    t.Field("levelTextObject", &UpgradePanel::levelTextObject);
    t.Field("fullyUpgradedObject", &UpgradePanel::fullyUpgradedObject);
    t.Field("upgradeBtnsObject", &UpgradePanel::upgradeBtnsObject);
    // These name the base class's virtual methods, so a call on a subclass panel runs that
    // subclass's override.
    t.Op("UpdateUIOfPanel", &UpgradePanel::UpdateUIOfPanel);
    t.Op("UpgradeBuilding", &UpgradePanel::UpgradeBuilding);
    t.Op("CheckIfObjectUpgraded", &UpgradePanel::CheckIfObjectUpgraded);
}

// The shared fields are registered with the base named here, which leaves only the pad reference
// to add.
PD_COMPONENT(UpgradePanelUI, UpgradePanel) { t.Field("buildingHolder", &UpgradePanelUI::buildingHolder); }

PD_COMPONENT(UpgradeSaffPanelUI, UpgradePanel) { t.Field("buildingHolder", &UpgradeSaffPanelUI::buildingHolder); }

PD_COMPONENT(UpgradeManager, Behaviour) {
    t.Field("upgradePanel", &UpgradeManager::upgradePanel);
    t.Field("staffUpgrade", &UpgradeManager::staffUpgrade);
    t.Field("buildingUpgradePanel", &UpgradeManager::buildingUpgradePanel);
    t.Field("staffUpgradePanel", &UpgradeManager::staffUpgradePanel);
    t.Field("buildingHolders", &UpgradeManager::buildingHolders);
    t.Field("staffHolders", &UpgradeManager::staffHolders);
    t.Field("panelSpacing", &UpgradeManager::panelSpacing);
    t.Field("screen", &UpgradeManager::screen);
    t.Op("SpawnUpgradePanels", &UpgradeManager::SpawnUpgradePanels);
    t.Op("OpenScreen", &UpgradeManager::OpenScreen);
    t.Op("CloseScreen", &UpgradeManager::CloseScreen);
}

}  // namespace pd
