// The guided tours, the gates, the step tutorial, the reception tour and the
// guidance arrow, against a real runtime with an in-memory store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/autopilot.h"
#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "flow/design_events.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/service_startup.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/cameras.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "production/building_data.h"
#include "production/building_holder.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"
#include "tutorial/arrow_bar.h"
#include "tutorial/show_dialoge.h"
#include "tutorial/tut_manager.h"
#include "tutorial/tutorial_manager.h"

namespace pd {
namespace {

constexpr int kSecond = 60;  // frames

// Each object a tour touches is built and wired here, but no frame runs yet. A test can therefore
// write its store keys after SetUp and still have them read as the scene's saved state at its
// first rt->Frame().
class TourTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        cash = testing::MakeLevelObjects(*rt);
        GameObject* cam = rt->CreateObject("Main Camera");
        cam->SetPosition({0, 22, -7});
        // The pitch of 52 matches none of the views below, which have pitches from 40 to 45. A
        // camera left at a view therefore can't pass for one that was handed back.
        cam->SetEulerAngles({52, 0, 0});
        camera = cam->AddComponent<GameplayCamera>();
        camera->follow = false;  // no truck: the camera stays where a tour leaves it
        tours = rt->CreateObject("Tours")->AddComponent<TutManager>();
        tours->MainCamera = cam;
        // Each view gets its own place and angles, for example view 3 at (30, 30, 5) with angles
        // (43, 30, 0).
        for (int i = 0; i < 6; ++i) {
            GameObject* view = rt->CreateObject("View " + std::to_string(i));
            view->SetPosition({10.f * i, 30, 5});
            view->SetEulerAngles({40.f + i, 10.f * i, 0});
            tours->camPos.push_back(view);
        }
        for (int i = 0; i < 4; ++i) {
            GameObject* arrow = rt->CreateObject("Arrow " + std::to_string(i));
            // Arrows start off because CreateObject leaves an object on, and the tests read an
            // arrow that is on as a tour still pointing at its gate.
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
        // Off from the start, so that finding it on later can only be the work of a tour.
        tutSpawner->SetActive(false);
        tours->tutSpawner = tutSpawner;
        for (int i = 0; i < 2; ++i) {
            GameObject* s = rt->CreateObject("Spawner " + std::to_string(i));
            s->SetActive(false);
            tours->Spawners.push_back(s);
        }
    }
    // The fallback of -1 tells a key that was never written from one that holds 0 or a tour's
    // number.
    int Stored(const char* key) { return store.GetInt(key, -1); }

