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
#include "tests/game/tutorial_seen.h"
#include "platform/app.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/store.h"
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

// Replays a recording headless with --verify: the same hash every second, `frames` long.
void ReplayVerified(const std::string& file, int64_t frames, app::Session& replay) {
    ResetSocialForTests();
    app::RunOptions o;
    o.inputPath = file;
    o.verify = true;
    std::string err;
    ASSERT_EQ(replay.Open(o, app::RunFront{}, &err), 0) << err;
    ASSERT_EQ(replay.RunFrames(), frames);
    for (int64_t f = 1; f <= frames; ++f) {
        replay.runtime().Frame();
        ASSERT_EQ(replay.AfterFrame(f), 0) << "the replay parted at frame " << f;
    }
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
        {  // a returning player's park: no tour holds the camera or the truck while the thumb plays
            StoreOpenResult seeded = OpenStore(dir.path.string());
            ASSERT_NE(seeded.store, nullptr);
            testing::MarkTutorialSeen(*seeded.store);
        }
        o.saveDir = dir.path.string();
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

    app::Session replay;
    ASSERT_NO_FATAL_FAILURE(ReplayVerified(file, frames, replay));
    EXPECT_EQ(replay.runtime().StateHash(), hash);
    EXPECT_EQ(replay.runtime().FindObjectOfType<PlayerController>()->gameObject()->position(), end);
}

// Touches on the menu, which holds the park while it shows, replay at the
// frames they were made: the park stands under the menu in the replay too.
TEST(RecordingTheMenu, ItsTouchesReplayAtTheirFramesWhileThePauseHoldsThePark) {
    testing::FreshDir dir("paddock-recording-menu");
    ASSERT_FALSE(dir.path.empty());
    const std::string file = (dir.path / "run.json").string();
    std::string err;
    uint64_t hash = 0;
    int64_t frames = 0;
    Ticks gameTime = 0;
    {
        ResetSocialForTests();
        {
            StoreOpenResult seeded = OpenStore(dir.path.string());
            ASSERT_NE(seeded.store, nullptr);
            testing::MarkTutorialSeen(*seeded.store);
        }
        app::RunOptions o;
        o.level = "content/levels/park.json";
        o.recordPath = file;
        o.saveDir = dir.path.string();
        app::RunFront front;
        front.command = app::Command::Play;
        front.window = true;
        front.screenWidth = 390;
        front.screenHeight = 844;
        app::Session s;
        ASSERT_EQ(s.Open(o, front, &err), 0) << err;
        Runtime& rt = s.runtime();
        auto frame = [&](int n) {
            for (int i = 0; i < n; ++i) {
                rt.Frame();
                ASSERT_EQ(s.AfterFrame(++frames), 0);
            }
        };
        Input& in = Input::Get();
        auto touch = [&](const char* path) {
            GameObject* o = rt.Find(path);
            ASSERT_NE(o, nullptr) << path;
            std::optional<UIRect> r = UISystem::Get().ScreenRect(o);
            ASSERT_TRUE(r) << path;
            in.Press(3, r->center().x, r->center().y);
            in.Release(3, r->center().x, r->center().y);
        };
        in.KeyDown("w");  // driving when the menu opens
        frame(50);
        touch("Menu/MenuButton");
        frame(1);
        const glm::vec3 truck = rt.FindObjectOfType<PlayerController>()->gameObject()->position();
        const Ticks stood = rt.ticks();
        frame(40);
        touch("Menu/Pause/Panel/Settings");
        frame(7);
        touch("Menu/Settings/Panel/Sound");
        frame(30);
        EXPECT_EQ(rt.ticks(), stood) << "the park ran under the menu";
        EXPECT_EQ(rt.FindObjectOfType<PlayerController>()->gameObject()->position(), truck);
        EXPECT_FALSE(App().settings.sound);
        in.KeyDown("escape");  // closes the menu; the truck drives on
        frame(3);
        in.KeyUp("escape");
        frame(60);
        in.ReleaseAllKeys();
        while (frames < 300) frame(1);
        EXPECT_GT(rt.ticks(), stood);
        EXPECT_NE(rt.FindObjectOfType<PlayerController>()->gameObject()->position(), truck);
        gameTime = rt.ticks();
        hash = rt.StateHash();
        ASSERT_TRUE(s.SaveRecording(frames, &err)) << err;
    }

    app::Session replay;
    ASSERT_NO_FATAL_FAILURE(ReplayVerified(file, frames, replay));
    EXPECT_EQ(replay.runtime().ticks(), gameTime);
    EXPECT_EQ(replay.runtime().StateHash(), hash);
    EXPECT_FALSE(replay.app().settings.sound) << "the switch flipped in the menu was not replayed";
}

INSTANTIATE_TEST_SUITE_P(Players, Recording, ::testing::Values(Case{"Touch", false}, Case{"AfterTheBot", true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace pd
