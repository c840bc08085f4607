// Navigation glue: the mesh built at scene load from ground and obstacle
// components, agents walking it and moving their objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/runtime.h"

namespace pd {
namespace {

// Leaves out height, so a gap between an object's y and the y of a goal or mesh point does not
// count as distance.
float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Every test gets its own Runtime and a freshly loaded scene, so an agent moved or disabled in one
// test cannot affect another. The raw pointers belong to the runtime and are valid only while rt
// lives.
class NavGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/navanim", 1});
        // The capture has to exist before the scene loads, because the mesh message is logged
        // during the load. It is local to SetUp, so the answer is kept in built for the test that
        // asks.
        LogCapture capture;
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow("content/levels/walk.json", &err)) << err;
        built = capture.Contains("navigation: mesh built in");
        nav = rt->GetSystem<NavigationSystem>();
        ASSERT_NE(nav, nullptr);
        dino = rt->Find("Dino")->GetComponent<NavMeshAgent>();
    }
    // Frames until the agent stands still at the end of its path (or the limit).
    int WalkUntilStopped(NavMeshAgent* a, int limit = 900) {
        // Counts from 1, so a result of 1 means the agent did not move in the first frame. Callers
        // expect more than 1, which also rejects the -1 returned at the limit. The default 900
        // frames are 15 seconds at 60 frames a second.
        for (int f = 1; f <= limit; ++f) {
            rt->Frame();
            // An exact comparison works because a resting agent is expected to report a velocity
            // of exactly zero, not a small remainder.
            if (a->velocity() == glm::vec3(0.f)) return f;
        }
        return -1;
    }
    std::unique_ptr<Runtime> rt;
    NavigationSystem* nav = nullptr;
    NavMeshAgent* dino = nullptr;
    bool built = false;
};

TEST_F(NavGlueTest, MeshIsBuiltAtSceneLoadFromTheComponents) {
    EXPECT_TRUE(built);
    EXPECT_EQ(nav->mesh().CellSize(), 0.25f);  // from NavSurface
    EXPECT_TRUE(nav->mesh().IsWalkable({-6, 0, 0}));
    EXPECT_FALSE(nav->mesh().IsWalkable({0, 0, 0}));   // the wall
    EXPECT_FALSE(nav->mesh().IsWalkable({5, 0, 6}));   // the rock
    EXPECT_TRUE(nav->mesh().IsWalkable({30, 0, 0}));   // the island
    EXPECT_FALSE(nav->mesh().IsWalkable({20, 0, 0}));  // between them
}

struct WalkCase {
    float speed;
    float stoppingDistance;
};

TEST_F(NavGlueTest, AgentWalksAroundTheWallAndStops) {
    // The three cases share one agent, so the loop warps it back to the start and sets both fields
    // again before it asks for a path.
    const WalkCase cases[] = {{3.5f, 0.f}, {5.f, 1.5f}, {2.f, 0.25f}};
    const glm::vec3 goal(6, 0, 0);
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.speed);
        dino->Warp({-6, 0, 0});
        dino->speed = c.speed;
        dino->stoppingDistance = c.stoppingDistance;
        ASSERT_TRUE(dino->SetDestination(goal));
        EXPECT_TRUE(dino->hasPath());
        // No frame has run since SetDestination, so these checks hold the agent to finding its
        // path inside that call.
        EXPECT_FALSE(dino->pathPending());
        EXPECT_EQ(dino->pathStatus(), nav::PathStatus::Complete);
        // Counts the frames with movement. The loop condition lets the agent start late, then ends
        // at its first standstill. The count also gives the length of the trip: at speed 3.5 it
        // must exceed 13 units, so at least 223 frames, while the straight line of 12 units takes
        // about 206.
        int walking = 0;
        for (int f = 0; f < 900 && (walking == 0 || dino->velocity() != glm::vec3(0.f)); ++f) {
            rt->Frame();
            glm::vec3 p = dino->gameObject()->position();
            // Checked after each frame, because a path that cut through the wall could still end
            // at the right goal.
            EXPECT_FALSE(std::fabs(p.x) < 0.5f && std::fabs(p.z) < 4.f) << "inside the wall at " << p.x << ", " << p.z;
            if (dino->velocity() != glm::vec3(0.f)) {
                ++walking;
                EXPECT_NEAR(glm::length(dino->velocity()), c.speed, 1e-3f);
            }
        }
        EXPECT_GT(walking, 0);
        EXPECT_EQ(dino->velocity(), glm::vec3(0.f));
        // The agent may halt as soon as the path left is within its stopping distance, so 1.5
        // units left is a valid end for the second case and not for the others.
        EXPECT_LE(dino->remainingDistance(), c.stoppingDistance + 1e-4f);
        EXPECT_LE(FlatDistance(dino->gameObject()->position(), goal), c.stoppingDistance + 1e-3f);
        // Around, not through: the trip is longer than the straight line.
        EXPECT_GT(static_cast<float>(walking) / 60.f * c.speed, 12.f - c.stoppingDistance + 1.f);
        // Facing the last leg of travel (south-east, toward the goal).
        EXPECT_GT(glm::dot(dino->gameObject()->forward(), glm::vec3(1, 0, 0)), 0.f);
    }
}

