// The store wrapper, the key catalogue, the item stack record and the
// services' start-up, each against a real runtime with an in-memory store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "core/level_manager.h"
#include "core/required_items.h"
#include "core/save_keys.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "tests/game/game_world.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

// Checks saved values and start-up services from the bottom up: the store wrapper and its keys,
// the pile record that uses such counts, the events sent as the first scene starts, and last whole
// headless runs that share a save folder. The fixture clears the social service's state before it
// opens a runtime, because that state outlives a scene and would change which events a later test
// sees. A pile's count is the index of its top item, so -1 means empty throughout.
class GameTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        ResetSocialForTests();
        // The app's clock reads game time, so it moves with the frames a test runs and not with
        // the wall clock.
        UseApp([] { return static_cast<double>(Time::time()); });
        OpenRuntime();
        PumpServicesEveryFrame();
    }
};

TEST_F(GameTest, StoreWrapperDefaultsAndConfetti) {
    GameObject* go = rt->CreateObject("LevelManager");
    auto* lm = go->AddComponent<LevelManager>();
    EXPECT_EQ(LevelManager::instance.get(), lm);
    // A missing key reads as -1 here but as 0 through the raw getter. Since -1 is also what an
    // emptied pile stores, only HasKey tells the two apart.
    EXPECT_EQ(lm->GetInt("never"), -1);
    EXPECT_EQ(lm->GetIntRaw("never"), 0);
    EXPECT_EQ(lm->GetFloat("never"), -1.f);
    EXPECT_EQ(lm->GetString("never"), "");
    EXPECT_FALSE(lm->HasKey("never"));
    lm->SaveInt(keys::PileCount("Paint", ItemTypes::Trex_Dino), -1);  // an emptied pile
    EXPECT_EQ(lm->GetInt("PaintCurrentItemCountTrex_Dino"), -1);
    EXPECT_TRUE(lm->HasKey("PaintCurrentItemCountTrex_Dino"));

    GameObject* confetti = rt->CreateObject("Confetti");
    confetti->SetActive(false);
    lm->confettiParticle = confetti;
    GameObject* pad = rt->CreateObject("Pad");
    pad->SetPosition({2, 0, 7});
    lm->ShowConfetiParticle(pad);
    std::vector<GameObject*> all;
    rt->activeScene()->ForEach([&](GameObject* o) { all.push_back(o); });
    // Manager, confetti, pad and one new copy make four. The copy comes last and stands 5 above
    // the pad, at (2, 5, 7) for a pad at (2, 0, 7).
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back()->position(), glm::vec3(2, 5, 7));
    lm->ShowConfetiParticle(nullptr);  // no target: nothing happens
}

TEST_F(GameTest, FirstLevelManagerIsKeptUntilItIsGone) {
    auto* first = rt->CreateObject("a")->AddComponent<LevelManager>();
    auto* second = rt->CreateObject("b")->AddComponent<LevelManager>();
    EXPECT_EQ(LevelManager::instance.get(), first);
    Destroy(first->gameObject());
    // The destruction is complete only after a frame. The second manager is still alive then, but
    // it is not promoted; the next one added takes the place.
    rt->Frame();
    EXPECT_FALSE(LevelManager::instance);  // a destroyed instance counts as none
    auto* third = rt->CreateObject("c")->AddComponent<LevelManager>();
    EXPECT_EQ(LevelManager::instance.get(), third);
    (void)second;
}

TEST_F(GameTest, TutorialDoneIsAPresenceFlag) {
    EXPECT_FALSE(GameUtils::IsTutorialDone());
    store.SetInt("tutorialDone", 0);
    EXPECT_TRUE(GameUtils::IsTutorialDone());  // the value is not looked at
    // The key has to go first, or the value read below could be the 0 stored above. The default of
    // -5 shows that a 1 was really written.
    store.DeleteKey("tutorialDone");
    GameUtils::SetTutorialDone();
    EXPECT_EQ(store.GetInt("tutorialDone", -5), 1);
}

