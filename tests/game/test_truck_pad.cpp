// The truck pad and the upgrade panel: the payment ticks and their timing,
// the top level, the live truck taking a pad step at once and keeping it
// through panel purchases, the panel's cash rule, and purchases that survive
// a death reload and a restart. The world popup over the pads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"

#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "flow/popups.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_holder.h"
#include "player/player_stack_controller.h"
#include "player/upgrade_manager_ui.h"
#include "production/building_holder.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"
#include "tests/game/temp_dir.h"
#include "tests/game/tutorial_seen.h"

namespace pd {
namespace {

class TruckPadTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        PumpServicesEveryFrame();
        data = Record();
        Scene();
    }
    // A fresh record, as a new app run loads it: speed 6, capacity 6, range 3.
    PlayerData* Record(int base = 5, float factor = 1.5f) {
        records.push_back(std::make_unique<PlayerData>());
        PlayerData* d = records.back().get();
        d->baseUpgradePrice = base;
        d->upgradePriceMultiplier = factor;
        d->speed = 6.f;
        d->stack = 6;
        d->Range = 3.f;
        d->upgradeAffects = {{"Bigger", {{UpgradeType::IncreaseStack, 2.f}}},
                             {"Faster", {{UpgradeType::IncreaseSpeed, 1.5f}}},
                             {"Wider", {{UpgradeType::IncreaseStack, 1.f}}}};
        return d;
    }
    // The level's objects, the truck, the pad and the panel on `data`.
    void Scene() {
        cash = testing::MakeLevelObjects(*rt);
        GameObject* t = rt->CreateObject("Truck");
        inventory = t->AddComponent<PlayerStackController>();
        truck = t->AddComponent<PlayerController>();
        truck->playerData = data;
        truck->playerStackController = inventory;
        truck->RangeCollider = t->AddComponent<CapsuleCollider>();
        GameObject* p = rt->CreateObject("Truck Pad");
        pad = p->AddComponent<PlayerHolder>();
        pad->playerData = data;
        pad->detailStackPopup = rt->CreateObject("Zone", p)->AddComponent<PopupDetailShower>();
        pad->upgradeText = rt->CreateObject("Price", p)->AddComponent<Text>();
        pad->levelText = rt->CreateObject("Level", p)->AddComponent<Text>();
        GameObject* u = rt->CreateObject("Panel");
        panel = u->AddComponent<UpgradeManagerUi>();
        panel->PlayerData = data;
        panel->Player = truck;
        rt->Frame();
    }
    // The death reload: the same records, every object built again.
    void Reload() {
        rt->Frame();
        for (const char* name : {"Level", "Cash", "Truck", "Truck Pad", "Panel"})
            while (GameObject* o = rt->Find(name)) {
                o->SetName("gone");
                Destroy(o);
            }
        rt->Frame();
        Scene();
    }
    std::vector<testing::Payment> Stand(float seconds) { return testing::StandOn(*rt, *cash, *pad, seconds); }
    int Events(const std::string& name) const { return testing::CountEvents(services, name); }

    std::vector<std::unique_ptr<PlayerData>> records;
    PlayerData* data = nullptr;
    ResourceManager* cash = nullptr;
    PlayerController* truck = nullptr;
    PlayerStackController* inventory = nullptr;
    PlayerHolder* pad = nullptr;
    UpgradeManagerUi* panel = nullptr;
};