    ResourceManager* cash = nullptr;
    GameplayCamera* camera = nullptr;
    TutManager* tours = nullptr;
    GameObject* tutSpawner = nullptr;
};

// Cash passes two thresholds at once and a third two seconds later, so the tours overlap. The
// camera has to change hands once each way for all of them together: a tour that ends may not give
// it back while another still holds it.
TEST_F(TourTest, OverlappingToursHandTheCameraBackOnceAtTheEndOfTheLast) {
    store.SetInt(keys::kIntroTutorial1, 1);  // no opening tour
    store.SetInt(keys::kIntroTutorial3, 1);
    rt->Frame();
    // Read before any cash comes in, since these are the angles the last tour has to restore.
    const glm::vec3 angles = camera->gameObject()->eulerAngles();
    cash->AddCash(450);  // the first two thresholds at once
    int handBacks = 0, takeOvers = 0;
    // Sampled after AddCash and before the first frame, so the take-over is counted only when it
    // happens inside a frame.
    bool wasEnabled = camera->enabled();
    for (int f = 0; f < 10 * kSecond; ++f) {
        if (f == 2 * kSecond) cash->AddCash(200);  // the third, while the first two hold the camera
        rt->Frame();
        // Counts changes and not frames: a switch to enabled is a hand-back, a switch to disabled
        // a take-over. Giving the camera back between two tours and taking it again would leave
        // both counts at 2.
        if (camera->enabled() != wasEnabled) (camera->enabled() ? handBacks : takeOvers) += 1;
        wasEnabled = camera->enabled();
        // Three seconds after the third threshold was passed.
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
    // Each cash tour stores its own number and not a plain 1, so the values run 1, 2, 3. The
    // fourth threshold was not reached, so its key is still missing and reads -1.
    EXPECT_EQ(Stored(keys::kTutorial1), 1);
    EXPECT_EQ(Stored(keys::kTutorial2), 2);
    EXPECT_EQ(Stored(keys::kTutorial3), 3);
    EXPECT_EQ(Stored(keys::kTutorial4), -1);
    for (int i = 0; i < 4; ++i) {
        // Gates 0 to 2 belong to the three finished tours, and gate 3 must stay shut. All four
        // arrows are off, those of the finished tours included.
        EXPECT_EQ(tours->doors[i]->IsOpen(), i < 3) << i;
        EXPECT_FALSE(tours->arrows[i]->activeSelf()) << i;
    }
}

// The tour starts from a catch at a station that is destroyed right afterwards. It has to run to
// its end and store its key without needing that station again.
TEST_F(TourTest, TheFirstCatchTourFinishesAlthoughItsStationIsGone) {
    store.SetInt(keys::kIntroTutorial1, 1);
    rt->Frame();
    GameObject* dino = rt->CreateObject("Dino 0");
    ObjectStackController* station = dino->AddComponent<ObjectStackController>();
    // One frame with the station in place before the event, so that the catch comes from a
    // component that is already running.
    rt->Frame();
    ObjectStackController::CatchLanded().Raise(*station);
    ObjectStackController::CatchLanded().Raise(*station);  // a second catch while it runs starts nothing
    Destroy(dino);
    rt->Frames(2 * kSecond);
    EXPECT_TRUE(camera->taken());
    // One tour under way after two catches shows that the second did not queue or start another.
    EXPECT_EQ(tours->toursUnderWay(), 1);
    rt->Frames(3 * kSecond);
    EXPECT_EQ(Stored(keys::kIntroTutorial2), 1);
    EXPECT_FALSE(camera->taken());
    EXPECT_TRUE(tutSpawner->activeSelf());  // on until the regular spawners come
}

TEST_F(TourTest, AGateSavedOpenOpensAtSceneStartAndOnlyThatOne) {
    store.SetInt(keys::kTutorial2, 2);
    // The first gate's done value is 1, as the overlapping-tours test shows, so a stored 7 must
    // leave it shut. The check is for equality and not for the key being there.
    store.SetInt(keys::kTutorial1, 7);  // any other value is not done
    rt->Frame();
    EXPECT_FALSE(tours->doors[0]->IsOpen());
    EXPECT_TRUE(tours->doors[1]->IsOpen());
    // IsOpen already holds after the first frame, while the leaves are given a second to swing to
    // their end angles.
    rt->Frames(kSecond);
    // Euler angles read back in the range 0 to 360, so the target of -90 appears as 270.
    EXPECT_NEAR(tours->doors[1]->Door1->localEulerAngles().y, 270.f, 0.01f);  // -90
    EXPECT_NEAR(tours->doors[1]->Door2->localEulerAngles().y, 90.f, 0.01f);
}

// ---------------------------------------------------------------- the step tutorial

class StepTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        PumpServicesEveryFrame();
    }
    // The level as a scene start builds it: a new app run when `newRun`.
    void Level(bool newRun) {
        // A new run replaces the runtime but keeps the store, so progress can only come back from
        // what was saved. The records are dropped after the runtime whose pads point at them, and
        // made again below with their starting levels. The services pump has to be set up again
        // for the new runtime.
        if (newRun) {
            OpenRuntime();
            PumpServicesEveryFrame();
            records.clear();
        }
        cash = testing::MakeLevelObjects(*rt);
        // Records that are still there are reused as they are, which is how a death reload keeps
        // the levels already bought.
        if (records.empty())
            for (const char* name : {"Paint", "Gate"}) {
                records.push_back(std::make_unique<BuildingData>());
                records.back()->buildingName = name;
                records.back()->baseUpgradePrice = 50;
                // The size is read after the push, so it is 1 only for Paint. With preUnlocked
                // set, Paint starts at 0, which is unlocked, and Gate at -1, which is locked.
                // Without it both start at -1.
                records.back()->currentUpgradeLevel = preUnlocked && records.size() == 1 ? 0 : -1;
            }
        // The pads hold plain pointers into records, so a record must outlive the pad made for it.
        paint = MakePad(records[0].get());
        gate = MakePad(records[1].get());
        GameObject* truck = rt->CreateObject("Truck");
        inventory = truck->AddComponent<PlayerStackController>();
        inventory->maxObjectsToStore = 6;
        GameObject* guide = rt->CreateObject("Guide", truck);
        guide->SetActive(false);
        arrow = guide->AddComponent<ArrowBar>();
        pickPoint = rt->CreateObject("Pigment Point");
        dropPoint = rt->CreateObject("Paint In");
        GameObject* o = rt->CreateObject("Steps");
        steps = o->AddComponent<TutorialManager>();
        steps->dialoguePanel = rt->CreateObject("Panel");
        steps->dialogueText = rt->CreateObject("Line", steps->dialoguePanel.get())->AddComponent<Text>();
        steps->arrowBar = arrow;
        steps->stackController = inventory;
        steps->paintUnlock = paint;
        steps->levelUnlocker = gate;
        steps->pigmentPickupTrigger = pickPoint;
        steps->paintDropPoint = dropPoint;
        // The marker is not chosen by the step's index: the fourth step, index 3, lights marker
        // 11. The list has to be long enough for that even though there are only four steps.
        for (int i = 0; i < 12; ++i) steps->arrows.push_back(rt->CreateObject("Marker " + std::to_string(i)));
        auto step = [](const char* line, int reward, std::vector<CurrentStepEnum> actions, ItemTypes item) {
            TutorialSetps s;
            s.dialogue = line;
            s.cashToAdd = reward;
            s.stepEnum = std::move(actions);
            s.item = item;
            return s;
        };
        using E = CurrentStepEnum;
        // The first step both pays and asks for an unlock. Its reward of 50 equals the base price
        // given to both records, so it covers the Paint pad exactly and leaves 0.
        steps->tutorialSetps = {
            step("build", 50, {E::AddCash, E::UnlockPaint}, ItemTypes::None),
            step("pick", 0, {E::PickPigment}, ItemTypes::Pigment_Raw),
            step("drop", 0, {E::DropPigmentToPaintMachine}, ItemTypes::Pigment_Raw),
            step("gate", 0, {E::UnlockNextLevel}, ItemTypes::None),
        };
        // Lets the tutorial start, so that callers can check the first step as soon as Level
        // returns.
        rt->Frames(2);
    }
    BuildingHolder* MakePad(BuildingData* data) {
        GameObject* o = rt->CreateObject(data->buildingName + " Pad");
        auto* pad = o->AddComponent<BuildingHolder>();
        pad->buildingData = data;
        pad->buildingType = BuildingType::None;
        pad->detailPopup = rt->CreateObject("Zone", o)->AddComponent<PopupDetailShower>();
        return pad;
    }
    // A death reload: the scene's objects go, the records and the store stay.
    void DeathReload() {
        // Only roots are destroyed, since children go with their parent. The frame that follows
        // clears them out before Level builds objects with the same names, and passing false
        // leaves records and runtime as they are.
        rt->activeScene()->ForEach([](GameObject* o) {
            if (!o->parent()) Destroy(o);
        });
        rt->Frame();
        Level(false);
    }
    int Completions() const {
        const auto& all = services.RecordedEvents();
        return static_cast<int>(std::count(all.begin(), all.end(), std::string(events::kTutorialComplete)));
    }
    // Gives the index of the first marker that is on, or -1 when none is.
    int Lit() const {
        for (size_t i = 0; i < steps->arrows.size(); ++i)
            if (steps->arrows[i]->activeSelf()) return static_cast<int>(i);
        return -1;
    }

