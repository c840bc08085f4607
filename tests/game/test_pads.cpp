// Unlock pads: the payment ticks and their timing, unlocks and upgrades, the
// top level, saved levels and payments across restarts and death reloads,
// locked pens and the building registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "customers/cloth_hanger.h"
#include "flow/service_startup.h"
#include "platform/game_time.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "production/building_holder.h"
#include "production/building_manager.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"

namespace pd {
namespace {

class PadTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        PumpServicesEveryFrame();
        Level();
    }
    // The level-wide objects of a scene (built again after a reload or restart).
    void Level() {
        cash = testing::MakeLevelObjects(*rt);
        rt->Frame();
    }
    // A fresh record: what a new app run loads from the content.
    BuildingData* Record(const std::string& name, int price, int level = -1, std::vector<TotalUpgrades> steps = {}) {
        records.push_back(std::make_unique<BuildingData>());
        BuildingData* d = records.back().get();
        d->buildingName = name;
        d->baseUpgradePrice = price;
        d->currentUpgradeLevel = level;
        d->stackCapacity = 4;
        d->upgradeAffects = std::move(steps);
        return d;
    }
    BuildingHolder* Pad(BuildingData* data, BuildingType type = BuildingType::None, GameObject* building = nullptr) {
        GameObject* o = rt->CreateObject(data->buildingName + " Pad");
        auto* pad = o->AddComponent<BuildingHolder>();
        pad->buildingData = data;
        pad->buildingType = type;
        pad->spawnedBuilding = building;
        GameObject* zone = rt->CreateObject("Zone", o);
        pad->detailPopup = zone->AddComponent<PopupDetailShower>();
        pad->upgradeText = rt->CreateObject("Price", o)->AddComponent<Text>();
        pad->levelText = rt->CreateObject("Level", o)->AddComponent<Text>();
        rt->Frame();
        return pad;
    }
    // A pen as the park holds it: its drop zone a child.
    ObjectStackController* Pen(BuildingData* data) {
        GameObject* o = rt->CreateObject("Pen");
        auto* pen = o->AddComponent<ObjectStackController>();
        pen->buildingData = data;
        pen->dropZone = rt->CreateObject("DropZone", o);
        pen->ObjectToModify.itemType = ItemTypes::Trex_Dino;
        return pen;
    }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i) rt->Frame();
    }
    int Events(const std::string& name) const { return testing::CountEvents(services, name); }
    // Stays on the pad for `seconds`, returning each payment and its time after entering.
    std::vector<testing::Payment> Stand(BuildingHolder* pad, float seconds) {
        return testing::StandOn(*rt, *cash, *pad, seconds);
    }

    ResourceManager* cash = nullptr;
    std::vector<std::unique_ptr<BuildingData>> records;
};

TEST_F(PadTest, PaymentTicksFollowTheirTimingAndNeverPayMoreThanIsLeft) {
    struct Case {
        const char* what;
        int price, cash;
        std::vector<int> amounts;
        std::vector<float> times;  // of the payments, empty: not checked
        float unlockedBy;          // seconds after entering; 0: stays locked
        int paid;                  // pricePaid at the end (0 after an unlock)
    } cases[] = {
        {"exact", 10, 1000, {1, 2, 3, 4}, {0.5f, 0.75f, 0.95f, 1.10f}, 1.20f, 0},
        // The last tick pays the 2 that are left, not 5.
        {"last tick capped", 12, 1000, {1, 2, 3, 4, 2}, {}, 1.25f, 0},
        // Cash 2 covers 2, so the next amount is 3: skipped, back to 1.
        {"short of cash", 100, 5, {1, 2, 1, 1}, {}, 0.f, 5},
    };
    for (const auto& c : cases) {
        BuildingData* data = Record(std::string("Shed") + c.what, c.price);
        BuildingHolder* pad = Pad(data);
        cash->SetCash(c.cash);
        bool unlockedInTime = false;
        std::vector<testing::Payment> paid = Stand(pad, c.unlockedBy > 0.f ? c.unlockedBy + 0.01f : 3.f);
        unlockedInTime = !data->IsLocked();
        std::vector<int> amounts;
        for (const auto& p : paid) amounts.push_back(p.amount);
        EXPECT_EQ(amounts, c.amounts) << c.what;
        for (size_t i = 0; i < c.times.size() && i < paid.size(); ++i)
            EXPECT_NEAR(paid[i].at, c.times[i], 1.f / 60.f) << c.what << " payment " << i;
        EXPECT_EQ(unlockedInTime, c.unlockedBy > 0.f) << c.what;
        if (c.unlockedBy > 0.f) {
            // Completion takes a tick of its own: not one frame earlier.
            EXPECT_EQ(cash->startingCash, c.cash - c.price) << c.what;
        }
        EXPECT_EQ(pad->pricePaid, c.paid) << c.what;
        EXPECT_EQ(store.GetInt(keys::BuildingPricePaid(data->buildingName), -1), c.paid) << c.what;
        EXPECT_EQ(store.GetInt(keys::kCash, -1), cash->startingCash) << c.what << ": every spend is stored";
    }
}