TEST_F(TruckPadTest, PaymentTicksFollowTheirTimingAndNeverRunTheBalanceBelowZero) {
    struct Case {
        const char* what;
        int level, paid, cash;
        float seconds;              // standing on the pad
        std::vector<float> times;   // of the payments after entering (1 each)
        int levelAfter, paidAfter;  // pricePaid 0 after a completion
    } cases[] = {
        // Price 5: five ticks of 1, the sixth (0.20 s after the fifth) completes.
        {"unlock", 0, 0, 100, 1.68f, {0.5f, 0.78f, 1.04f, 1.28f, 1.5f}, 0, 5},
        {"unlock completes", 0, 0, 100, 1.75f, {0.5f, 0.78f, 1.04f, 1.28f, 1.5f}, 1, 0},
        // Coming back after 3 of 5: the rest from 3, the interval from 0.3 s again.
        {"resumes", 0, 3, 100, 0.9f, {0.5f, 0.78f}, 0, 5},
        // Level 2, base 5, factor 1.5: 15; two ticks pay 2 of the 5 still owed.
        {"upgrade", 2, 10, 100, 0.9f, {0.5f, 0.78f}, 2, 12},
        // Two coins: two ticks pay, the rest wait for cash instead of running a debt.
        {"short of cash", 0, 0, 2, 2.f, {0.5f, 0.78f}, 0, 2},
    };
    for (const auto& c : cases) {
        data->currentUpgradeLevel = c.level;
        pad->pricePaid = c.paid;
        cash->SetCash(c.cash);
        std::vector<testing::Payment> paid = Stand(c.seconds);
        ASSERT_EQ(paid.size(), c.times.size()) << c.what;
        for (size_t i = 0; i < paid.size(); ++i) {
            EXPECT_EQ(paid[i].amount, 1) << c.what;
            // Each wait ends on the first frame after it: up to a frame late per tick so far.
            EXPECT_NEAR(paid[i].at, c.times[i], static_cast<float>(i + 1) / 60.f) << c.what << " payment " << i;
        }
        EXPECT_EQ(data->currentUpgradeLevel, c.levelAfter == 0 ? c.level : c.levelAfter) << c.what;
        EXPECT_EQ(pad->pricePaid, c.paidAfter) << c.what;
        EXPECT_GE(cash->startingCash, 0) << c.what;
        EXPECT_EQ(store.GetInt(keys::kCash, -1), cash->startingCash) << c.what << ": every spend is stored";
        EXPECT_EQ(store.GetInt(keys::BuildingPricePaid("Player"), -1), c.paidAfter) << c.what;
        // Back to a fresh record for the next case.
        data->currentUpgradeLevel = 0;
        data->stack = 6;
        data->speed = 6.f;
    }
}

TEST_F(TruckPadTest, PricesTextsAndTheTopLevel) {
    struct Case {
        int level, paid, remaining;
        const char* price;
        const char* level_;
    } cases[] = {
        {0, 0, 5, "Bigger \n 5", "Unlock"},
        {1, 0, 7, "Faster \n 7", "LV 1"},  // 1.5 x 5, toward zero
        {2, 4, 11, "Wider \n 11", "LV 2"},
        {3, 0, 0, "MAX", "LV 3"},  // past the last record
    };
    for (const auto& c : cases) {
        data->currentUpgradeLevel = c.level;
        pad->pricePaid = c.paid;
        pad->InitData();
        EXPECT_EQ(pad->RemainingPayment(), c.remaining) << c.level;
        EXPECT_EQ(pad->upgradeText->text, c.price) << c.level;
        EXPECT_EQ(pad->levelText->text, c.level_) << c.level;
    }
    // At the top the pad takes nothing and reads no record past the list.
    cash->SetCash(100);
    EXPECT_TRUE(Stand(2.f).empty());
    pad->UpgradePlayer();
    EXPECT_EQ(data->currentUpgradeLevel, 3);
    EXPECT_EQ(cash->startingCash, 100);
}

TEST_F(TruckPadTest, APadStepReachesTheLiveTruckAtOnceAndAPanelPurchaseKeepsIt) {
    ASSERT_EQ(inventory->maxObjectsToStore, 6);
    cash->SetCash(1000);
    Stand(1.75f);  // level 0 -> 1: capacity + 2
    ASSERT_EQ(data->currentUpgradeLevel, 1);
    EXPECT_EQ(truck->stack, 8);
    EXPECT_EQ(inventory->maxObjectsToStore, 8);
    Stand(2.2f);  // 7 more: speed + 1.5
    ASSERT_EQ(data->currentUpgradeLevel, 2);
    EXPECT_FLOAT_EQ(truck->forwardSpeed, 7.5f);

    // The panel writes live value plus its amount into the record: the pad's steps stay.
    panel->UpGradeTruckStackCapcity(1);
    panel->UpGradeTruckSpeed(2);
    panel->UpGradeRage(0.5f);
    EXPECT_EQ(data->stack, 9);
    EXPECT_EQ(inventory->maxObjectsToStore, 9);
    EXPECT_FLOAT_EQ(data->speed, 9.5f);
    EXPECT_FLOAT_EQ(truck->RangeCollider->radius(), 3.5f);
    EXPECT_FLOAT_EQ(data->Range, 3.5f);
    EXPECT_EQ(Events("Upgrade:Stack:1"), 1);
    EXPECT_EQ(Events("Upgrade:Speed:2"), 1);
    EXPECT_EQ(Events("Upgrade:Range:0.5"), 1);
}

