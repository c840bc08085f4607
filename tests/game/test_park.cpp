// The park level played end to end through the joystick: a catch, a delivery
// and its coins; the tyrant biting the truck to death and the level coming
// back; the level's content and the headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/camera_view.h"
#include "app/headless/runner.h"
#include "core/level_manager.h"
#include "flow/menus.h"
#include "flow/service_startup.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/store.h"
#include "player/cameras.h"
#include "tests/game/park_drive.h"
#include "tests/game/game_world.h"
#include "tests/game/tutorial_seen.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

constexpr int kSecond = 60;  // frames
constexpr const char* kPark = "content/levels/park.json";

class ParkTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        ResetSocialForTests();
        UseApp();
    }
    // A fresh app run on the same store.
    void Open() {
        OpenRuntime();
        // The input system is made before the scene: made by the stick during the
        // scene's load it joins the runtime's system list while that list is
        // being walked.
        Input::Get();
        PumpServicesEveryFrame();
        rt->AddFrameHook([this] {
            if (driving) player.Drive(*rt);
        });
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow(std::string(kPark), &err)) << err;
    }
    PlayerController* Truck() { return rt->FindObjectOfType<PlayerController>(); }
    ObjectStackController* PenOf(ItemTypes kind) {
        ObjectStackController* found = nullptr;
        rt->activeScene()->ForEach([&](GameObject* o) {
            auto* st = o->GetComponent<ObjectStackController>();
            if (!found && st && st->buildingData && st->ObjectToModify.itemType == kind) found = st;
        });
        return found;
    }
    int Held() {
        int n = 0;
        rt->activeScene()->ForEach([&](GameObject* o) {
            auto* st = o->GetComponent<ObjectStackController>();
            if (st && st->buildingData) n += st->ObjectToModify.currentStackCount + 1;
        });
        return n;
    }
    int CoinsOut() {
        int n = 0;
        for (const auto& c : ResourceManager::_instance->coinStack) n += c->gameObject()->activeSelf();
        return n;
    }
    bool Sent(const std::string& prefix) const {
        return std::any_of(app.eventsSent.begin(), app.eventsSent.end(),
                           [&](std::string_view e) { return e.rfind(prefix, 0) == 0; });
    }
    GameObject* Enemy() {
        GameObject* found = nullptr;
        rt->activeScene()->ForEach([&](GameObject* o) {
            auto* ai = o->GetComponent<ZombieAIController>();
            if (!found && ai && ai->isEnemyDino && o->activeInHierarchy()) found = o;
        });
        return found;
    }

    park::ParkPlayer player;
    bool driving = false;
};

TEST(ParkDrive, SteersTowardTheTargetAndRestsOnArrival) {
    const glm::vec3 at(0.f, 0.f, 0.f);
    EXPECT_EQ(park::SteerTo(at, {0.f, 0.f, 10.f}), glm::vec2(0.f, 1.f));  // stick up is +Z
    EXPECT_EQ(park::SteerTo(at, {-10.f, 0.f, 0.f}), glm::vec2(-1.f, 0.f));
    EXPECT_NEAR(glm::length(park::SteerTo(at, {1.5f, 0.f, 0.f})), 0.5f, 1e-5f);  // easing off
    EXPECT_GT(glm::length(park::SteerTo(at, {0.6f, 0.f, 0.f})), 0.1f);           // never below the dead band
    EXPECT_EQ(park::SteerTo(at, {0.3f, 0.f, 0.f}), glm::vec2(0.f));
    // Into a field through the gap in its south fence, and out the same way.
    const glm::vec3 field(0.f, 0.f, 20.f);
    EXPECT_EQ(park::ThroughGap({-4.f, 0.f, 6.f}, {3.f, 0.f, 22.f}, field), glm::vec3(0.f, 0.f, 12.f));
    EXPECT_EQ(park::ThroughGap({0.5f, 0.f, 12.f}, {3.f, 0.f, 22.f}, field), glm::vec3(0.f, 0.f, 16.5f));
    EXPECT_EQ(park::ThroughGap({3.f, 0.f, 22.f}, {-3.5f, 0.f, 1.5f}, field), glm::vec3(0.f, 0.f, 16.f));
    EXPECT_EQ(park::ThroughGap({0.f, 0.f, 16.f}, {-3.5f, 0.f, 1.5f}, field), glm::vec3(0.f, 0.f, 11.5f));
    EXPECT_EQ(park::ThroughGap({0.f, 0.f, 6.f}, {-3.5f, 0.f, 1.5f}, field), glm::vec3(-3.5f, 0.f, 1.5f));
}