    std::vector<std::unique_ptr<BuildingData>> records;
    // Has to be set before Level creates the records, because it is read only at that moment.
    bool preUnlocked = false;
    ResourceManager* cash = nullptr;
    BuildingHolder* paint = nullptr;
    BuildingHolder* gate = nullptr;
    PlayerStackController* inventory = nullptr;
    ArrowBar* arrow = nullptr;
    GameObject* pickPoint = nullptr;
    GameObject* dropPoint = nullptr;
    TutorialManager* steps = nullptr;
};

TEST_F(StepTest, AFirstPlayWalksEveryStepAndCompletesOnce) {
    Level(true);
    EXPECT_EQ(steps->dialogueText->text, "build");
    EXPECT_EQ(cash->startingCash, 50);
    EXPECT_TRUE(paint->gameObject()->activeSelf());
    EXPECT_FALSE(gate->gameObject()->activeSelf());  // off until its step
    EXPECT_EQ(Lit(), 0);
    EXPECT_EQ(steps->GuideTarget(), paint->gameObject());
    // Calls the upgrade directly instead of waiting for payment ticks. The unlock alone must move
    // the tutorial on.
    paint->UpgradeBuiling();
    EXPECT_EQ(steps->currentTutorialStep, 1);
    inventory->AddObjects(ItemTypes::Cloth_Raw);  // another kind leaves the step as it is
    EXPECT_EQ(steps->currentTutorialStep, 1);
    inventory->AddObjects(ItemTypes::Pigment_Raw);
    EXPECT_EQ(steps->currentTutorialStep, 2);
    EXPECT_EQ(steps->GuideTarget(), dropPoint);
    inventory->AddObjects(ItemTypes::Pigment_Raw);  // a pick no longer counts
    EXPECT_EQ(steps->currentTutorialStep, 2);
    // Taking a pigment out of the stack is what counts as the drop. One removal is enough,
    // although two pigments were picked up.
    inventory->RemoveObjects(ItemTypes::Pigment_Raw);
    EXPECT_EQ(steps->currentTutorialStep, 3);
    EXPECT_EQ(Lit(), 11);
    EXPECT_TRUE(gate->gameObject()->activeSelf());
    // Paint used up the first reward, so the gate's price of 50 needs cash of its own.
    cash->AddCash(50);
    gate->UpgradeBuiling();
    EXPECT_EQ(Completions(), 1);
    EXPECT_TRUE(store.HasKey(keys::kTutorialDone));
    EXPECT_FALSE(steps->dialoguePanel->activeSelf());
    EXPECT_FALSE(arrow->gameObject()->activeSelf());
    // Both calls come after the end. Neither may send the completion event a second time.
    steps->TutorialComnplete();
    steps->NextStep();
    EXPECT_EQ(Completions(), 1);
    // The next launch runs no step and switches nothing off.
    Level(true);
    EXPECT_FALSE(steps->running());
    EXPECT_TRUE(gate->gameObject()->activeSelf());
    EXPECT_EQ(Completions(), 1);  // still sent once
}

