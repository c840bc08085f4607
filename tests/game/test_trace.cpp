// The balance trace: each second's line shows a purchase, a gain and what it
// cost at the second they happen, and leaves out the parts a scene lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/headless/runner.h"
#include "app/headless/trace.h"
#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "flow/service_startup.h"
#include "platform/game_time.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "production/building_data.h"
#include "production/building_holder.h"
#include "production/building_manager.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

class TraceTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        PumpServicesEveryFrame();
        cash = testing::MakeLevelObjects(*rt);
        record.buildingName = "Shed";
        record.baseUpgradePrice = 10;
        record.stackCapacity = 4;
        GameObject* o = rt->CreateObject("Shed Pad");
        pad = o->AddComponent<BuildingHolder>();
        pad->buildingData = &record;
        pad->buildingType = BuildingType::None;
        pad->detailPopup = rt->CreateObject("Zone", o)->AddComponent<PopupDetailShower>();
        pad->upgradeText = rt->CreateObject("Price", o)->AddComponent<Text>();
        pad->levelText = rt->CreateObject("Level", o)->AddComponent<Text>();
    }
    // Runs to game second `until`, calling `at(frame)` before each frame and
    // keeping the line written at the end of every whole second.
    template <class At>
    void RunTo(int until, At at) {
        for (int64_t f = 1; f <= until * 60; ++f) {
            at(f);
            rt->Frame();
            if (f % 60 == 0) lines[f / 60] = app::TraceLine(*rt, store, f / 60);
        }
    }

    ResourceManager* cash = nullptr;
    BuildingData record;
    BuildingHolder* pad = nullptr;
    std::map<int64_t, nlohmann::ordered_json> lines;
};

TEST_F(TraceTest, APurchaseAndAGainShowAtTheSecondTheyHappen) {
    // The truck steps on the pad at 2.5 s: it pays 1 at 3.0 s, then 2 + 3 + 4
    // by 3.6 s, and the unlock comes on the next tick, at 3.7 s. 7 coins come in at 5.5 s.
    RunTo(6, [&](int64_t f) {
        if (f == 1) cash->SetCash(100);
        if (f == 150) pad->StartUpgrade();
        if (f == 330) cash->AddCash(7);
    });
    struct Case {
        int64_t second;
        int level, cash, earned, spent;
    } cases[] = {
        {1, -1, 100, 0, 0}, {2, -1, 100, 0, 0}, {3, -1, 99, 0, 1},
        {4, 0, 90, 0, 10},  {5, 0, 90, 0, 10},  {6, 0, 97, 7, 10},
    };
    for (const Case& c : cases) {
        const auto& line = lines.at(c.second);
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(line["t"], c.second);
        EXPECT_EQ(line["pads"]["Shed"]["level"], c.level);
        EXPECT_EQ(line["cash"], c.cash);
        EXPECT_EQ(line["earned"]["other"], c.earned);
        EXPECT_EQ(line["earned"]["pens"], 0);
        EXPECT_EQ(line["spent"]["pads"], c.spent);
    }
    EXPECT_EQ(lines.at(2)["pads"]["Shed"]["remaining"], 10);
    EXPECT_EQ(lines.at(4)["pads"]["Shed"]["remaining"], 0) << "a building with no upgrade steps is at its top";
    // This scene has no helicopter and no pens: those figures are left out, not zero.
    EXPECT_FALSE(lines.at(6).contains("descents"));
    EXPECT_EQ(lines.at(6)["pens"]["open"], 0);
}

}  // namespace
}  // namespace pd

namespace pd {
namespace {

// The park's trace follows the production chain: every machine and pick-up
// point in play, the keepers and the orders served, which pay customers' coins.
TEST(ParkTrace, NamesTheMachinesTheKeepersAndTheOrdersServed) {
    ResetSocialForTests();
    testing::FreshDir tmp("paddock-park-trace");
    const std::string trace = (tmp.path / "trace.jsonl").string();
    ASSERT_EQ(app::RunSim({"--autoplay", "--seconds", "200", "--trace", trace}, false), 0);
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    const nlohmann::json l = nlohmann::json::parse(last, nullptr, false);
    ASSERT_FALSE(l.is_discarded()) << last;
    EXPECT_EQ(l["machines"]["Cloth Machine"]["inputs"].size(), 2u) << l["machines"];
    EXPECT_TRUE(l["machines"].contains("Berry Patch")) << l["machines"];
    EXPECT_EQ(l["staff"].size(), 2u) << l["staff"];
    const int served = l["customers"]["served"].get<int>();
    EXPECT_GT(served, 0) << "the tutorial's hanger serves its first customers within minutes";
    // Every order pays six to ten coins, some of them still lying out.
    EXPECT_LE(l["earned"]["customers"].get<int>(), 10 * served);
}

}  // namespace
}  // namespace pd