TEST_F(NavGlueTest, UnreachableDestinationStopsAtTheClosestPoint) {
    ASSERT_TRUE(dino->SetDestination({30, 0, 0}));  // the island
    // SetDestination still returns true here: a goal that cannot be reached gives a partial path,
    // and the status is the way to tell it from a complete one.
    EXPECT_EQ(dino->pathStatus(), nav::PathStatus::Partial);
    EXPECT_GT(WalkUntilStopped(dino), 1);
    glm::vec3 p = dino->gameObject()->position();
    EXPECT_NEAR(p.x, 10.f, 0.3f);  // the field's east edge
    EXPECT_NEAR(p.z, 0.f, 0.3f);
    EXPECT_EQ(dino->velocity(), glm::vec3(0.f));
}

TEST_F(NavGlueTest, WarpAndDirectMovesArePickedUp) {
    struct Case {
        const char* what;
        glm::vec3 to;
        glm::vec3 expect;
    };
    const Case cases[] = {
        {"open ground", {3, 0, -3}, {3, 0, -3}},
        {"into the wall", {0.1f, 0, 0}, {1.f, 0, 0}},  // out by half the wall plus the radius
        {"off the field", {-14, 0, 0}, {-10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the agent a path first, so that the hasPath check after the warp proves that Warp
        // dropped it.
        ASSERT_TRUE(dino->SetDestination({6, 0, -6}));
        dino->Warp(c.to);
        EXPECT_FALSE(dino->hasPath());
        EXPECT_LT(FlatDistance(dino->gameObject()->position(), c.expect), 0.2f);
        EXPECT_TRUE(nav->mesh().IsWalkable(dino->gameObject()->position()));
    }
    // Moved by the game while disabled: walks on from there once enabled.
    dino->SetEnabled(false);
    {
        // A disabled agent must refuse a destination and say so in the log, not fail silently. The
        // inner scope ends the capture before the test goes on.
        LogCapture capture;
        EXPECT_FALSE(dino->SetDestination({6, 0, 6}));
        EXPECT_TRUE(capture.Contains("active agent"));
    }
    // Sets the object's position directly, without Warp, so the agent has to read its place from
    // the object when it is enabled again.
    dino->gameObject()->SetPosition({-3, 0, -3});
    dino->SetEnabled(true);
    ASSERT_TRUE(dino->SetDestination({-3, 0, 3}));
    rt->Frame();
    // One frame at the scene's speed of 3.5 covers 3.5 / 60, about 0.058 units, so z goes from -3
    // to about -2.942. A start from the old place would miss this by far.
    EXPECT_NEAR(dino->gameObject()->position().z, -3.f + 3.5f / 60.f, 1e-3f);
    // Moved while walking: goes on toward the same destination from the new place.
    dino->gameObject()->SetPosition({-8, 0, -3});
    rt->Frame();
    // The tolerance leaves room for one step of about 0.058 units but not for a jump back to the
    // path at x = -3.
    EXPECT_NEAR(dino->gameObject()->position().x, -8.f, 0.2f);
    EXPECT_GT(WalkUntilStopped(dino), 1);
    EXPECT_LT(FlatDistance(dino->gameObject()->position(), {-3, 0, 3}), 1e-3f);
    // Stopped: keeps its path but stands still.
    dino->SetDestination({-8, 0, 3});
    dino->SetStopped(true);
    rt->Frames(10);
    EXPECT_TRUE(dino->hasPath());
    EXPECT_LT(FlatDistance(dino->gameObject()->position(), {-3, 0, 3}), 1e-3f);
    // Clearing the stop is enough to resume: no new destination is given, and the very next frame
    // runs at full speed with no ramp.
    dino->SetStopped(false);
    rt->Frame();
    EXPECT_NEAR(glm::length(dino->velocity()), 3.5f, 1e-3f);
}

TEST_F(NavGlueTest, AgentsOnCopiesWalkOnTheirOwn) {
    std::string err;
    GameObject* raptor = rt->content().Template("Raptor", &err);
    ASSERT_NE(raptor, nullptr) << err;
    const glm::vec3 starts[] = {{-5, 0, 5}, {-5, 0, -5}, {8, 0, -8}};
    const glm::vec3 goals[] = {{5, 0, -5}, {5, 0, 3}, {-8, 0, 8}};
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = Instantiate(raptor, starts[i], glm::quat(1, 0, 0, 0));
        agents.push_back(o->GetComponent<NavMeshAgent>());
        // Checked before any frame has run, so a new copy must be placed on the mesh by the time
        // Instantiate returns.
        ASSERT_TRUE(agents.back()->isOnNavMesh());
        ASSERT_TRUE(agents.back()->SetDestination(goals[i]));
    }
    // A copy of the live scene agent and the sleeper woken later work too.
    GameObject* twin = rt->Instantiate(dino->gameObject());
    auto* twinAgent = twin->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(twinAgent->SetDestination({-6, 0, 8}));
    GameObject* sleeper = rt->Find("Sleeper");
    // Activation has to come before SetDestination, since an agent that is not active refuses one.
    sleeper->SetActive(true);
    auto* sleeperAgent = sleeper->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(sleeperAgent->SetDestination({-6, 0, -9}));
    // Ten seconds of game time. At speed 5 that allows 50 units of travel, enough for the detours
    // around the wall.
    rt->Frames(600);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(FlatDistance(agents[i]->gameObject()->position(), goals[i]), 0.5f + 1e-3f) << i;
        EXPECT_EQ(agents[i]->velocity(), glm::vec3(0.f));
        EXPECT_EQ(agents[i]->speed, 5.f);
    }
    EXPECT_LT(FlatDistance(twin->position(), {-6, 0, 8}), 1e-3f);
    EXPECT_LT(FlatDistance(sleeper->position(), {-6, 0, -9}), 1e-3f);
    EXPECT_LT(FlatDistance(dino->gameObject()->position(), {-6, 0, 0}), 1e-3f);  // the original stayed
    // A destroyed copy leaves the others walking.
    Destroy(agents[0]->gameObject());
    ASSERT_TRUE(agents[1]->SetDestination(starts[1]));
    rt->Frames(300);
    EXPECT_LE(FlatDistance(agents[1]->gameObject()->position(), starts[1]), 0.5f + 1e-3f);
}

