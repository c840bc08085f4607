// The truck's look as a player sees it: the stored choice is what is drawn,
// and the desktop's sound opens and listens without touching the game.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/desktop/desktop.h"
#include "app/desktop/speaker.h"
#include "app/headless/run_setup.h"
#include "platform/camera.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace pd {
namespace {

struct Rgb {
    int r, g, b;
};

TEST(TruckLooks, TheStoredLookIsTheOneDrawn) {
    struct Case {
        int look;
        const char* name;
        // Tells whether a pixel looks like this paint. Loose bounds rather than one exact colour
        // leave room for shading: (200, 120, 40) passes as Classic, since 200 > 150, 200 > 120 +
        // 30 and 120 > 40 + 40.
        std::function<bool(Rgb)> paint;
    };
    const Case cases[] = {
        {0, "Classic", [](Rgb c) { return c.r > 150 && c.r > c.g + 30 && c.g > c.b + 40; }},          // orange
        {1, "Ranger", [](Rgb c) { return c.g > c.r + 25 && c.g > c.b + 25 && c.r < 140; }},           // forest green
        {2, "Safari", [](Rgb c) { return c.r > 170 && c.g > 150 && c.b > 100 && c.r >= c.b + 20; }},  // sand
    };
    std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-looks-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    const std::string dir = mkdtemp(tmpl.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = dir + "/look.json";
        // The look goes in as stored text, "i:1" for Ranger, and the empty input list leaves the
        // truck unsteered. The temporary stream closes at the end of this statement, so the script
        // is complete before the shot reads it.
        std::ofstream(script)
            << R"({"seed": 1, "level": "content/levels/test_drive.json", "store": {"selectedCharacter": "i:)" << c.look
            << R"("}, "input": []})";
        app::ShotRequest req;
        req.inputPath = script;
        req.seedGiven = false;
        req.seconds = 1.0;
        req.width = 390;
        req.height = 844;
        // Stays at -1 if the truck or the camera is not found, which the depth check after the
        // shot turns into a failure.
        glm::vec3 at{-1.f};
        app::ShotResult res;
        // The callback projects a point one unit above the truck's origin to screen pixels, to
        // know where in the image to look for paint.
        const bool ok = app::CaptureShot(req, res, [&](Runtime& rt) {
            GameObject* truck = rt.FindWithTag("Player");
            if (Camera* cam = Camera::main(); truck && cam)
                at = cam->WorldToScreenPoint(truck->position() + glm::vec3(0, 1, 0));
        });
        // Only a machine without a GL context skips; another failure to take the shot fails the
        // assertion below.
        if (!ok && res.noContext) GTEST_SKIP() << "no GL context here: " << res.error;
        ASSERT_TRUE(ok) << res.error;
        ASSERT_GT(at.z, 0.f);
        int painted = 0;
        for (int y = int(at.y) - 8; y <= int(at.y) + 8; ++y)
            for (int x = int(at.x) - 8; x <= int(at.x) + 8; ++x) {
                // Four values per pixel, row after row: in an image 390 wide, x 10, y 2 starts at
                // (2 * 390 + 10) * 4 = 3160.
                const size_t i = (size_t(y) * size_t(res.width) + size_t(x)) * 4;
                painted += c.paint({res.rgba[i], res.rgba[i + 1], res.rgba[i + 2]});
            }
        // The window is 17 by 17, 289 pixels, so roughly one in seven must match. The rest may be
        // glass, outline or shadow.
        EXPECT_GT(painted, 40);
    }
    std::filesystem::remove_all(dir);
}

TEST(Speaker, OpensOnTheDummyDeviceAndListensToAGame) {
    // Must be set before the speaker opens, so that SDL picks its dummy driver and the test needs
    // no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ResetSocialForTests();
    app::RunOptions o;
    o.level = "content/levels/test_drive.json";
    app::Session session;
    std::string err;
    ASSERT_EQ(session.Open(o, {}, &err), 0) << err;
    app::Speaker speaker;
    EXPECT_TRUE(speaker.Open());
    // Listens after each frame, as a running game would. Nothing is checked in the loop: the test
    // passes if thirty rounds run through.
    for (int i = 0; i < 30; ++i) {
        session.runtime().Frame();
        speaker.Listen(session.runtime(), false);
    }
}

}  // namespace
}  // namespace pd