TEST_F(PadTest, LeavingKeepsThePaymentAndRestartsTheAmounts) {
    BuildingHolder* pad = Pad(Record("Shed", 10));
    cash->SetCash(1000);
    Stand(pad, 1.f);  // 1 + 2 + 3
    EXPECT_EQ(pad->pricePaid, 6);
    EXPECT_EQ(pad->RemainingPayment(), 4);
    EXPECT_EQ(pad->upgradeText->text, "4");
    std::vector<testing::Payment> again = Stand(pad, 0.8f);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].amount, 1);
}

TEST_F(PadTest, PricesOfEachLevelAndTheTopLevelStops) {
    std::vector<TotalUpgrades> steps = {{{{UpgradeType::IncreaseStack, 2.f}}}, {{{UpgradeType::IncreaseStack, 1.f}}}};
    BuildingData* data = Record("Barn", 100, -1, steps);
    data->upgradePriceMultiplier = 1.5f;
    BuildingHolder* pad = Pad(data);
    // Locked: the real price, never 0.
    EXPECT_EQ(pad->CurrentUpgradePrice(), 100);
    EXPECT_EQ(pad->upgradeText->text, "100");
    EXPECT_EQ(pad->levelText->text, "Unlock");

    cash->SetCash(60);
    pad->UpgradeBuiling();  // the panel: too little cash, nothing at all
    EXPECT_TRUE(data->IsLocked());
    EXPECT_EQ(cash->startingCash, 60);

    pad->pricePaid = 30;
    pad->UpgradeBuiling();  // 60 does not cover the 70 left
    EXPECT_TRUE(data->IsLocked());
    cash->SetCash(80);
    pad->UpgradeBuiling();  // pays the 70 left, not the whole price
    EXPECT_EQ(data->currentUpgradeLevel, 0);
    EXPECT_EQ(cash->startingCash, 10);
    EXPECT_EQ(store.GetInt(keys::kCash, -1), cash->startingCash);

    cash->SetCash(1000);
    EXPECT_EQ(pad->CurrentUpgradePrice(), 150);
    pad->UpgradeBuiling();
    EXPECT_EQ(cash->startingCash, 850);
    EXPECT_EQ(pad->CurrentUpgradePrice(), 300);
    EXPECT_EQ(pad->levelText->text, "LV 2");
    pad->UpgradeBuiling();
    EXPECT_EQ(data->currentUpgradeLevel, 2);
    EXPECT_EQ(data->stackCapacity, 4 + 2 + 1);
    EXPECT_EQ(cash->startingCash, 550);

    // At the top: nothing is charged, the zone is off, the price says so.
    EXPECT_FALSE(pad->detailPopup->gameObject()->activeSelf());
    EXPECT_EQ(pad->upgradeText->text, "MAX");
    EXPECT_EQ(pad->RemainingPayment(), 0);
    pad->UpgradeBuiling();
    EXPECT_TRUE(Stand(pad, 2.f).empty());
    EXPECT_EQ(data->currentUpgradeLevel, 2);
    EXPECT_EQ(cash->startingCash, 550);
    EXPECT_EQ(store.GetInt(keys::BuildingLevel("Barn"), -1), 2);
}

