// A run that drifts in a value no scene field shows (the lasso lock, a
// carrier's per-kind counts, the truck's record after an upgrade) hashes
// differently at once, so a replay is caught at the second it diverges.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "stations/line_renderer_controller.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

class StateHashTest : public testing::GameWorldTest {};

TEST_F(StateHashTest, ADriftNoSceneFieldShowsIsCaughtAtOnce) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(std::string("content/levels/park.json"), &err)) << err;
    rt->Frames(120);
    PlayerController* truck = rt->FindObjectOfType<PlayerController>();
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->playerStackController && truck->playerData);
    struct Case {
        const char* what;
        std::function<void()> drift;
    };
    const std::vector<Case> cases = {
        {"the lasso lock", [] { LineRendererController::collisonOff = !LineRendererController::collisonOff; }},
        {"the lasso line", [] { LineRendererController::isPickable = !LineRendererController::isPickable; }},
        {"a carrier's kinds",
         [&] {
             truck->playerStackController->itemsinStack.push_back({ItemTypes::Trex_Dino, 0});
         }},
        {"the truck's record", [&] { truck->playerData->speed += 1.f; }},
    };
    for (const Case& c : cases) {
        const uint64_t before = rt->StateHash();
        c.drift();
        EXPECT_NE(rt->StateHash(), before) << c.what;
    }
}

}  // namespace
}  // namespace pd
