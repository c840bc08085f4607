// The physics glue in scenes: trigger reports to behaviours, bodies that stop
// at fences, layers from build.json and queries, and the components in content.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace pd {

// Records its trigger calls as "enter:Other" / "exit:Other".
class TriggerProbe : public Behaviour {
public:
    Ref<GameObject> prefab;
    std::vector<std::string> log;
    // Runs after the entry is in the log, so the report that triggered it stays recorded even when
    // the callback hides or destroys the other object.
    std::function<void(GameObject*)> onEnter;
    void OnTriggerEnter(GameObject* other) override {
        log.push_back("enter:" + other->name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(GameObject* other) override { log.push_back("exit:" + other->name()); }
};
// Registering the field lets a scene fill `prefab` from content. The level test reads it from the
// pen's probe to get the crate template.
PD_COMPONENT(TriggerProbe, Behaviour) { t.Field("prefab", &TriggerProbe::prefab); }

// Drives like the truck: velocity and yaw set by code every fixed step.
class TruckDriverProbe : public Behaviour {
public:
    glm::vec3 velocity{0.f};
    glm::quat yaw{1.f, 0.f, 0.f, 0.f};
    // Counts the fixed steps that really ran, so the fence test can work out the expected travel
    // without assuming how many steps fall in a frame.
    int steps = 0;
    void FixedUpdate() override {
        ++steps;
        gameObject()->SetRotation(yaw);
        // Only velocity and rotation are written, never position, so where the object ends up is
        // decided by the physics step alone. Needs a Rigidbody on the same object.
        GetComponent<Rigidbody>()->SetVelocity(velocity);
    }
};
PD_COMPONENT(TruckDriverProbe, Behaviour) {}

// Makes an object with a behaviour from inside a fixed step, once.
class TriggerSpawnerProbe : public Behaviour {
public:
    std::function<void()> spawn;
    void FixedUpdate() override {
        // The exchange empties `spawn` before the call, so the next step finds nothing to run, and
        // a callback that set a new `spawn` would not have it wiped afterwards.
        if (spawn) std::exchange(spawn, nullptr)();
    }
};
PD_COMPONENT(TriggerSpawnerProbe, Behaviour) {}

namespace {

using Log = std::vector<std::string>;

// Gives each test a fresh runtime and helpers that build small scenes in it by hand. The helpers
// return raw pointers, which are good only until the object is destroyed or TearDown drops the
// runtime. Nothing advances until a test calls Frame or Frames, so a typical check places objects,
// runs a few frames, then compares a probe's log.
class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/physics", 1});
    }
    void TearDown() override { rt.reset(); }

    // A sphere volume (or solid) with a probe; started after the next frame.
    template <class C = SphereCollider>
    GameObject* Volume(const std::string& name, glm::vec3 pos, bool trigger = true, GameObject* parent = nullptr,
                       bool probe = true) {
        GameObject* o = rt->CreateObject(name, parent);
        // A world position, set after parenting, so `pos` means the same with or without a parent.
        // With the default 0.5 radius, two sphere volumes overlap once their centres are less than
        // 1 apart: 0.5 apart is inside, 5 apart leaves a gap of 4.
        o->SetPosition(pos);
        o->AddComponent<C>()->isTrigger = trigger;
        if (probe) o->AddComponent<TriggerProbe>();
        return o;
    }
    // The object must carry a TriggerProbe, as the result is dereferenced unchecked; do not use it
    // on volumes made with `probe` false. With two probes on one object, the tests count on
    // getting the one added first.
    static Log& LogOf(GameObject* o) { return o->GetComponent<TriggerProbe>()->log; }
    // Reads and empties the log in one go, so the next expectation sees only what was reported
    // since.
    static Log Take(GameObject* o) { return std::exchange(LogOf(o), {}); }
    GameObject* Truck(glm::vec3 pos, float radius) {
        GameObject* t = rt->CreateObject("Truck");
        t->SetPosition(pos);
        t->AddComponent<Rigidbody>()->useGravity = false;
        t->AddComponent<CapsuleCollider>()->SetRadius(radius);
        return t;
    }
    std::unique_ptr<Runtime> rt;
};

// Two triggers report to each other with no rigidbody on either side, and a trigger reports a
// solid that has a body. A solid without a body is not reported at all.
TEST_F(PhysicsSceneTest, TriggerZoneReportsEnterAndLeaveWithTheOtherObject) {
    struct Case {
        const char* what;
        bool zoneTrigger, visitorTrigger, visitorBody, reports;
    };
    for (Case c :
         {Case{"trigger vs trigger", true, true, false, true}, Case{"trigger vs body", true, false, true, true},
          Case{"static vs trigger", false, true, false, false}}) {
        SCOPED_TRACE(c.what);
        GameObject* zone = Volume("Zone", {0, 0, 0}, c.zoneTrigger);
        GameObject* visitor = Volume("Visitor", {5, 0, 0}, c.visitorTrigger);
        // Gravity is off so the body stays at the height of the zone instead of falling out of it,
        // which would log an exit of its own.
        if (c.visitorBody) visitor->AddComponent<Rigidbody>()->useGravity = false;
        rt->Frames(3);
        EXPECT_TRUE(LogOf(zone).empty());
        visitor->SetPosition({0.5f, 0, 0});
        rt->Frames(3);
        visitor->SetPosition({5, 0, 0});
        rt->Frames(3);
        // One enter and one exit exactly: the three frames spent inside must add nothing to the
        // log.
        Log both = c.reports ? Log{"enter:Visitor", "exit:Visitor"} : Log{};
        EXPECT_EQ(Take(zone), both);
        EXPECT_EQ(Take(visitor), c.reports ? Log({"enter:Zone", "exit:Zone"}) : Log{});
        rt->Destroy(zone);
        rt->Destroy(visitor);
        // Lets the removal finish before the next case creates objects with the same names in the
        // same place.
        rt->Frame();
    }
}

TEST_F(PhysicsSceneTest, TriggerEachVolumeOfAnObjectIsItsOwnReport) {
    GameObject* zone = Volume("Zone", {0, 0, 0});
    GameObject* dino = Volume("Dino", {0.2f, 0, 0});
    dino->AddComponent<BoxCollider>()->isTrigger = true;  // a second volume on the same object
    rt->Frames(3);
    EXPECT_EQ(Take(zone), Log({"enter:Dino", "enter:Dino"}));
    EXPECT_EQ(Take(dino), Log({"enter:Zone", "enter:Zone"}));  // never with itself
}

TEST_F(PhysicsSceneTest, TriggerTogglesForgetWithoutLeaveAndReportAgain) {
    struct Case {
        const char* what;
        std::function<void(GameObject*, bool)> set;
    };
    // Three ways to switch off the same volume: on the collider, on its object, and on an object
    // above it. The last is why the visitor sits under a holder.
    for (Case c : {Case{"collider enabled", [](GameObject*o, bool on) { o->GetComponent<Collider>()->SetEnabled(on); }},
                   Case{"object active", [](GameObject*o, bool on) { o->SetActive(on); }},
                   Case{"parent active", [](GameObject*o, bool on) { o->parent()->SetActive(on); }}}) {
        SCOPED_TRACE(c.what);
        GameObject* zone = Volume("Zone", {0, 0, 0});
        GameObject* holder = rt->CreateObject("Holder");
        GameObject* visitor = Volume("Visitor", {5, 0, 0}, true, holder, false);
        rt->Frames(3);
        c.set(visitor, false);
        visitor->SetPosition({0.5f, 0, 0});  // moved in while off: enabling reports
        rt->Frames(3);
        EXPECT_TRUE(Take(zone).empty());
        c.set(visitor, true);
        rt->Frames(3);
        EXPECT_EQ(Take(zone), Log{"enter:Visitor"});
        // Switched off while overlapping: the pair is dropped silently. As it is no longer
        // remembered, switching on again counts as a new enter although nothing moved.
        c.set(visitor, false);
        rt->Frames(3);
        EXPECT_TRUE(Take(zone).empty());  // no leave
        c.set(visitor, true);
        rt->Frames(3);
        EXPECT_EQ(Take(zone), Log{"enter:Visitor"});
        rt->Destroy(zone);
        rt->Destroy(holder);
        rt->Frame();
    }
}

TEST_F(PhysicsSceneTest, TriggerHandlerThatHidesOrDestroysStopsFurtherReports) {
    struct Case {
        const char* what;
        std::function<void(GameObject*)> act;
    };
    for (Case c :
         {Case{"hide", [](GameObject* o) { o->SetActive(false); }}, Case{"destroy", [](GameObject* o) { Destroy(o); }},
          Case{"disable its volume", [](GameObject* o) { o->GetComponent<Collider>()->SetEnabled(false); }}}) {
        SCOPED_TRACE(c.what);
        GameObject* zone = Volume("Zone", {0, 0, 0});  // made first: reported to first
        // Sits on the same zone and would get the same report right after the first probe. Its log
        // must stay empty, because by then the first probe's handler has switched the visitor off.
        auto* second = zone->AddComponent<TriggerProbe>();
        zone->GetComponent<TriggerProbe>()->onEnter = c.act;
        // Starts both zone probes before the visitor exists; a behaviour still waiting for its
        // start gets no trigger calls, and the test would then prove nothing.
        rt->Frame();
        // Held by Ref rather than a raw pointer because the destroy case ends the visitor's life
        // during the next frames. The check below then skips reading its log.
        Ref<GameObject> visitor = Volume("Visitor", {0.5f, 0, 0});
        rt->Frames(3);
        EXPECT_EQ(Take(zone), Log{"enter:Visitor"});
        EXPECT_TRUE(second->log.empty());
        if (visitor) {
            EXPECT_TRUE(LogOf(visitor.get()).empty());
        }
        rt->Destroy(zone);
        rt->Destroy(visitor.get());
        rt->Frame();
    }
}

TEST_F(PhysicsSceneTest, TriggerIsNotCalledOnABehaviourWaitingForStart) {
    GameObject* zone = Volume("Zone", {0, 0, 0});
    GameObject* visitor = nullptr;
    // Created in the middle of a fixed step, so the overlap is found in that same step, before the
    // visitor's probe has started. The zone's probe is already running and does get its report.
    zone->AddComponent<TriggerSpawnerProbe>()->spawn = [&] { visitor = Volume("Visitor", {0.5f, 0, 0}); };
    rt->Frames(4);
    ASSERT_TRUE(visitor);
    // Shows that the empty log is not just a probe that never started: it has started by now, and
    // the enter it missed is not delivered late.
    EXPECT_TRUE(visitor->GetComponent<TriggerProbe>()->started());
    EXPECT_TRUE(LogOf(visitor).empty());  // its enter came inside the step that made it
    EXPECT_EQ(Take(zone), Log{"enter:Visitor"});
}

TEST_F(PhysicsSceneTest, TriggerVolumeMovedByATweenEntersTheZone) {
    GameObject* zone = Volume("Zone", {0, 0, 0});
    GameObject* dino = Volume("Dino", {-10, 0, 0});
    // Ends exactly on the zone's centre, so the full run gives one enter and no exit. After the
    // first three frames the dino must still be more than 1 unit away.
    DoMove(dino, {0, 0, 0}, 0.5f);
    rt->Frames(3);
    EXPECT_TRUE(LogOf(zone).empty());
    rt->Frames(60);
    EXPECT_EQ(Take(zone), Log{"enter:Dino"});
}

// A volume moves with whatever moves above it: each change up its chain must
// reach the world by the next step, though the volume itself stands still.
TEST_F(PhysicsSceneTest, TriggerVolumeFollowsEveryChangeAboveIt) {
    struct Case {
        const char* what;
        std::function<void(GameObject* top, GameObject* mid, GameObject* elsewhere)> change;
    };
    // Each change takes the leaf from x = 5 to the zone at x = -5 without touching the leaf
    // itself. Moving the top gives -10 + 5, the new middle offset gives 0 - 5, and the new parent
    // gives -10 + 5. That last one passes false to SetParent so the middle object keeps its local
    // offset of 5; keeping its world position would leave the leaf where it was.
    const Case cases[] = {
        {"the top object moves",
         [](GameObject* top, GameObject*, GameObject*) {
             top->SetPosition({-10, 0, 0});
         }},
        {"the top object turns",
         [](GameObject* top, GameObject*, GameObject*) {
             // Half a turn about the vertical axis swings the offset of 5 round to -5, so a pure
             // rotation above must also move the volume.
             top->SetLocalEulerAngles({0, 180, 0});
         }},
        {"the middle one moves",
         [](GameObject*, GameObject* mid, GameObject*) {
             mid->SetLocalPosition({-5, 0, 0});
         }},
        {"the middle one goes under another object",
         [](GameObject*, GameObject* mid, GameObject* elsewhere) { mid->SetParent(elsewhere, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* zone = Volume("Zone", {-5, 0, 0});
        GameObject* top = rt->CreateObject("Top");
        GameObject* mid = rt->CreateObject("Mid", top);
        mid->SetLocalPosition({5, 0, 0});
        GameObject* elsewhere = rt->CreateObject("Elsewhere");
        elsewhere->SetPosition({-10, 0, 0});
        // Volume places the leaf at the world origin, so it is then set to local zero to put it on
        // the middle object, at x = 5.
        Volume("Leaf", {0, 0, 0}, true, mid, false)->SetLocalPosition({0, 0, 0});
        rt->Frames(3);
        EXPECT_TRUE(LogOf(zone).empty());  // the leaf starts 10 units east of the zone
        c.change(top, mid, elsewhere);
        rt->Frames(3);
        EXPECT_EQ(Take(zone), Log{"enter:Leaf"});
        // Destroying a parent takes its children along. `elsewhere` must be in the list because in
        // the last case the middle object and leaf hang under it, not under `top`.
        for (GameObject* o : {zone, top, elsewhere}) rt->Destroy(o);
        rt->Frame();
    }
}

TEST_F(PhysicsSceneTest, TriggerCapsuleRadiusChangeIsRecheckedNextStep) {
    GameObject* truck = Truck({0, 1, 0}, 1.f);
    truck->GetComponent<Rigidbody>()->isKinematic = true;
    auto* range = truck->GetComponent<CapsuleCollider>();
    range->isTrigger = true;
    truck->AddComponent<TriggerProbe>();
    GameObject* dino = Volume("Dino", {3, 1, 0});  // gap of 1.5 at radius 1
    struct Case {
        float radius;
        Log expect;
    };
    // The dino is 3 away with radius 0.5, so the two touch when the range's radius passes 2.5. At
    // 1 they are apart; 2.6 reaches 3.1 and enters; 2.55 reaches 3.05, still overlapping, so
    // shrinking reports nothing; back at 1 the dino leaves. Neither object moves.
    for (Case c : {Case{1.f, {}}, Case{2.6f, {"enter:Dino"}}, Case{2.55f, {}}, Case{1.f, {"exit:Dino"}}}) {
        SCOPED_TRACE(c.radius);
        range->SetRadius(c.radius);
        EXPECT_EQ(range->radius(), c.radius);
        rt->Frames(3);
        EXPECT_EQ(Take(truck), c.expect);
    }
    // The dino's log is not emptied between cases, so it holds the whole run: one pair of calls
    // matching the truck's.
    EXPECT_EQ(Take(dino), Log({"enter:Truck", "exit:Truck"}));
}

TEST_F(PhysicsSceneTest, PhysicsTruckStopsAtTheFenceAndSlidesWithoutTunnelling) {
    struct Case {
        const char* what;
        glm::vec3 velocity;
    };
    // At 40 units a second and 0.02 seconds a step the truck covers 0.8 per step, four times the
    // fence's thickness of 0.2. The slanted case checks that only the part of the motion into the
    // fence is stopped.
    for (Case c : {Case{"slanted", {6, 0, 6}}, Case{"head on at top speed", {0, 0, 40}}}) {
        SCOPED_TRACE(c.what);
        GameObject* fence = rt->CreateObject("Fence");
        fence->SetPosition({0, 1, 10.1f});
        fence->AddComponent<BoxCollider>()->size = {120, 4, 0.2f};  // face at z = 10
        GameObject* truck = Truck({0, 1, 0}, 0.5f);
        auto* driver = truck->AddComponent<TruckDriverProbe>();
        driver->velocity = c.velocity;
        driver->yaw = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
        rt->Frames(240);
        glm::vec3 p = truck->position();
        // With radius 0.5 and the face at z = 10 the centre should rest near 9.5. The two bounds
        // allow 0.05 of sinking in and 0.25 of gap.
        EXPECT_LT(p.z, 10.f - 0.45f);
        EXPECT_GT(p.z, 10.f - 0.75f);  // pressed against it
        // Along the fence it kept its speed for every step the driver ran.
        EXPECT_NEAR(p.x, c.velocity.x * 0.02f * float(driver->steps), 0.05f);
        // The driver asks for the full speed again in every step, so a zero here means the contact
        // removed the blocked part during the step that followed.
        EXPECT_NEAR(truck->GetComponent<Rigidbody>()->velocity().z, 0.f, 1e-4f);
        EXPECT_NEAR(glm::dot(truck->rotation(), driver->yaw), 1.f, 1e-5f);  // the yaw code set survives
        rt->Destroy(fence);
        rt->Destroy(truck);
        rt->Frame();
    }
}

// --- the fixture level: components from content, layers, queries -------------------

class PhysicsLevelTest : public PhysicsSceneTest {
protected:
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        std::string err;
        // A fatal failure in SetUp makes gtest skip the test body, so the level tests never run on
        // a scene that did not load.
        ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
        rt->Frames(3);
    }
    GameObject* At(const char* path) { return rt->Find(path); }
};

TEST_F(PhysicsLevelTest, PhysicsComponentsLoadFromContentAndLayersGatePairs) {
    auto* capsule = At("Truck")->GetComponent<CapsuleCollider>();
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->radius(), 0.6f);
    EXPECT_EQ(capsule->height(), 2.f);
    EXPECT_FALSE(At("Truck")->GetComponent<Rigidbody>()->useGravity);
    EXPECT_EQ(At("Truck/Range")->GetComponent<SphereCollider>()->radius(), 2.f);
    EXPECT_EQ(At("Pen")->GetComponent<BoxCollider>()->size, glm::vec3(6, 4, 6));
    auto* sleeper = At("Sleeper")->GetComponent<SphereCollider>();
    EXPECT_TRUE(sleeper->isTrigger);
    EXPECT_FALSE(sleeper->enabled());
    EXPECT_EQ(sleeper->center, glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(sleeper->radius(), 0.5f);  // default

    auto& sys = *rt->GetSystem<PhysicsSystem>();
    EXPECT_EQ(sys.colliderCount(), 6u);  // the inactive shed and the template do not count
    GameObject* pen = At("Pen");
    EXPECT_TRUE(LogOf(pen).empty());  // the dino's layer does not touch zones
    // The sleeper already stands inside the pen, so enabling it is enough for an enter.
    sleeper->SetEnabled(true);
    rt->Frames(3);
    EXPECT_EQ(Take(pen), Log{"enter:Sleeper"});

    At("Truck")->SetPosition({20, 1, 0});  // code moves the body
    rt->Frames(3);
    // Moving the truck carries its Range child along, and each of the two volumes is reported to
    // the pen under its own object's name.
    EXPECT_EQ(Take(pen), Log({"enter:Truck", "enter:Range"}));
    Log truck = Take(At("Truck"));
    // Counted rather than compared whole, since the truck may also meet other things in the pen.
    // Exactly one, although Range entered too: the child's contact is not passed to the truck's
    // probe.
    EXPECT_EQ(std::count(truck.begin(), truck.end(), "enter:Pen"), 1);
    EXPECT_EQ(std::count(truck.begin(), truck.end(), "enter:Range"), 0);  // its own parts never pair

    GameObject* crate =
        rt->Instantiate(pen->GetComponent<TriggerProbe>()->prefab.get(), {21, 0, 0}, glm::quat(1, 0, 0, 0));
    // The new collider is counted at once, before any frame runs; only its trigger report needs a
    // step.
    EXPECT_EQ(sys.colliderCount(), 7u);
    rt->Frames(3);
    EXPECT_EQ(Take(pen), Log{"enter:Crate"});
    (void)crate;
}

TEST_F(PhysicsLevelTest, PhysicsLayerChangedOnAStandingObjectGatesItsPairsFromTheNextStep) {
    GameObject* pen = At("Pen");
    GameObject* dino = At("Dino");  // inside the pen, on a layer zones never meet
    // The dino never moves. Going to a layer that meets zones gives an enter, and going back gives
    // an exit, unlike disabling, which forgets the pair silently. Setting the same layer again
    // reports nothing.
    for (auto [layer, expect] :
         {std::pair{"Player", Log{"enter:Dino"}}, std::pair{"Dino", Log{"exit:Dino"}}, std::pair{"Dino", Log{}}}) {
        SCOPED_TRACE(layer);
        dino->SetLayer(LayerMask::NameToLayer(layer));
        rt->Frames(3);
        EXPECT_EQ(Take(pen), expect);
    }
}

TEST_F(PhysicsLevelTest, PhysicsQueriesHonourMasksAndActivity) {
    EXPECT_EQ(LayerMask::NameToLayer("Zone"), 3);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    // Bits 1 and 2 come from Player and Dino; an unknown name adds no bit. A mask made only of
    // unknown names is therefore 0 and matches nothing, as the CheckSphere with "Nope" shows.
    EXPECT_EQ(LayerMask::GetMask({"Player", "Dino", "Nope"}), 0b110u);

    const glm::vec3 penCentre(20, 0, 0);
    EXPECT_TRUE(physics::CheckSphere(penCentre, 0.1f, LayerMask::GetMask({"Zone"})));
    EXPECT_FALSE(physics::CheckSphere(penCentre, 0.1f, LayerMask::GetMask({"Nope"})));
    struct OverlapCase {
        uint32_t mask;
        std::set<std::string> names;
    };
    // Queries look only at the mask passed in: pen and dino are found together though their layers
    // never pair in the simulation.
    for (OverlapCase c :
         {OverlapCase{~0u, {"Pen", "Dino"}},  // the sleeper's volume is disabled
          OverlapCase{LayerMask::GetMask({"Zone"}), {"Pen"}}, OverlapCase{LayerMask::GetMask({"Default"}), {}}}) {
        std::vector<Collider*> found;
        physics::OverlapSphere(penCentre, 1.f, found, c.mask);
        std::set<std::string> names;
        for (Collider* col : found) names.insert(col->gameObject()->name());
        EXPECT_EQ(names, c.names);
    }

    // From inside the truck: its own capsule is not hit.
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::Raycast({0, 1, 0}, {0, 0, 1}, 50.f, hit));
    EXPECT_EQ(hit.gameObject, At("Fence"));
    EXPECT_EQ(hit.collider, At("Fence")->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 9.9f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-5f);
    EXPECT_FALSE(physics::Raycast({0, 1, 0}, {0, 0, 1}, 50.f, hit, LayerMask::GetMask({"Player", "Zone"})));

    // A building appears by activation and goes with deactivation.
    GameObject* shed = At("Shed");
    // Finding by path also works for inactive objects, which is how the shed can be reached before
    // it is switched on.
    ASSERT_TRUE(shed);
    EXPECT_FALSE(physics::Raycast({0, 1, 0}, {0, 0, -1}, 50.f, hit));
    shed->SetActive(true);
    // No frame runs between the toggle and the ray: activation and deactivation must show in
    // queries immediately.
    ASSERT_TRUE(physics::Raycast({0, 1, 0}, {0, 0, -1}, 50.f, hit));
    EXPECT_EQ(hit.gameObject, shed);
    EXPECT_NEAR(hit.distance, 8.f, 1e-4f);
    shed->SetActive(false);
    EXPECT_FALSE(physics::Raycast({0, 1, 0}, {0, 0, -1}, 50.f, hit));
}

}  // namespace
}  // namespace pd