TEST_F(PadTest, DesignEventsAreSentOncePerRealUnlockAndUpgrade) {
    std::vector<TotalUpgrades> steps = {{{{UpgradeType::IncreaseStack, 1.f}}}};
    BuildingData* data = Record("Pen", 10, -1, steps);
    GameObject* penObj = Pen(data)->gameObject();
    BuildingHolder* pad = Pad(data, BuildingType::RawMaterial, penObj);
    cash->SetCash(1000);
    Stand(pad, 1.5f);
    ASSERT_FALSE(data->IsLocked());
    pad->UpgradeBuiling();
    rt->Frame();
    EXPECT_EQ(Events("BuildingUnlocked:Pen"), 1);
    EXPECT_EQ(Events("BuildingUpgraded:Pen"), 1);

    // A death reload brings the unlocked pen back and sends nothing.
    Destroy(pad->gameObject());
    Destroy(penObj);
    rt->Frame();
    Pad(data, BuildingType::RawMaterial, Pen(data)->gameObject());
    Run(0.2f);
    EXPECT_EQ(Events("BuildingUnlocked:Pen"), 1);
    EXPECT_EQ(Events("BuildingUpgraded:Pen"), 1);

    // A None pad counts its level, saves it, and sends nothing.
    BuildingData* plain = Record("Plain", 0);
    BuildingHolder* none = Pad(plain);
    Stand(none, 0.6f);
    EXPECT_EQ(plain->currentUpgradeLevel, 0);
    EXPECT_EQ(store.GetInt(keys::BuildingLevel("Plain"), -1), 0);
    rt->Frame();
    EXPECT_EQ(Events("BuildingUnlocked:Plain"), 0);
}

TEST_F(PadTest, ALockedPenIsOutOfPlayUntilItsUnlockWhichKeepsItsDinosaurs) {
    BuildingData* data = Record("Pen", 5, -1, {{{{UpgradeType::IncreaseStack, 2.f}}}});
    data->stackCapacity = 2;
    ObjectStackController* pen = Pen(data);
    BuildingHolder* pad = Pad(data, BuildingType::RawMaterial, pen->gameObject());
    EXPECT_FALSE(pen->dropZone->activeSelf());
    cash->SetCash(100);
    Stand(pad, 1.5f);
    ASSERT_FALSE(data->IsLocked());
    EXPECT_TRUE(pen->dropZone->activeSelf());
    EXPECT_EQ(pad->objectStackController.get(), pen);
    EXPECT_EQ(pen->ObjectToModify.maxStack, 2);
    pen->ObjectToModify.currentStackCount = 1;  // two dinosaurs in
    pad->UpgradeBuiling();
    EXPECT_EQ(pen->ObjectToModify.maxStack, 4);
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 1);
}

TEST_F(PadTest, PurchasesComeBackOnceAfterARestartAndNotAgainAfterADeathReload) {
    std::vector<TotalUpgrades> steps = {{{{UpgradeType::IncreaseStack, 2.f}}}, {{{UpgradeType::IncreaseStack, 3.f}}}};
    BuildingData* data = Record("Pen", 10, -1, steps);
    BuildingHolder* pad = Pad(data, BuildingType::RawMaterial, Pen(data)->gameObject());
    BuildingHolder* other = Pad(Record("Other", 100));
    cash->SetCash(1000);
    Stand(pad, 1.3f);
    pad->UpgradeBuiling();  // level 1, stack 6
    Stand(other, 1.f);      // 1 + 2 + 3 paid into the other
    ASSERT_EQ(data->currentUpgradeLevel, 1);
    const int left = cash->startingCash;
    EXPECT_EQ(left, 1000 - 10 - 10 - 6);
    const int unlocks = Events("BuildingUnlocked:Pen");
    Stand(other, 0.55f);  // a death reload in the middle of a payment
    const int paidBefore = other->pricePaid;
    const int cashBefore = cash->startingCash;

    // The death reload: same records, new scene.
    rt->Frame();
    for (const char* name : {"Level", "Cash", "Pen", "Pen Pad", "Other Pad"})
        while (GameObject* o = rt->Find(name)) {
            o->SetName("gone");
            Destroy(o);
        }
    rt->Frame();
    Level();
    ObjectStackController* pen = Pen(data);
    BuildingHolder* again = Pad(data, BuildingType::RawMaterial, pen->gameObject());
    BuildingHolder* otherAgain = Pad(records[1].get());
    EXPECT_EQ(data->currentUpgradeLevel, 1);  // no step applied twice
    EXPECT_EQ(data->stackCapacity, 6);
    EXPECT_EQ(otherAgain->pricePaid, paidBefore);
    EXPECT_EQ(cash->startingCash, cashBefore);
    EXPECT_TRUE(pen->dropZone->activeSelf());
    (void)again;

    // A restart: a new app run loads fresh records from the content.
    OpenRuntime();
    PumpServicesEveryFrame();
    Level();
    BuildingData* fresh = Record("Pen", 10, -1, steps);
    BuildingData* freshOther = Record("Other", 100);
    pen = Pen(fresh);
    Pad(fresh, BuildingType::RawMaterial, pen->gameObject());
    BuildingHolder* half = Pad(freshOther);
    Run(0.1f);
    EXPECT_EQ(fresh->currentUpgradeLevel, 1);
    EXPECT_EQ(fresh->stackCapacity, 6);
    EXPECT_EQ(pen->ObjectToModify.maxStack, 6);
    EXPECT_TRUE(pen->dropZone->activeSelf());
    EXPECT_EQ(half->pricePaid, paidBefore);
    EXPECT_EQ(half->RemainingPayment(), 100 - paidBefore);
    EXPECT_EQ(cash->startingCash, cashBefore);
    EXPECT_EQ(Events("BuildingUnlocked:Pen"), unlocks);
}

