// The truck pad. While the truck stands on it, cash flows in one coin a tick,
// each tick a little sooner, until the next upgrade record is paid; then the
// record's amounts go into the truck's record and onto the live truck at
// once. Its level and the payment so far are saved as they change, so a death
// reload or a closed app loses nothing; past the last record it shows MAX and
// takes nothing.
#pragma once
#include <string>

#include "core/trigger_zone.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/types.h"
#include "player/player_data.h"

namespace pd {

class Text;

class PlayerHolder : public Behaviour {
public:
    Ref<Text> upgradeText;                    // the next record's name and the price still to pay
    Ref<Text> levelText;                      // "Unlock" or the level
    Ref<PlayerData> playerData;               // the record upgraded
    Ref<PopupDetailShower> detailStackPopup;  // the pad's trigger zone
    int pricePaid = 0;                        // paid toward the current level; 0 after each completion
    float fill = 0.f;                         // share of the current price paid, 0..1, for the pad's look
    Ref<GameObject> fillObject;               // grows with fill: scaled (fill, 1, fill)

    void Awake() override;
    void Start() override;

    void StartUpgrade();
    void StopPlayerUpgrade();
    Routine UpgradeRoutine();
    void UpgradePlayer();  // one payment tick

    int RemainingPayment() const;
    float CurrentUpgradePrice() const;
    // A record is left to buy.
    bool UpgradesCheck() const;
    bool AtTop() const { return !UpgradesCheck(); }
    void UpdateRequiredPriceText();
    void UpdateRequiredLevelText();
    std::string UpdateRequiredPopUpText() const;
    std::string BuildingName() const { return "Player"; }
    bool IsObjectLocked() const { return CurrentUpgradeLevel() <= 0; }
    int CurrentUpgradeLevel() const { return playerData ? playerData->currentUpgradeLevel : 0; }
    int UpgradeLevel() const { return CurrentUpgradeLevel(); }
    int TotalUpgrades() const { return playerData ? playerData->UpgradeCount() : 0; }
    void InitData();

private:
    PD_REGISTRY_FRIEND(PlayerHolder);
    void Restore();
    void Complete();
    void UpdateFill();
    void ShowOffer() const;
    bool restored_ = false;
};

}  // namespace pd
