// Trigger zones, the carried inventory, the visual stack, the truck and its cameras.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/trigger_zone.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "player/cameras.h"
#include "player/player_controller.h"
#include "player/player_data.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "staff/staff_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/temp_dir.h"

namespace pd {
namespace {

// Shared base for the zone, stack and drive suites. It adds only tagged objects to the game world,
// because a zone's reactions, and which enter and leave events it raises, depend on the visitor's
// tag.
class TruckTest : public testing::GameWorldTest {
protected:
    GameObject* Tagged(const std::string& name, const std::string& tag) {
        GameObject* o = rt->CreateObject(name);
        o->SetTag(tag);
        return o;
    }
};

// ---------------------------------------------------------------- trigger zones
struct ZoneLog {
    std::vector<std::string> calls;
};

TEST_F(TruckTest, ZoneFiltersEntriesByTagButNotLeaves) {
    GameObject* zoneObj = rt->CreateObject("Zone");
    auto* zone = zoneObj->AddComponent<PopupDetailShower>();
    zone->objectsToInteractWith = {"Player", "Zombie"};
    // The three listeners write to this one list, so it also records the order in which events
    // fire. Clearing it before each call leaves only what that call raised.
    std::vector<std::string> log;
    zone->OnShowNotification.AddListener([&](glm::vec3) { log.push_back("popup"); });
    zone->OnPlayerEnter.AddListener([&](GameObject* o) { log.push_back("enter:" + o->name()); });
    zone->OnPlayerLeave.AddListener([&](GameObject* o) { log.push_back("leave:" + o->name()); });
    rt->Frame();

    // The expected lists are ordered: for the player the popup must come before the enter event.
    // Leaving is decided apart from objectsToInteractWith, which is why Staff raises a leave
    // without ever being let in, and Zombie the reverse.
    struct Case {
        std::string tag;
        std::vector<std::string> onEnter, onLeave;
    } cases[] = {
        {"Player", {"popup", "enter:v"}, {"leave:v"}},
        {"Staff", {}, {"leave:v"}},   // not in the list: no entry, but it leaves
        {"Zombie", {"enter:v"}, {}},  // no popup, no leave
        {"Customer", {}, {"leave:v"}},
        {"Untagged", {}, {}},
    };
    // The trigger handlers are called directly, so no collider or physics step takes part. Every
    // visitor is named "v" to keep the expected strings equal, and it is destroyed, with a frame
    // run, before the next case begins.
    for (const auto& c : cases) {
        GameObject* v = Tagged("v", c.tag);
        log.clear();
        zone->OnTriggerEnter(v);
        EXPECT_EQ(log, c.onEnter) << c.tag;
        log.clear();
        zone->OnTriggerExit(v);
        EXPECT_EQ(log, c.onLeave) << c.tag;
        Destroy(v);
        rt->Frame();
    }
}

// Checks that overlapping scale animations still end at the exact resting size. At 60 frames a
// second, the 18 frames of the first grow are 0.3 s.
TEST_F(TruckTest, ZoneGrowsAndShrinksBackEvenWhenLeftQuickly) {
    GameObject* zoneObj = rt->CreateObject("Zone");
    auto* zone = zoneObj->AddComponent<PopupDetailShower>();
    zone->objectsToInteractWith = {"Player"};
    rt->Frame();
    GameObject* truck = Tagged("Truck", "Player");
    zone->OnTriggerEnter(truck);
    rt->Frames(18);
    EXPECT_EQ(zoneObj->localScale(), glm::vec3(1.3f, 1.3f, 1.f));
    // This second entry comes with no leave in between, so the zone is already at 1.3 when the
    // grow starts again.
    zone->OnTriggerEnter(truck);
    rt->Frames(5);  // leaving within 0.3 s: the shrink starts while the grow runs
    zone->OnTriggerExit(truck);
    // Thirty frames are 0.5 s, longer than either animation needs. An unfinished grow that
    // outlived the shrink would leave the scale above 1 here.
    rt->Frames(30);
    EXPECT_EQ(zoneObj->localScale(), glm::vec3(1.f));

    // With the animation off, an entry must leave the size alone: after the same half second the
    // zone is still at 1, not 1.3.
    zone->playAnim = false;
    zone->OnTriggerEnter(truck);
    rt->Frames(30);
    EXPECT_EQ(zoneObj->localScale(), glm::vec3(1.f));
}

// ---------------------------------------------------------------- inventory and visual stack
class StackTest : public TruckTest {
protected:
    // Builds a carrier whose inventory and visual stack point at each other, so a change in the
    // counts reaches the slots. Capacity and slot count are separate arguments so that a test can
    // carry more than can be drawn. Each slot gets one hidden model per kind, and showing an item
    // means activating the matching model.
    void Build(int capacity, int slotCount) {
        carrier = rt->CreateObject("Carrier");
        inv = carrier->AddComponent<PlayerStackController>();
        stacking = carrier->AddComponent<Stacking>();
        inv->stack = stacking;
        inv->maxObjectsToStore = capacity;
        stacking->playerStack = inv;
        stacking->maxText = rt->CreateObject("Max", carrier);
        stacking->maxText->SetActive(false);
        // The names of these kinds start with different letters, T, S and A. Shown() relies on
        // that to tell them apart, so a new kind needs an initial of its own.
        const ItemTypes kinds[] = {ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino, ItemTypes::Apatosaurus_Dino};
        for (int list = 0; list < 2; ++list)
            for (int i = 0; i < slotCount; ++i) {
                GameObject* so = rt->CreateObject((list ? "arm" : "front") + std::to_string(i), carrier);
                // Height is the slot index and depth is the list, so no two slots share a place.
                // Front slot 1 sits at (0, 1, 0) and arm slot 1 at (0, 1, 1).
                so->SetPosition({0, static_cast<float>(i), static_cast<float>(list)});
                auto* slot = so->AddComponent<StackSlot>();
                for (ItemTypes k : kinds) {
                    GameObject* m = rt->CreateObject(std::string(EnumName(k)), so);
                    m->SetActive(false);
                    slot->item.push_back({k, m});
                }
                (list ? stacking->armSlots : stacking->slots).push_back(slot);
            }
        rt->Frame();
    }
    // What each slot of a list shows: "T", "S", "A" or "." per slot.
    std::string Shown(const std::vector<Ref<StackSlot>>& list) const {
        std::string s;
        for (auto& slot : list) {
            char c = '.';
            // If two models of a slot were active, the later one in the list would give the
            // letter, so a doubled slot still reads as a single item.
            for (auto& e : slot->item)
                if (e.item->activeSelf()) c = EnumName(e.itemTypes)[0];
            s += c;
        }
        return s;
    }
    GameObject* carrier = nullptr;
    PlayerStackController* inv = nullptr;
    Stacking* stacking = nullptr;
};

TEST_F(StackTest, FillsToCapacityWithTheFullMarker) {
    Build(3, 3);
    // Each event reads kind@total/items, taken at the moment the listener runs.
    std::vector<std::string> events;
    inv->OnObjectAdded.AddListener([&](ItemTypes k) {
        // Listeners see the counts already changed but the stack not yet.
        events.push_back(std::string(EnumName(k)) + "@" + std::to_string(inv->totalObjectsStored) + "/" +
                         std::to_string(stacking->items.size()));
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(inv->CanAddObject());
        inv->AddObjects(ItemTypes::Trex_Dino);
    }
    EXPECT_EQ(events.front(), "Trex_Dino@1/0");
    EXPECT_FALSE(inv->CanAddObject());
    EXPECT_TRUE(inv->CanDropObject());
    // The two counters run differently: with three items stackNo is 2, one behind, while
    // armStackNo is the count itself, 3. When one item goes, stackNo drops to 1.
    EXPECT_EQ(stacking->stackNo, 2);
    EXPECT_EQ(stacking->armStackNo, 3);
    EXPECT_TRUE(stacking->maxText->activeSelf());
    inv->RemoveObjects(ItemTypes::Trex_Dino);
    EXPECT_EQ(stacking->stackNo, 1);
    // The marker goes as soon as one place is free, here with 2 of 3 carried, and does not wait
    // for the stack to empty.
    EXPECT_FALSE(stacking->maxText->activeSelf());
    EXPECT_EQ(Shown(stacking->armSlots), "TT.");
    EXPECT_EQ(Shown(stacking->slots), "TT.");
}

TEST_F(StackTest, RemovalTakesTheLastOfAKindAndRebuildsWithoutGaps) {
    Build(5, 5);
    for (ItemTypes k : {ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino}) inv->AddObjects(k);
    // The load is T, S, T. Taking the last T leaves T, S; taking the first one instead would leave
    // S, T and fail the order check below.
    inv->RemoveObjects(ItemTypes::Trex_Dino);
    EXPECT_EQ(stacking->items, (std::vector<ItemTypes>{ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino}));
    EXPECT_EQ(Shown(stacking->armSlots), "TS...");
    // The T now removed lies under the S, so the S has to move down to slot 0. Hiding only the
    // slot that was emptied would show ".S..." instead.
    inv->RemoveObjects(ItemTypes::Trex_Dino);
    EXPECT_EQ(Shown(stacking->armSlots), "S....");
    EXPECT_EQ(inv->CountOf(ItemTypes::Trex_Dino), 0);
    EXPECT_FALSE(inv->IsObjectInStack(ItemTypes::Trex_Dino));
    EXPECT_TRUE(inv->IsObjectInStack(ItemTypes::Stegosaurus_Dino));

    // Removing a kind not carried: the total falls, the counts do not.
    inv->AddObjects(ItemTypes::Apatosaurus_Dino);
    // Attached only now, so the two earlier removals are not in the list and the one entry
    // expected comes from the call below.
    std::vector<ItemTypes> dropped;
    inv->OnObjectDrop.AddListener([&](ItemTypes k) { dropped.push_back(k); });
    // S and A are carried at this point. The total goes from 2 to 1 though neither kind loses an
    // item, and drop listeners are still told, with the kind that was asked for.
    inv->RemoveObjects(ItemTypes::None);
    EXPECT_EQ(inv->totalObjectsStored, 1);
    EXPECT_EQ(inv->CountOf(ItemTypes::Apatosaurus_Dino), 1);
    EXPECT_EQ(dropped, (std::vector<ItemTypes>{ItemTypes::None}));

    // Here the visual stack is emptied directly, not through the inventory's removals.
    stacking->RemoveItems();
    stacking->HideStackObjects();
    EXPECT_EQ(Shown(stacking->armSlots), ".....");
    EXPECT_EQ(stacking->armStackNo + stacking->stackNo + stacking->frontstackNo, 0);
}

TEST_F(StackTest, ArraySearchRemembersTheLastMatch) {
    Build(5, 5);
    inv->AddObjects(ItemTypes::Stegosaurus_Dino);
    inv->AddObjects(ItemTypes::Trex_Dino);
    // The stack holds S then T, while the query lists T then S. Getting T therefore means the last
    // match in the order carried, not in the order asked for.
    EXPECT_TRUE(inv->IsObjectInStack(std::vector<ItemTypes>{ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino}));
    EXPECT_EQ(inv->currentItemTypeToChange, ItemTypes::Trex_Dino);
    EXPECT_FALSE(inv->IsObjectInStack(std::vector<ItemTypes>{ItemTypes::Triceratops_Dino}));
    // A search that finds nothing resets the remembered kind, so the T from the search before does
    // not linger.
    EXPECT_EQ(inv->currentItemTypeToChange, ItemTypes::None);
}

TEST_F(StackTest, LoadsBeyondTheSlotsAreCarriedButNotShownAndCountersStayAtZero) {
    Build(10, 2);  // capacity grew past the slots
    for (int i = 0; i < 5; ++i) inv->AddObjects(ItemTypes::Trex_Dino);
    EXPECT_EQ(inv->totalObjectsStored, 5);
    EXPECT_EQ(Shown(stacking->armSlots), "TT");
    // Five are carried, so the last two calls meet an empty stack. The total must stop at 0 and
    // not reach -2, or later adds would be counted from below zero.
    for (int i = 0; i < 7; ++i) inv->RemoveObjects(ItemTypes::Trex_Dino);  // more than carried
    EXPECT_EQ(inv->totalObjectsStored, 0);
    EXPECT_EQ(stacking->armStackNo, 0);
    EXPECT_EQ(stacking->stackNo, 0);
    EXPECT_EQ(Shown(stacking->armSlots), "..");
    // An empty stack still has to give a position, and it is that of the first model in the first
    // front slot.
    EXPECT_EQ(stacking->GetPosition(), stacking->slots[0]->item[0].item->position());
}

TEST_F(StackTest, AStaffWorkersCarryLayersFollowItsStackAndNobodyElses) {
    Build(10, 2);
    AnimatorController poses;  // layer 0 and the three carry layers
    // The carry weights are read from layers 1 to 3, so the controller needs four layers even
    // though none of them has a real pose.
    poses.layers.resize(4);
    for (auto& layer : poses.layers) layer.states.push_back({});
    GameObject* worker = rt->CreateObject("Worker");
    auto* anim = worker->AddComponent<Animator>();
    anim->controller = &poses;
    auto* staff = worker->AddComponent<StaffController>();
    staff->anima = anim;
    auto weights = [&] {
        return std::vector<float>{anim->GetLayerWeight(1), anim->GetLayerWeight(2), anim->GetLayerWeight(3)};
    };
    // The weights start at 1 each, so the unchanged values show that the call did nothing while
    // staffController is unset.
    inv->SetLayerIndexStaff();  // not a staff worker's inventory: nothing changes
    EXPECT_EQ(weights(), (std::vector<float>{1, 1, 1}));

    inv->staffController = staff;
    // The counts are set by hand, without loading items. Anything in front wins over the arm load:
    // 1 and 6 give layer 3 alone. With nothing in front, 6 on the arm gives layers 1 and 2, and 1
    // gives layer 1 alone. The cases do not pin where between 1 and 6 the change comes.
    const struct {
        int front, arm;
        std::vector<float> weights;
        const char* said;
    } cases[] = {{1, 6, {0, 0, 1}, "1st Cond"},
                 {0, 6, {1, 1, 0}, "2nd Cond"},
                 {0, 1, {1, 0, 0}, "3rd Cond"},
                 {0, 0, {0, 0, 0}, "4th Cond"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // A new capture for each case, so a message logged by an earlier case cannot satisfy this
        // one.
        LogCapture logs;
        stacking->frontstackNo = c.front;
        stacking->armStackNo = c.arm;
        inv->SetLayerIndexStaff();
        EXPECT_EQ(weights(), c.weights);
        EXPECT_TRUE(logs.Contains(c.said));
    }
}

// ---------------------------------------------------------------- the truck
TEST(PlayerData, UpgradeRecordsAddTruncatedStacksAndSpeeds) {
    PlayerData d;
    d.stack = 10;
    d.speed = 5.f;
    d.upgradeAffects.resize(2);
    // Each stack amount is cut toward zero before it is added: 2.7 gives 2 and -0.5 gives 0, so 10
    // becomes 12. Rounding down would turn -0.5 into -1 and give 11. Speeds keep their fraction, 5
    // + 1.5 + 0.5 = 7, and the capacity entry changes neither figure.
    d.upgradeAffects[1].upgradeAffect = {{UpgradeType::IncreaseStack, 2.7f},
                                         {UpgradeType::IncreaseStack, -0.5f},
                                         {UpgradeType::IncreaseSpeed, 1.5f},
                                         {UpgradeType::IncreaseSpeed, 0.5f},
                                         {UpgradeType::IncreaseCapacity, 9.f}};
    d.currentUpgradeLevel = 1;
    d.UpdatePlayerStats();
    EXPECT_EQ(d.stack, 12);
    EXPECT_FLOAT_EQ(d.speed, 7.f);
    // Only indexes 0 and 1 exist, so level 5 must be checked against the size before it is used as
    // an index.
    d.currentUpgradeLevel = 5;  // past the records: nothing to apply
    d.UpdatePlayerStats();
    EXPECT_EQ(d.stack, 12);
}

// Builds a drivable truck by hand, with no level loaded. The controller is given a plain pointer
// to the record owned here, so what it writes back can be read from data.
class DriveTest : public TruckTest {
protected:
    void Build() {
        data = std::make_unique<PlayerData>();
        data->speed = 6.f;
        data->stack = 10;
        data->Range = 3.f;
        data->playerHealth = 10;
        GameObject* camObj = rt->CreateObject("Camera");
        camObj->SetTag("MainCamera");
        cam = camObj->AddComponent<Camera>();
        cam->fieldOfView = 50.f;
        GameObject* ui = rt->CreateObject("Stick");
        stick = ui->AddComponent<Joystick>();
        truck = Tagged("Truck", "Player");
        body = truck->AddComponent<Rigidbody>();
        // Nothing built here is a floor, so with gravity on the truck would fall during the drive
        // tests.
        body->useGravity = false;
        GameObject* range = rt->CreateObject("Range", truck);
        rangeCol = range->AddComponent<CapsuleCollider>();
        // As a trigger the range volume detects others without pushing them or blocking the truck.
        rangeCol->isTrigger = true;
        inv = truck->AddComponent<PlayerStackController>();
        pc = truck->AddComponent<PlayerController>();
        pc->joystick = stick;
        pc->rb = body;
        pc->RangeCollider = rangeCol;
        pc->RangeSprite = rt->CreateObject("Marker", truck);
        pc->playerData = data.get();
        pc->GPCamera = cam;
        pc->PanFOV = 60.f;
        pc->playerStackController = inv;
        wheel = rt->CreateObject("Wheel", truck);
        pc->rotationObjects.push_back(wheel);
        // The controller gets its record after it is added, so the copy into health, speed, range
        // and capacity happens in this frame. All links must be set before it.
        rt->Frame();
    }
    std::unique_ptr<PlayerData> data;
    Camera* cam = nullptr;
    Joystick* stick = nullptr;
    GameObject* truck = nullptr;
    Rigidbody* body = nullptr;
    CapsuleCollider* rangeCol = nullptr;
    PlayerStackController* inv = nullptr;
    PlayerController* pc = nullptr;
    GameObject* wheel = nullptr;
};

TEST_F(DriveTest, SceneStartCopiesTheRecord) {
    Build();
    EXPECT_EQ(pc->currentHealth, 10);
    EXPECT_FLOAT_EQ(pc->forwardSpeed, 6.f);
    EXPECT_EQ(inv->maxObjectsToStore, 10);
    EXPECT_FLOAT_EQ(rangeCol->radius(), 3.f);
    EXPECT_EQ(pc->RangeSprite->localScale(), glm::vec3(3.f));
    // The resting field of view is taken from the camera, 50, and not from PanFOV, which is 60.
    EXPECT_FLOAT_EQ(pc->FOV, 50.f);
    // The argument is an increase, not a new value: 3 + 0.5 = 3.5. Collider, marker and record
    // must move together, or the drawn range would differ from the one that detects.
    pc->UpdateRange(0.5f);
    EXPECT_FLOAT_EQ(rangeCol->radius(), 3.5f);
    EXPECT_EQ(pc->RangeSprite->localScale(), glm::vec3(3.5f));
    EXPECT_FLOAT_EQ(data->Range, 3.5f);
    inv->AddObjects(ItemTypes::Trex_Dino);
    // This too is an increase, 10 + 2 = 12, applied to both the inventory and the record. The item
    // already carried must survive it.
    pc->UpdateStack(2);
    EXPECT_EQ(inv->maxObjectsToStore, 12);
    EXPECT_EQ(data->stack, 12);
    EXPECT_EQ(inv->totalObjectsStored, 1);
}

TEST_F(DriveTest, StickDrivesAtForwardSpeedFacingItAndRestStopsDead) {
    Build();
    stick->SetOverride(glm::vec2(1.f, 0.f));
    rt->Frames(60);  // 50 fixed steps of 0.02 s
    // The expected distance is 6 units, and one step covers 6 * 0.02 = 0.12. The tolerance of 0.05
    // is smaller than that, so a single lost or extra step fails.
    EXPECT_NEAR(truck->position().x, 6.f * 50 * 0.02f, 0.05f);
    EXPECT_NEAR(truck->eulerAngles().y, 90.f, 0.01f);
    EXPECT_TRUE(pc->check);
    stick->SetOverride(glm::vec2(0.1f, 0.f));  // exactly the threshold: at rest
    glm::vec3 at = truck->position();
    rt->Frames(10);
    // Rest means stopping at once: any speed left over from the drive would show as drift in these
    // ten frames.
    EXPECT_NEAR(glm::length(truck->position() - at), 0.f, 1e-4f);
    EXPECT_FALSE(pc->check);
    rt->Frames(60);
    EXPECT_NEAR(cam->fieldOfView, 50.f, 1e-4f);
    // Pulling the stick straight down faces the truck to 180 degrees, and one frame is enough, so
    // the turn is not eased.
    stick->SetOverride(glm::vec2(0.f, -1.f));
    rt->Frame();
    EXPECT_NEAR(truck->eulerAngles().y, 180.f, 0.01f);
}

TEST_F(DriveTest, BitesFlashEveryTimeButTheTruckDiesOnce) {
    Build();
    for (int bite = 0; bite < 5; ++bite) pc->TakeDamage(4);  // 10, 6, 2, -2, -6, -10
    // Health is not held at zero: five bites of 4 take it from 10 to -10.
    EXPECT_EQ(pc->currentHealth, -10);
    EXPECT_TRUE(pc->dead());
    EXPECT_EQ(app.hapticsMedium, 5);
    // The third bite brings health below zero and starts the routine. The two bites after it must
    // not start another.
    EXPECT_EQ(rt->routines().RunningCount(), 1u);  // one death routine
    // Seventy frames are about 1.17 s, by which time the death routine has ended.
    rt->Frames(70);
    EXPECT_EQ(rt->routines().RunningCount(), 0u);
    pc->TakeDamage(0);  // still flashes and vibrates when already dead
    EXPECT_EQ(app.hapticsMedium, 6);
}

TEST_F(DriveTest, GameplayCameraKeepsItsOffsetWithoutTurning) {
    Build();
    GameObject* camObj = cam->gameObject();
    // The camera is given no target here, so it has to find the truck by itself.
    auto* follow = camObj->AddComponent<GameplayCamera>();
    follow->offset = {0, 12, -9};
    truck->SetPosition({10, 0, 5});
    truck->SetEulerAngles({0, 77, 0});
    rt->Frame();
    // The offset is added in world axes: (10, 0, 5) + (0, 12, -9) = (10, 12, -4). The truck's turn
    // of 77 degrees must neither swing the offset around nor turn the camera.
    EXPECT_EQ(camObj->position(), glm::vec3(10, 12, -4));
    EXPECT_NEAR(camObj->eulerAngles().y, 0.f, 1e-4f);
    follow->follow = false;
    truck->SetPosition({0, 0, 0});
    rt->Frame();
    // Still following, the camera would now be at (0, 12, -9).
    EXPECT_EQ(camObj->position(), glm::vec3(10, 12, -4));
}

}  // namespace
}  // namespace pd

#include "app/headless/script.h"
#include "scene_helpers/visit_log.h"

namespace pd {
namespace {

// The test level driven by its script, through the joystick only.
TEST_F(TruckTest, ScriptedDriveMovesFacesStopsAndMeetsTheFence) {
    app::InputScript script;
    std::string err;
    ASSERT_TRUE(app::LoadScript(std::string(PADDOCK_SOURCE_DIR) + "/content/scripts/test_drive.json", script, &err))
        << err;
    app::ScriptPlayer player(script);
    // The hook refers to the local player, so that must stay alive for as long as frames are run.
    // It is added before the level loads, so the script drives from the first frame.
    rt->AddFrameHook([&] { player.Apply(*rt); });
    ASSERT_TRUE(rt->LoadSceneNow(*script.level, &err)) << err;
    auto* truck = rt->FindObjectOfType<PlayerController>();
    ASSERT_NE(truck, nullptr);
    GameObject* go = truck->gameObject();
    auto* zone = rt->Find("Test Zone")->GetComponent<VisitLog>();

    rt->Frames(30);  // half a second north at full stick
    const float speed = truck->forwardSpeed;
    // Thirty frames are 0.5 s, which is 25 fixed steps of 0.02 s.
    EXPECT_NEAR(go->position().z, speed * 0.02f * 25, 0.15f);
    EXPECT_NEAR(go->position().x, 0.f, 1e-4f);
    EXPECT_NEAR(go->eulerAngles().y, 0.f, 1e-3f);
    rt->Frames(60);  // through the zone
    EXPECT_EQ(zone->enters, 1);
    rt->Frames(150);  // east into the fence
    EXPECT_NEAR(go->eulerAngles().y, 90.f, 1e-3f);
    EXPECT_NEAR(go->position().x, 8.f - 0.15f - 0.8f, 0.02f);  // the fence minus its half width and the body
    EXPECT_EQ(zone->leaves, 1);
    // By now 30 + 60 + 150 = 240 frames have run, exactly 4 s, so this is the place where the
    // truck must come to rest.
    glm::vec3 at = go->position();
    rt->Frames(10);  // the script rests the stick at 4 s
    EXPECT_NEAR(glm::length(go->position() - at), 0.f, 1e-3f);
    rt->Frames(10);
    EXPECT_NEAR(glm::length(go->position() - at), 0.f, 1e-3f);
}

TEST(InputScript, BadScriptsNameTheEntryAndField) {
    // Each case pairs a script with a piece of the error it must give. A script is either a bare
    // list of entries or an object with an "input" list, and entries are counted from 0. In the
    // second case time runs back from 2 to 1, so the blame falls on entry 1, not entry 0.
    struct Case {
        std::string text, expect;
    } cases[] = {
        {"[{\"t\": 1, \"stick\": [1]}]", "entry 0, field \"stick\""},
        {"[{\"t\": 2, \"tap\": [0.5, 0.5]}, {\"t\": 1, \"key\": \"w\"}]", "entry 1, field \"t\""},
        {"[{\"t\": 0}]", "exactly one of"},
        {"{\"seed\": -1, \"input\": []}", "field \"seed\""},
        {"{\"input\": [{\"t\": 0, \"tap\": [2, 0]}]}", "within [0, 1]"},
        {"not json", "not valid JSON"},
        {"{\"store\": {\"Cash\": 5}, \"input\": []}", "store key \"Cash\""},
        {"[{\"t\": 0, \"screen\": [0, 800]}]", "field \"screen\""},
        {"{\"store\": {\"Cash\": \"x:5\"}, \"input\": []}", "typed value"},
        {"[{\"t\": 0, \"stick\": [1e39, 0]}]", "entry 0, field \"stick\""},  // beyond a float
        {"{\"frames\": -5, \"input\": []}", "field \"frames\""},
        {"[{\"t\": 0, \"press\": [1, 2], \"pointer\": -1}]", "entry 0, field \"pointer\""},
        {"[{\"t\": 0, \"tap\": [0.5, 0.5], \"pointer\": 1}]", "entry 0, field \"pointer\""},
        {"[{\"t\": 0, \"move\": [1e7, 0]}]", "entry 0, field \"move\""},
        {"[{\"t\": 0, \"release\": \"here\"}]", "entry 0, field \"release\""},
        {"[{\"t\": 0, \"press\": [1, 2], \"release\": [1, 2]}]", "exactly one of"},
        {"{\"frames\": 1e300, \"input\": []}", "field \"frames\""},
    };
    testing::FreshDir tmp("paddock-script");
    const auto path = tmp.path / "script.json";
    for (const auto& c : cases) {
        {
            // The inner block closes the file before it is loaded; otherwise the text could still
            // be in the stream's buffer.
            std::ofstream out(path);
            out << c.text;
        }
        // Script and message are new for each case, so text left from the case before cannot
        // match.
        app::InputScript s;
        std::string err;
        EXPECT_FALSE(app::LoadScript(path.string(), s, &err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    }
    std::filesystem::remove(path);
}

// A stick beyond the unit disc is clamped to it along its own direction,
// however large (its length once overflowed and the truck stopped).
TEST(InputScript, SticksBeyondTheDiscKeepTheirDirection) {
    // [3, 4] has length 5 and becomes (0.6, 0.8). For [2e20, -1e20] the squares add up to 5e40,
    // more than a float can hold, yet the direction must survive. [0.5, 0] lies inside the disc
    // and must come back unscaled.
    struct Case {
        std::string stick;
        glm::vec2 expect;
    } cases[] = {
        {"[3, 4]", {0.6f, 0.8f}},    {"[1e30, 1e30]", {0.70710678f, 0.70710678f}},
        {"[-3e38, 0]", {-1.f, 0.f}}, {"[2e20, -1e20]", {0.89442719f, -0.44721360f}},
        {"[0.5, 0]", {0.5f, 0.f}},
    };
    // The process id keeps test processes running side by side from writing the same file.
    auto path = std::filesystem::temp_directory_path() / ("paddock-stick-" + std::to_string(getpid()) + ".json");
    for (const auto& c : cases) {
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before it is read.
        std::ofstream(path) << "[{\"t\": 0, \"stick\": " << c.stick << "}]";
        app::InputScript s;
        std::string err;
        ASSERT_TRUE(app::LoadScript(path.string(), s, &err)) << err;
        EXPECT_NEAR(s.entries[0].value.x, c.expect.x, 1e-6f) << c.stick;
        EXPECT_NEAR(s.entries[0].value.y, c.expect.y, 1e-6f) << c.stick;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace pd

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/store.h"

namespace pd {
namespace {

TEST(Replay, RecordedRunVerifiesAndAChangedHashIsCaught) {
    testing::FreshDir tmp("paddock-replay");
    const std::string rec = (tmp.path / "run.json").string();
    std::string script = std::string(PADDOCK_SOURCE_DIR) + "/content/scripts/test_drive.json";
    ASSERT_EQ(app::RunSim({"--input", script, "--seconds", "3", "--record", rec}, false), 0);
    EXPECT_EQ(app::RunSim({"--input", rec, "--seconds", "3", "--verify"}, false), 0);
    app::InputScript s;
    std::string err;
    ASSERT_TRUE(app::LoadScript(rec, s, &err)) << err;
    // One hash is kept for each whole second, so a run of 3 s has three.
    ASSERT_EQ(s.hashes.size(), 3u);
    // The recording names its own level, so the replay needs nothing from the script it was made
    // with.
    EXPECT_EQ(*s.level, "content/levels/test_drive.json");
    s.hashes[1].second = "0123456789abcdef";  // the second second no longer matches
    ASSERT_TRUE(app::SaveScript(rec, s, &err)) << err;
    // A run returns 3 when a hash does not match. The seed check after this one lasts only 1 s, so
    // it ends before the altered hash of second 2 and can fail only because of the seed.
    EXPECT_EQ(app::RunSim({"--input", rec, "--seconds", "3", "--verify"}, false), 3);
    // A different seed is a different game.
    EXPECT_EQ(app::RunSim({"--input", rec, "--seconds", "1", "--seed", "9", "--verify"}, false), 3);
    std::filesystem::remove(rec);
}

// Without --seconds a replay runs the recording's whole length, so a change
// at its very end is caught (beyond the 10 s a run takes by default).
TEST(Replay, AReplayRunsTheWholeRecordingAndChecksItsEnd) {
    auto dir = std::filesystem::temp_directory_path() / ("paddock-replay-end-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string rec = (dir / "run.json").string(), dump = (dir / "dump.json").string();
    const std::string script = std::string(PADDOCK_SOURCE_DIR) + "/content/scripts/test_drive.json";
    // 12.5 s at 60 frames a second are 750 frames, the number looked for in the dump. The last
    // half second gets no hash, so the last one belongs to second 12.
    ASSERT_EQ(app::RunSim({"--input", script, "--seconds", "12.5", "--record", rec}, false), 0);
    ASSERT_EQ(app::RunSim({"--input", rec, "--verify", "--dump", dump}, false), 0);
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(dump))["frames"], 750);
    app::InputScript s;
    std::string err;
    ASSERT_TRUE(app::LoadScript(rec, s, &err)) << err;
    ASSERT_EQ(s.hashes.back().first, 12);
    // Only the last hash is altered. A replay that stopped at 10 s would never reach it and would
    // return 0.
    s.hashes.back().second = "0123456789abcdef";
    ASSERT_TRUE(app::SaveScript(rec, s, &err)) << err;
    EXPECT_EQ(app::RunSim({"--input", rec, "--verify"}, false), 3);
    std::filesystem::remove_all(dir);
}

// A run recorded on saved progress carries that progress, so it replays the
// same with no save at all (and never touches the save it came from).
TEST(Replay, ARunFromSavedProgressReplaysWithoutTheSave) {
    testing::FreshDir tmp("paddock-replay-save");
    const auto dir = tmp.path;
    {
        // The store lives only in this block, so it is closed before the run below opens the same
        // folder.
        StoreOpenResult s = OpenStore(dir.string());
        ASSERT_TRUE(s.store) << s.error;
        s.store->SetInt("CurrentCoinCollected", 40);
        s.store->SetFloat("SomeSetting", 0.25f);
    }
    const std::string rec = (dir / "run.json").string();
    // Done before the recording and again before the replay, so that both runs, which share this
    // process, start from the same state.
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--autoplay", "--seconds", "4", "--save", dir.string(), "--record", rec}, false), 0);
    app::InputScript s;
    std::string err;
    ASSERT_TRUE(app::LoadScript(rec, s, &err)) << err;
    // Saved values are written as text with their type in front, so the integer 40 becomes "i:40".
    EXPECT_EQ(s.store["CurrentCoinCollected"], "i:40");
    EXPECT_EQ(s.store.count("SomeSetting"), 1u);
    ResetSocialForTests();
    // No --save is given here, so the 40 coins can come only from the recording. Starting without
    // them would give other hashes and a result of 3.
    EXPECT_EQ(app::RunSim({"--input", rec, "--seconds", "4", "--verify"}, false), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pd
