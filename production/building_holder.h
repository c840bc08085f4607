// An unlock pad. While the truck stands on it, cash drains into it in small,
// accelerating payments; the payment that completes the price unlocks the
// building or buys its next upgrade step. The level is saved after every
// step and partial payments as they are made, so neither a death reload nor
// closing the app loses a coin paid.
#pragma once
#include <string>

#include "core/game_types.h"
#include "core/later_types.h"
#include "core/trigger_zone.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/signal.h"
#include "platform/types.h"
#include "production/building_controller.h"
#include "production/building_data.h"
#include "production/upgradable.h"

namespace pd {

class Text;

class BuildingHolder : public Behaviour, public IUpgradable {
public:
    Ref<Text> upgradeText;                                    // the price still to pay
    Ref<Text> levelText;                                      // "Unlock" or the level
    Ref<BuildingData> buildingData;                           // the building's shared record
    Ref<PopupDetailShower> detailPopup;                       // the pad's trigger zone
    Ref<GameObject> upgradeSpritePos;                         // where the zone moves after each step
    int pricePaid = 0;                                        // paid into the current step
    Ref<GameObject> spawnedBuilding;                          // the building brought into play
    Ref<GameObject> animatableObject;                         // a hanger's grow target
    Ref<BuildingController> buildingController;               // found on spawnedBuilding (machines)
    ForwardRef<ObjectStackController> objectStackController;  // found on spawnedBuilding (pens, hangers)
    ForwardRef<ClothHanger> clothHanger;                      // found on spawnedBuilding (hangers)
    Event<> OnBuildingUnlock;
    BuildingType buildingType = BuildingType::RawMaterial;
    Ref<GameObject> unlockImage;   // shown while locked
    Ref<GameObject> upgradeImage;  // shown once unlocked
    bool tutorial = false;         // payments fly no coin
    int multiplier = 1;            // what the next tick pays (at most what remains)
    float fill = 0.f;              // share of the current step paid, 0..1, for the pad's look
    Ref<GameObject> fillObject;    // grows with fill: scaled (fill, 1, fill)

    void Awake() override;
    void Start() override;

    void StartUpgrade();
    void StopPlayerUpgrade();
    Routine UpgradeRoutine();
    void UnlockBuilding();  // one payment tick
    void UpgradeBuiling();  // the panel buys the next step at once
    void InitData();
    void InstantiateObject(bool showEffect);
    void ShowBuildingUnlockEffect(GameObject* go);

    bool IsObjectLocked() const override { return !buildingData || buildingData->IsLocked(); }
    int CurrentUpgradeLevel() const override { return buildingData ? buildingData->currentUpgradeLevel : -1; }
    // The next step's price; a locked building's is its unlock price.
    int CurrentUpgradePrice() const override;
    int TotalUpgrades() const override { return buildingData ? buildingData->UpgradeCount() : 0; }
    // What is left to pay for the next step; 0 at the top.
    int RemainingPayment() const override;
    int UpgradeLevel() const { return CurrentUpgradeLevel() + 1; }
    int ShowCurrentLevelForUI() const { return IsObjectLocked() ? 0 : CurrentUpgradeLevel() + 1; }
    std::string BuildingName() const { return buildingData ? buildingData->buildingName : std::string(); }
    std::string PopUpTest() const { return BuildingName(); }
    BuildingController* GetBuilding() const { return buildingController.get(); }
    // Nothing is left to buy: fully upgraded, or a level gate already bought.
    bool AtTop() const;

    void UpdateRequiredPriceText();
    void UpdateRequiredLevelText();
    void UpdateRequiredPopUpText();
    const std::string& Offer() const;  // "Add " or "Upgrade " and the building's name
    void AddRawMaterialToMachine();
    void RemoveRawMaterialToMachine();

    // For the later folders. A pen or hanger comes into play or takes a new
    // capacity (the stations find their station on spawnedBuilding); a payment
    // wants a coin flown from the cash display to the pad.
    static Signal<BuildingHolder&>& StationWanted();
    static Signal<BuildingHolder&>& CoinWanted();

private:
    PD_REGISTRY_FRIEND(BuildingHolder);
    enum class Form { Pad, Panel };
    void CompleteStep(Form form);
    void Restore();
    void SavePaid();
    void HideChildren();
    void UpdateFill();

    std::string levelKey_;  // saved-key names, made once so a payment tick builds no text
    std::string paidKey_;
    mutable std::string offer_;  // Offer()'s text, kept so its room is reused
};

}  // namespace pd
