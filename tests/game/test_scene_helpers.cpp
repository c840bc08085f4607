// The level-building helpers of the stress level: a crowd of wandering
// agents, the coin fountain and the tween swarm, at small counts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "coins/coin_anim.h"
#include "core/resource_manager.h"
#include "platform/app.h"
#include "platform/navigation_components.h"
#include "platform/runtime.h"
#include "scene_helpers/coin_fountain.h"
#include "scene_helpers/crowd.h"
#include "scene_helpers/tween_swarm.h"
#include "scene_helpers/wanderer.h"
#include "tests/common/memory_limit.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// Small scenes are assembled by hand in the fixture's world, stepped frame by frame, and checked
// after nearly every step, so a breach that later heals still fails. The crowd, fountain and swarm
// tests set a component's fields first and only then run frames, and they compare the component's
// own counters with what its objects show. The last test instead writes scene files and loads them
// in a forked child, which reports back through its exit code. Frame counts are read at 60 a
// second throughout.
class HelpersTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        LoadLayers();  // for the coin template
    }
};

TEST_F(HelpersTest, CrowdOfWanderersPicksANewPointOnlyOnArrival) {
    rt->CreateObject("Ground")->AddComponent<NavGround>()->size = {40, 40};
    rt->EnsureSystem<NavigationSystem>().Rebuild();
    GameObject* yard = rt->CreateObject("Yard");
    yard->SetPosition({5, 0, 5});
    GameObject* walker = rt->CreateObject("Walker", yard);
    // The template stays inactive, so it does no wandering of its own. Being a child of the yard
    // as well, it has to be left out when the copies are collected.
    walker->SetActive(false);
    auto* agent = walker->AddComponent<NavMeshAgent>();
    agent->speed = 8.f;
    agent->stoppingDistance = 0.2f;
    walker->AddComponent<Wanderer>()->range = 4.f;
    auto* crowd = yard->AddComponent<Crowd>();
    crowd->prefab = walker;
    crowd->count = 3;
    crowd->area = {4, 4};
    rt->Frames(2);

    std::vector<Wanderer*> ws;
    for (GameObject* c : yard->children())
        if (c != walker) ws.push_back(c->GetComponent<Wanderer>());
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_FALSE(walker->activeSelf());
    // Arrival is noted before the frame and legs are compared after it. A wanderer with 4 legs
    // that starts the frame arrived must end it with 5; one still under way must stay at 4.
    for (int f = 0; f < 10 * 60; ++f) {
        std::vector<int> legs;
        std::vector<bool> arrived;
        for (Wanderer* w : ws) {
            auto* a = w->GetComponent<NavMeshAgent>();
            legs.push_back(w->legs);
            arrived.push_back(a->remainingDistance() <= a->stoppingDistance);
        }
        rt->Frame();
        for (size_t i = 0; i < ws.size(); ++i) {
            ASSERT_EQ(ws[i]->legs, legs[i] + (arrived[i] ? 1 : 0)) << "wanderer " << i << " at frame " << f;
            // Home lies within the area, every point within range of home.
            const glm::vec3 p = ws[i]->gameObject()->position() - yard->position();
            // An area 4 wide reaches 2 from its centre and the range adds 4, so 6 on either axis,
            // with 0.01 for rounding.
            EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), 2.f + 4.f + 0.01f);
        }
    }
    for (Wanderer* w : ws) EXPECT_GE(w->legs, 10);  // legs under 8 units at 8 units a second
}

// The expected number in flight is the smaller of the pool and the count: 8 and 5 give 5, while 3
// and 6 give 3.
struct FountainCase {
    int pool, count, inFlight;
};

class FountainTest : public HelpersTest, public ::testing::WithParamInterface<FountainCase> {};

