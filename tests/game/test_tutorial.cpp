// The guided tours, the gates, the step tutorial, the reception tour and the
// guidance arrow, against a real runtime with an in-memory store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/cameras.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"
#include "tutorial/tut_manager.h"

namespace pd {
namespace {

constexpr int kSecond = 60;  // frames

class TourTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        cash = testing::MakeLevelObjects(*rt);
        GameObject* cam = rt->CreateObject("Main Camera");
        cam->SetPosition({0, 22, -7});
        cam->SetEulerAngles({52, 0, 0});
        camera = cam->AddComponent<GameplayCamera>();
        camera->follow = false;  // no truck: the camera stays where a tour leaves it
        tours = rt->CreateObject("Tours")->AddComponent<TutManager>();
        tours->MainCamera = cam;
        for (int i = 0; i < 6; ++i) {
            GameObject* view = rt->CreateObject("View " + std::to_string(i));
            view->SetPosition({10.f * i, 30, 5});
            view->SetEulerAngles({40.f + i, 10.f * i, 0});
            tours->camPos.push_back(view);
        }
        for (int i = 0; i < 4; ++i) {
            GameObject* arrow = rt->CreateObject("Arrow " + std::to_string(i));
            arrow->SetActive(false);
            tours->arrows.push_back(arrow);
            GameObject* gate = rt->CreateObject("Gate " + std::to_string(i));
            OpenDoor* door = gate->AddComponent<OpenDoor>();
            door->Door1 = rt->CreateObject("Left", gate);
            door->Door2 = rt->CreateObject("Right", gate);
            door->Door1Pos = {0, -90, 0};
            door->Door2Pos = {0, 90, 0};
            door->doorCollider = rt->CreateObject("Block", gate)->AddComponent<BoxCollider>();
            tours->doors.push_back(door);
        }
        tutSpawner = rt->CreateObject("Tutorial Spawner");
        tutSpawner->SetActive(false);
        tours->tutSpawner = tutSpawner;
        for (int i = 0; i < 2; ++i) {
            GameObject* s = rt->CreateObject("Spawner " + std::to_string(i));
            s->SetActive(false);
            tours->Spawners.push_back(s);
        }
    }
    int Stored(const char* key) { return store.GetInt(key, -1); }

    ResourceManager* cash = nullptr;
    GameplayCamera* camera = nullptr;
    TutManager* tours = nullptr;
    GameObject* tutSpawner = nullptr;
};

TEST_F(TourTest, OverlappingToursHandTheCameraBackOnceAtTheEndOfTheLast) {
    store.SetInt(keys::kIntroTutorial1, 1);  // no opening tour
    store.SetInt(keys::kIntroTutorial3, 1);
    rt->Frame();
    const glm::vec3 angles = camera->gameObject()->eulerAngles();
    cash->AddCash(450);  // the first two thresholds at once
    int handBacks = 0, takeOvers = 0;
    bool wasEnabled = camera->enabled();
    for (int f = 0; f < 10 * kSecond; ++f) {
        if (f == 2 * kSecond) cash->AddCash(200);  // the third, while the first two hold the camera
        rt->Frame();
        if (camera->enabled() != wasEnabled) (camera->enabled() ? handBacks : takeOvers) += 1;
        wasEnabled = camera->enabled();
        if (f == 5 * kSecond) {
            // The first two are done with their views, the third is still showing its own.
            EXPECT_FALSE(camera->enabled());
            EXPECT_TRUE(camera->taken());
        }
    }
    EXPECT_EQ(takeOvers, 1);
    EXPECT_EQ(handBacks, 1);
    EXPECT_FALSE(camera->taken());
    EXPECT_EQ(tours->toursUnderWay(), 0);
    // Back to the angles from before the first tour, not to a view's.
    const glm::vec3 back = camera->gameObject()->eulerAngles();
    EXPECT_NEAR(back.x, angles.x, 0.01f);
    EXPECT_NEAR(back.y, angles.y, 0.01f);
    EXPECT_EQ(Stored(keys::kTutorial1), 1);
    EXPECT_EQ(Stored(keys::kTutorial2), 2);
    EXPECT_EQ(Stored(keys::kTutorial3), 3);
    EXPECT_EQ(Stored(keys::kTutorial4), -1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tours->doors[i]->IsOpen(), i < 3) << i;
        EXPECT_FALSE(tours->arrows[i]->activeSelf()) << i;
    }
}

TEST_F(TourTest, TheFirstCatchTourFinishesAlthoughItsStationIsGone) {
    store.SetInt(keys::kIntroTutorial1, 1);
    rt->Frame();
    GameObject* dino = rt->CreateObject("Dino 0");
    ObjectStackController* station = dino->AddComponent<ObjectStackController>();
    rt->Frame();
    ObjectStackController::CatchLanded().Raise(*station);
    ObjectStackController::CatchLanded().Raise(*station);  // a second catch while it runs starts nothing
    Destroy(dino);
    rt->Frames(2 * kSecond);
    EXPECT_TRUE(camera->taken());
    EXPECT_EQ(tours->toursUnderWay(), 1);
    rt->Frames(3 * kSecond);
    EXPECT_EQ(Stored(keys::kIntroTutorial2), 1);
    EXPECT_FALSE(camera->taken());
}

TEST_F(TourTest, AGateSavedOpenOpensAtSceneStartAndOnlyThatOne) {
    store.SetInt(keys::kTutorial2, 2);
    store.SetInt(keys::kTutorial1, 7);  // any other value is not done
    rt->Frame();
    EXPECT_FALSE(tours->doors[0]->IsOpen());
    EXPECT_TRUE(tours->doors[1]->IsOpen());
    rt->Frames(kSecond);
    EXPECT_NEAR(tours->doors[1]->Door1->localEulerAngles().y, 270.f, 0.01f);  // -90
    EXPECT_NEAR(tours->doors[1]->Door2->localEulerAngles().y, 90.f, 0.01f);
}

}  // namespace
}  // namespace pd
