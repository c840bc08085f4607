// The park's machines through the headless runner: their piles come back
// whole after a restart through the save folder, and the bot keeps them
// working once they are bought.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "flow/service_startup.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/path_follower.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "production/building_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

constexpr const char* kPark = "content/levels/park.json";

nlohmann::json Read(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// A save folder in which both machines are bought, with the given counts.
void Seed(const std::string& dir, const std::vector<std::pair<std::string, int>>& values) {
    auto r = OpenStore(dir);
    ASSERT_TRUE(r.store) << r.error;
    r.store->SetInt("PaintMachineCurrentUpgradeLevel", 0);
    r.store->SetInt("ClothMachineCurrentUpgradeLevel", 0);
    for (const auto& [key, value] : values) r.store->SetInt(key, value);
}

int Count(const nlohmann::json& pile) { return pile["count"].get<int>(); }

TEST(ParkMachines, EveryPileComesBackAfterARestart) {
    ResetSocialForTests();
    testing::FreshDir fresh("paddock-machines-restart");
    ASSERT_FALSE(fresh.path.empty());
    const std::string dir = fresh.path.string();
    Seed(dir, {{"PaintMachineCurrentItemCountPigment_Raw", 4},
               {"PaintMachineProductCountPaint_Product", 0},
               {"ClothMachineCurrentItemCountPaint_Product", 2},
               {"ClothMachineCurrentItemCountCloth_Raw", 1}});
    const std::string first = (fresh.path / "first.json").string(), second = (fresh.path / "second.json").string();
    // Both machines work through some of their input meanwhile.
    ASSERT_EQ(app::RunSim({"--level", kPark, "--seconds", "14", "--save", dir, "--dump", first}, false), 0);
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--level", kPark, "--seconds", "0.1", "--save", dir, "--dump", second}, false), 0);
    const nlohmann::json a = Read(first), b = Read(second);
    ASSERT_FALSE(a.is_discarded() || b.is_discarded());
    ASSERT_EQ(a["machines"].size(), 2u);
    ASSERT_EQ(b["machines"].size(), 2u);
    const nlohmann::json& paint = a["machines"][0];
    EXPECT_EQ(paint["name"], "Paint Machine");
    EXPECT_EQ(paint["kind"], "Paint");
    EXPECT_EQ(paint["inputs"][0]["kind"], "Pigment_Raw");
    EXPECT_EQ(paint["inputs"][0]["max"], 4);
    EXPECT_EQ(paint["products"]["kind"], "Paint_Product");
    EXPECT_LT(Count(paint["inputs"][0]), 5);  // it made something
    EXPECT_GT(Count(paint["products"]), 0);
    EXPECT_LT(Count(a["machines"][1]["inputs"][1]), 2);
    // The first run ends with models on the paint machine's belt.
    EXPECT_GT(paint["under_way"].get<int>(), 0);
    for (size_t m = 0; m < 2; ++m) {
        const nlohmann::json &x = a["machines"][m], &y = b["machines"][m];
        SCOPED_TRACE(x["name"].get<std::string>());
        // A cycle the first run left on the belt has its inputs back in the piles.
        const int underWay = x["under_way"].get<int>();
        for (size_t i = 0; i < x["inputs"].size(); ++i)
            EXPECT_EQ(Count(y["inputs"][i]), Count(x["inputs"][i]) + underWay);
        EXPECT_EQ(Count(y["products"]), Count(x["products"]));
        EXPECT_EQ(y["position"].size(), 3u);
        EXPECT_EQ(y["pick_position"].size(), 3u);
    }
}

TEST(ParkMachines, TheBotFetchesFeedsAndTakesProducts) {
    ResetSocialForTests();
    testing::FreshDir fresh("paddock-machines-bot");
    ASSERT_FALSE(fresh.path.empty());
    const std::string dir = fresh.path.string();
    Seed(dir, {});
    const std::string out = (fresh.path / "dump.json").string();
    ASSERT_EQ(app::RunSim({"--level", kPark, "--autoplay", "--seconds", "240", "--save", dir, "--dump", out}, false),
              0);
    const nlohmann::json d = Read(out);
    ASSERT_FALSE(d.is_discarded());
    ASSERT_EQ(d["machines"].size(), 2u);
    // Paint made from fetched berries went on into the dye machine: taken
    // from one machine and fed to the other.
    const nlohmann::json& dye = d["machines"][1];
    int made = Count(dye["products"]);
    for (const auto& [kind, n] : d["truck"]["carried"].items()) made += kind == "Shirt_Product" ? n.get<int>() : 0;
    EXPECT_GT(Count(dye["inputs"][0]) + made, 0) << d["machines"];
    for (const auto& m : d["machines"])
        for (const auto& p : m["inputs"]) EXPECT_LE(Count(p), p["max"].get<int>() + 2);
}

// A player's drive (content/scripts/paint_run.json): a load of berries from
// the patch into the paint machine, two pots of paint away from its pick
// zone. Every basket fed is somewhere at the end: on the pile, on the belt,
// or made into paint on the pile or the truck.
TEST(ParkMachines, APlayerFeedsThePaintMachineAndDrivesOffWithPaint) {
    ResetSocialForTests();
    testing::FreshDir fresh("paddock-machines-drive");
    ASSERT_FALSE(fresh.path.empty());
    const std::string out = (fresh.path / "dump.json").string();
    const std::string script = std::string(PADDOCK_SOURCE_DIR) + "/content/scripts/paint_run.json";
    ASSERT_EQ(app::RunSim({"--input", script, "--dump", out}, false), 0);
    const nlohmann::json d = Read(out);
    ASSERT_FALSE(d.is_discarded());
    const nlohmann::json& paint = d["machines"][0];
    const int carried = d["truck"]["carried"].value("Paint_Product", 0);
    EXPECT_EQ(carried, 2);
    EXPECT_EQ(d["truck"]["carried"].value("Pigment_Raw", 0), 0);
    EXPECT_EQ(Count(paint["inputs"][0]) + paint["under_way"].get<int>() + Count(paint["products"]) + carried, 6)
        << paint;
}

class ParkMachineTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        ResetSocialForTests();
        UseApp();
        store.SetInt("PaintMachineCurrentUpgradeLevel", 0);
        store.SetInt("ClothMachineCurrentUpgradeLevel", 0);
        store.SetInt("PaintMachineCurrentItemCountPigment_Raw", 0);  // one basket of berries in
        OpenRuntime();
        Input::Get();
        PumpServicesEveryFrame();
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow(std::string(kPark), &err)) << err;
    }
};