TEST_F(ParkTest, CatchDeliverAndCollectThroughTheStickAlone) {
    store.SetInt(keys::kReceptionShown, 1);  // its tour would hold the truck for a few seconds
    Open();
    ASSERT_EQ(ResourceManager::_instance->startingCash, 0);
    driving = true;
    int frames = 0;
    ItemTypes caught = ItemTypes::None;
    auto done = [&] {
        PlayerStackController* inv = Truck()->playerStackController.get();
        if (caught == ItemTypes::None)
            for (const auto& [kind, count] : inv->itemsinStack)
                if (count > 0) caught = kind;
        return ResourceManager::_instance->startingCash >= 5 && CoinsOut() == 0 && inv->totalObjectsStored == 0;
    };
    while (!done() && frames < 120 * kSecond) {
        rt->Frame();
        ++frames;
    }
    driving = false;
    ASSERT_NE(caught, ItemTypes::None) << "no catch";
    PlayerController* truck = Truck();
    EXPECT_EQ(truck->playerStackController->totalObjectsStored, 0);
    ObjectStackController* pen = PenOf(caught);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 0) << "the pen holds one dinosaur";
    EXPECT_EQ(Held(), 1);
    EXPECT_EQ(ResourceManager::_instance->startingCash, 5);
    EXPECT_EQ(store.GetInt("CurrentCoinCollected", -1), 5);
    EXPECT_TRUE(Sent("ObjectPicked:Dino "));
    EXPECT_TRUE(Sent("ObjectDroped:" + pen->gameObject()->name()));

    // The next app run starts from the stored cash.
    Open();
    rt->Frame();
    EXPECT_EQ(ResourceManager::_instance->startingCash, 5);
    EXPECT_EQ(ResourceManager::_instance->cashText->text, "5");
    EXPECT_EQ(Held(), 0) << "pens start every scene empty";
}

TEST_F(ParkTest, TheTyrantBitesEveryTwoSecondsUntilTheTruckDiesAndTheParkComesBack) {
    store.SetInt("CurrentCoinCollected", 37);
    Open();
    // A truck coming back full cannot lasso the tyrant; it waits in the tyrant's ground.
    rt->Frame();  // the truck takes its capacity from its record at its start
    PlayerController* truck = Truck();
    for (int i = 0; i < truck->playerStackController->maxObjectsToStore; ++i)
        truck->playerStackController->AddObjects(ItemTypes::VelociRapters_Dino);
    truck->gameObject()->SetPosition({0.f, 0.f, 58.f});
    GameObject* healthBar = rt->Find("HUD/HealthBar");
    ASSERT_NE(healthBar, nullptr);
    EXPECT_FALSE(healthBar->activeSelf());

    int frames = 0;
    while (!Enemy() && frames < 301 * kSecond) {
        rt->Frame();
        ++frames;
    }
    ASSERT_NE(Enemy(), nullptr);
    EXPECT_GE(frames, 299 * kSecond);
    EXPECT_TRUE(healthBar->activeSelf());

    // Health drops 10 a bite, a bite every 2 s, until the truck dies once.
    std::vector<int> bites;  // frames of the drops
    int last = truck->currentHealth, deaths = 0;
    Ref<PlayerController> dead;
    const int reloadsBefore = rt->reloads();
    for (int f = 0; f < 40 * kSecond && rt->reloads() == reloadsBefore; ++f) {
        rt->Frame();
        PlayerController* t = Truck();
        if (!t) continue;
        if (t->currentHealth < last) {
            EXPECT_EQ(last - t->currentHealth, 10);
            bites.push_back(f);
        }
        last = t->currentHealth;
        if (t->dead() && dead.get() != t) {
            dead = t;
            ++deaths;
        }
    }
    EXPECT_FALSE(Sent("ObjectPicked:")) << "a full truck never lassoes the tyrant";
    ASSERT_EQ(bites.size(), 10u);
    for (size_t i = 1; i < bites.size(); ++i) EXPECT_NEAR(bites[i] - bites[i - 1], 2 * kSecond, 1) << i;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(rt->reloads(), reloadsBefore + 1);
    rt->Frames(5 * kSecond);
    EXPECT_EQ(rt->reloads(), reloadsBefore + 1) << "one reload";
    ASSERT_NE(Truck(), nullptr);
    EXPECT_EQ(Truck()->currentHealth, 100);
    EXPECT_EQ(Enemy(), nullptr) << "the tyrant's clock starts over";
    EXPECT_EQ(ResourceManager::_instance->startingCash, 37);
    EXPECT_EQ(store.GetInt("CurrentCoinCollected", -1), 37);
}