// Both passes play to the middle of the tutorial in the same way and differ only in how the level
// is built again: from the store in a new run, or with the live records in a death reload.
TEST_F(StepTest, ALaunchOrADeathReloadMidTutorialGoesOnWithoutResetOrSecondReward) {
    for (bool newRun : {true, false}) {
        // The passes share one store, so the first pass's progress has to go before the second
        // begins.
        store.DeleteAll();
        Level(true);
        ASSERT_EQ(cash->startingCash, 50);
        paint->UpgradeBuiling();  // spends the reward
        inventory->AddObjects(ItemTypes::Pigment_Raw);
        ASSERT_EQ(steps->currentTutorialStep, 2);
        // The odd amount makes the outcomes differ. The reward of 50 less the price of 50 leaves
        // 0, and 7 more gives 7. A wiped balance would read 0, and a second reward would make it
        // 57.
        cash->AddCash(7);
        if (newRun) Level(true);
        else DeathReload();
        EXPECT_EQ(steps->currentTutorialStep, 2) << newRun;
        EXPECT_EQ(steps->dialogueText->text, "drop") << newRun;
        EXPECT_EQ(cash->startingCash, 7) << newRun;  // neither wiped nor paid again
        // In a new run the record starts locked again at -1, so the unlocked state must have come
        // from the store. After a death reload the record still holds it.
        EXPECT_FALSE(paint->IsObjectLocked()) << newRun;
        EXPECT_TRUE(paint->gameObject()->activeSelf()) << newRun;  // an earlier step's pad stays on
        EXPECT_TRUE(dropPoint->activeSelf()) << newRun;
        // The rebuilt truck has an empty stack, so it needs a pigment before it can drop one.
        // Picking it up does not move the drop step.
        inventory->AddObjects(ItemTypes::Pigment_Raw);
        inventory->RemoveObjects(ItemTypes::Pigment_Raw);
        EXPECT_EQ(steps->currentTutorialStep, 3) << newRun;
    }
}

