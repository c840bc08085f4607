// A player's run recorded in a window replays headless with the same hash
// every second: the recording keeps the touches and keys as the game took
// them, so the floating stick shows, follows the thumb and steers as it did.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include <glm/geometric.hpp>

#include "app/headless/run_setup.h"
#include "tests/game/temp_dir.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "player/player_controller.h"

namespace pd {
namespace {

// The first joystick on screen, as pixels.
glm::vec2 StickCentre(Runtime& rt) {
    Joystick* stick = nullptr;
    rt.activeScene()->ForEach([&](GameObject* o) {
        if (!stick && o->activeInHierarchy())
            if (auto* j = o->GetComponent<Joystick>()) stick = j;
    });
    if (!stick) return {0.f, 0.f};
    std::optional<UIRect> r = UISystem::Get().ScreenRect(stick->gameObject());
    return r ? r->center() : glm::vec2(0.f);
}

struct Case {
    const char* what;
    bool autoplay;  // the bot drives first; the first touch takes over from it
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Recording : public ::testing::TestWithParam<Case> {};

TEST_P(Recording, TouchesAndKeysReplayWithTheSameHashes) {
    testing::FreshDir dir("paddock-recording");
    ASSERT_FALSE(dir.path.empty());
    const std::string file = (dir.path / "run.json").string();
    std::string err;
    glm::vec3 start, end;
    uint64_t hash = 0;
    int64_t frames = 0;
    {
        ResetSocialForTests();
        app::RunOptions o;
        o.level = "content/levels/park.json";
        o.recordPath = file;
        o.autoplay = GetParam().autoplay;
        app::RunFront front;
        front.command = app::Command::Play;
        front.window = true;
        front.screenWidth = 780;
        front.screenHeight = 1688;
        // As the browser does: its pixel ratio is set just before the level loads.
        front.beforeLoad = [](Runtime&) { Input::Get().SetScreen({780.f, 1688.f}, 2.f); };
        app::Session s;
        ASSERT_EQ(s.Open(o, front, &err), 0) << err;
        Runtime& rt = s.runtime();
        start = rt.FindObjectOfType<PlayerController>()->gameObject()->position();
        auto frame = [&] {
            rt.Frame();
            ASSERT_EQ(s.AfterFrame(++frames), 0);
        };
        for (int i = 0; i < 40; ++i) frame();
        if (GetParam().autoplay) s.autopilot().HandOver();
        const glm::vec2 c = StickCentre(rt);
        Input& in = Input::Get();
        in.Press(7, c.x, c.y);
        for (int i = 0; i < 150; ++i) {  // a thumb circling, two moves some frames
            const float a = 0.05f * float(i);
            in.Move(7, c.x + 90.f * std::cos(a), c.y - 90.f * std::sin(a));
            if (i % 3 == 0) in.Move(7, c.x + 60.f * std::cos(a), c.y - 60.f * std::sin(a));
            frame();
        }
        in.Release(7, c.x, c.y);
        in.Press(8, c.x, c.y);  // a touch that comes and goes between two frames
        in.Release(8, c.x, c.y);
        frame();
        in.KeyDown("d");
        for (int i = 0; i < 40; ++i) frame();
        in.KeyDown("w");
        for (int i = 0; i < 20; ++i) frame();
        in.ReleaseAllKeys();
        while (frames < 330) frame();
        end = rt.FindObjectOfType<PlayerController>()->gameObject()->position();
        hash = rt.StateHash();
        ASSERT_TRUE(s.SaveRecording(frames, &err)) << err;
    }
    EXPECT_GT(glm::length(end - start), 3.f) << "the touches and keys never moved the truck";

    ResetSocialForTests();
    app::RunOptions o;
    o.inputPath = file;
    o.verify = true;
    app::Session replay;
    ASSERT_EQ(replay.Open(o, app::RunFront{}, &err), 0) << err;
    ASSERT_EQ(replay.RunFrames(), frames);
    for (int64_t f = 1; f <= frames; ++f) {
        replay.runtime().Frame();
        ASSERT_EQ(replay.AfterFrame(f), 0) << "the replay parted at frame " << f;
    }
    EXPECT_EQ(replay.runtime().StateHash(), hash);
    EXPECT_EQ(replay.runtime().FindObjectOfType<PlayerController>()->gameObject()->position(), end);
}

INSTANTIATE_TEST_SUITE_P(Players, Recording, ::testing::Values(Case{"Touch", false}, Case{"AfterTheBot", true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace pd