TEST_F(TruckPadTest, PanelButtonsNeedMoreThanAHundredAndStoreTheSpendAtOnce) {
    struct Case {
        int cash;
        void (*press)(UpgradeManagerUi&);
        int left;
        const char* event;
    } cases[] = {
        {100, [](UpgradeManagerUi& u) { u.UpGradeTruckSpeed(1); }, 100, nullptr},
        {100, [](UpgradeManagerUi& u) { u.UpGradeTruckStackCapcity(1); }, 100, nullptr},
        {100, [](UpgradeManagerUi& u) { u.UpGradeRage(0.5f); }, 100, nullptr},
        {100, [](UpgradeManagerUi& u) { u.UpGradeCatchingSpeed(0.5f); }, 100, nullptr},
        {101, [](UpgradeManagerUi& u) { u.UpGradeTruckSpeed(1); }, 1, "Upgrade:Speed:1"},
        {101, [](UpgradeManagerUi& u) { u.UpGradeCatchingSpeed(0.25f); }, 51, "Upgrade:CatchingSpeed:0.25"},
    };
    for (const auto& c : cases) {
        cash->SetCash(c.cash);
        const size_t sent = services.RecordedEvents().size();
        c.press(*panel);
        EXPECT_EQ(cash->startingCash, c.left) << c.cash;
        EXPECT_EQ(store.GetInt(keys::kCash, -1), c.left) << c.cash << ": stored before the frame ends";
        if (c.event) EXPECT_EQ(Events(c.event), 1) << c.event;
        else EXPECT_EQ(services.RecordedEvents().size(), sent);
    }
}

TEST_F(TruckPadTest, PurchasesSurviveADeathReloadMidPaymentAndARestart) {
    cash->SetCash(1000);
    Stand(1.75f);                        // level 1: capacity 8
    panel->UpGradeTruckStackCapcity(1);  // 9
    panel->UpGradeTruckSpeed(1);         // 7
    panel->UpGradeRage(0.25f);           // live range + 0.25
    Stand(0.9f);                         // 2 of level 1's 7 paid
    ASSERT_EQ(pad->pricePaid, 2);
    const int cashLeft = cash->startingCash;

    // A death reload in the middle of the payment: nothing paid is lost, no step applied twice.
    pad->StartUpgrade();
    for (int i = 0; i < 50; ++i) rt->Frame();  // two more ticks
    const int paid = pad->pricePaid;
    ASSERT_EQ(paid, 4);
    Reload();
    EXPECT_EQ(pad->pricePaid, paid);
    EXPECT_EQ(pad->RemainingPayment(), 7 - paid);
    EXPECT_EQ(data->currentUpgradeLevel, 1);
    EXPECT_EQ(data->stack, 9);
    EXPECT_EQ(inventory->maxObjectsToStore, 9);
    EXPECT_FLOAT_EQ(truck->forwardSpeed, 7.f);
    EXPECT_EQ(cash->startingCash, cashLeft - 2);

    // A restart: a fresh record from the content gets the pad's step and the panel's additions once.
    OpenRuntime();
    PumpServicesEveryFrame();
    data = Record();
    Scene();
    EXPECT_EQ(data->currentUpgradeLevel, 1);
    EXPECT_EQ(data->stack, 9);
    EXPECT_FLOAT_EQ(data->speed, 7.f);
    EXPECT_FLOAT_EQ(data->Range, 3.25f);
    EXPECT_EQ(inventory->maxObjectsToStore, 9);
    EXPECT_FLOAT_EQ(truck->forwardSpeed, 7.f);
    EXPECT_EQ(pad->pricePaid, paid);
    EXPECT_EQ(cash->startingCash, cashLeft - 2);
}

TEST_F(TruckPadTest, ThePopupGrowsInOverThePadCountsDownAndShrinksAway) {
    UIController* ui = testing::MakePadPopup(*rt);
    GameObject* popup = ui->popup.get();
    GameObject* canvas = popup->parent();
    ASSERT_EQ(UIController::instance.get(), ui);

    cash->SetCash(100);
    pad->StartUpgrade();
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(ui->popupText->text, "Add Player");
    EXPECT_EQ(ui->priceText->text, "$5");
    for (int i = 0; i < 31; ++i) rt->Frame();  // the first tick, 0.5 s in
    EXPECT_EQ(popup->localScale(), glm::vec3(3.f));
    EXPECT_EQ(ui->priceText->text, "$4");
    // The point it follows projects where the camera sees the pad.
    const glm::vec3 at = ui->camera->WorldToScreenPoint(ui->popupPos);
    const float scale = canvas->GetComponent<Canvas>()->ScaleFor(
        {static_cast<float>(Camera::screenWidth()), static_cast<float>(Camera::screenHeight())});
    EXPECT_NEAR(popup->GetComponent<RectTransform>()->anchoredPosition.x * scale, at.x, 1e-2f);
    for (int i = 0; i < 110; ++i) rt->Frame();  // completes: the popup shrinks away
    EXPECT_EQ(data->currentUpgradeLevel, 1);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(popup->localScale(), glm::vec3(0.f));
}