TEST(SaveKeys, CatalogueCoversPlainAndCompositeKeys) {
    struct Case {
        std::string key;
        bool catalogued;
    } cases[] = {
        {"CurrentCoinCollected", true},
        {"intialtut2", true},
        {"ReceptionShown", true},
        {keys::PileCount("Paint Shop", ItemTypes::Stegosaurus_Dino), true},
        {keys::PileCount("Dye Works", ItemTypes::Shirt_Product), true},
        {keys::ProductPileCount("Dye Works", ItemTypes::Shirt_Product), true},
        {"ProductCount", false},
        {keys::BuildingLevel("Paint Shop"), true},
        {keys::StaffUnlocked("Worker 1", BuildingType::Cloth), true},
        {keys::BuildingPricePaid(keys::kPlayerPadName), true},
        {"PlayerRangeBoughtMilli", true},
        {"PlayerSpeed", false},
        {keys::StaffLevel("Worker 1", BuildingType::Paint), true},
        {"Worker 1CurrentUpgradeLevelPainter", false},
        {"settingsVolume", false},
        {"CurrentItemCount", false},
    };
    // A composite key needs both its owner's name and a known kind: the bare "CurrentItemCount"
    // fails, and so does a suffix such as "Painter" that merely begins like a kind.
    for (const auto& c : cases) EXPECT_EQ(keys::IsCatalogued(c.key), c.catalogued) << c.key;
    EXPECT_EQ(keys::StaffUnlocked("Ann", BuildingType::Pole), "AnnCurrentItemCountPole");
    EXPECT_EQ(keys::StaffLevel("Ann", BuildingType::Pole), "AnnCurrentUpgradeLevelPole");
}

class RequiredItemsTest : public GameTest {
protected:
    // Leaves the count at its default of -1. Each model stands at x equal to its index, so a
    // position read back tells which model it came from.
    RequiredItems MakePile(int models, int maxStack) {
        RequiredItems r;
        r.itemType = ItemTypes::Trex_Dino;
        r.maxStack = maxStack;
        for (int i = 0; i < models; ++i) {
            GameObject* m = rt->CreateObject("model" + std::to_string(i));
            m->SetPosition({static_cast<float>(i), 0, 0});
            r.stackedRawMaterials.push_back(m);
        }
        r.stackedRawMaterialsPos.resize(static_cast<size_t>(models));
        return r;
    }
    // One digit per model, the lowest index first, 1 for active: "11100" is a pile showing three
    // items.
    static std::string Shown(const RequiredItems& r) {
        std::string s;
        for (auto& m : r.stackedRawMaterials) s += m->activeSelf() ? '1' : '0';
        return s;
    }
};

TEST_F(RequiredItemsTest, FillsAndEmptiesAsTheCountSays) {
    RequiredItems r = MakePile(5, 3);
    EXPECT_FALSE(r.DoesHaveRequiredMaterials());
    EXPECT_TRUE(r.CanAddMoreObjects());
    EXPECT_TRUE(r.CanAddMoreCompletedObjects());  // -1 < 1
    // Five adds take the count from -1 to 4 although maxStack is 3: AddObject does not enforce the
    // limit, so a caller has to ask CanAddMoreObjects first.
    for (int i = 0; i < 5; ++i) r.AddObject(ItemTypes::Trex_Dino);
    EXPECT_EQ(r.currentStackCount, 4);
    EXPECT_FALSE(r.CanAddMoreObjects());
    EXPECT_EQ(Shown(r), "11111");
    r.AddObject(ItemTypes::Apatosaurus_Dino);  // another kind: ignored
    EXPECT_EQ(r.currentStackCount, 4);

    // Completed piles stop production while they still have room.
    struct {
        int count;
        bool room;
    } completed[] = {{-1, true}, {0, true}, {1, false}, {2, false}};
    // With a maxStack of 3 the answer changes between 0 and 1, so two finished items already close
    // the pile.
    for (auto c : completed) {
        r.currentStackCount = c.count;
        EXPECT_EQ(r.CanAddMoreCompletedObjects(), c.room) << c.count;
    }

    // A count of 2 keeps models 0 to 2 and switches off the two above them, which the adds had
    // turned on.
    r.currentStackCount = 2;
    r.PopulateStack();
    EXPECT_EQ(Shown(r), "11100");
    // The argument is an offset from the top item: 2 + 1 gives model 3.
    EXPECT_EQ(r.GetObject(1), r.stackedRawMaterials[3].get());
    r.currentStackCount = -1;
    r.PopulateStack();  // an empty pile leaves the models as they were
    EXPECT_EQ(Shown(r), "11100");
    r.currentStackCount = 0;
    // Models 1 and 2 were still showing from the earlier fill, yet taking the last item turns
    // every model off. A further removal stays at -1.
    r.RemoveObject();
    EXPECT_EQ(r.currentStackCount, -1);
    EXPECT_EQ(Shown(r), "00000");
    r.RemoveObject();
    EXPECT_EQ(r.currentStackCount, -1);
}