// The reward is paid before the unlock is found to be done already. Nothing was bought in the
// test, so the whole 50 is still there when the next step shows.
TEST_F(StepTest, AnUnlockStepWhosePadIsUnlockedAlreadyCompletesAtOnce) {
    preUnlocked = true;
    Level(true);
    EXPECT_EQ(cash->startingCash, 50);  // the reward of the step shown first
    EXPECT_EQ(steps->currentTutorialStep, 1);
    EXPECT_EQ(steps->dialogueText->text, "pick");
}

TEST_F(StepTest, OnlyTheVeryFirstLaunchStartsFromACleanStore) {
    store.SetInt(keys::kCash, 320);  // progress from before the tutorial came
    store.SetInt("someone else's key", 4);
    Level(true);
    // The saved 320 stays and the first step's reward of 50 is added to it. Starting the tutorial
    // clears neither the cash nor a key it does not know.
    EXPECT_EQ(cash->startingCash, 370);
    EXPECT_EQ(store.GetInt("someone else's key", -1), 4);
    EXPECT_TRUE(steps->running());
}

// ---------------------------------------------------------------- the park's first play

class FirstPlayTest : public testing::GameWorldTest {
protected:
    // Does not call the base SetUp. Launch opens the runtime, so a test can fill the store before
    // any scene loads.
    void SetUp() override {
        ResetSocialForTests();
        UseApp();
    }
    // A new app run on the store as it is, the bot at the wheel when `bot`.
    void Launch(bool bot) {
        OpenRuntime();
        Input::Get();
        PumpServicesEveryFrame();
        // Attached before the scene loads, so the bot is in place from the scene's first frame.
        if (bot) pilot.Attach(*rt, nullptr);
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow("content/levels/park.json", &err)) << err;
    }
    int Roaming() {
        int n = 0;
        rt->activeScene()->ForEach([&](GameObject* o) {
            // The bool adds 0 or 1. Enemies are left out, and so is a dinosaur whose parent is
            // switched off, even if it is on itself.
            if (auto* ai = o->GetComponent<ZombieAIController>()) n += !ai->isEnemyDino && o->activeInHierarchy();
        });
        return n;
    }
    // The list is not emptied by Launch, so a count covers all launches of a test and not just the
    // latest.
    int Sent(const char* name) const {
        return static_cast<int>(std::count(app.eventsSent.begin(), app.eventsSent.end(), std::string(name)));
    }
    app::Autopilot pilot;
};

