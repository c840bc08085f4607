/*
 * Checks the physics world from the outside: scenes are built from colliders and bodies, stepped
 * at a fixed rate, and compared with hand-worked numbers or a brute-force search. Trigger tests
 * read the events of the latest step, so a test that needs a history has to gather them step by
 * step. Body tests cover sliding, thin walls, resting and attached colliders, and query tests
 * cover rays and spheres with masks. Shape contacts are tested directly, without a world. The last
 * test replays a random scene and pins its hash, which ties the result to the exact order of
 * random draws.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

#include "platform/physics.h"
#include "platform/physics_shapes.h"
#include "platform/random.h"

using namespace pd::phys;

namespace {

// Fifty steps make one second, which the step counts in the body tests rely on.
constexpr float kDt = 0.02f;
const glm::quat kNoTurn(1.f, 0.f, 0.f, 0.f);

// With the default body handle the collider stands alone and is moved through SetPose. With a real
// one it belongs to that body, and pos is still a world position.
ColliderId AddSphere(World& w, glm::vec3 pos, float r, bool trigger, int layer = 0, BodyId body = {}) {
    ColliderDesc d;
    d.shape = Shape::Sphere(r);
    d.isTrigger = trigger;
    d.layer = layer;
    d.body = body;
    d.pose.position = pos;
    return w.CreateCollider(d);
}

// half holds half extents: a half depth of 0.1 centred at z = 5.1 fills z from 5.0 to 5.2.
ColliderId AddStaticBox(World& w, glm::vec3 pos, glm::vec3 half, glm::quat rot = kNoTurn, int layer = 0) {
    ColliderDesc d;
    d.shape = Shape::Box(half);
    d.isStatic = true;
    d.layer = layer;
    d.pose.position = pos;
    d.pose.rotation = rot;
    return w.CreateCollider(d);
}

// Returns a copy of this one step's events, so the result stays usable after later steps.
std::vector<TriggerEvent> StepEvents(World& w) {
    w.Step(kDt);
    return w.Events();
}

// Puts the lower id first, as the world reports pairs, so callers may name the two colliders in
// either order.
TriggerEvent Enter(ColliderId a, ColliderId b) { return {TriggerEventKind::Enter, std::min(a, b), std::max(a, b)}; }
TriggerEvent Leave(ColliderId a, ColliderId b) { return {TriggerEventKind::Leave, std::min(a, b), std::max(a, b)}; }

using Events = std::vector<TriggerEvent>;

// A body carrying one solid shape of the given kind, centred on the body;
// `size` is the radius or half extent.
BodyId AddBody(World& w, glm::vec3 pos, ShapeType kind, glm::vec3 velocity, bool gravity, glm::quat rot = kNoTurn,
               float size = 0.5f) {
    BodyDesc bd;
    bd.position = pos;
    bd.rotation = rot;
    bd.velocity = velocity;
    bd.useGravity = gravity;
    BodyId b = w.CreateBody(bd);
    ColliderDesc d;
    d.body = b;
    // The collider's pose is given in world space, so it repeats the body's position and rotation
    // to centre the shape on the body.
    d.pose.position = pos;
    d.pose.rotation = rot;
    switch (kind) {
        case ShapeType::Sphere: d.shape = Shape::Sphere(size); break;
        // The second value is the full height with the round ends included: size 0.5 gives a
        // capsule 2 high that rests with its centre 1 above the ground.
        case ShapeType::Capsule: d.shape = Shape::Capsule(size, 4.f * size); break;
        case ShapeType::Box: d.shape = Shape::Box(glm::vec3(size)); break;
    }
    w.CreateCollider(d);
    return b;
}

const char* Name(ShapeType t) { return t == ShapeType::Sphere ? "sphere" : (t == ShapeType::Box ? "box" : "capsule"); }

}  // namespace

// --- trigger pairs -------------------------------------------------------------

TEST(PhysicsTriggers, EnterOnceLeaveOnceForTriggerPairsOnly) {
    struct Case {
        bool aTrigger, bTrigger, reports;
    };
    for (Case c :
         {Case{true, false, true}, Case{false, true, true}, Case{true, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.aTrigger << c.bTrigger);
        World w;
        ColliderId a = AddSphere(w, {0, 0, 0}, 1.f, c.aTrigger);
        // The radii add up to 1.5, so centres 5 apart are clear, 1.2 and 0.8 overlap, and 1.6 is
        // clear again.
        ColliderId b = AddSphere(w, {5, 0, 0}, 0.5f, c.bTrigger);
        EXPECT_TRUE(StepEvents(w).empty());
        w.SetPose(b, {1.2f, 0, 0}, kNoTurn);
        EXPECT_EQ(StepEvents(w), c.reports ? Events{Enter(a, b)} : Events{});
        w.SetPose(b, {0.8f, 0, 0}, kNoTurn);  // still inside: nothing new
        EXPECT_TRUE(StepEvents(w).empty());
        w.SetPose(b, {1.6f, 0, 0}, kNoTurn);  // exactly touching is out
        EXPECT_EQ(StepEvents(w), c.reports ? Events{Leave(a, b)} : Events{});
        EXPECT_TRUE(StepEvents(w).empty());
    }
}

TEST(PhysicsTriggers, EnableDisableDestroyForgetWithoutLeave) {
    World w;
    ColliderDesc d;
    d.shape = Shape::Sphere(1.f);
    d.isTrigger = true;
    // Starts disabled while already overlapping dino, so the first step must stay silent.
    d.enabled = false;
    ColliderId zone = w.CreateCollider(d);
    ColliderId dino = AddSphere(w, {0.5f, 0, 0}, 0.5f, false);
    EXPECT_TRUE(StepEvents(w).empty());

    w.SetEnabled(zone, true);  // already overlapping
    EXPECT_EQ(StepEvents(w), Events{Enter(zone, dino)});
    // Disabling drops the pair without a Leave. Game code that counts who is inside must not wait
    // for one. The pair is forgotten, so enabling the zone again reports a new Enter.
    w.SetEnabled(zone, false);
    EXPECT_TRUE(StepEvents(w).empty());
    w.SetEnabled(zone, true);
    EXPECT_EQ(StepEvents(w), Events{Enter(zone, dino)});

    w.DestroyCollider(dino);
    EXPECT_TRUE(StepEvents(w).empty());
    EXPECT_FALSE(w.IsValid(dino));
    // The slot comes back under a new generation; the old handle touches nothing.
    ColliderId next = AddSphere(w, {9, 0, 0}, 0.5f, false);
    // The slot index is reused, so the index alone does not identify a collider; the whole handle
    // has to differ.
    EXPECT_EQ(next.index, dino.index);
    EXPECT_NE(next, dino);
    // Both calls use the stale handle and must do nothing. If they went by index alone, they would
    // move and then destroy the new collider.
    w.SetPose(dino, {0, 0, 0}, kNoTurn);
    w.DestroyCollider(dino);
    EXPECT_TRUE(w.IsValid(next));
    EXPECT_EQ(w.GetPose(next).position, glm::vec3(9, 0, 0));
    EXPECT_TRUE(StepEvents(w).empty());
}

TEST(PhysicsTriggers, EachVolumeIsItsOwnPairAndSameBodyNeverPairs) {
    World w;
    BodyDesc bd;
    // One kinematic body holds all three volumes; sharing it is what keeps them from pairing with
    // each other.
    bd.kinematic = true;
    BodyId station = w.CreateBody(bd);
    // Two volumes on one object, overlapping each other and a solid part of it.
    ColliderId inner = AddSphere(w, {0, 0, 0}, 1.f, true, 0, station);
    ColliderId outer = AddSphere(w, {0, 0, 0}, 2.f, true, 0, station);
    AddSphere(w, {0, 0, 0}, 0.5f, false, 0, station);
    EXPECT_TRUE(StepEvents(w).empty());

    ColliderId dino = AddSphere(w, {0.5f, 0, 0}, 0.5f, false);
    // Two events from one collider entering two volumes. Their order is fixed: events are sorted
    // by pair, and inner was created before outer.
    EXPECT_EQ(StepEvents(w), (Events{Enter(inner, dino), Enter(outer, dino)}));
    // At distance 2 the inner volume reaches 1 + 0.5 = 1.5 and lets go, while the outer reaches
    // 2.5 and keeps its pair.
    w.SetPose(dino, {2.f, 0, 0}, kNoTurn);
    EXPECT_EQ(StepEvents(w), Events{Leave(inner, dino)});
    EXPECT_EQ(w.ActivePairCount(), 1u);
}

TEST(PhysicsTriggers, StaticCollidersNeverReport) {
    World w;
    AddStaticBox(w, {0, 0, 0}, {2, 2, 2});
    ColliderDesc d;
    d.shape = Shape::Sphere(2.f);
    d.isStatic = true;
    d.isTrigger = true;  // static wins: still silent
    ColliderId staticZone = w.CreateCollider(d);
    // Both small spheres overlap the static box and the static trigger as well as each other, so
    // three of the possible pairs would include a trigger and a static collider if static ones
    // reported.
    AddSphere(w, {0.4f, 0, 0}, 0.5f, true);
    AddSphere(w, {-0.4f, 0, 0}, 0.5f, false);
    Events e = StepEvents(w);
    ASSERT_EQ(e.size(), 1u);  // only the two dynamic ones
    EXPECT_NE(e[0].a, staticZone);
    EXPECT_NE(e[0].b, staticZone);
}

TEST(PhysicsTriggers, LayerMatrixGatesPairs) {
    World w;
    ColliderId zone = AddSphere(w, {0, 0, 0}, 1.f, true, 3);
    ColliderId dino = AddSphere(w, {0.5f, 0, 0}, 0.5f, false, 5);
    // Set as (5, 3) and read back as (3, 5): the matrix is symmetric, and the order of the layers
    // does not matter.
    w.SetLayerCollision(5, 3, false);
    EXPECT_FALSE(w.LayersCollide(3, 5));
    EXPECT_TRUE(w.LayersCollide(3, 3));
    EXPECT_TRUE(StepEvents(w).empty());
    w.SetLayerCollision(3, 5, true);
    EXPECT_EQ(StepEvents(w), Events{Enter(zone, dino)});
    // Neither collider moves. Shutting off the new layer pair ends the overlap with a Leave,
    // unlike disabling a collider, which ends it silently.
    w.SetLayer(dino, 7);
    w.SetLayerCollision(3, 7, false);
    EXPECT_EQ(StepEvents(w), Events{Leave(zone, dino)});
}

TEST(PhysicsTriggers, ShapeChangeIsRecheckedNextPass) {
    struct Case {
        Shape small, large;
    };
    // dino's near side is at x = 1.5. The small shapes reach x = 0.5 and miss it; the large ones
    // reach x = 2 and overlap.
    for (Case c :
         {Case{Shape::Sphere(0.5f), Shape::Sphere(2.f)}, Case{Shape::Capsule(0.5f, 2.f), Shape::Capsule(2.f, 4.f)},
          Case{Shape::Box({0.5f, 0.5f, 0.5f}), Shape::Box({2, 2, 2})}}) {
        SCOPED_TRACE(Name(c.small.type));
        World w;
        ColliderDesc d;
        d.shape = c.small;
        d.isTrigger = true;
        ColliderId zone = w.CreateCollider(d);
        ColliderId dino = AddSphere(w, {2.f, 0, 0}, 0.5f, false);
        EXPECT_TRUE(StepEvents(w).empty());
        // No pose changes here, so the shape change by itself must bring the pair up for a new
        // check.
        w.SetShape(zone, c.large);
        EXPECT_EQ(StepEvents(w), Events{Enter(zone, dino)});
        w.SetShape(zone, c.small);
        EXPECT_EQ(StepEvents(w), Events{Leave(zone, dino)});
    }
}

// The grid must find exactly what a brute-force check finds, including the
// ground-sized list, things outside the grid, crowds mixing layers that
// meet with layers that do not, boxes lined up on one edge and a broken pose.
TEST(PhysicsTriggers, GridMatchesBruteForce) {
    // Ten cells of 2 units from -10 cover x and z up to 10, while balls are placed out to 16. The
    // low limit of 9 cells keeps the big balls out of the ordinary cells.
    WorldConfig cfg;
    cfg.gridMin = {-10.f, -10.f};
    cfg.cellSize = 2.f;
    cfg.cellsX = 10;
    cfg.cellsZ = 10;
    cfg.maxCellsPerCollider = 9;
    World w(cfg);
    w.SetLayerCollision(1, 1, false);
    w.SetLayerCollision(2, 3, false);
    w.SetLayerCollision(0, 3, false);
    pd::Random rng(7);
    struct Ball {
        ColliderId id;
        glm::vec3 p;
        float r;
        bool trigger;
        int layer;
    };
    std::vector<Ball> balls;
    for (int i = 0; i < 300; ++i) {
        Ball b;
        b.p = {rng.Range(-16.f, 16.f), rng.Range(-2.f, 2.f), rng.Range(-16.f, 16.f)};
        if (i % 4 == 1) b.p = {3.f + rng.Range(-1.f, 1.f), 0.f, 3.f + rng.Range(-1.f, 1.f)};  // a crowd
        // A ball of radius 3 is already 6 wide, as much as three cells, so it can exceed the limit
        // of 9 cells.
        b.r = i % 50 == 0 ? rng.Range(3.f, 6.f) : rng.Range(0.2f, 1.5f);
        // Centre -2 and radius 1 put the west edge of all of these at x = -3.
        if (i % 7 == 2) b.p.x = -2.f, b.r = 1.f;                      // a column sharing one west edge
        if (i == 5) b.p.x = std::numeric_limits<float>::quiet_NaN();  // a broken pose meets nothing
        b.trigger = i % 3 != 0;
        b.layer = (i / 2) % 4;
        b.id = AddSphere(w, b.p, b.r, b.trigger, b.layer);
        balls.push_back(b);
    }
    // Lives across the rounds and is changed by events alone, so a lost or repeated event shows up
    // as a mismatch.
    std::set<std::pair<ColliderId, ColliderId>> active;
    for (int round = 0; round < 3; ++round) {
        w.Step(kDt);
        // Worked out from the test's own copy of positions and radii. The comparison is false for
        // NaN, so the broken ball never enters the expected set.
        std::set<std::pair<ColliderId, ColliderId>> expected;
        for (size_t i = 0; i < balls.size(); ++i)
            for (size_t j = i + 1; j < balls.size(); ++j)
                if ((balls[i].trigger || balls[j].trigger) && w.LayersCollide(balls[i].layer, balls[j].layer) &&
                    glm::length(balls[i].p - balls[j].p) < balls[i].r + balls[j].r)
                    expected.insert({std::min(balls[i].id, balls[j].id), std::max(balls[i].id, balls[j].id)});
        // The events, applied to what was overlapping, give what overlaps now.
        for (const TriggerEvent& e : w.Events()) {
            // The insert must add something new and the erase must remove exactly one entry, which
            // catches a second Enter or a Leave with no Enter before it.
            if (e.kind == TriggerEventKind::Enter) EXPECT_TRUE(active.insert({e.a, e.b}).second);
            else EXPECT_EQ(active.erase({e.a, e.b}), 1u);
        }
        EXPECT_EQ(active, expected);
        EXPECT_EQ(w.ActivePairCount(), expected.size());

        glm::vec3 c(rng.Range(-14.f, 14.f), 0.f, rng.Range(-14.f, 14.f));
        std::vector<ColliderId> found, brute;
        w.OverlapSphere(c, 3.f, kAllLayers, found);
        for (const Ball& b : balls)
            if (glm::length(b.p - c) < b.r + 3.f) brute.push_back(b.id);
        // OverlapSphere returns its hits in id order, so the brute-force list is sorted to match.
        std::sort(brute.begin(), brute.end());
        EXPECT_EQ(found, brute);

        // Moves of up to 3 units along x and z exceed one cell, so balls change cells between
        // rounds. The NaN position stays NaN through the addition.
        for (Ball& b : balls) {
            b.p += glm::vec3{rng.Range(-3.f, 3.f), 0.f, rng.Range(-3.f, 3.f)};
            w.SetPose(b.id, b.p, kNoTurn);
        }
    }
}

// --- bodies --------------------------------------------------------------------

TEST(PhysicsBodies, SlidesAlongWallInsteadOfStickingOrPassing) {
    const glm::quat yaw = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    struct Case {
        ShapeType kind;
        glm::quat rot;
    };
    for (Case c : {Case{ShapeType::Sphere, kNoTurn}, Case{ShapeType::Capsule, kNoTurn}, Case{ShapeType::Box, kNoTurn},
                   Case{ShapeType::Box, yaw}}) {
        SCOPED_TRACE(Name(c.kind));
        World w;
        AddStaticBox(w, {0, 0, 5.1f}, {50, 2, 0.1f});  // fence face at z = 5
        BodyId truck = AddBody(w, {0, 0, 0}, c.kind, {6, 0, 6}, false, c.rot);
        for (int i = 0; i < 100; ++i) w.Step(kDt);  // 2 s: would reach z = 12
        glm::vec3 p = w.GetBodyPosition(truck);
        // A shape with half width 0.5 stops with its centre at about z = 4.5. The yawed box
        // reaches 0.5 * (cos 0.5 + sin 0.5), about 0.68, so it stops near 4.32, which is why the
        // lower bound is as loose as 4.25.
        EXPECT_LT(p.z, 5.f - 0.45f);
        EXPECT_GT(p.z, 5.f - 0.75f);    // pressed against it, not bounced off
        EXPECT_NEAR(p.x, 12.f, 0.05f);  // kept its speed along the fence
        // Contact removes the part of the velocity that points into the fence and leaves the part
        // along it untouched.
        EXPECT_NEAR(w.GetVelocity(truck).z, 0.f, 1e-4f);
        EXPECT_NEAR(w.GetVelocity(truck).x, 6.f, 1e-4f);
    }
}

TEST(PhysicsBodies, NoTunnellingThroughThinFenceAtTopSpeed) {
    struct Case {
        ShapeType kind;
        glm::vec3 dir;
        bool solid;
    };
    const glm::vec3 ahead(0, 0, 1), slanted = glm::normalize(glm::vec3(1, 0, 2));
    // At speed 40 one step covers 0.8 units. The fence is 0.2 thick and the bodies 0.2 wide, so a
    // check at the end of the step alone could miss the contact.
    for (Case c : {Case{ShapeType::Sphere, ahead, true}, Case{ShapeType::Capsule, ahead, true},
                   Case{ShapeType::Box, ahead, true}, Case{ShapeType::Box, slanted, true},
                   Case{ShapeType::Sphere, ahead, false}}) {
        SCOPED_TRACE(testing::Message() << Name(c.kind) << " solid=" << c.solid);
        World w;
        AddStaticBox(w, {0, 0, 10.1f}, {60, 2, 0.1f});  // 0.2 thick
        BodyId truck;
        if (c.solid) {
            // Small enough to jump the fence in one step if moves were not split.
            truck = AddBody(w, {0, 0, 0}, c.kind, c.dir * 40.f, false, kNoTurn, 0.1f);
        } else {  // a bare body is a point
            BodyDesc bd;
            bd.velocity = c.dir * 40.f;
            bd.useGravity = false;
            truck = w.CreateBody(bd);
        }
        // One second of travel, enough to reach z = 40 straight ahead or about 36 on the slant if
        // nothing stopped the body.
        for (int i = 0; i < 50; ++i) w.Step(kDt);
        EXPECT_LT(w.GetBodyPosition(truck).z, 10.f);
    }
}

TEST(PhysicsBodies, GravityRestsOnHighestSurfaceBelow) {
    struct Case {
        ShapeType kind;
        bool solid;
        float restOffset;
    };
    // The offset is the distance from the body's origin to the lowest point of its shape. A body
    // without a collider rests with its origin right on the surface.
    for (Case c : {Case{ShapeType::Sphere, true, 0.5f}, Case{ShapeType::Capsule, true, 1.f},
                   Case{ShapeType::Box, true, 0.5f}, Case{ShapeType::Sphere, false, 0.f}}) {
        SCOPED_TRACE(testing::Message() << Name(c.kind) << " solid=" << c.solid);
        World w;
        AddStaticBox(w, {0, -1, 0}, {300, 1, 300});  // ground, top at 0
        AddStaticBox(w, {10, 1, 0}, {2, 1, 2});      // platform, top at 2
        BodyId onGround, onPlatform;
        if (c.solid) {
            onGround = AddBody(w, {0, 6, 0}, c.kind, {}, true);
            onPlatform = AddBody(w, {10, 6, 0}, c.kind, {}, true);
        } else {
            BodyDesc bd;
            bd.position = {0, 6, 0};
            onGround = w.CreateBody(bd);
            bd.position = {10, 6, 0};
            onPlatform = w.CreateBody(bd);
        }
        // Kinematic and left with default gravity, this one must hold its height of 6. Over 150 +
        // 50 steps, 4 seconds at speed 1, it goes from x = -5 to -1.
        BodyDesc kd;
        kd.position = {-5, 6, 0};
        kd.kinematic = true;
        kd.velocity = {1, 0, 0};
        BodyId lift = w.CreateBody(kd);
        for (int i = 0; i < 150; ++i) w.Step(kDt);
        float restY = w.GetBodyPosition(onGround).y;
        EXPECT_NEAR(restY, c.restOffset, 2e-3f);
        EXPECT_NEAR(w.GetBodyPosition(onPlatform).y, 2.f + c.restOffset, 2e-3f);
        EXPECT_TRUE(w.IsGrounded(onGround));
        // One more second at rest: a body that sank or jittered on the ground would drift from
        // restY.
        for (int i = 0; i < 50; ++i) w.Step(kDt);
        EXPECT_NEAR(w.GetBodyPosition(onGround).y, restY, 1e-4f);  // stays put
        EXPECT_NEAR(w.GetBodyPosition(lift).y, 6.f, 1e-6f);        // kinematic: velocity only
        EXPECT_NEAR(w.GetBodyPosition(lift).x, -1.f, 1e-3f);
    }
}

TEST(PhysicsBodies, AttachedCollidersFollowTheBodyAndReport) {
    World w;
    BodyDesc bd;
    bd.position = {0, 0, 0};
    bd.velocity = {5, 0, 0};
    bd.angularVelocity = {0, 1, 0};
    bd.useGravity = false;
    BodyId truck = w.CreateBody(bd);
    ColliderDesc d;
    d.shape = Shape::Box({1, 0.5f, 0.5f});
    d.body = truck;
    // Given in world space. The body starts at the origin without a turn, so the same numbers
    // serve as the offset from the body below.
    d.pose.position = {0, 0, 2};  // mounted ahead of the body origin
    ColliderId hull = w.CreateCollider(d);
    ColliderId gate = AddSphere(w, {5, 0, 0}, 1.f, true);
    Events all;
    for (int i = 0; i < 50; ++i) {
        w.Step(kDt);
        // Events covers one step at a time, so they are collected here or the Enter in the middle
        // of the run would be lost.
        all.insert(all.end(), w.Events().begin(), w.Events().end());
    }
    glm::vec3 bp = w.GetBodyPosition(truck);
    glm::quat br = w.GetBodyRotation(truck);
    EXPECT_NEAR(bp.x, 5.f, 1e-3f);
    Pose hp = w.GetPose(hull);
    // The mounted offset turns with the body. After one second at 1 radian per second the hull has
    // swung around the origin and does not just sit 2 units along z.
    glm::vec3 expected = bp + br * glm::vec3(0, 0, 2);
    EXPECT_NEAR(glm::length(hp.position - expected), 0.f, 1e-5f);
    EXPECT_NEAR(glm::angle(br), 1.f, 1e-2f);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), Enter(gate, hull));
}

// --- queries -------------------------------------------------------------------

TEST(PhysicsQueries, RaycastHonoursMasksTriggersAndDistance) {
    World w;
    ColliderId wall = AddStaticBox(w, {10, 0, 0}, {0.5f, 2, 2}, kNoTurn, 1);
    ColliderId zone = AddSphere(w, {5, 0, 0}, 0.5f, true, 2);
    ColliderDesc d;
    d.shape = Shape::Capsule(0.5f, 3.f);
    d.layer = 3;
    d.pose.position = {0, 0, 7};
    ColliderId pillar = w.CreateCollider(d);
    ColliderId far = AddStaticBox(w, {400, 0, 0}, {1, 1, 1}, kNoTurn, 4);  // outside the grid

    // An invalid hit handle marks the cases where the ray is expected to find nothing.
    struct Case {
        glm::vec3 origin, dir;
        float maxD;
        uint32_t mask;
        QueryTriggers trig;
        ColliderId hit;
        float dist;
        glm::vec3 normal;
    };
    const glm::vec3 px(1, 0, 0);
    const uint32_t all = kAllLayers;
    // Distances run to the near surface: 5 - 0.5 = 4.5 for the sphere and 10 - 0.5 = 9.5 for the
    // wall. The third ray has a direction of length 3 and still reports 9.5, so distance is in
    // world units. The capsule is 3 high, so from y = 5 its top at 1.5 is 3.5 away. The last ray
    // starts inside the wall and must not hit it.
    for (Case c : {Case{{0, 0, 0}, px, 100.f, all, QueryTriggers::Include, zone, 4.5f, -px},
                   Case{{0, 0, 0}, px, 100.f, all, QueryTriggers::Exclude, wall, 9.5f, -px},
                   Case{{0, 0, 0}, px * 3.f, 100.f, ~(1u << 2), QueryTriggers::Include, wall, 9.5f, -px},
                   Case{{0, 0, 0}, px, 4.f, all, QueryTriggers::Include, {}, 0.f, {}},
                   Case{{0, 0, 0}, px, 1000.f, 1u << 4, QueryTriggers::Include, far, 399.f, -px},
                   Case{{0, 5, 7}, {0, -1, 0}, 100.f, all, QueryTriggers::Include, pillar, 3.5f, {0, 1, 0}},
                   Case{{-5, 0.5f, 7}, px, 100.f, all, QueryTriggers::Include, pillar, 4.5f, -px},
                   Case{{10, 0, 0}, px, 100.f, 1u << 1, QueryTriggers::Include, {}, 0.f, {}}}) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z);
        auto hit = w.Raycast(c.origin, c.dir, c.maxD, c.mask, c.trig);
        if (!c.hit.Valid()) {
            EXPECT_FALSE(hit.has_value());  // too short, or starting inside
            continue;
        }
        // Has to be fatal, since the lines below read through the optional.
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, c.hit);
        EXPECT_NEAR(hit->distance, c.dist, 1e-4f);
        EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.f, 1e-4f);
        EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.dir) * c.dist)), 0.f, 1e-3f);
    }
}

TEST(PhysicsQueries, OverlapAndCheckSphereHonourMasksAndTriggers) {
    World w;
    ColliderId ground = AddStaticBox(w, {0, -1, 0}, {300, 1, 300}, kNoTurn, 0);
    ColliderId range = AddSphere(w, {1, 0, 0}, 1.f, true, 2);
    ColliderId dino = AddSphere(w, {-1, 0.5f, 0}, 0.5f, false, 1);
    ColliderId rock = AddStaticBox(w, {0, 0, 2.5f}, {1, 1, 1}, glm::angleAxis(0.7f, glm::vec3(0, 1, 0)), 3);
    AddSphere(w, {30, 0, 0}, 1.f, true, 2);  // far away

    struct Case {
        uint32_t mask;
        QueryTriggers trig;
        std::vector<ColliderId> expect;
    };
    // Hits are expected in id order, which here is the order of creation. No step has run, so
    // queries have to see new colliders at once.
    for (const Case& c : {Case{kAllLayers, QueryTriggers::Include, {ground, range, dino, rock}},
                          Case{kAllLayers, QueryTriggers::Exclude, {ground, dino, rock}},
                          Case{(1u << 1) | (1u << 2), QueryTriggers::Include, {range, dino}},
                          Case{1u << 5, QueryTriggers::Include, {}}}) {
        std::vector<ColliderId> out{ColliderId{99, 99}};  // cleared first
        EXPECT_EQ(w.OverlapSphere({0, 0.5f, 0}, 2.f, c.mask, out, c.trig), c.expect.size());
        EXPECT_EQ(out, c.expect);
        EXPECT_EQ(w.CheckSphere({0, 0.5f, 0}, 2.f, c.mask, c.trig), !c.expect.empty());
    }
    // A disabled collider drops out of queries right away, without a step. The other collider on
    // layer 2 is too far off to be found instead.
    w.SetEnabled(range, false);
    EXPECT_FALSE(w.CheckSphere({1, 0, 0}, 0.1f, 1u << 2));
}

// Pair geometry: overlap and push-out direction for every shape pair.
TEST(PhysicsShapes, ContactsPointFromBToA) {
    using namespace pd::phys::detail;
    // An eighth of a turn about y, so the box points a corner along x and reaches 1.414 instead of
    // 1.
    const glm::quat turned = glm::angleAxis(0.78539816f, glm::vec3(0, 1, 0));
    auto make = [](const Shape& s, glm::vec3 p, glm::quat r = glm::quat(1, 0, 0, 0)) {
        return ToWorld(s, Pose{p, r, glm::vec3(1.f)});
    };
    // The capsule's straight part runs from y = -1 to 1 and its round ends reach 1.5 up and down.
    Shape sphere = Shape::Sphere(0.5f), capsule = Shape::Capsule(0.5f, 3.f), box = Shape::Box({1, 1, 1});
    struct Case {
        WorldShape a, b;
        bool hit;
        glm::vec3 normal;
        float depth;
    };
    // The normal is the way to push a out of b, so swapping the two flips it. Depth is how far to
    // push: spheres of 0.5 at 0.9 apart overlap by 0.1. With its centre 0.2 inside the box face, a
    // sphere needs 0.2 + 0.5 = 0.7. The turned box at 2.3 is 1.3 from the face and reaches 1.414,
    // which leaves about 0.114; at 2.5 the gap of 1.5 is too wide.
    for (const Case& c : {
             Case{make(sphere, {0.9f, 0, 0}), make(sphere, {0, 0, 0}), true, {1, 0, 0}, 0.1f},
             Case{make(sphere, {1.2f, 0, 0}), make(box, {0, 0, 0}), true, {1, 0, 0}, 0.3f},
             Case{make(sphere, {0.8f, 0, 0}), make(box, {0, 0, 0}), true, {1, 0, 0}, 0.7f},  // centre inside
             Case{make(sphere, {1.6f, 0, 0}), make(box, {0, 0, 0}), false, {}, 0.f},
             Case{make(box, {0, 0, 0}), make(sphere, {0, 1.3f, 0}), true, {0, -1, 0}, 0.2f},
             Case{make(capsule, {0, 0, 0}), make(sphere, {0, 1.8f, 0}), true, {0, -1, 0}, 0.2f},
             Case{make(capsule, {0.9f, 5, 0}), make(capsule, {0, 5.5f, 0}), true, {1, 0, 0}, 0.1f},
             Case{make(capsule, {0, 2.9f, 0}), make(capsule, {0, 0, 0}), true, {0, 1, 0}, 0.1f},
             Case{make(capsule, {1.3f, 0.5f, 0}), make(box, {0, 0, 0}), true, {1, 0, 0}, 0.2f},
             Case{make(capsule, {0, 2.3f, 0}), make(box, {0, 0, 0}), true, {0, 1, 0}, 0.2f},
             Case{make(capsule, {0.2f, 0.5f, 0.8f}), make(box, {0, 0, 0}), true, {0, 0, 1}, 0.7f},  // deep
             Case{make(capsule, {1.2f, 0, 1.2f}), make(box, {0, 0, 0}), true, glm::normalize(glm::vec3(1, 0, 1)),
                  0.5f - 0.2f * 1.41421356f},
             Case{make(capsule, {1.6f, 0, 0}), make(box, {0, 0, 0}), false, {}, 0.f},
             Case{make(box, {1.9f, 0.2f, 0}), make(box, {0, 0, 0}), true, {1, 0, 0}, 0.1f},
             Case{make(box, {2.3f, 0, 0}, turned), make(box, {0, 0, 0}), true, {1, 0, 0}, 1.41421356f - 1.3f},
             Case{make(box, {2.5f, 0, 0}, turned), make(box, {0, 0, 0}), false, {}, 0.f},
         }) {
        Contact ct;
        bool hit = Collide(c.a, c.b, &ct);
        SCOPED_TRACE(testing::Message() << int(c.a.type) << "-" << int(c.b.type) << " at " << c.a.center.x);
        ASSERT_EQ(hit, c.hit);
        // The plain yes-or-no check must agree with the one that also fills in a contact.
        EXPECT_EQ(Overlaps(c.a, c.b), c.hit);
        // Without a hit there is no normal or depth to compare.
        if (!hit) continue;
        EXPECT_NEAR(glm::length(ct.normal - c.normal), 0.f, 1e-4f);
        EXPECT_NEAR(ct.depth, c.depth, 1e-4f);
    }
}

// --- determinism ---------------------------------------------------------------

namespace {

// What one run leaves behind: the events and final positions for direct comparison, plus a running
// hash of all steps that can be pinned as one number.
struct Replay {
    std::vector<TriggerEvent> events;
    std::vector<glm::vec3> positions;
    bool sorted = true;  // every step's events ordered by pair, lower id first
    uint64_t hash = 1469598103934665603ull;
    // Takes in one byte at a time, and the multiplication makes the result depend on order, so the
    // same events in another order are expected to change the hash. Unsigned overflow simply
    // wraps.
    void Mix(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            hash ^= static_cast<const unsigned char*>(p)[i];
            hash *= 1099511628211ull;
        }
    }
};

// Each draw in its own statement (argument order is unspecified) and no trig
// in the set-up, so native and browser builds build the very same scene.
glm::vec3 Draw(pd::Random& rng, float lo, float hi, float y) {
    float x = rng.Range(lo, hi);
    float z = rng.Range(lo, hi);
    return {x, y, z};
}

// Builds the turn from a raw y part and normalizes it, which gives angles of up to 2 * atan(2),
// about 127 degrees either way.
glm::quat Yaw(pd::Random& rng) { return glm::normalize(glm::quat(1.f, 0.f, rng.Range(-2.f, 2.f), 0.f)); }

// All randomness comes from one generator, so adding, removing or reordering a draw shifts every
// later value and changes the pinned hash.
Replay RunScene(uint64_t seed) {
    World w;
    pd::Random rng(seed);
    AddStaticBox(w, {0, -1, 0}, {200, 1, 200});
    for (int i = 0; i < 60; ++i) {
        glm::vec3 at = Draw(rng, -40.f, 40.f, 1.f);
        float length = rng.Range(0.1f, 3.f);
        AddStaticBox(w, at, {length, 1, 0.1f}, Yaw(rng));
    }
    std::vector<ColliderId> zones;
    for (int i = 0; i < 80; ++i) {
        glm::vec3 at = Draw(rng, -40.f, 40.f, 0.5f);
        // Even zones are triggers and odd ones are solid, so trucks run into obstacles that move
        // as well as volumes that report.
        zones.push_back(AddSphere(w, at, rng.Range(0.5f, 3.f), i % 2 == 0));
    }
    std::vector<BodyId> trucks;
    for (int i = 0; i < 12; ++i) {
        glm::vec3 v = Draw(rng, -20.f, 20.f, 0.f);
        glm::vec3 at = Draw(rng, -30.f, 30.f, 3.f);
        // The cast cycles through the three shape kinds, giving four trucks of each.
        BodyId b = AddBody(w, at, ShapeType(i % 3), v, true, Yaw(rng));
        w.SetAngularVelocity(b, {0.f, rng.Range(-1.f, 1.f), 0.f});
        // A trigger riding on the truck lets it pair with solid zones too. It shares the body with
        // the truck's own shape, so those two never pair.
        AddSphere(w, at, 2.f, true, 0, b);
        trucks.push_back(b);
    }
    Replay r;
    for (int step = 0; step < 200; ++step) {
        // Shifts each zone by up to 0.3 along x and z and keeps its height, so pairs form and
        // break throughout the run.
        for (ColliderId z : zones) w.SetPose(z, w.GetPose(z).position + Draw(rng, -0.3f, 0.3f, 0.f), kNoTurn);
        // Hits steps 25, 75, 125 and 175, which disable zones 25, 75, 45 and 15 and so bring
        // silently dropped pairs into the replay.
        if (step % 50 == 25) w.SetEnabled(zones[size_t(step) % zones.size()], false);
        w.Step(kDt);
        const auto& ev = w.Events();
        for (size_t i = 0; i < ev.size(); ++i) {
            if (!(ev[i].a < ev[i].b)) r.sorted = false;
            // Strictly rising order also means that no pair appears twice within one step.
            if (i > 0 && !(std::pair(ev[i - 1].a, ev[i - 1].b) < std::pair(ev[i].a, ev[i].b))) r.sorted = false;
            // Fields go in one by one, so any padding inside the event struct cannot disturb the
            // hash.
            r.Mix(&ev[i].kind, 1);
            r.Mix(&ev[i].a.index, 4);
            r.Mix(&ev[i].b.index, 4);
        }
        r.events.insert(r.events.end(), ev.begin(), ev.end());
        for (BodyId b : trucks) {
            glm::vec3 p = w.GetBodyPosition(b);
            // Mixes the raw bits of the position after every step, so the smallest rounding
            // difference along the way changes the hash, even if the final positions agree.
            r.Mix(&p, sizeof p);
        }
    }
    for (BodyId b : trucks) r.positions.push_back(w.GetBodyPosition(b));
    return r;
}

}  // namespace

TEST(PhysicsDeterminism, SameInputsSameEventsAndPosesBitForBit) {
    Replay a = RunScene(11), b = RunScene(11), other = RunScene(12);
    // Guards the comparison below: two empty event lists would be equal and prove nothing.
    EXPECT_GT(a.events.size(), 20u);
    EXPECT_EQ(a.events, b.events);
    // Must be fatal, because memcmp reads both arrays over the length of the first.
    ASSERT_EQ(a.positions.size(), b.positions.size());
    // Compares bits, not values, so even 0 against -0 counts as a difference.
    EXPECT_EQ(std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(glm::vec3)), 0);
    // Another seed has to give other events, which shows that the seed really drives the scene.
    EXPECT_NE(a.events, other.events);
    EXPECT_TRUE(a.sorted);
    // Pinned: the browser build must replay what the native one does. Re-pin
    // only on a deliberate change to the simulation.
    EXPECT_EQ(a.hash, 0x7306853c57d4879full) << std::hex << a.hash;
}