TEST_F(RequiredItemsTest, CountsBeyondTheModelsNeverIndexOutside) {
    RequiredItems r = MakePile(3, 3);
    r.currentStackCount = 9;  // read back from the store, larger than the pile's models
    r.PopulateStack();
    EXPECT_EQ(Shown(r), "111");
    // The index is the count plus the offset: 9 + 0 lies outside the three models and gives null,
    // while 9 - 8 gives model 1.
    EXPECT_EQ(r.GetObject(0), nullptr);
    EXPECT_EQ(r.GetObject(-8), r.stackedRawMaterials[1].get());
    r.RemoveObject();
    EXPECT_EQ(r.currentStackCount, 8);
    // A count of 8 is still past the end, so the position is that of the last model, at x = 2.
    EXPECT_EQ(r.GetPosition(), glm::vec3(2, 0, 0));
    r.stackedRawMaterialsPos.clear();  // fewer positions than models
    r.SaveInitialPos();
    ASSERT_EQ(r.stackedRawMaterialsPos.size(), 3u);
    EXPECT_EQ(r.stackedRawMaterialsPos[2], glm::vec3(2, 0, 0));
}

TEST_F(GameTest, StartUpSendsTheServiceEventsAndAReloadOnlyActivates) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
    rt->Frames(2);
    const std::vector<std::string> first = {"AppsFlyerSDK:Started", "Facebook:Init", "Flurry:Init",
                                            "Facebook:Initialized"};
    EXPECT_EQ(app.eventsSent, first);
    EXPECT_EQ(services.RecordedEvents(), first);
    // Without a usage key the service need not start, so the check must hold in both setups.
    EXPECT_TRUE(services.usage->Started() || app.settings.usageKey.empty());
    EXPECT_EQ(services.usage->Options().logLevel, 2);
    EXPECT_TRUE(services.usage->Options().crashReporting);

    rt->LoadScene(0);  // the social service stays initialised across a reload
    rt->Frames(3);
    // Skips the four events of the first start; what is left came from the reload, with no
    // Facebook entries among them.
    std::vector<std::string> after(app.eventsSent.begin() + 4, app.eventsSent.end());
    EXPECT_EQ(after, (std::vector<std::string>{"AppsFlyerSDK:Started", "Flurry:Init"}));
}

TEST_F(GameTest, DesignEventsGoThroughTheLastManagerAndNeverCrashWithout) {
    LogCapture log;
    GAEventManager::Send(events::ObjectPicked("Dino 3"));  // no manager yet
    EXPECT_TRUE(log.Contains("dropped"));
    EXPECT_TRUE(app.eventsSent.empty());
    auto* a = rt->CreateObject("a")->AddComponent<GAEventManager>();
    auto* b = rt->CreateObject("b")->AddComponent<GAEventManager>();
    // The newest manager takes over here, unlike LevelManager, which keeps the first.
    EXPECT_EQ(GAEventManager::instance.get(), b);
    (void)a;
    GAEventManager::Send(events::ObjectDroped("Pen Trex"));
    EXPECT_EQ(app.eventsSent.back(), "ObjectDroped:Pen Trex");
    // Numbers are written without trailing zeros, so a whole 2 stays "2" in the event name.
    EXPECT_EQ(events::UpgradeRange(0.5f), "Upgrade:Range:0.5");
    EXPECT_EQ(events::UpgradeSpeed(2), "Upgrade:Speed:2");
}

