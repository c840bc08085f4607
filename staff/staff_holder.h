// A staff pad. Standing on it buys, once the cash covers the whole price,
// the worker's unlock and then one upgrade per stay; the reception's panel
// buys the same steps. The unlock and the level are saved at once.
#pragma once
#include <string>

#include "core/trigger_zone.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "production/upgrade_manager.h"
#include "staff/helper_data.h"
#include "staff/staff_controller.h"

namespace pd {

class StaffHolder : public Behaviour, public IStaffUpgradable {
public:
    Ref<Text> upgradeText;  // the price of the next step
    Ref<Text> levelText;    // "Unlock" or the level
    Ref<HelperData> helperData;
    Ref<PopupDetailShower> detailPopup;  // the pad's trigger zone
    Ref<GameObject> upgradeSpritePos;    // where the zone moves after a purchase
    int pricePaid = 0;                   // taken off the next step's price; every purchase resets it
    Ref<StaffController> staffController;

    void Awake() override;
    void Start() override;

    void InitData();
    void StartUpgrade();
    void StopPlayerUpgrade();
    Routine UpgradeRoutine();
    // The purchase: the unlock, or the next upgrade. Nothing happens while the
    // cash is short of the price shown.
    void UpgradeHelper() override;

    int CurrentUpgradePrice() const override;
    int RemainingPayment() const override;
    bool IsObjectLocked() const override { return Level() <= 0; }
    int CurrentUpgradeLevel() const override { return Level(); }
    int TotalUpgrades() const override;
    int UpgradeLevel() const { return Level() + 1; }
    int ShowCurrentLevelForUI() const { return Level() <= 0 ? 0 : Level() + 1; }
    std::string BuildingName() const { return helperData ? helperData->helperName : std::string(); }
    bool CanUpgrade() const { return helperData && helperData->CanUpgrade(); }

    std::string HelperName() const override { return BuildingName(); }
    std::string HelperImage() const override { return helperData ? helperData->image : std::string(); }
    int HelperLevel() const override { return Level(); }
    bool HelperCanUpgrade() const override { return CanUpgrade(); }

    void UpdateRequiredPriceText();
    void UpdateRequiredLevelText();
    std::string UpdateRequiredPopUpText() const;
    void ShowOffer() const;
    void AddRawMaterialToMachine() {}
    void RemoveRawMaterialToMachine() {}

private:
    int Level() const { return helperData ? helperData->currentUpgradeLevel : 0; }
    BuildingType Floor() const;
};

}  // namespace pd
