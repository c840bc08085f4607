// The scene flow: the start-up scene handing over to the level behind a fade,
// and the death fade that rebuilds the level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/fade_scene.h"
#include "flow/scene_controller.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

// The fixture scenes beside the game's own fade template and controller, so
// the tests play the real fade content.
class FlowTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        root = tmp.path;
        const fs::path src = PADDOCK_SOURCE_DIR;
        fs::create_directories(root);
        fs::copy(src / "tests/fixtures/flow/content", root / "content", fs::copy_options::recursive);
        fs::create_directories(root / "content/templates");
        fs::create_directories(root / "content/assets");
        fs::copy_file(src / "content/templates/FadeCanvas.json", root / "content/templates/FadeCanvas.json");
        fs::copy_file(src / "content/assets/FadePanel.json", root / "content/assets/FadePanel.json");
        UseApp();
    }
    void TearDown() override {
        GameWorldTest::TearDown();
        fs::remove_all(root);
    }
    void SetLoadFrames(int frames) {
        nlohmann::json build;
        std::ifstream(root / "content/build.json") >> build;
        build["scenes"][1]["loadFrames"] = frames;
        std::ofstream(root / "content/build.json") << build.dump(2);
    }
    void Open(int buildIndex) {
        OpenRuntime(root.string());
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow(buildIndex, &err)) << err;
    }
    int SceneIndex() { return rt->activeScene() ? rt->activeScene()->buildIndex() : -1; }

    testing::FreshDir tmp{"paddock-flow"};
    fs::path root;
};

TEST_F(FlowTest, StartUpHandsOverToTheLevelOnceDarkAndLoaded) {
    constexpr int kWait = 48;  // 0.8 s before the load begins
    constexpr int kFade = 30;  // 0.5 s of darkening
    struct Case {
        int loadFrames;
        bool pressedAgain;  // a button asks for a load while one runs
    } cases[] = {{1, false}, {3, true}, {90, false}};
    for (const auto& c : cases) {
        SetLoadFrames(c.loadFrames);
        Open(0);
        ASSERT_EQ(SceneIndex(), 0);
        Ref<Image> fade = rt->FindObjectOfType<SceneController>()->fadeEffectImage;
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->color.w, 0.f);

        float lastAlpha = 0.f;
        int frames = 0;
        while (SceneIndex() == 0 && frames < 600) {
            lastAlpha = fade ? fade->color.w : lastAlpha;
            if (c.pressedAgain && frames == kWait + 5) rt->FindObjectOfType<SceneController>()->LoadScene(1);
            rt->Frame();
            ++frames;
        }
        ASSERT_EQ(SceneIndex(), 1) << c.loadFrames;
        // Never before the pause and the fade, nor before the data's load time
        // (counted from the frame the load begins in).
        const int earliest = std::max(kWait + kFade, kWait + c.loadFrames - 1);
        EXPECT_GE(frames, earliest) << c.loadFrames;
        EXPECT_LE(frames, earliest + 2) << c.loadFrames;
        EXPECT_GT(lastAlpha, 0.99f) << "the level appears behind a dark screen";
        EXPECT_FALSE(fade) << "nothing of the start-up scene survives";
        EXPECT_TRUE(FadeScene::instance);
        EXPECT_EQ(rt->reloads(), 0);
        rt->Frames(60);  // the completion's fade-back has nothing left to tween
        EXPECT_EQ(SceneIndex(), 1);
        rt.reset();
    }
}

TEST_F(FlowTest, DeathFadeRebuildsTheLevelOnceAndKeepsTheStore) {
    struct Case {
        const char* name;
        int extraFades;    // more calls after the first, a few frames apart
        bool animatorOff;  // the animation never reaches its end
        int reloads;
    } cases[] = {
        {"one death", 0, false, 1},
        {"bites after death", 4, false, 1},
        {"no animation", 0, true, 0},
    };
    for (const auto& c : cases) {
        Open(1);
        store.SetInt("Cash", 120);
        store.SetString("intialtut1", "done");
        const auto saved = store.Entries();
        rt->Frame();

        FadeScene* fader = FadeScene::instance.get();
        ASSERT_TRUE(fader);
        Ref<PlayerController> truck = fader->player;
        ASSERT_TRUE(truck) << "the placed fade canvas points at the level's truck";
        Ref<Image> panel = fader->fadeImage;
        if (c.animatorOff) fader->anim->SetEnabled(false);

        truck->TakeDamage(10);
        for (int frame = 1; frame <= 45; ++frame) {  // 0.75 s: the fade is done, the reload not yet due
            rt->Frame();
            if (frame % 10 == 0 && frame / 10 <= c.extraFades) {
                if (truck) truck->TakeDamage(5);
                if (FadeScene* f = FadeScene::instance.get()) f->FadeToLevel(0);
            }
        }
        EXPECT_EQ(rt->reloads(), 0) << c.name << ": the dark screen holds before the reload";
        EXPECT_EQ(panel->color.w, c.animatorOff ? 0.f : 1.f) << c.name;

        rt->Frames(300);
        EXPECT_EQ(rt->reloads(), c.reloads) << c.name;
        EXPECT_EQ(store.Entries(), saved) << c.name;
        if (c.reloads) {
            EXPECT_FALSE(truck) << c.name << ": the old truck is gone";
            ASSERT_TRUE(FadeScene::instance) << c.name;
            PlayerController* fresh = FadeScene::instance->player.get();
            ASSERT_TRUE(fresh) << c.name;
            EXPECT_EQ(fresh->currentHealth, 10) << c.name;
            EXPECT_FALSE(fresh->dead()) << c.name;
            EXPECT_EQ(FadeScene::instance->fadeImage->color.w, 0.f) << c.name;
        } else {
            EXPECT_TRUE(truck) << c.name;
        }
        rt.reset();
    }
}

}  // namespace
}  // namespace pd