TEST_F(PadTest, LevelGateIsBoughtOnce) {
    BuildingData* data = Record("Gate", 5);
    BuildingHolder* gate = Pad(data, BuildingType::Level);
    int unlocked = 0;
    gate->OnBuildingUnlock.AddListener([&] { ++unlocked; });
    cash->SetCash(100);
    Stand(gate, 1.5f);
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(cash->startingCash, 95);
    EXPECT_EQ(store.GetInt(keys::BuildingLevel("Gate"), -1), 0);
    for (GameObject* child : gate->gameObject()->children()) EXPECT_FALSE(child->activeSelf());

    // The next app run: the gate stays bought and hidden, and takes nothing.
    OpenRuntime();
    Level();
    BuildingData* fresh = Record("Gate", 5);
    BuildingHolder* again = Pad(fresh, BuildingType::Level);
    cash->SetCash(100);
    EXPECT_TRUE(again->AtTop());
    for (GameObject* child : again->gameObject()->children()) EXPECT_FALSE(child->activeSelf());
    EXPECT_TRUE(Stand(again, 2.f).empty());
}

TEST_F(PadTest, MachinesAndHangersRegisterOncePerSceneStart) {
    auto building = [&](const char* name, bool hanger) {
        GameObject* o = rt->CreateObject(name);
        if (hanger) o->AddComponent<ClothHanger>();
        else o->AddComponent<BuildingController>();
        o->SetActive(false);
        return o;
    };
    GameObject* paint = building("Paint", false);
    GameObject* cloth = building("Cloth", false);
    GameObject* pole = building("Pole", true);
    Pad(Record("P", 0, 0), BuildingType::Paint, paint);
    Pad(Record("C", 0, 0), BuildingType::Cloth, cloth);
    Pad(Record("H", 0, 0), BuildingType::Pole, pole);
    BuildingManager* registry = BuildingManager::_instance.get();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->paint.size(), 1u);
    EXPECT_EQ(registry->cloth.size(), 1u);
    EXPECT_EQ(registry->pole.size(), 1u);
    EXPECT_TRUE(paint->activeSelf());
    EXPECT_EQ(paint->localScale(), glm::vec3(1.f));  // no grow at a scene start

    // A second machine unlocked in play comes after the first.
    GameObject* second = building("Paint 2", false);
    BuildingHolder* pad = Pad(Record("P2", 3), BuildingType::Paint, second);
    cash->SetCash(10);
    Stand(pad, 1.2f);
    ASSERT_EQ(registry->paint.size(), 2u);
    EXPECT_EQ(registry->paint[1].get(), second->GetComponent<BuildingController>());

    GameObject* extra = rt->CreateObject("Registry 2");
    extra->AddComponent<BuildingManager>();
    rt->Frame();
    EXPECT_EQ(BuildingManager::_instance.get(), registry);
    EXPECT_EQ(rt->Find("Registry 2"), nullptr);
}

}  // namespace
}  // namespace pd