TEST_F(ParkTest, TheCameraKeepsTheTruckOnAPhoneScreenDrivingWestThenNorth) {
    testing::MarkTutorialSeen(store);   // no tour takes the camera
    store.SetInt(keys::kTutorial1, 1);  // and the west lane's gate is open
    Open();
    rt->Frame();
    GameplayCamera* follow = GameplayCamera::Instance();
    ASSERT_NE(follow, nullptr);
    ASSERT_EQ(follow->target.get(), Truck()->gameObject()) << "the camera found the truck at its creation";
    Camera* cam = follow->gameObject()->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    GameObject* truck = Truck()->gameObject();
    Joystick* stick = Truck()->joystick.get();
    ASSERT_NE(stick, nullptr);
    struct Leg {
        glm::vec2 stick;
        glm::vec3 by;
    };
    // West into the side lane, through its gate's opening (x -30.9 to -25.9), and north.
    for (const Leg& leg : {Leg{{-1.f, 0.f}, {-28.f, 0.f, 0.f}}, Leg{{0.f, 1.f}, {0.f, 0.f, 25.f}}}) {
        const glm::vec3 from = truck->position();
        stick->SetOverride(leg.stick);
        int frames = 0;
        const float length = glm::length(leg.by);
        while (glm::dot(truck->position() - from, glm::normalize(leg.by)) < length && frames++ < 10 * kSecond) {
            rt->Frame();
            const glm::vec3 want = truck->position() + follow->offset;
            ASSERT_NEAR(glm::length(cam->gameObject()->position() - want), 0.f, 1e-4f) << "frame " << frames;
            const glm::vec3 s = app::ViewportPoint(*cam, truck->position(), app::kPhoneScreen);
            ASSERT_GT(s.z, 0.f);
            ASSERT_TRUE(s.x > 0.f && s.x < 1.f && s.y > 0.f && s.y < 1.f)
                << "the truck at (" << truck->position().x << ", " << truck->position().z << ") shows at (" << s.x
                << ", " << s.y << ")";
        }
        ASSERT_GE(glm::dot(truck->position() - from, glm::normalize(leg.by)), length) << "the truck was stopped";
    }
    stick->SetOverride(std::nullopt);
}

TEST_F(ParkTest, LoadsWithoutContentErrorsAndFillsEveryField) {
    LogCapture log;
    testing::MarkTutorialSeen(store);  // the fields are on from the start
    Open();
    rt->Frames(3 * kSecond);
    for (const auto& line : log.lines) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    int roaming = 0;
    rt->activeScene()->ForEach([&](GameObject* o) {
        if (auto* ai = o->GetComponent<ZombieAIController>()) roaming += !ai->isEnemyDino && o->activeInHierarchy();
    });
    EXPECT_EQ(roaming, 18);
    for (ItemTypes k : {ItemTypes::VelociRapters_Dino, ItemTypes::Apatosaurus_Dino, ItemTypes::Parasaurolophus_Dino,
                        ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino, ItemTypes::Triceratops_Dino}) {
        ObjectStackController* pen = PenOf(k);
        ASSERT_NE(pen, nullptr) << EnumName(k);
        EXPECT_EQ(pen->ObjectToModify.maxStack, 4);
        EXPECT_EQ(pen->ObjectToModify.stackedRawMaterials.size(), 6u);
    }
    EXPECT_EQ(ResourceManager::_instance->coinStack.size(), 40u);
    EXPECT_EQ(CoinsOut(), 0);
}