// Walking agents live in one list the system packs as agents leave; each must
// keep reading and walking its own path through that.
TEST_F(NavGlueTest, AgentsLeavingAndComingBackKeepToTheirOwnPaths) {
    std::string err;
    GameObject* raptor = rt->content().Template("Raptor", &err);
    ASSERT_NE(raptor, nullptr) << err;
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> goals;
    for (int i = 0; i < 6; ++i) {
        // Starts run from z = -8 up to 7 and goals from 8 down to -7, so the paths cross and
        // differ in length. An agent that read a neighbour's path would show a clearly wrong
        // remaining distance.
        GameObject* o = Instantiate(raptor, {-8.f, 0.f, -8.f + 3.f * i}, glm::quat(1, 0, 0, 0));
        agents.push_back(o->GetComponent<NavMeshAgent>());
        goals.push_back({-3.f, 0.f, 8.f - 3.f * i});
        ASSERT_TRUE(agents.back()->SetDestination(goals.back()));
    }
    rt->Frames(5);
    std::vector<float> remaining;
    // Taken while all six still walk: the shortest path is about 5.4 units and five frames at
    // speed 5 use up about 0.42.
    for (NavMeshAgent* a : agents) remaining.push_back(a->remainingDistance());
    // Two leave (one of them back within the same frame), then the first of all.
    agents[1]->gameObject()->SetActive(false);
    agents[3]->gameObject()->SetActive(false);
    agents[3]->gameObject()->SetActive(true);
    rt->Frame();
    // Leaves one frame after the others, so the list has to be packed again when its first agent
    // goes.
    agents[0]->SetEnabled(false);
    rt->Frame();
    EXPECT_FALSE(agents[0]->hasPath());
    EXPECT_FALSE(agents[3]->hasPath());  // back, but its path was dropped
    // These three were never touched. At speed 5 two frames take 2 * 5 / 60, about 0.167 units,
    // off the remaining distance.
    for (int i : {2, 4, 5}) {
        SCOPED_TRACE(i);
        // Two frames further along its own path.
        EXPECT_NEAR(remaining[i] - agents[i]->remainingDistance(), 2.f * agents[i]->speed / 60.f, 1e-3f);
        EXPECT_NEAR(glm::length(agents[i]->velocity()), agents[i]->speed, 1e-3f);
    }
    // Agent 3 is already active and just needs a new destination; agents 1 and 0 must be switched
    // back on before they can accept one.
    ASSERT_TRUE(agents[3]->SetDestination(goals[3]));
    agents[1]->gameObject()->SetActive(true);
    agents[0]->SetEnabled(true);
    ASSERT_TRUE(agents[1]->SetDestination(goals[1]));
    ASSERT_TRUE(agents[0]->SetDestination(goals[0]));
    rt->Frames(600);
    for (int i = 0; i < 6; ++i) {
        EXPECT_LE(FlatDistance(agents[i]->gameObject()->position(), goals[i]), agents[i]->stoppingDistance + 1e-3f)
            << i;
        EXPECT_EQ(agents[i]->velocity(), glm::vec3(0.f)) << i;
    }
}