TEST_F(FirstPlayTest, ARestartAtEachOpeningStepKeepsDinosaursAndRepeatsNoTour) {
    struct Case {
        std::vector<const char*> seen;
        // tourRuns means the camera was taken at some point in the first five seconds. fieldsOn
        // means the regular spawners are on, which here takes all three intro keys.
        bool tourRuns, fieldsOn;
    };
    const Case cases[] = {
        {{}, true, false},
        {{keys::kIntroTutorial1}, false, false},
        {{keys::kIntroTutorial1, keys::kIntroTutorial2}, false, false},
        {{keys::kIntroTutorial1, keys::kIntroTutorial2, keys::kIntroTutorial3}, false, true},
    };
    for (const Case& c : cases) {
        store.DeleteAll();
        // Neither the reception tour nor the cash tour the step tutorial's reward starts is the point here.
        store.SetInt(keys::kReceptionShown, 1);
        store.SetInt(keys::kTutorialDone, 1);
        for (const char* key : c.seen) store.SetInt(key, 1);
        Launch(false);
        bool taken = false;
        for (int f = 0; f < 5 * kSecond; ++f) {
            rt->Frame();
            // Kept once true, because a tour may end before the loop does.
            taken = taken || GameplayCamera::Instance()->taken();
        }
        const std::string label = std::to_string(c.seen.size()) + " steps seen";
        EXPECT_EQ(taken, c.tourRuns) << label;
        // Dinosaurs must be there in every case, also between the tours when the regular spawners
        // are still off. A save stopped at any opening step must not load an empty park.
        EXPECT_GT(Roaming(), 0) << label;
        EXPECT_EQ(Roaming() > 3, c.fieldsOn) << label;  // the tutorial spawner alone has three
        for (size_t i = 0; i < c.seen.size(); ++i) EXPECT_EQ(store.GetInt(c.seen[i], -1), 1) << label;
    }
}

TEST_F(FirstPlayTest, TheBotPlaysEveryTourAndStepFromAFreshSaveAndALaterLaunchShowsNone) {
    Launch(true);
    TutorialManager* steps = rt->FindObjectOfType<TutorialManager>();
    ASSERT_NE(steps, nullptr);
    // By play alone: the bot follows every step the arrow shows, nothing is paid in.
    int frames = 0;
    while (!store.HasKey(keys::kTutorialDone) && frames++ < 600 * kSecond) rt->Frame();
    ASSERT_TRUE(store.HasKey(keys::kTutorialDone)) << "stuck at step " << steps->currentTutorialStep;
    rt->Frames(6 * kSecond);  // a cash tour may still be under way
    EXPECT_EQ(Sent(events::kTutorialComplete), 1);
    // The stored step ends one past the last index, which is the number of steps.
    EXPECT_EQ(store.GetInt(keys::kTutorialStep, -1), static_cast<int>(steps->tutorialSetps.size()));
    for (const char* key : {keys::kIntroTutorial1, keys::kIntroTutorial2, keys::kIntroTutorial3})
        EXPECT_EQ(store.GetInt(key, -1), 1) << key;
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(store.GetInt("tutorial" + std::to_string(n), -1), n);
    EXPECT_TRUE(store.HasKey(keys::kReceptionShown));
    EXPECT_FALSE(GameplayCamera::Instance()->taken());
    // Taken once the tours are over. The later launch has to show this same balance, so a reward
    // paid again would be noticed.
    const int cash = ResourceManager::_instance->startingCash;

    Launch(false);
    for (int f = 0; f < 10 * kSecond; ++f) {
        rt->Frame();
        // Checked on every frame, since a tour that took the camera briefly would be missed by a
        // single look at the end.
        ASSERT_FALSE(GameplayCamera::Instance()->taken()) << "frame " << f;
    }
    EXPECT_EQ(ResourceManager::_instance->startingCash, cash);
    // Looked up again because steps points into the runtime that the second Launch replaced.
    EXPECT_FALSE(rt->FindObjectOfType<TutorialManager>()->running());
    EXPECT_EQ(Roaming(), 18);
    EXPECT_EQ(Sent(events::kTutorialComplete), 1);
}

// ---------------------------------------------------------------- the reception tour