// What a player watching the paint machine sees of one production: the raw
// model rides the belt and stops under both arches while they spray, the
// product dips into the vat and lands on the pile.
TEST_F(ParkMachineTest, ThePaintMachineShowsItsWork) {
    GameObject* o = rt->Find("Building Pads/Paint Machine");
    ASSERT_NE(o, nullptr);
    auto* machine = o->GetComponent<BuildingController>();
    ASSERT_NE(machine, nullptr);
    rt->Frames(2);
    ASSERT_TRUE(o->activeInHierarchy());
    PathFollower* raw = machine->rawMaterialPrefab.get();
    PathFollower* product = machine->productPrefab.get();
    ASSERT_TRUE(raw && product);
    const float productY = product->gameObject()->position().y;
    float lowest = productY;
    int rawFrames = 0, sprayFrames = 0, pausedAtArches = 0;
    for (int f = 0; f < 12 * 60 && !machine->HaveCompletedItems(); ++f) {
        rt->Frame();
        if (raw->gameObject()->activeInHierarchy()) ++rawFrames;
        if (raw->IsPaused()) pausedAtArches |= raw->CurrentWaypoint() == 1 ? 1 : raw->CurrentWaypoint() == 2 ? 2 : 0;
        for (const auto& s : machine->firstSpray) sprayFrames += s->isPlaying();
        if (product->gameObject()->activeInHierarchy()) lowest = std::min(lowest, product->gameObject()->position().y);
    }
    EXPECT_EQ(machine->completedProduct.currentStackCount, 0);
    EXPECT_TRUE(machine->completedProduct.stackedRawMaterials[0]->activeSelf());
    EXPECT_EQ(machine->completedProduct.stackSize->text, "1");
    EXPECT_GT(rawFrames, 4 * 60);  // about five seconds on the belt
    EXPECT_EQ(pausedAtArches, 3);
    EXPECT_GT(sprayFrames, 30);
    EXPECT_LT(lowest, productY - 0.3f);  // into the vat
    EXPECT_FALSE(raw->gameObject()->activeInHierarchy());
    EXPECT_FALSE(product->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace pd
