// The reception's upgrade screen: one panel per listed building pad and one
// per listed staff pad, each with the name, picture, level, price and a
// button that buys the next step at once through the pad.
#pragma once
#include <string>
#include <vector>

#include "core/later_types.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "production/building_holder.h"
#include "production/upgradable.h"

namespace pd {

// What a staff panel asks of its pad; the staff pad answers it.
class IStaffUpgradable : public IUpgradable {
public:
    virtual std::string HelperName() const = 0;
    virtual std::string HelperImage() const = 0;
    virtual int HelperLevel() const = 0;  // 0 not unlocked, then 1, 2, ...
    virtual bool HelperCanUpgrade() const = 0;
    virtual void UpgradeHelper() = 0;  // buys the next step when the cash suffices
};

// The parts both panel kinds show.
class UpgradePanel : public Behaviour {
public:
    Ref<Text> upgradeNameTxt;
    Ref<Text> upgradePriceTxt;  // "$" and the price
    Ref<Text> currentLvlTxt;    // "Level " and the level as the player sees it
    Ref<Text> nextLvlTxt;
    Ref<Image> upgradeImage;
    Ref<Button> upgradeBtn;  // its press is bound to UpgradeBuilding
    Ref<GameObject> levelTextObject;
    Ref<GameObject> fullyUpgradedObject;
    Ref<GameObject> upgradeBtnsObject;

    // The button can be pressed when the cash covers the price; set each time
    // the panel is shown, not while it stays open.
    void OnEnable() override;

    virtual void UpdateUIOfPanel() {}
    virtual void UpgradeBuilding() {}
    virtual int Price() const { return 0; }  // what a press charges
    virtual bool CanUpgrade() const { return false; }
    void CheckIfObjectUpgraded();

protected:
    void Show(const std::string& name, const std::string& picture, int level, int price);
};

class UpgradePanelUI : public UpgradePanel {
public:
    Ref<BuildingHolder> buildingHolder;

    void PopulateDate(BuildingHolder* pad);
    void UpdateUIOfPanel() override;
    void UpgradeBuilding() override;
    int Price() const override;
    bool CanUpgrade() const override;
};

class UpgradeSaffPanelUI : public UpgradePanel {
public:
    ForwardRef<StaffHolder> buildingHolder;

    void PopulateDate(ForwardRef<StaffHolder> pad);
    void UpdateUIOfPanel() override;
    void UpgradeBuilding() override;
    int Price() const override;
    bool CanUpgrade() const override;

private:
    IStaffUpgradable* Pad() const;
};

class UpgradeManager : public Behaviour {
public:
    Ref<GameObject> upgradePanel;          // template of a building panel
    Ref<GameObject> staffUpgrade;          // template of a staff panel
    Ref<GameObject> buildingUpgradePanel;  // container of the building panels
    Ref<GameObject> staffUpgradePanel;     // container of the staff panels
    std::vector<Ref<BuildingHolder>> buildingHolders;
    std::vector<ForwardRef<StaffHolder>> staffHolders;
    float panelSpacing = 0.f;  // each panel sits this far below the one before (canvas units)
    Ref<GameObject> screen;    // what OpenScreen shows; closed at scene start

    void Start() override;
    void SpawnUpgradePanels();
    // Shows the screen with every panel brought up to date, so each shows
    // what a press now charges; purchases on the pads meanwhile included.
    void OpenScreen();
    void CloseScreen();

private:
    template <class F>
    void ForEachPanel(F f);
};

}  // namespace pd