// What a purchase shows: a confetti burst over the building that plays as it
// appears and is gone once played, so purchases leave nothing behind.
TEST_F(ParkTest, APurchaseBurstsConfettiThatClearsItselfAway) {
    testing::MarkTutorialSeen(store);
    Open();
    rt->Frames(2);
    GameObject* pen = rt->Find("Pens/Raptor Pen");
    ASSERT_NE(pen, nullptr);
    LevelManager::instance->ShowConfetiParticle(pen);
    auto bursts = [&] {
        std::vector<ParticleSystem*> out;
        rt->activeScene()->ForEach([&](GameObject* o) {
            if (auto* p = o->GetComponent<ParticleSystem>(); p && p->kind == "confetti") out.push_back(p);
        });
        return out;
    };
    ASSERT_EQ(bursts().size(), 1u);
    EXPECT_TRUE(bursts()[0]->isPlaying());
    EXPECT_GT(bursts()[0]->gameObject()->position().y, pen->position().y);
    rt->Frames(kSecond);
    EXPECT_EQ(bursts().size(), 1u) << "gone before it played";
    rt->Frames(kSecond);
    EXPECT_TRUE(bursts().empty()) << "hidden or left behind, not gone";
}

// A phone game's menu pauses it: nothing in the park moves while a screen
// of the menu shows, and it goes on where it stood once the menu closes.
TEST_F(ParkTest, TheParkStandsStillWhileTheMenuShows) {
    testing::MarkTutorialSeen(store);
    Open();
    driving = true;  // the truck is on its way when the menu opens
    rt->Frames(kSecond);
    auto* menu = UIReferences::instance.get();
    ASSERT_NE(menu, nullptr);
    for (void (UIReferences::*open)() : {&UIReferences::GamePlayScreen, &UIReferences::SettingScreen,
                                         &UIReferences::SkinScreen, &UIReferences::StoreScreen}) {
        (menu->*open)();
        rt->Frame();
        const uint64_t stood = rt->StateHash();
        const Ticks at = rt->ticks();
        rt->Frames(2 * kSecond);
        EXPECT_EQ(rt->ticks(), at);
        EXPECT_EQ(rt->StateHash(), stood) << "something moved under the menu";
        menu->DisableAllScreen();
        rt->Frames(2);
        EXPECT_EQ(rt->ticks(), at + 2 * kFrameTicks) << "the park did not go on after the menu";
    }
}

TEST(ParkSim, ThirtySecondsHeadlessWithTheParkDump) {
    ResetSocialForTests();
    testing::FreshDir tmp("paddock-park-dump");
    const std::string out = (tmp.path / "dump.json").string();
    ASSERT_EQ(app::RunSim({"--level", kPark, "--seconds", "30", "--dump", out}, false), 0);
    std::ifstream in(out);
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["frames"], 1800);
    EXPECT_EQ(d["cash"], 0);
    EXPECT_EQ(d["career"], 0);
    ASSERT_EQ(d["pens"].size(), 6u);
    EXPECT_EQ(d["pens"][0]["count"], 0);
    EXPECT_EQ(d["pens"][0]["position"].size(), 3u);
    EXPECT_EQ(d["dinos"].size(), 3u);  // a first play: only the tutorial spawner's raptors, in the yard
    EXPECT_EQ(d["dinos"][0]["enemy"], false);
    // Left alone, the park only sees its delivery truck: one trip of two
    // tyrants into their pen (5 coins each, lying out), back at the park's edge.
    EXPECT_EQ(d["pens"][5]["name"], "Tyrant Pen");
    EXPECT_EQ(d["pens"][5]["count"], 2);
    EXPECT_EQ(d["coins_active"], 10);
    EXPECT_EQ(d["delivery_truck"]["state"], "waiting");
    EXPECT_EQ(d["delivery_truck"]["carried"]["Trex_Dino"], 2);  // loaded for the next trip
    EXPECT_EQ(d["delivery_truck"]["position"].size(), 3u);
    EXPECT_EQ(d["helicopter"]["state"], "up");
    EXPECT_EQ(d["helicopter"]["descents"], 0);
    EXPECT_EQ(d["helicopter"]["cargo"], 0);
    // The truck stands still in the middle of the camera's view, on a phone screen.
    ASSERT_EQ(d["camera"]["position"].size(), 3u);
    const nlohmann::json& s = d["camera"]["truck_on_screen"];
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0] > 0.3 && s[0] < 0.7 && s[1] > 0.3 && s[1] < 0.95) << s;
}

