// What a person sees on the first screen: the test level drawn offscreen at a
// phone's size, checked by colour where the scene says things are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "app/desktop/desktop.h"
#include "app/headless/runner.h"
#include "platform/camera.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace pd {
namespace {

struct Rgb {
    int r, g, b;
};

class Shot {
public:
    explicit Shot(const app::ShotResult& s) : s_(s) {}
    Rgb At(int x, int y) const {
        size_t i = (size_t(y) * size_t(s_.width) + size_t(x)) * 4;
        return {s_.rgba[i], s_.rgba[i + 1], s_.rgba[i + 2]};
    }
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F&& f) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(s_.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(s_.width, x1); ++x) n += f(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    const app::ShotResult& s_;
};

bool Grass(Rgb c) { return c.g > c.r + 15 && c.g > c.b + 40; }                    // the ground, #7cb35a lit
bool TruckPaint(Rgb c) { return c.r > 150 && c.r > c.g + 30 && c.g > c.b + 40; }  // orange, #e8a33a lit
bool HealthRed(Rgb c) { return c.r > 170 && c.g < 110 && c.b < 110; }             // #e0403a

// A frame at a phone's 390 x 844 after `seconds` of play.
app::ShotRequest PhoneShot(double seconds) {
    app::ShotRequest req;
    req.seconds = seconds;
    req.width = 390;
    req.height = 844;
    return req;
}

bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

TEST(RenderScreenshot, TestLevelShowsGroundTruckAndHud) {
    app::ShotRequest req = PhoneShot(2.0);
    req.level = std::string(PADDOCK_SOURCE_DIR) + "/content/levels/test_drive.json";
    glm::vec3 truckOnScreen{-1.f};
    std::optional<UIRect> bar;
    app::ShotResult res;
    bool ok = app::CaptureShot(req, res, [&](Runtime& rt) {
        GameObject* truck = rt.FindWithTag("Player");
        Camera* cam = Camera::main();
        if (truck && cam) truckOnScreen = cam->WorldToScreenPoint(truck->position() + glm::vec3(0, 1, 0));
        if (GameObject* hb = rt.Find("HUD/HealthBar")) bar = UISystem::Get().ScreenRect(hb);
    });
    if (!ok && res.noContext) {
        if (OnCi())
            FAIL() << "no GL ES 3 context through SDL's offscreen driver (EGL + Mesa): " << res.error
                   << "; ./paddock installs libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri";
        GTEST_SKIP() << "no GL context here: " << res.error;
    }
    ASSERT_TRUE(ok) << res.error;
    ASSERT_EQ(res.width, 390);
    ASSERT_EQ(res.height, 844);
    EXPECT_LE(res.drawCalls, 30);
    Shot shot(res);

    // Not blank: many distinct colours.
    int varied = shot.Count(0, 0, res.width, res.height, [&](Rgb c) {
        Rgb ref = shot.At(0, 0);
        return std::abs(c.r - ref.r) + std::abs(c.g - ref.g) + std::abs(c.b - ref.b) > 60;
    });
    EXPECT_GT(varied, res.width * res.height / 50);

    // Most of the screen is the ground.
    EXPECT_GT(shot.Count(0, 0, res.width, res.height, Grass), res.width * res.height / 3);

    // The truck's paint where the camera puts the truck.
    ASSERT_GT(truckOnScreen.z, 0.f);
    int tx = int(truckOnScreen.x), ty = int(truckOnScreen.y);
    EXPECT_GT(shot.Count(tx - 8, ty - 8, tx + 9, ty + 9, TruckPaint), 40)
        << "at " << tx << "," << ty << " the colour is " << shot.At(tx, ty).r << "," << shot.At(tx, ty).g << ","
        << shot.At(tx, ty).b;

    // The HUD's health bar is drawn where the UI lays it out.
    ASSERT_TRUE(bar.has_value());
    int x0 = int(bar->min.x), y0 = int(bar->min.y), x1 = int(bar->max().x), y1 = int(bar->max().y);
    EXPECT_GT(shot.Count(x0, y0, x1, y1, HealthRed), (x1 - x0) * (y1 - y0) / 2);
}

// The pictures in the README: three moments of a scripted run in the park
// (the start, a catch running, a delivery paying out), checked for what a
// player must see rather than pixel by pixel.
TEST(RenderScreenshot, ParkMomentsShowTheTruckTheHudAndAColourfulPark) {
    struct Moment {
        const char* what;
        double seconds;
    };
    for (const Moment& m : {Moment{"the start", 1.2}, Moment{"a catch", 4.4}, Moment{"a delivery", 10.39}}) {
        SCOPED_TRACE(m.what);
        app::ShotRequest req = PhoneShot(m.seconds);
        req.inputPath = std::string(PADDOCK_SOURCE_DIR) + "/content/scripts/showcase.json";
        req.seedGiven = false;
        glm::vec3 truckOnScreen{-1.f};
        std::optional<UIRect> amount;
        app::ShotResult res;
        bool ok = app::CaptureShot(req, res, [&](Runtime& rt) {
            GameObject* truck = rt.FindWithTag("Player");
            if (Camera* cam = Camera::main(); truck && cam) truckOnScreen = cam->WorldToScreenPoint(truck->position());
            if (GameObject* a = rt.Find("HUD/Cash/Amount")) amount = UISystem::Get().ScreenRect(a);
        });
        if (!ok && res.noContext) {
            if (OnCi()) FAIL() << "no GL ES 3 context through SDL's offscreen driver: " << res.error;
            GTEST_SKIP() << "no GL context here: " << res.error;
        }
        ASSERT_TRUE(ok) << res.error;
        EXPECT_LE(res.drawCalls, 30);
        Shot shot(res);
        std::set<int> colours;
        shot.Count(0, 0, res.width, res.height, [&](Rgb c) {
            colours.insert((c.r << 16) | (c.g << 8) | c.b);
            return true;
        });
        EXPECT_GT(colours.size(), 50u) << "blank or flat";
        // The camera follows: the truck is in the lower half, whole on the screen.
        ASSERT_GT(truckOnScreen.z, 0.f);
        EXPECT_GT(truckOnScreen.x, 40.f);
        EXPECT_LT(truckOnScreen.x, res.width - 40.f);
        EXPECT_GT(truckOnScreen.y, res.height * 0.5f);
        EXPECT_LT(truckOnScreen.y, res.height - 60.f);
        int tx = int(truckOnScreen.x), ty = int(truckOnScreen.y);
        EXPECT_GT(shot.Count(tx - 15, ty - 30, tx + 16, ty + 10, TruckPaint), 60);
        // The balance is written in white beside the coin, inside its own box.
        ASSERT_TRUE(amount.has_value());
        const int x0 = int(amount->min.x), y0 = int(amount->min.y), y1 = int(amount->max().y);
        EXPECT_GT(shot.Count(x0, y0, x0 + 40, y1, [](Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; }), 15);
        // The coin left of it is gold, not a white square.
        EXPECT_GT(shot.Count(x0 - 40, y0, x0, y1, [](Rgb c) { return c.r > 200 && c.g > 140 && c.b < 110; }), 100);
    }
}

// The window keeps its own game loop, screen and store: a recording made there
// (the bot at the wheel, from the start-up scene into the park) must replay
// exactly in the headless runner.
TEST(WindowPlay, ARecordingMadeInTheWindowReplaysHeadless) {
    // Its own save directory: a test must never read or write the player's progress.
    const auto dir = std::filesystem::temp_directory_path() / ("paddock-window-run-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "run.json").string();
    std::string why;
    const std::string save = (dir / "save").string();
    int rc = app::RunHiddenWindowPlay({"--autoplay", "--seconds", "6", "--record", file, "--save", save}, &why);
    if (rc == app::kNoDisplay) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "no GL context through SDL's offscreen driver: " << why;
        GTEST_SKIP() << "no GL context here: " << why;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(app::RunSim({"--input", file, "--seconds", "6", "--verify"}, false), 0)
        << "the headless replay differs from the window's run";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pd