// In the park: buying the gate shows the park's "complete" panel once; the
// next scene start (the gate still bought) does not show it again.
class TruckPadParkTest : public testing::GameWorldTest {};

TEST_F(TruckPadParkTest, BuyingTheGateShowsTheParkCompleteOnce) {
    testing::MarkTutorialSeen(store);  // the gate pad is on from the start, not kept for the last step
    Input::Get();
    PumpServicesEveryFrame();
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow("content/levels/park.json", &err)) << err;
    rt->Frame();
    GameObject* complete = rt->Find("Pad UI/Complete");
    GameObject* gateObject = rt->Find("Pads/Gate Pad");
    ASSERT_TRUE(complete && gateObject);
    auto* gate = gateObject->GetComponent<BuildingHolder>();
    ASSERT_FALSE(complete->activeSelf());
    ResourceManager::_instance->SetCash(2000);
    const int price = gate->RemainingPayment();
    ASSERT_GT(price, 0);
    gate->StartUpgrade();
    for (int i = 0; i < 20 * 60 && !gate->AtTop(); ++i) rt->Frame();
    ASSERT_TRUE(gate->AtTop());
    for (int i = 0; i < 60; ++i) rt->Frame();
    EXPECT_TRUE(complete->activeSelf());
    EXPECT_EQ(complete->localScale(), glm::vec3(1.f));
    EXPECT_EQ(ResourceManager::_instance->startingCash, 2000 - price);
    // The next scene start finds the gate bought and says nothing.
    ASSERT_TRUE(rt->LoadSceneNow("content/levels/park.json", &err)) << err;
    rt->Frames(30);
    EXPECT_FALSE(rt->Find("Pad UI/Complete")->activeSelf());
}

// The park played with a save folder: drive onto the truck pad with 500 saved,
// buy its first step, then a capacity on the panel; the next run has both.
TEST(TruckPadSim, ARestartWithASaveKeepsTheLevelAndTheBoughtValues) {
    testing::FreshDir dir("paddock-truck-pad");
    ASSERT_FALSE(dir.path.empty());
    {
        StoreOpenResult opened = OpenStore(dir.path.string());
        ASSERT_TRUE(opened.store) << opened.error;
        opened.store->SetInt(keys::kCash, 500);
        testing::MarkTutorialSeen(*opened.store);  // no tour holds the truck or the camera
    }
    const std::string script = (dir.path / "buy.json").string();
    std::ofstream(script) << R"({"seed": 1, "input": [
        {"t": 0, "stick": [-0.925, 0.38]}, {"t": 1.53, "stick": [0, 0]},
        {"t": 7.5, "tap": [0.19, 0.095]}, {"t": 7.8, "tap": [0.5, 0.45]}]})";
    const std::string first = (dir.path / "first.json").string(), second = (dir.path / "second.json").string();
    const char* park = "content/levels/park.json";
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--level", park, "--input", script, "--seconds", "8.5", "--save", dir.path.string(),
                           "--dump", first},
                          false),
              0);
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--level", park, "--seconds", "1", "--save", dir.path.string(), "--dump", second}, false),
              0);
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return nlohmann::json::parse(in, nullptr, false);
    };
    const nlohmann::json a = read(first), b = read(second);
    ASSERT_FALSE(a.is_discarded() || b.is_discarded());
    auto truckPad = [](const nlohmann::json& d) {
        for (const auto& p : d["pads"])
            if (p["kind"] == "Player") return p;
        return nlohmann::json();
    };
    ASSERT_EQ(truckPad(a)["level"], 1);
    EXPECT_EQ(a["truck"]["capacity"], 6 + 2 + 1);
    EXPECT_EQ(a["cash"], 500 - 40 - 100);
    EXPECT_EQ(truckPad(b)["level"], 1);
    EXPECT_EQ(truckPad(b)["paid"], truckPad(a)["paid"]);
    EXPECT_EQ(b["truck"]["capacity"], 6 + 2 + 1);
    EXPECT_EQ(b["cash"], a["cash"]);
    for (const auto& e : b["events"]) EXPECT_NE(e.get<std::string>().rfind("Upgrade:", 0), 0u) << e;
}

}  // namespace
}  // namespace pd