TEST_P(FountainTest, KeepsItsCoinsInFlightAndGivesThemBackToThePool) {
    const FountainCase c = GetParam();
    auto* cash = rt->CreateObject("Cash")->AddComponent<ResourceManager>();
    std::string err;
    cash->coinPrefab = rt->content().Template("Coin", &err);
    ASSERT_TRUE(cash->coinPrefab) << err;
    cash->initialPool = c.pool;
    GameObject* o = rt->CreateObject("Fountain");
    auto* fountain = o->AddComponent<CoinFountain>();
    fountain->to = rt->CreateObject("To", o);
    fountain->to->SetPosition({10, 0, 0});
    fountain->count = c.count;
    fountain->seconds = 0.25f;
    // Counts active coins in the pool itself, as a check on the fountain's own counter that does
    // not depend on it.
    auto out = [&] {
        int n = 0;
        for (const auto& coin : cash->coinStack) n += coin->gameObject()->activeSelf();
        return n;
    };
    // Half a second is two flights of 0.25 s, so the launches have settled before the exact counts
    // begin.
    rt->Frames(30);  // the first coins go out over one flight
    for (int f = 0; f < 120; ++f) {
        rt->Frame();
        ASSERT_EQ(fountain->inFlight, c.inFlight) << "frame " << f;
        ASSERT_EQ(out(), c.inFlight) << "frame " << f;
    }
    // Coins in flight remain listed in the pool, and a fountain wanting 6 from a pool of 3 must
    // not enlarge it.
    EXPECT_EQ(static_cast<int>(cash->coinStack.size()), c.pool);
    // 150 frames have room for ten flights per coin. Asking for eight leaves slack for the
    // staggered start: at least 40 landings with 5 in flight, 24 with 3.
    EXPECT_GE(fountain->landed, c.inFlight * 8);  // over 2.5 s of 0.25 s flights

    fountain->SetEnabled(false);  // what is up comes down and stays in the pool
    rt->Frames(30);
    EXPECT_EQ(fountain->inFlight, 0);
    EXPECT_EQ(out(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pools, FountainTest,
                         ::testing::Values(FountainCase{8, 5, 5},   // a pool with spares
                                           FountainCase{3, 6, 3}),  // a pool too small: all it has
                         [](const auto& i) {
                             return "pool" + std::to_string(i.param.pool) + "_count" + std::to_string(i.param.count);
                         });

class SwarmTest : public HelpersTest, public ::testing::WithParamInterface<SwarmTween> {};

TEST_P(SwarmTest, EveryCopyLoopsBetweenItsTwoEndsForEver) {
    GameObject* model = rt->CreateObject("Model");
    model->SetActive(false);
    GameObject* o = rt->CreateObject("Swarm");
    auto* swarm = o->AddComponent<TweenSwarm>();
    swarm->prefab = model;
    swarm->count = 4;
    swarm->tween = GetParam();
    // Both kinds of tween are given a travel of exactly 1, y from 0 to 1 and scale from 1 to 2, so
    // one 0 to 1 measure serves either.
    swarm->move = {0, 1, 0};
    swarm->scaleTo = 2.f;
    swarm->seconds = 0.2f;
    rt->Frame();
    ASSERT_EQ(o->childCount(), 4);
    std::vector<glm::vec3> rest;
    // For a move, the position after the first frame is taken as the near end, so the later checks
    // rely on no copy having moved by then.
    for (GameObject* c : o->children()) rest.push_back(c->localPosition());
    // How far along the loop each copy is: 0 at its near end, 1 at its far end.
    auto along = [&](int i) {
        GameObject* c = o->GetChild(i);
        return GetParam() == SwarmTween::Move ? c->localPosition().y - rest[size_t(i)].y : c->localScale().x - 1.f;
    };
    // Each starts at the opposite end from the one expected, so a copy that never gets there
    // cannot pass.
    std::vector<float> lo(4, 1.f), hi(4, 0.f);
    for (int f = 0; f < 5 * 60; ++f) {  // a dozen legs each
        rt->Frame();
        ASSERT_EQ(swarm->running(), 4) << "frame " << f;
        for (int i = 0; i < 4; ++i) {
            const float a = along(i);
            ASSERT_GE(a, -1e-4f) << "copy " << i << " at frame " << f;
            ASSERT_LE(a, 1.f + 1e-4f) << "copy " << i << " at frame " << f;
            // A copy that ran one leg and stopped would keep to a single end for the remaining 240
            // frames and fail below.
            if (f < 60) continue;  // both ends again, well after the first leg
            lo[size_t(i)] = std::min(lo[size_t(i)], a);
            hi[size_t(i)] = std::max(hi[size_t(i)], a);
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(lo[size_t(i)], 0.f, 1e-4f) << "copy " << i;
        EXPECT_NEAR(hi[size_t(i)], 1.f, 1e-4f) << "copy " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwarmTest, ::testing::Values(SwarmTween::Move, SwarmTween::Scale),
                         [](const auto& i) { return std::string(EnumName(i.param)); });

// Counts a level sets are refused at load beyond their bound, in a child under
// a memory limit: without the bound the first frames would make the copies and
// run out of memory.
TEST_F(HelpersTest, HugeCountsAreRefusedAtLoadInBoundedMemory) {
    struct Case {
        const char* component;
        const char* said;
    };
    // Each entry is a component for the Host object, paired with the words its refusal must
    // contain. The -1 tries the lower bound, the rest the upper.
    const Case cases[] = {
        {R"({"type": "Crowd", "prefab": {"ref": "Prefab"}, "count": 2000000000})", "a count from 0 to 10000"},
        {R"({"type": "Crowd", "prefab": {"ref": "Prefab"}, "count": -1})", "a count from 0 to 10000"},
        {R"({"type": "TweenSwarm", "prefab": {"ref": "Prefab"}, "count": 10000000})", "a count from 0 to 10000"},
        {R"({"type": "ResourceManager", "coinPrefab": {"template": "Coin"}, "initialPool": 10000000})",
         "a count from 0 to 10000"},
        {R"({"type": "CoinFountain", "count": 1000000000})", "a count from 0 to 10000"},
        {R"({"type": "ObjectToSpawn", "TotalObjToSpawn": 1000000000, "Patients": [{"ref": "Prefab"}],
             "PatientWayPoint": [{"Waypoint": {"ref": "Host"}}]})",
         "a count from 0 to 1000"},
    };
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/paddock-counts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Files are named by case index, which lets the child find them again. Each stream closes at
    // the end of its statement, so the files are complete before the fork.
    for (size_t i = 0; i < std::size(cases); ++i)
        std::ofstream(dir + "/" + std::to_string(i) + ".json")
            << R"({"objects": [{"name": "Prefab", "active": false}, {"name": "Host", "components": [)"
            << cases[i].component << "]}]}";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The cap is 256 MiB and applies to the child alone. Code 100 lies clear of the case
        // codes, which are index plus one. _exit skips the exit handlers, so the child does not
        // run the parent's test shutdown.
        if (!testing::CapAddressSpace(256u << 20)) _exit(100);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string file = dir + "/" + std::to_string(i) + ".json";
            std::string err;
            if (rt->LoadSceneNow(file, &err)) {
                rt->Frames(120);  // what a level that loads goes on to do
                _exit(static_cast<int>(i) + 1);
            }
            // A refusal counts only if it opens with the file's path and states the allowed range;
            // failing to load for some other reason is reported as that case.
            if (err.rfind(file + ": ", 0) != 0 || err.find(cases[i].said) == std::string::npos) _exit(int(i) + 1);
        }
        _exit(0);
    }
    int status = 0;
    // The directory can go only once the child has ended, since the child reads its files from
    // there.
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    // Death by a signal, such as an abort when memory runs out, leaves no exit code to read.
    ASSERT_TRUE(WIFEXITED(status)) << "the game died";
    const int bad = WEXITSTATUS(status);
    // Turns the code back into a case: 3 names the entry at index 2, and 100 falls outside the
    // list and means the setup failed.
    EXPECT_EQ(bad, 0) << (bad > 0 && bad <= int(std::size(cases)) ? cases[bad - 1].component : "setup failed");
}

}  // namespace
}  // namespace pd