class ReceptionTest : public testing::GameWorldTest {
protected:
    // The tour, the camera following a truck, and the reception `away` from the tour's object.
    ShowDialoge* Tour(float away) {
        GameObject* truck = rt->CreateObject("Truck");
        truck->SetTag("Player");
        truck->SetPosition({0, 0, 6});
        pc = truck->AddComponent<PlayerController>();
        GameObject* cam = rt->CreateObject("Main Camera");
        cam->AddComponent<Camera>()->isMain = true;
        follow = cam->AddComponent<GameplayCamera>();
        follow->offset = {0, 22, -13};
        stick = rt->CreateObject("Stick")->AddComponent<Joystick>();
        GameObject* reception = rt->CreateObject("Reception");
        // The distance lies along x only, so a test sets the length of the way with one number.
        reception->SetPosition({away, 0, 0});
        GameObject* o = rt->CreateObject("Reception Tour");
        ShowDialoge* tour = o->AddComponent<ShowDialoge>();
        tour->dialoguePanel = rt->CreateObject("Panel");
        tour->tutText = rt->CreateObject("Line", tour->dialoguePanel.get())->AddComponent<Text>();
        tour->gameplayCamera = follow;
        tour->playerController = pc;
        tour->joyStick = stick;
        tour->receptionTarget = reception;
        tour->playerTarget = truck;
        tour->speed = 40.f;
        // The same offset as the following camera's, so the glide back ends where following takes
        // over.
        tour->offset = {0, 22, -13};
        return tour;
    }
    PlayerController* pc = nullptr;
    GameplayCamera* follow = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(ReceptionTest, GlidesThereAndBackWithTheTruckStoppedAndSavesOnArrival) {
    ShowDialoge* tour = Tour(30.f);
    // At 60 frames a second this is about 1.17 s, a little past the one-second wait.
    rt->Frames(70);  // 1 s after the scene start
    ASSERT_TRUE(tour->canShowReception);
    EXPECT_FALSE(pc->enabled());
    EXPECT_FALSE(stick->gameObject()->activeSelf());
    EXPECT_TRUE(follow->taken());
    EXPECT_EQ(tour->tutText->text, "You can upgrade staff and machines from reception");
    int frames = 0;
    while (tour->canShowReception && frames++ < 30 * kSecond) rt->Frame();
    EXPECT_TRUE(store.HasKey(keys::kReceptionShown));
    EXPECT_TRUE(pc->enabled());
    EXPECT_TRUE(stick->gameObject()->activeSelf());
    EXPECT_FALSE(follow->taken());
    EXPECT_FALSE(tour->dialoguePanel->activeSelf());
}

TEST_F(ReceptionTest, WaitsUntilWhatItShowsIsThere) {
    ShowDialoge* tour = Tour(30.f);
    GameObject* machine = rt->CreateObject("Dye Machine");
    machine->SetActive(false);
    tour->startWhenActive = machine;
    // Five times the normal one-second wait, so it is the inactive machine that holds the tour
    // back and not the delay.
    for (int f = 0; f < 5 * kSecond; ++f) {
        rt->Frame();
        ASSERT_FALSE(follow->taken()) << f;
    }
    EXPECT_TRUE(pc->enabled());
    machine->SetActive(true);
    // Allows a full second and two frames after the machine comes on.
    rt->Frames(kSecond + 2);
    EXPECT_TRUE(follow->taken());
    EXPECT_TRUE(tour->dialoguePanel->activeSelf());
}

TEST_F(ReceptionTest, ALegOfNoLengthEndsAtOnceAndASavedTourNeverRuns) {
    ShowDialoge* tour = Tour(0.f);  // the reception where the tour's object stands
    tour->offset = {0, 0, 0};
    // The tour's object and the reception now share the origin and no offset parts them, so the
    // way has length zero.
    tour->gameObject()->SetPosition({0, 0, 0});
    rt->Frames(62);
    // Dividing by a distance of zero would put NaN into the position, and isfinite is false for
    // that.
    EXPECT_TRUE(std::isfinite(follow->gameObject()->position().x));
    rt->Frames(2 * kSecond);
    EXPECT_TRUE(store.HasKey(keys::kReceptionShown));
    EXPECT_FALSE(follow->taken());

    // With the key present (any value) the next scene runs no tour.
    store.SetInt(keys::kReceptionShown, 0);
    OpenRuntime();
    Tour(30.f);
    // The first test finds the camera taken after 70 frames with this same distance, so 180 frames
    // are enough to catch a tour that should not run.
    for (int f = 0; f < 3 * kSecond; ++f) {
        rt->Frame();
        ASSERT_FALSE(follow->taken()) << f;
    }
}

}  // namespace
}  // namespace pd