TEST_F(GameTest, UsageKeyIsNeverLogged) {
    app.settings.usageKey = "ABCDEFGHIJ0123456789";
    LogCapture log;
    // Info messages must be let through, or the search below would miss a key printed at that
    // level.
    log::SetLevel(LogLevel::Info);
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
    rt->Frames(2);
    // Proves the key was put to use; had the service not started, its absence from the log would
    // mean little.
    EXPECT_TRUE(services.usage->Started());
    EXPECT_EQ(log.All().find("ABCDEFGHIJ0123456789"), std::string::npos);
}

// The headless runner end to end: dump, save directory, determinism.
nlohmann::json RunAndDump(std::vector<std::string> args, int* status = nullptr) {
    testing::FreshDir tmp("paddock-dump");
    const std::string out = (tmp.path / "dump.json").string();
    args.push_back("--dump");
    args.push_back(out);
    int rc = app::RunSim(args, false);
    if (status) *status = rc;
    std::ifstream in(out);
    // Parsing does not throw: an absent or broken dump comes back as a discarded value, which lets
    // a run that fails still report its status.
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(HeadlessSim, SaveDirRoundTripAndDeterminism) {
    ResetSocialForTests();
    // Of this process alone: other checkouts may run the same test at once.
    auto dir = std::filesystem::temp_directory_path() / ("paddock-sim-save-" + std::to_string(getpid()));
    // A folder left by an earlier process with the same id would bring old values into the exact
    // store comparison below.
    std::filesystem::remove_all(dir);
    nlohmann::json a = RunAndDump({"--seconds", "2", "--save", dir.string()});
    // Two seconds at 60 frames each.
    EXPECT_EQ(a["frames"], 120);
    // The start-up scene hands over to the park after 1.3 s, whose cash manager
    // stores the opening balance and career level.
    EXPECT_EQ(a["scene"], "content/levels/park.json");
    EXPECT_EQ(a["store"], nlohmann::json({{"CurrentCareerPP", 0}, {"CurrentCoinCollected", 0}}));
    EXPECT_EQ(a["events"].size(), 5u);  // the four start-up services, then the park's analytics
    EXPECT_TRUE(std::filesystem::exists(dir / "events.jsonl"));
    {
        // A value stored by one run is there for the next.
        StoreOpenResult s = OpenStore(dir.string());
        // The inner scope closes this store before the next run opens the same folder.
        ASSERT_TRUE(s.store) << s.error;
        s.store->SetInt("CurrentCoinCollected", 5);
    }
    ResetSocialForTests();
    nlohmann::json b = RunAndDump({"--seconds", "2", "--save", dir.string()});
    EXPECT_EQ(b["store"]["CurrentCoinCollected"], 5);

    ResetSocialForTests();
    // These runs have no save folder, so the seed alone sets them apart: 7 twice must give one
    // hash, and 8 another.
    nlohmann::json c1 = RunAndDump({"--seconds", "3", "--seed", "7"});
    ResetSocialForTests();
    nlohmann::json c2 = RunAndDump({"--seconds", "3", "--seed", "7"});
    ResetSocialForTests();
    nlohmann::json c3 = RunAndDump({"--seconds", "3", "--seed", "8"});
    EXPECT_EQ(c1["hash"], c2["hash"]);
    EXPECT_NE(c1["hash"], c3["hash"]);

    int rc = 0;
    // An unknown level and a duration that is not a number both end with status 2.
    RunAndDump({"--level", "content/levels/no-such-level.json"}, &rc);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(app::RunSim({"--seconds", "soon"}, false), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pd
