/*
 * Takes payment for the truck's next upgrade in timed ticks and applies the upgrade once the price
 * is met. StartUpgrade shows the offer and starts UpgradeRoutine, which calls UpgradePlayer on
 * each tick; that charges one unit of cash or hands over to Complete. The level lives in
 * PlayerData and the partial payment in pricePaid, so Restore must run before prices, fill or
 * labels are worked out.
 */
#include "player/player_holder.h"

#include <algorithm>
#include <cstdio>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "flow/popups.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"

namespace pd {

namespace {
const std::string& LevelKey() {
    static const std::string key = keys::BuildingLevel(keys::kPlayerPadName);
    return key;
}
const std::string& PaidKey() {
    static const std::string key = keys::BuildingPricePaid(keys::kPlayerPadName);
    return key;
}
}  // namespace

void PlayerHolder::Awake() {
    (void)LevelKey();  // made now, not at the first purchase in play
    Restore();
}

void PlayerHolder::Start() {
    Restore();  // a pad made in code gets its record after its creation
    InitData();
}

void PlayerHolder::Restore() {
    PlayerData* data = playerData.get();
    // Missing data returns before the flag is set, so Start can try again after Awake found
    // nothing.
    if (!data || restored_) return;
    restored_ = true;
    data->RestoreSaved();
    // Read after RestoreSaved because AtTop depends on the restored level; a payment never saved
    // comes back as 0.
    pricePaid = AtTop() ? 0 : std::max(0, LoadSavedInt(PaidKey()));
}

void PlayerHolder::InitData() {
    UpdateFill();
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
}

bool PlayerHolder::UpgradesCheck() const {
    // At the level that equals the number of records there is none left to apply or show.
    return playerData && CurrentUpgradeLevel() < TotalUpgrades();
}

// Level 3 with base 100 and multiplier 1.5 costs 450. Level 0 would come out free, which is why
// RemainingPayment uses the base price there.
float PlayerHolder::CurrentUpgradePrice() const {
    if (!playerData) return 0.f;
    return playerData->upgradePriceMultiplier *
           static_cast<float>(CurrentUpgradeLevel() * playerData->baseUpgradePrice);
}

// playerData needs no check of its own, since AtTop is true without it. At level 1, base 100 and
// multiplier 1.5, with 40 paid, 110 remain.
int PlayerHolder::RemainingPayment() const {
    if (AtTop()) return 0;
    if (CurrentUpgradeLevel() <= 0) return playerData->baseUpgradePrice - pricePaid;
    return static_cast<int>(CurrentUpgradePrice()) - pricePaid;
}

// ---------------------------------------------------------------- paying

void PlayerHolder::StartUpgrade() {
    if (AtTop()) return;  // nothing left to sell: the pad only shows MAX
    ShowOffer();
    StartCoroutine("UpgradeRoutine");
}

void PlayerHolder::StopPlayerUpgrade() {
    StopCoroutine("UpgradeRoutine");
    UIController::Hide();
}

void PlayerHolder::ShowOffer() const {
    const GameObject* zone = detailStackPopup ? detailStackPopup->gameObject() : gameObject();
    UIController::ShowFor(const_cast<GameObject*>(zone), detailStackPopup ? detailStackPopup->offset : glm::vec3(0.f),
                          UpdateRequiredPopUpText(), RemainingPayment());
}

Routine PlayerHolder::UpgradeRoutine() {
    float interval = 0.3f;
    // Stopped within this first half second, the routine has charged nothing.
    co_await Wait(0.5f);
    for (;;) {
        // The waits shrink from 0.28 s by 0.02 at a time until the interval is no longer above
        // 0.1.
        if (interval > 0.1f) interval -= 0.02f;
        UpgradePlayer();
        UpdateRequiredPriceText();
        if (UIController* ui = UIController::instance.get()) {
            ui->UpdateRemainingPrice(UpdateRequiredPopUpText());
            ui->UpdatePrice(AtTop() ? -1 : RemainingPayment());
        }
        co_await Wait(interval);
    }
}

// The last unit and the upgrade fall on separate ticks: a price of 3 takes three paying ticks, and
// the fourth finds nothing remaining and completes.
void PlayerHolder::UpgradePlayer() {
    if (AtTop()) return;
    if (RemainingPayment() > 0) {
        // A tick pays only what the balance covers: the pad never runs the player into debt.
        ResourceManager* cash = ResourceManager::_instance.get();
        if (!cash || !cash->HasRequiredCash(1)) return;
        ++pricePaid;
        cash->ChargeCash(1);
        SaveSavedInt(PaidKey(), pricePaid);
        UpdateFill();
        return;
    }
    Complete();
}

// Reached only past the AtTop check in UpgradePlayer, so data is set and a record exists for the
// level. That record is picked by the old level, hence the level rises after UpdatePlayerStats.
void PlayerHolder::Complete() {
    PlayerData* data = playerData.get();
    log::Info("Player Upgraded");
    // Kept from before the step, so that the truck receives only the differences.
    const float speed = data->speed, range = data->Range;
    const int stack = data->stack;
    data->UpdatePlayerStats();
    ++data->currentUpgradeLevel;
    // The truck on the road takes the step now, not at the next scene start.
    if (PlayerController* truck = FindObjectOfType<PlayerController>())
        truck->TakeRecordChange(data->speed - speed, data->stack - stack, data->Range - range);
    pricePaid = 0;
    SaveSavedInt(PaidKey(), 0);
    SaveSavedInt(LevelKey(), data->currentUpgradeLevel);
    UpdateFill();
    UpdateRequiredPriceText();
    UpdateRequiredLevelText();
    StopPlayerUpgrade();
}

void PlayerHolder::UpdateFill() {
    // Adding back what was paid gives the full price: 30 paid with 90 remaining is 30 of 120, a
    // fill of 0.25. A price of 0 skips the division.
    const int price = AtTop() ? 0 : RemainingPayment() + pricePaid;
    fill = price <= 0 ? 0.f : std::clamp(static_cast<float>(pricePaid) / static_cast<float>(price), 0.f, 1.f);
    if (GameObject* f = fillObject.get()) f->SetLocalScale({fill, 1.f, fill});
}

// ---------------------------------------------------------------- texts

void PlayerHolder::UpdateRequiredPriceText() {
    Text* t = upgradeText.get();
    if (!t) return;
    if (AtTop()) {
        t->SetText("MAX");
        return;
    }
    // Short of the top the level is under the record count, so only a negative one needs lifting
    // to 0.
    const auto& record = playerData->upgradeAffects[static_cast<size_t>(std::max(0, CurrentUpgradeLevel()))];
    // Written into the label's own text: a payment tick builds no new one.
    char number[16];
    // Sixteen characters hold any 32-bit int with its sign and terminator, so n is the true
    // length.
    const int n = std::snprintf(number, sizeof number, "%d", RemainingPayment());
    t->text.assign(record.upgradeName).append(" \n ").append(number, static_cast<size_t>(std::max(0, n)));
}

void PlayerHolder::UpdateRequiredLevelText() {
    if (Text* t = levelText.get())
        t->SetText(IsObjectLocked() ? std::string("Unlock") : "LV " + std::to_string(CurrentUpgradeLevel()));
}

std::string PlayerHolder::UpdateRequiredPopUpText() const {
    return std::string(IsObjectLocked() ? "Add " : "Upgrade ") + BuildingName();
}

PD_COMPONENT(PlayerHolder, Behaviour) {
    t.Field("upgradeText", &PlayerHolder::upgradeText);
    t.Field("levelText", &PlayerHolder::levelText);
    t.Field("playerData", &PlayerHolder::playerData);
    t.Field("detailStackPopup", &PlayerHolder::detailStackPopup);
    t.State("pricePaid", &PlayerHolder::pricePaid);
    t.State("fill", &PlayerHolder::fill);
    t.Field("fillObject", &PlayerHolder::fillObject);
    t.Op("StartUpgrade", &PlayerHolder::StartUpgrade);
    t.Op("StopPlayerUpgrade", &PlayerHolder::StopPlayerUpgrade);
    t.Op("UpgradePlayer", &PlayerHolder::UpgradePlayer);
    t.Op("UpdateRequiredPriceText", &PlayerHolder::UpdateRequiredPriceText);
    t.Op("UpdateRequiredLevelText", &PlayerHolder::UpdateRequiredLevelText);
    t.Op("InitData", &PlayerHolder::InitData);
    // StartUpgrade and StopPlayerUpgrade use this same string; change all three together.
    t.RoutineOp("UpgradeRoutine", &PlayerHolder::UpgradeRoutine);
}

}  // namespace pd