TEST_F(NavGlueTest, RandomPointsAndSamplesAreWalkable) {
    struct Case {
        glm::vec3 center;
        float radius;
    };
    // The second and third centres lie inside the wall and the rock, so the point has to be found
    // away from the centre yet still within the radius.
    const Case cases[] = {{{-6, 0, 0}, 3.f}, {{0, 0, 0}, 2.f}, {{5, 0, 6}, 2.5f}, {{30, 0, 0}, 1.f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 40; ++i) {
            glm::vec3 p;
            ASSERT_TRUE(navigation::RandomPointNear(c.center, c.radius, p));
            EXPECT_TRUE(nav->mesh().IsWalkable(p)) << p.x << ", " << p.z;
            EXPECT_LE(FlatDistance(p, c.center), c.radius + 1e-3f);
        }
    }
    struct Sample {
        glm::vec3 p;
        float maxDistance;
        bool found;
    };
    // The wall's centre is sampled twice: open ground is about 1 unit away, so a reach of 2 finds
    // it and 0.5 does not. The last point lies 10 units from the field's edge, far beyond its
    // reach of 1.
    const Sample samples[] = {
        {{-6, 0, 0}, 0.1f, true}, {{0, 0, 0}, 2.f, true}, {{0, 0, 0}, 0.5f, false}, {{20, 0, 0}, 1.f, false}};
    for (const Sample& s : samples) {
        // Starts far from the samples, so a call that reports success without writing a point
        // fails the distance check.
        glm::vec3 out(99.f);
        EXPECT_EQ(navigation::SamplePosition(s.p, out, s.maxDistance), s.found) << s.p.x;
        if (s.found) {
            EXPECT_TRUE(nav->mesh().IsWalkable(out));
            EXPECT_LE(glm::distance(out, s.p), s.maxDistance);
        }
    }
}

}  // namespace
}  // namespace pd
