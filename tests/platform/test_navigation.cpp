/*
 * Builds small worlds from grounds, boxes and circles, turns each into a NavMesh and checks its
 * answers against geometry worked out separately here, or against a second mesh made from the same
 * description. An Agent is given a mesh, asks it for a path in SetDestination and walks that path
 * in Step, after which its position, velocity, heading and remaining distance are read back.
 * Random points come from seeded generators, so a run can be repeated. The global allocation
 * operators are replaced for the whole program so that one test can count heap use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <new>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/random.h"

using namespace pd::nav;

// Counts heap allocations so the steady-state query test can see there are none.
namespace {
// Atomic because allocations may come from any thread, and initialised at compile time so that it
// is ready for allocations made before main.
std::atomic<long> gAllocations{0};
}
// Makes the count readable outside the anonymous namespace.
long pd_test_allocations() { return gAllocations.load(); }
// A request for zero bytes must still yield a non-null pointer, which malloc(0) does not promise,
// so it asks for 1. When memory runs out the program aborts instead of throwing bad_alloc.
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::abort();
}
void* operator new[](std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::abort();
}
// The nothrow forms report failure by returning null, so they pass on malloc's result and do not
// abort.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
// Every form of delete pairs with the malloc above, so sanitizers see matching calls.
void operator delete(void* p) noexcept { std::free(p); }
// free needs no size, so the sized forms ignore it.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Obstacles keep the agent's centre this far off, so the expected positions below are an
// obstacle's edge plus 0.5.
constexpr float kRadius = 0.5f;
// Doubles as the tolerance for most expected positions, since the mesh works on cells of this
// width.
constexpr float kCell = 0.5f;

glm::vec3 P(float x, float z) { return {x, 0.f, z}; }

// Distance over the ground only; height is ignored, so points on grounds of different height
// compare as if level.
float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// One square ground centred on the origin: the default size of 20 reaches from -10 to 10 on both
// axes.
BuildDesc Field(float size = 20.f) {
    BuildDesc d;
    d.ground.push_back({P(0, 0), {size, size}});
    d.agentRadius = kRadius;
    d.cellSize = kCell;
    return d;
}

// Distance from a point to an obstacle footprint (0 inside).
float DistanceTo(const BoxObstacle& b, glm::vec3 p) {
    // Turns the offset back by the box's yaw so the box lies along the axes, then measures how far
    // the point sticks out past each half size. For a 2 x 2 box at (4, 0) with no yaw, the point
    // (6, 0) has qx = 2 - 1 = 1 and qz = 0, so the distance is 1.
    float dx = p.x - b.center.x, dz = p.z - b.center.z;
    float co = std::cos(b.yaw), si = std::sin(b.yaw);
    float lx = dx * co - dz * si, lz = dx * si + dz * co;
    float qx = std::max(std::abs(lx) - b.size.x * 0.5f, 0.f);
    // size is a 2D vector, so its y is the extent along z.
    float qz = std::max(std::abs(lz) - b.size.y * 0.5f, 0.f);
    return std::sqrt(qx * qx + qz * qz);
}
float DistanceTo(const CircleObstacle& c, glm::vec3 p) { return std::max(Flat(p, c.center) - c.radius, 0.f); }

// Smallest clearance from any point along the path to any obstacle.
float Clearance(const BuildDesc& d, const std::vector<glm::vec3>& path) {
    // Comes back unchanged when there are no obstacles or the path has fewer than two points.
    float best = 1e9f;
    for (size_t i = 1; i < path.size(); ++i) {
        // Samples lie less than 0.02 apart. The + 1 leaves at least one step when two path points
        // coincide, so the division below is never by zero.
        int samples = static_cast<int>(Flat(path[i - 1], path[i]) / 0.02f) + 1;
        for (int s = 0; s <= samples; ++s) {
            glm::vec3 p = glm::mix(path[i - 1], path[i], static_cast<float>(s) / static_cast<float>(samples));
            for (const auto& b : d.boxes) best = std::min(best, DistanceTo(b, p));
            for (const auto& c : d.circles) best = std::min(best, DistanceTo(c, p));
        }
    }
    return best;
}

float Length(const std::vector<glm::vec3>& path) {
    float sum = 0.f;
    for (size_t i = 1; i < path.size(); ++i) sum += Flat(path[i - 1], path[i]);
    return sum;
}

// The park-ish test level: scattered boxes and rocks on a 40 x 40 field.
BuildDesc Scattered(uint64_t seed) {
    BuildDesc d = Field(40.f);
    // Centres stay within 18 of the middle, 2 short of the field's edge. Odd turns add a box and
    // even ones a circle, twenty of each.
    pd::Random r(seed);
    for (int i = 0; i < 40; ++i) {
        glm::vec3 c(r.Range(-18.f, 18.f), 0.f, r.Range(-18.f, 18.f));
        if (i % 2) d.boxes.push_back({c, {r.Range(0.5f, 4.f), r.Range(0.5f, 4.f)}, r.Range(0.f, 3.14f)});
        else d.circles.push_back({c, r.Range(0.3f, 1.5f)});
    }
    return d;
}

}  // namespace

// --- paths -------------------------------------------------------------------------

struct AroundCase {
    const char* name;
    std::vector<BoxObstacle> boxes;
    std::vector<CircleObstacle> circles;
    // Counts both ends, so 2 means a single straight segment and 4 allows two corners.
    size_t maxPoints;
};

TEST(Navigation, PathGoesAroundObstaclesInFewStraightSegments) {
    const AroundCase cases[] = {
        {"open field", {}, {}, 2},
        {"wall", {{P(0, 0), {1.f, 10.f}, 0.f}}, {}, 4},
        {"turned wall", {{P(0, 0), {1.f, 10.f}, 0.6f}}, {}, 4},
        {"rock", {}, {{P(0, 0), 3.f}}, 6},
        {"two walls", {{P(-3, 2), {1.f, 16.f}, 0.f}, {P(3, -2), {1.f, 16.f}, 0.f}}, {}, 6},
    };
    for (const AroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        BuildDesc d = Field();
        d.boxes = c.boxes;
        d.circles = c.circles;
        NavMesh mesh(d);
        std::vector<glm::vec3> path;
        // The ends lie on opposite sides of the obstacles, 16 apart in x. Both are walkable, so
        // the path must begin and end on them exactly.
        glm::vec3 from = P(-8.f, 0.3f), to = P(8.f, -0.2f);
        ASSERT_EQ(mesh.FindPath(from, to, path), PathStatus::Complete);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), from);
        EXPECT_EQ(path.back(), to);
        EXPECT_LE(path.size(), c.maxPoints);
        // A true Raycast means the straight line between the two points is walkable, so the agent
        // can follow the segment as it is.
        for (size_t i = 1; i < path.size(); ++i) EXPECT_TRUE(mesh.Raycast(path[i - 1], path[i])) << i;
        // Grid cells are tested at their centers, so clearance can fall short
        // of the radius by up to half a cell diagonal, never into the obstacle.
        if (!c.boxes.empty() || !c.circles.empty()) {
            // Half the diagonal of a 0.5 cell is about 0.354, and 0.5 * 0.71 = 0.355, so the path
            // must keep more than 0.145 away from every obstacle.
            EXPECT_GT(Clearance(d, path), kRadius - kCell * 0.71f);
            // A path as short as the straight line would have gone through the obstacle.
            EXPECT_GT(Length(path), Flat(from, to) + 0.5f);
        }
    }
}

TEST(Navigation, OffAreaEndsSnapToNearestWalkablePoint) {
    BuildDesc d = Field();
    d.boxes.push_back({P(4, 0), {2.f, 2.f}, 0.f});
    d.circles.push_back({P(-4, 4), 1.5f});
    NavMesh mesh(d);
    // Each goal lies off the walkable area but nearest to one known side. (4.9, 0) is inside the
    // box close to its east face, so it snaps to x = 5.5; (-4, 5.9) is 1.9 from the circle's
    // centre and moves out to 2.0, which is z = 6.
    struct Case {
        const char* name;
        glm::vec3 from, to;
        glm::vec3 expectEnd;  // where the nearest walkable point must be
        float tolerance;
    };
    // Box 4..5 wide plus radius: walkable from x = 5.5 on. Circle plus radius: 2.0.
    const Case cases[] = {
        {"inside box", P(-8, 0), P(4.9f, 0.f), P(5.5f, 0.f), kCell},
        {"inside rock", P(8, -8), P(-4.f, 4.f + 1.9f), P(-4.f, 6.f), kCell},
        {"off the ground", P(0, -8), P(0.f, 30.f), P(0.f, 10.f), kCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<glm::vec3> path;
        ASSERT_EQ(mesh.FindPath(c.from, c.to, path), PathStatus::Complete);
        EXPECT_TRUE(mesh.IsWalkable(path.back()));
        EXPECT_LE(Flat(path.back(), c.expectEnd), c.tolerance);
        // The end must be the very point NearestWalkable returns, not just one close to it.
        EXPECT_EQ(path.back(), *mesh.NearestWalkable(c.to));
        // The same holds for a start off the area, walked backwards.
        std::vector<glm::vec3> back;
        // Going back, the requested start is the unwalkable point, so the path begins at its
        // snapped position while the end is kept exactly.
        ASSERT_EQ(mesh.FindPath(c.to, c.from, back), PathStatus::Complete);
        EXPECT_EQ(back.front(), path.back());
        EXPECT_EQ(back.back(), c.from);
    }
}

TEST(Navigation, UnreachableIslandGivesPartialPathToClosestReachablePoint) {
    struct Case {
        const char* name;
        BuildDesc desc;
        glm::vec3 from, to;
        glm::vec3 expectEnd;
    };
    BuildDesc gap;  // two grounds a river apart
    // The grounds cover x from -10 to -1 and from 1 to 10, leaving a gap 2 wide, and the eastern
    // one is raised to height 2.
    gap.ground = {{P(-5.5f, 0), {9.f, 10.f}}, {{5.5f, 2.f, 0.f}, {9.f, 10.f}}};
    BuildDesc pen = Field();  // a closed pen of four walls
    // The walls are 0.4 thick and centred 3 out, so their faces are at 2.8 and 3.2. With the
    // radius added, walkable ground ends at 2.3 inside and starts again at 3.7 outside, which
    // gives the expected ends below.
    pen.boxes = {{P(0, 3), {6.f, 0.4f}, 0.f},
                 {P(0, -3), {6.f, 0.4f}, 0.f},
                 {P(3, 0), {0.4f, 6.f}, 0.f},
                 {P(-3, 0), {0.4f, 6.f}, 0.f}};
    const Case cases[] = {
        {"across the river", gap, P(-8, -3), {8.f, 2.f, 1.f}, P(-1.f, 1.f)},
        {"into the pen", pen, P(-8, 0.5f), P(0.5f, 1.f), P(0.5f, 3.7f)},
        {"out of the pen", pen, P(0.5f, 1.f), P(-8, 1.f), P(-2.3f, 1.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMesh mesh(c.desc);
        std::vector<glm::vec3> path;
        // Partial still fills in a usable path, which leads to the reachable point nearest the
        // goal.
        ASSERT_EQ(mesh.FindPath(c.from, c.to, path), PathStatus::Partial);
        EXPECT_EQ(path.front(), c.from);
        EXPECT_TRUE(mesh.IsWalkable(path.back()));
        EXPECT_LE(Flat(path.back(), c.expectEnd), kCell);
        // Nothing on the start's island is closer to the goal than the end.
        float endDist = Flat(path.back(), c.to);
        // Tries a grid of points half a unit apart. Those that are unwalkable, or not closer to
        // the goal than the path's end by more than one cell, are passed over. A complete path to
        // any of the rest would prove that the search stopped too early.
        for (float x = -10.f; x <= 10.f; x += 0.5f)
            for (float z = -10.f; z <= 10.f; z += 0.5f) {
                std::vector<glm::vec3> probe;
                if (!mesh.IsWalkable(P(x, z)) || Flat(P(x, z), c.to) >= endDist - kCell) continue;
                EXPECT_NE(mesh.FindPath(c.from, P(x, z), probe), PathStatus::Complete) << x << "," << z;
            }
    }
}

TEST(Navigation, PathPointsTakeTheGroundHeight) {
    BuildDesc d;
    // The two grounds meet at x = 0 with a step of 1.5 between them, which does not stop a path
    // from crossing.
    d.ground = {{P(-5, 0), {10.f, 10.f}}, {{5.f, 1.5f, 0.f}, {10.f, 10.f}}};
    NavMesh mesh(d);
    std::vector<glm::vec3> path;
    // The heights passed in, 7 and 3, are ignored: each end takes the height of the ground under
    // it.
    ASSERT_EQ(mesh.FindPath({-8.f, 7.f, 0.f}, P(8.f, 3.f), path), PathStatus::Complete);
    EXPECT_EQ(path.front().y, 0.f);
    EXPECT_EQ(path.back().y, 1.5f);
    EXPECT_EQ(mesh.GroundHeight(P(-1, 0)), 0.f);
    EXPECT_EQ(mesh.GroundHeight(P(1, 0)), 1.5f);
}

TEST(Navigation, SameInputsGiveTheSamePaths) {
    BuildDesc d = Scattered(7);
    NavMesh a(d), b(d);
    pd::Random r(3);
    std::vector<glm::vec3> pa, pb, again;
    // Points are drawn out to 22 on a field that ends at 20, so some ends have to be snapped as
    // well.
    for (int i = 0; i < 100; ++i) {
        glm::vec3 from(r.Range(-22.f, 22.f), 0.f, r.Range(-22.f, 22.f));
        glm::vec3 to(r.Range(-22.f, 22.f), 0.f, r.Range(-22.f, 22.f));
        PathStatus sa = a.FindPath(from, to, pa);
        ASSERT_EQ(sa, b.FindPath(from, to, pb));
        ASSERT_EQ(pa, pb);
        // Reused scratch must not leak between queries.
        b.FindPath(to, from, again);
        ASSERT_EQ(sa, b.FindPath(from, to, again));
        ASSERT_EQ(pa, again);
        // The field has walkable ground, so each end can be snapped somewhere and the worst answer
        // is Partial.
        ASSERT_NE(sa, PathStatus::None);
        for (size_t k = 1; k < pa.size(); ++k) ASSERT_TRUE(a.Raycast(pa[k - 1], pa[k]));
    }
    // Both generators start from the same seed. If one mesh drew more numbers than the other in
    // any call, all later points would differ too.
    pd::Random ra(11), rb(11);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(a.RandomPointNear(P(0, 0), 8.f, ra), b.RandomPointNear(P(0, 0), 8.f, rb));
}

TEST(Navigation, QueriesDoNotAllocateOnceWarm) {
    NavMesh mesh(Scattered(5));
    std::vector<glm::vec3> path;
    pd::Random r(9);
    // The path vector is shared by both runs and keeps its capacity, so its growth belongs to the
    // first run.
    auto run = [&] {
        for (int i = 0; i < 50; ++i)
            mesh.FindPath(glm::vec3(r.Range(-20.f, 20.f), 0.f, r.Range(-20.f, 20.f)),
                          glm::vec3(r.Range(-20.f, 20.f), 0.f, r.Range(-20.f, 20.f)), path);
    };
    run();
    // Reseeding makes the second run repeat the first one's queries exactly, so no buffer needs
    // more room than it already has.
    r.Seed(9);
    // Must be read right before the second run: any allocation in between, such as the text of a
    // message, would be counted as well.
    long before = gAllocations.load();
    run();
    EXPECT_EQ(gAllocations.load(), before);
}

// --- point queries ---------------------------------------------------------------

TEST(Navigation, RandomPointNearStaysWalkableAndWithinRadius) {
    BuildDesc d = Scattered(2);
    NavMesh mesh(d);
    pd::Random r(4);
    const float radii[] = {0.5f, 3.f, 12.f};
    for (float radius : radii) {
        for (int i = 0; i < 300; ++i) {
            glm::vec3 center(r.Range(-15.f, 15.f), 0.f, r.Range(-15.f, 15.f));
            // From an unwalkable centre the answer may be the nearest walkable point, which can
            // lie beyond the radius, so the distance check would not hold.
            if (!mesh.IsWalkable(center)) continue;
            std::optional<glm::vec3> p = mesh.RandomPointNear(center, radius, r);
            ASSERT_TRUE(p);
            EXPECT_TRUE(mesh.IsWalkable(*p));
            // The small factor allows for float rounding when a point falls right on the circle.
            EXPECT_LE(Flat(*p, center), radius * 1.0001f);
        }
    }
    // Deep inside a rock no draw lands: the nearest walkable point comes back.
    BuildDesc rock = Field();
    // The circle blocks everything within 4 + 0.5 = 4.5 of the origin, so the whole disc of radius
    // 1 searched below is unwalkable.
    rock.circles.push_back({P(0, 0), 4.f});
    NavMesh rm(rock);
    EXPECT_EQ(rm.RandomPointNear(P(0, 0), 1.f, r), rm.NearestWalkable(P(0, 0)));
    EXPECT_NEAR(Flat(*rm.NearestWalkable(P(0, 0)), P(0, 0)), 4.5f, kCell);
}

TEST(Navigation, BadDescriptionsBuildNothing) {
    // Has to exist before the meshes are built, since it collects the messages checked at the end.
    pd::LogCapture capture;
    BuildDesc none;
    NavMesh mesh(none);
    EXPECT_TRUE(mesh.Empty());
    BuildDesc covered = Field();
    // The corners of the field are about 14.1 from its middle, so a circle of radius 30 leaves
    // nothing walkable.
    covered.circles.push_back({P(0, 0), 30.f});
    EXPECT_FALSE(mesh.Build(covered));
    // Starts with a point in it to show that a failed query empties the vector instead of leaving
    // an old path behind.
    std::vector<glm::vec3> path{P(1, 1)};
    EXPECT_EQ(mesh.FindPath(P(0, 0), P(1, 1), path), PathStatus::None);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(mesh.NearestWalkable(P(0, 0)));
    // An agent can be made on an empty mesh; it just refuses every destination.
    Agent agent(mesh, P(2, 2));
    EXPECT_FALSE(agent.SetDestination(P(3, 3)));
    EXPECT_FALSE(agent.HasPath());
    EXPECT_TRUE(capture.Contains("nav:"));
}

// --- agents ------------------------------------------------------------------------

TEST(NavAgent, ReachesDestinationAndStopsWithinStoppingDistance) {
    BuildDesc d = Field();
    d.boxes.push_back({P(0, 0), {1.f, 10.f}, 0.3f});
    NavMesh mesh(d);
    const float stops[] = {0.f, 0.4f, 2.f};
    for (float stop : stops) {
        SCOPED_TRACE(stop);
        Agent agent(mesh, P(-8, 1));
        agent.SetSpeed(4.f);
        agent.SetStoppingDistance(stop);
        glm::vec3 goal = P(8, -1);
        ASSERT_TRUE(agent.SetDestination(goal));
        EXPECT_FALSE(agent.PathPending());
        EXPECT_TRUE(agent.HasPath());
        int steps = 0;
        // Steps before testing because a new agent's velocity is zero until it has moved. The
        // limit of 1000 ends the loop if the agent never stops; a path of some 17 units at 4 per
        // second needs only about 130 steps.
        do {
            agent.Step(1.f / 30.f);
        } while (glm::length(agent.Velocity()) > 0.f && ++steps < 1000);
        ASSERT_LT(steps, 1000);
        EXPECT_NEAR(agent.RemainingDistance(), stop, 1e-3f);
        // The near check alone would accept an agent resting a hair too far away, and code testing
        // remaining <= stop would then wait forever.
        EXPECT_LE(agent.RemainingDistance(), stop);  // what game code compares
        EXPECT_LE(Flat(agent.Position(), goal), stop + 1e-3f);
        EXPECT_EQ(agent.Velocity(), glm::vec3(0.f));
        // Once arrived, a further step must not creep forward or start the agent again.
        glm::vec3 rest = agent.Position();
        agent.Step(1.f / 30.f);
        EXPECT_EQ(agent.Position(), rest);
        EXPECT_EQ(agent.Velocity(), glm::vec3(0.f));
    }
}

TEST(NavAgent, MovesAtItsSpeedAlongThePath) {
    NavMesh mesh(Scattered(3));
    const float speeds[] = {1.f, 3.5f, 9.f};
    const float dts[] = {1.f / 60.f, 0.1f};
    for (float speed : speeds)
        for (float dt : dts) {
            SCOPED_TRACE(speed);
            SCOPED_TRACE(dt);
            Agent agent(mesh, P(-19, -19));
            agent.SetSpeed(speed);
            ASSERT_TRUE(agent.SetDestination(P(19, 18)));
            ASSERT_GT(agent.Path().size(), 2u);  // so some steps turn corners
            float remaining = agent.RemainingDistance();
            // Runs only while more than one full step is left, so each step inside must use its
            // whole length. The slowest case covers 1/60 per step, and at least 53 units from
            // corner to corner take some 3200 steps, within the 5000 allowed.
            for (int i = 0; i < 5000 && remaining > speed * dt; ++i) {
                glm::vec3 before = agent.Position();
                agent.Step(dt);
                float now = agent.RemainingDistance();
                // The whole step is spent along the path, even across corners.
                ASSERT_NEAR(remaining - now, speed * dt, 1e-3f);
                // Cutting a corner makes the straight distance shorter than the distance walked,
                // so this is only an upper limit.
                ASSERT_LE(Flat(before, agent.Position()), speed * dt + 1e-4f);
                // Velocity keeps the full speed even in a step that turns a corner, where the
                // straight displacement divided by dt would give less.
                ASSERT_NEAR(glm::length(agent.Velocity()), speed, 1e-3f);
                glm::vec3 v = agent.Velocity();
                // Yaw is measured from +z towards +x: walking along +z gives 0 and along +x gives
                // pi / 2.
                ASSERT_NEAR(agent.Yaw(), std::atan2(v.x, v.z), 1e-4f);
                ASSERT_TRUE(mesh.IsWalkable(agent.Position()));
                remaining = now;
            }
            // What is left is no longer than one step, so this one must land exactly on the goal
            // and stop.
            agent.Step(dt);
            EXPECT_EQ(agent.RemainingDistance(), 0.f);
            EXPECT_EQ(agent.Velocity(), glm::vec3(0.f));
        }
}

// Steps that cannot move the agent leave it where it stands, still, without a heading.
TEST(NavAgent, StepsThatCannotMoveLeaveItStanding) {
    NavMesh mesh(Field());
    struct Case {
        const char* name;
        float speed, dt;
    };
    // Two rows need care in Step. With both values negative the product is +0.35, so testing the
    // product alone would let the agent move. A NaN makes every ordered comparison false, so a
    // test for "not positive" written as <= 0 would let it through.
    const Case cases[] = {{"no speed", 0.f, 1.f / 60.f},     {"no time", 3.5f, 0.f},
                          {"time backwards", 3.5f, -0.1f},   {"no time, no speed", 0.f, 0.f},
                          {"speed not a number", NAN, 0.1f}, {"time not a number", 3.5f, NAN},
                          {"both backwards", -3.5f, -0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Agent agent(mesh, P(-3, 1));
        agent.SetSpeed(c.speed);
        ASSERT_TRUE(agent.SetDestination(P(5, 4)));
        const glm::vec3 start = agent.Position();
        const float remaining = agent.RemainingDistance();
        for (int i = 0; i < 3; ++i) agent.Step(c.dt);
        EXPECT_EQ(agent.Position(), start);
        EXPECT_EQ(agent.Velocity(), glm::vec3(0.f));
        EXPECT_EQ(agent.RemainingDistance(), remaining);
        // A new agent has yaw 0, and steps that go nowhere must not derive a heading from a zero
        // direction.
        EXPECT_EQ(agent.Yaw(), 0.f);
        // The same agent walks on once it may.
        agent.SetSpeed(3.5f);
        agent.Step(0.1f);
        // From (-3, 1) to (5, 4) the direction is 8 in x and 3 in z, and 3.5 * 0.1 gives a step of
        // 0.35.
        EXPECT_NEAR(agent.Yaw(), std::atan2(8.f, 3.f), 1e-4f);
        EXPECT_NEAR(Flat(agent.Position(), start), 0.35f, 1e-4f);
    }
}

// A walker stands on the ground under it, to the bit: raised ground, and
// ground at -0 (whose height must not come out as +0).
TEST(NavAgent, StandsOnTheGroundItWalksOver) {
    struct Case {
        const char* name;
        float west, east;  // the two halves' heights
    };
    const Case cases[] = {
        {"level", 0.f, 0.f}, {"a step up", 0.f, 1.5f}, {"raised", 2.f, 2.f}, {"minus zero", -0.f, -0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildDesc d;
        // The halves meet at x = 0, and the agent crosses from the western one to the eastern one.
        d.ground = {{{-5.f, c.west, 0.f}, {10.f, 10.f}}, {{5.f, c.east, 0.f}, {10.f, 10.f}}};
        NavMesh mesh(d);
        Agent agent(mesh, P(-8, 1));
        ASSERT_TRUE(agent.SetDestination(P(8, -1)));
        int steps = 0;
        bool crossed = false;
        do {
            agent.Step(1.f / 60.f);
            const glm::vec3 p = agent.Position();
            const float ground = p.x < 0.f ? c.west : c.east;
            // Compares bytes because 0.f == -0.f is true, so an ordinary comparison would miss a
            // lost sign.
            ASSERT_EQ(std::memcmp(&p.y, &ground, sizeof ground), 0) << p.x << ": " << p.y;
            // Proves that the agent really reached the eastern half; had it stopped early, only
            // the western height would have been checked.
            crossed = crossed || p.x > 1.f;
        } while (glm::length(agent.Velocity()) > 0.f && ++steps < 1000);
        EXPECT_TRUE(crossed);
    }
}

TEST(NavAgent, WarpTeleportsOntoTheAreaAndClearsThePath) {
    BuildDesc d = Field();
    d.circles.push_back({P(5, 5), 2.f});
    NavMesh mesh(d);
    struct Case {
        const char* name;
        glm::vec3 to, expect;
    };
    const Case cases[] = {
        {"open ground", P(-3, 2), P(-3, 2)},
        {"into the rock", P(5.f, 7.2f), P(5.f, 7.5f)},
        {"off the edge", P(-30, 0), P(-10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Agent agent(mesh, P(0, -5));
        // Gets the agent moving first, so that Warp has both a path and a velocity to clear.
        ASSERT_TRUE(agent.SetDestination(P(0, 8)));
        agent.Step(0.1f);
        ASSERT_GT(glm::length(agent.Velocity()), 0.f);
        // The rock blocks 2 + 0.5 = 2.5 around (5, 5), so a warp to z = 7.2 is pushed out to 7.5.
        // Warp still returns true when it has to move the target onto the area.
        EXPECT_TRUE(agent.Warp(c.to));
        EXPECT_FALSE(agent.HasPath());
        EXPECT_EQ(agent.Velocity(), glm::vec3(0.f));
        EXPECT_LE(Flat(agent.Position(), c.expect), kCell);
        EXPECT_TRUE(mesh.IsWalkable(agent.Position()));
        agent.Step(0.1f);  // no path: stays put
        EXPECT_LE(Flat(agent.Position(), c.expect), kCell);
        // A new destination starts from the warped spot.
        ASSERT_TRUE(agent.SetDestination(P(0, -8)));
        // Exact equality: the new path must begin where the agent stands now, not where it was
        // before the warp.
        EXPECT_EQ(agent.Path().front(), agent.Position());
    }
    Agent idle(mesh, P(0, 0));
    // A disabled agent still accepts a destination and finds a path, but Step does not move it.
    idle.SetEnabled(false);
    ASSERT_TRUE(idle.SetDestination(P(6, 0)));
    idle.Step(0.5f);
    EXPECT_EQ(idle.Position(), P(0, 0));
    EXPECT_EQ(idle.Velocity(), glm::vec3(0.f));
}