TEST(ParkSim, TheBotKeepsDeliveringWhileTheHelicopterEmptiesThePens) {
    ResetSocialForTests();
    testing::FreshDir tmp("paddock-park-autoplay");
    {  // a returning player's park: the tutorial's steps would send the bot to the machines first
        StoreOpenResult seeded = OpenStore(tmp.path.string());
        ASSERT_TRUE(seeded.store) << seeded.error;
        testing::MarkTutorialSeen(*seeded.store);
    }
    const std::string out = (tmp.path / "dump.json").string();
    ASSERT_EQ(
        app::RunSim({"--level", kPark, "--autoplay", "--seconds", "300", "--save", tmp.path.string(), "--dump", out},
                    false),
        0);
    std::ifstream in(out);
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    int placed = 0;
    for (const auto& e : d["events"]) placed += e.get<std::string>().rfind("ObjectDroped:", 0) == 0;
    // Six pens of six hold 36: more than that went in only because the
    // helicopter flew pens' dinosaurs out.
    EXPECT_GT(placed, 36);
    EXPECT_GE(d["helicopter"]["descents"].get<int>(), placed / 6 - 1);
    int held = 0;
    for (const auto& p : d["pens"]) {
        EXPECT_GE(p["count"].get<int>(), 0);
        EXPECT_LE(p["count"].get<int>(), 6);
        held += p["count"].get<int>();
    }
    EXPECT_LT(held, placed);
    // Earnings: the cash left plus what the pads took (the pens it bought and
    // any payment under way).
    int spent = 0;
    for (const auto& e : d["events"]) {
        const std::string name = e.get<std::string>();
        if (name.rfind("BuildingUnlocked:", 0) != 0) continue;
        std::ifstream asset(std::string(PADDOCK_SOURCE_DIR) + "/content/assets/" + name.substr(17) + ".json");
        spent += nlohmann::json::parse(asset, nullptr, false).value("baseUpgradePrice", 0);
    }
    for (const auto& p : d["pads"]) spent += p["paid"].get<int>();
    EXPECT_GT(d["cash"].get<int>() + spent, 5 * 36);
}

// Closing the game and starting it again: every pen bought comes back in
// play, the cash is what was left, a half payment is still on its pad, and
// no unlock is announced again.
TEST(ParkSim, PurchasesSurviveARestart) {
    ResetSocialForTests();
    testing::FreshDir fresh("paddock-pads-restart");
    ASSERT_FALSE(fresh.path.empty());
    const auto dir = fresh.path;
    const std::string first = (dir / "first.json").string(), second = (dir / "second.json").string();
    ASSERT_EQ(app::RunSim({"--level", kPark, "--autoplay", "--seconds", "300", "--save", dir.string(), "--dump", first},
                          false),
              0);
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--level", kPark, "--seconds", "1", "--save", dir.string(), "--dump", second}, false), 0);
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return nlohmann::json::parse(in, nullptr, false);
    };
    const nlohmann::json a = read(first), b = read(second);
    ASSERT_FALSE(a.is_discarded() || b.is_discarded());
    int bought = 0;
    ASSERT_EQ(a["pads"].size(), b["pads"].size());
    for (size_t i = 0; i < a["pads"].size(); ++i) {
        EXPECT_EQ(b["pads"][i]["level"], a["pads"][i]["level"]) << a["pads"][i]["name"];
        EXPECT_EQ(b["pads"][i]["paid"], a["pads"][i]["paid"]) << a["pads"][i]["name"];
        bought += a["pads"][i]["level"].get<int>() >= 0;
    }
    EXPECT_GE(bought, 2);  // the bot buys pens within its first minutes
    EXPECT_EQ(b["cash"], a["cash"]);
    for (const auto& e : b["events"]) EXPECT_NE(e.get<std::string>().rfind("BuildingUnlocked:", 0), 0u) << e;
}

}  // namespace
}  // namespace pd
