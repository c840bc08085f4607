// Half an hour of the park with every pen, both machines, both hangers and
// both keepers bought from the start, the bot playing: the run's invariants
// hold every frame (no negative counts, coin and customer pools of one size,
// a hanger's free places matching the customers sent to it, keepers and
// customers never standing where they could be served or exchange), and
// every keeper completes its cycles and every customer its visit, none longer
// than its bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>

#include "core/save_keys.h"
#include "platform/store.h"
#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

// A keeper's fetch and delivery: about 15 units each way at 4 a second, a
// load of up to six handed over one by one, a pile that regrows a basket
// every 2 s. Standing loaded while every drop point of its line is full does
// not count: that wait is the machine's (the dye machine waits on the truck's
// plain tees).
constexpr int kCycleBoundSeconds = 60;
// A customer's visit: about 6 s from the gate to a place, up to three orders
// ahead of it handed out at 0.4 s a shirt, about 7 s back out. The waits for
// a free place and at an empty rack do not count: the bot decides how soon
// shirts come.
constexpr int kVisitBoundSeconds = 45;

void BuyTheLines(Store& store) {
    for (const char* pad : {"ThreeHornPen", "DuckBillPen", "StegosaurPen", "SauropodPen", "PaintMachine",
                            "ClothMachine", "Hanger1", "Hanger2"})
        store.SetInt(keys::BuildingLevel(pad), 0);
    for (const auto& [keeper, line] :
         {std::pair{"BerryKeeper", BuildingType::RawMaterial}, std::pair{"PaintKeeper", BuildingType::Paint}}) {
        store.SetInt(keys::StaffUnlocked(keeper, line), 1);
        store.SetInt(keys::StaffLevel(keeper, line), 1);
    }
    for (const char* seen : {keys::kIntroTutorial1, keys::kIntroTutorial2, keys::kIntroTutorial3, keys::kReceptionShown,
                             keys::kTutorialDone})
        store.SetInt(seen, 1);
    store.SetInt(keys::kCash, 0);
    store.SetInt(keys::kCareerLevel, 0);
}

// Runs the release game (./paddock test names it): half an hour of game time
// takes the debug build minutes, the release build about half a minute.
TEST(StaffSoak, KeepersAndCustomersCompleteTheirRoundsForHalfAnHour) {
    const char* release = std::getenv("PADDOCK_RELEASE_GAME");
    if (!release || !*release)
        GTEST_SKIP() << "set PADDOCK_RELEASE_GAME to a release paddock-game (e.g. build/release/paddock-game)";
    std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-staff-soak-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    {
        StoreOpenResult opened = OpenStore(dir.string());
        ASSERT_TRUE(opened.store) << opened.error;
        BuyTheLines(*opened.store);
    }
    int status = 0;
    std::string err;
    RunBinary(
        release,
        {"sim", "--level", kPark, "--autoplay", "--seconds", "1800", "--save", dir.string(), "--check-invariants"},
        &status, &err);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << err;

    // "keepers: Berry Keeper 47 cycles (longest 19 s, held up at most 82 s), Paint Keeper ..."
    const std::regex keeper(R"(([A-Za-z ]+ Keeper) (\d+) cycles \(longest (\d+) s,)");
    int keepers = 0;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), keeper); it != std::sregex_iterator(); ++it) {
        ++keepers;
        EXPECT_GE(std::stoi((*it)[2]), 10) << (*it)[1] << " hardly worked\n" << err;
        EXPECT_LE(std::stoi((*it)[3]), kCycleBoundSeconds) << (*it)[1] << "\n" << err;
    }
    EXPECT_EQ(keepers, 2) << err;

    // "customers: pool of 8, 36 visits (longest 14 s, waiting at most 1715 s)"
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, std::regex(R"(customers: pool of (\d+), (\d+) visits \(longest (\d+) s,)")))
        << err;
    EXPECT_EQ(std::stoi(m[1]), 8) << err;
    EXPECT_GE(std::stoi(m[2]), 20) << "customers hardly came\n" << err;
    EXPECT_LE(std::stoi(m[3]), kVisitBoundSeconds) << err;
}

}  // namespace
}  // namespace pd::testing
