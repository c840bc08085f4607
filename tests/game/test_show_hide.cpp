// The show/hide, facing and proximity helpers content attaches to objects.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "player/player_controller.h"
#include "player/stacking.h"
#include "scene_helpers/facing.h"
#include "scene_helpers/interactable.h"
#include "scene_helpers/show_hide.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// Helpers are attached to plain objects, and activity, scale, direction and log lines are then
// read back. Most of the show/hide tests prepare an inactive object and let SetActive set the
// helper off; some effects must be there as soon as that call returns, others only after frames
// have run. The facing and proximity helpers act during frames, so those tests place the objects
// first and step afterwards. The proximity tests share a second fixture, whose truck supplies the
// player and its stack.
class ShowHideTest : public testing::GameWorldTest {};

TEST_F(ShowHideTest, DelaysComeFromTheFirstEntryAndAShortListCountsZero) {
    auto* a = rt->CreateObject("A");
    auto* b = rt->CreateObject("B");
    const std::vector<Ref<GameObject>> objects = {a, b, a, b};
    struct Case {
        std::vector<float> delays;
        std::vector<float> expected;
    };
    // An object's first place in the list picks its delay. In the first case entry 2 is A again,
    // first seen at 0, so it gets 1 and not 3. In the second, B is first seen at 1, past the end
    // of the delays, and gets 0.
    const Case cases[] = {
        {{1.f, 2.f, 3.f, 4.f}, {1.f, 2.f, 1.f, 2.f}},
        {{1.f}, {1.f, 0.f, 1.f, 0.f}},
        {{}, {0.f, 0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(DelayOfFirstEntry(objects, c.delays, i), c.expected[i]) << "entry " << i;
}

TEST_F(ShowHideTest, ManipulateOnEnableActsAfterEachDelayNeverDuringTheEnabling) {
    GameObject* host = rt->CreateObject("Host");
    // The host is inactive while its lists are filled, so the enabling further down finds them
    // complete.
    host->SetActive(false);
    GameObject* now = rt->CreateObject("Now");
    GameObject* later = rt->CreateObject("Later");
    GameObject* unlisted = rt->CreateObject("NoDelay");
    GameObject* goes = rt->CreateObject("Goes");
    now->SetActive(false);
    later->SetActive(false);
    unlisted->SetActive(false);
    auto* m = host->AddComponent<ManipulateObjectOnEnable>();
    m->ObjectsToEnable = {now, later, unlisted};
    m->timeToEnable = {0.f, 0.5f};  // one short: the last counts 0 s
    m->ObjectsToDisable = {goes};
    m->timeToDisable = {0.25f};
    host->SetActive(true);
    EXPECT_FALSE(now->activeSelf()) << "a zero delay still waits for a later frame";
    rt->Frame();
    EXPECT_TRUE(now->activeSelf());
    EXPECT_TRUE(unlisted->activeSelf());
    EXPECT_FALSE(later->activeSelf());
    EXPECT_TRUE(goes->activeSelf());
    // With the frame above, 16 have run, about 0.27 s: past the 0.25 s of the hiding, short of the
    // 0.5 s of the later showing.
    rt->Frames(15);  // 0.25 s in all
    EXPECT_FALSE(goes->activeSelf());
    EXPECT_FALSE(later->activeSelf());
    host->SetActive(false);  // stops what is still waiting
    // This brings the total to 46 frames, about 0.77 s, so a wait that had survived the disabling
    // would have shown the object by now.
    rt->Frames(30);
    EXPECT_FALSE(later->activeSelf());
}

TEST_F(ShowHideTest, EnableListsRunInOrderSoAnObjectInBothEndsHidden) {
    GameObject* both = rt->CreateObject("Both");
    GameObject* shown = rt->CreateObject("Shown");
    both->SetActive(false);
    shown->SetActive(false);
    GameObject* host = rt->CreateObject("Host");
    host->SetActive(false);
    auto* m = host->AddComponent<OnEnableObjManipulation>();
    m->ObjectsToEnable = {both, shown};
    m->ObjectsToDisable = {both};
    // No frame is run after this call: both lists must be worked through within the enabling,
    // showing first and hiding second.
    host->SetActive(true);
    EXPECT_FALSE(both->activeSelf());
    EXPECT_TRUE(shown->activeSelf());
}

TEST_F(ShowHideTest, DisableSetScaleRestoresTheFirstEnablingsSizeEveryTime) {
    GameObject* o = rt->CreateObject("Popup");
    o->SetActive(false);
    // Set before the object is first enabled, so 2 is the size to be remembered.
    o->SetLocalScale(glm::vec3(2.f));
    o->AddComponent<ObjectDisableSetScale>();
    o->SetActive(true);
    // Ten frames, about 0.17 s, outlast the 0.1 s tween. The second round begins at scale 4, so a
    // helper that recorded the size at each enabling would restore 4 instead of 2.
    for (float grown : {3.f, 5.f}) {
        DoScale(o, glm::vec3(grown), 0.1f);
        rt->Frames(10);
        ASSERT_EQ(o->localScale(), glm::vec3(grown));
        o->SetActive(false);
        EXPECT_EQ(o->localScale(), glm::vec3(2.f));
        o->SetLocalScale(glm::vec3(4.f));  // shown again at another size: the first one still wins
        o->SetActive(true);
    }
}

TEST_F(ShowHideTest, DisablingDestroysTheTargetAndEnteringComparesTagsExactly) {
    GameObject* host = rt->CreateObject("Host");
    GameObject* target = rt->CreateObject("Target");
    host->AddComponent<OnDisableDestroyObject>()->TargetObject = target;
    host->SetActive(false);
    // The lookup waits one frame, so the target need not be gone within the disabling call itself.
    rt->Frame();
    EXPECT_EQ(rt->Find("Target"), nullptr);

    struct Case {
        const char* tag;
        bool hides;
    };
    for (const Case c : {Case{"Player", true}, Case{"player", false}, Case{"Players", false}, Case{"", false}}) {
        SCOPED_TRACE(c.tag);
        GameObject* door = rt->CreateObject("Door");
        // Despite the field's name, it is matched against the visitor's tag: the visitor is called
        // Visitor in each case, and only the tag Player hides the door.
        door->AddComponent<OnEnterDisable>()->ObjNameToIntract = "Player";
        GameObject* visitor = rt->CreateObject("Visitor");
        visitor->SetTag(c.tag);
        // The handler is called directly, so no colliders or physics step are needed.
        door->GetComponent<OnEnterDisable>()->OnTriggerEnter(visitor);
        EXPECT_EQ(door->activeSelf(), !c.hides);
    }
}

TEST_F(ShowHideTest, BillboardLiesParallelToTheScreenAndMaxLooksAtTheCamera) {
    GameObject* camObj = rt->CreateObject("Camera");
    camObj->AddComponent<Camera>()->isMain = true;
    camObj->SetPosition({0.f, 10.f, -10.f});
    camObj->LookAt({0.f, 0.f, 0.f});
    GameObject* sign = rt->CreateObject("Sign");
    // Placed off the camera's axis, where facing along the camera's view and facing the camera
    // itself are different directions; otherwise the two checks could not tell the helpers apart.
    sign->SetPosition({5.f, 1.f, 3.f});
    sign->AddComponent<Billboard>();
    GameObject* label = rt->CreateObject("Label");
    label->SetPosition({-4.f, 0.f, 2.f});
    label->AddComponent<MaxText>();
    rt->Frames(2);
    // The dot product of two unit vectors is 1 only when they point the same way, so a sign turned
    // backwards would give -1 and fail.
    EXPECT_NEAR(glm::dot(sign->forward(), camObj->forward()), 1.f, 1e-4f);
    const glm::vec3 toCam = glm::normalize(camObj->position() - label->position());
    EXPECT_NEAR(glm::dot(label->forward(), toCam), 1.f, 1e-4f);
}

// Puts a truck with room for two items into the world. It is never moved, so the tests place
// things by their distance from the origin.
class InteractableTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        truck = rt->CreateObject("Truck");
        auto* pc = truck->AddComponent<PlayerController>();
        pc->stack = 2;
        stacking = truck->AddComponent<Stacking>();
    }
    GameObject* truck = nullptr;
    Stacking* stacking = nullptr;
};

TEST_F(InteractableTest, FiresOnceWithinTheRadiusOnlyWhileTheStackHasRoom) {
    GameObject* thing = rt->CreateObject("Crate");
    auto* it = thing->AddComponent<Interactable>();
    thing->SetPosition({3.f, 0.f, 0.f});  // exactly at the radius
    // Two items fill the stack of 2, so for three frames only the lack of room holds the
    // interaction back. Removing one must let it happen on the very next frame.
    stacking->items = {ItemTypes::Trex_Dino, ItemTypes::Trex_Dino};
    LogCapture log;
    rt->Frames(3);
    EXPECT_FALSE(it->interacted()) << "a full stack";
    stacking->items.pop_back();
    rt->Frame();
    EXPECT_TRUE(it->interacted());
    EXPECT_TRUE(log.Contains("Interacting with Crate"));
    EXPECT_TRUE(thing->activeSelf()) << "a plain interactable stays";
    // The whole log is compared by length, so a line from anything else during these five frames
    // would fail the test too.
    const size_t lines = log.lines.size();
    rt->Frames(5);
    EXPECT_EQ(log.lines.size(), lines) << "never again";
}

TEST_F(InteractableTest, APickupHidesItselfAndAFarOneNeverFires) {
    auto* item = new Item;  // owned by the test: assets come from content otherwise
    item->name = "Bone";
    GameObject* near = rt->CreateObject("Near");
    // The two distances bracket the radius of 3 closely: 2.9 must fire and 3.01 must not.
    near->SetPosition({0.f, 0.f, 2.9f});
    near->AddComponent<ItemPickup>()->item = item;
    GameObject* far = rt->CreateObject("Far");
    far->SetPosition({0.f, 0.f, 3.01f});
    auto* farOne = far->AddComponent<Interactable>();
    LogCapture log;
    rt->Frames(2);
    EXPECT_FALSE(near->activeSelf());
    EXPECT_TRUE(log.Contains("Picking up Bone"));
    EXPECT_FALSE(farOne->interacted());
    // Freed only after the last frame and check, because the pickup was handed this pointer.
    delete item;
}

}  // namespace
}  // namespace pd
