/*
 * Times mesh building, path queries, agent stepping and whole frames of scene walkers. The first
 * five benchmarks use one seeded level of boxes and circles: NavBuild100x100 builds it over and
 * over, while the path and agent benchmarks share the single mesh behind Mesh(). Trips, agents and
 * warm-up are prepared before the state loop, so the library times only the loop body.
 * NavWalkers1000 instead runs a Runtime on open ground and reads the clock round each Frame() to
 * report a median and a 99th percentile.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "bench/bench_world.h"
#include "platform/navigation.h"
#include "platform/navigation_components.h"
#include "platform/random.h"
#include "scene_helpers/wanderer.h"

using namespace pd::nav;

namespace {

// A 100 x 100 level with 300 scattered pens, rocks and props.
BuildDesc Level() {
    BuildDesc d;
    d.ground.push_back({glm::vec3(0.f), {100.f, 100.f}});
    d.agentRadius = 0.5f;
    d.cellSize = 0.5f;
    // The fixed seed makes each call describe the same level, so the build benchmark and the
    // shared mesh work on the same obstacles.
    pd::Random r(2024);
    for (int i = 0; i < 300; ++i) {
        glm::vec3 c(r.Range(-48.f, 48.f), 0.f, r.Range(-48.f, 48.f));
        // Odd indices become turned boxes and even ones circles, 150 of each.
        if (i % 2) d.boxes.push_back({c, {r.Range(0.5f, 5.f), r.Range(0.5f, 5.f)}, r.Range(0.f, 3.14159f)});
        else d.circles.push_back({c, r.Range(0.3f, 2.f)});
    }
    return d;
}

// Built on the first call and kept for the rest of the process. Benchmarks call it before their
// loop so that the build never lands in their timing.
NavMesh& Mesh() {
    static NavMesh mesh(Level());
    return mesh;
}

// Corner-to-corner style trips: the long queries are the expensive ones.
std::vector<std::pair<glm::vec3, glm::vec3>> Trips(int count) {
    pd::Random r(7);
    std::vector<std::pair<glm::vec3, glm::vec3>> trips;
    for (int i = 0; i < count; ++i) {
        // The two low bits of i pick the start corner and b takes the opposite one: i = 1 gives sx
        // = 1, sz = -1, so the trip runs from (+x, -z) to (-x, +z). Before snapping, the ends are
        // at least 80 units apart on both axes, about 113 in a straight line.
        float sx = (i & 1) ? 1.f : -1.f, sz = (i & 2) ? 1.f : -1.f;
        glm::vec3 a(sx * r.Range(40.f, 49.f), 0.f, sz * r.Range(40.f, 49.f));
        glm::vec3 b(-sx * r.Range(40.f, 49.f), 0.f, -sz * r.Range(40.f, 49.f));
        // A drawn corner point can fall on an obstacle, so both ends are moved to walkable ground;
        // the level must have some, as the results are dereferenced directly.
        trips.push_back({*Mesh().NearestWalkable(a), *Mesh().NearestWalkable(b)});
    }
    return trips;
}

}  // namespace

static void NavBuild100x100(benchmark::State& state) {
    BuildDesc d = Level();
    NavMesh mesh;
    for (auto _ : state) {
        mesh.Build(d);
        benchmark::DoNotOptimize(mesh.WalkableCells());
    }
}
BENCHMARK(NavBuild100x100)->Unit(benchmark::kMillisecond);

static void NavPathAcross100x100(benchmark::State& state) {
    NavMesh& mesh = Mesh();
    auto trips = Trips(32);
    std::vector<glm::vec3> path;
    size_t i = 0;
    double points = 0;
    for (auto _ : state) {
        const auto& t = trips[i++ % trips.size()];
        benchmark::DoNotOptimize(mesh.FindPath(t.first, t.second, path));
        // Summed over the queries and divided by the iteration count below, giving the average
        // points per path.
        points += static_cast<double>(path.size());
    }
    state.counters["points"] = benchmark::Counter(points, benchmark::Counter::kAvgIterations);
}
BENCHMARK(NavPathAcross100x100)->Unit(benchmark::kMicrosecond);

static void NavPathRandom100x100(benchmark::State& state) {
    NavMesh& mesh = Mesh();
    pd::Random r(3);
    std::vector<std::pair<glm::vec3, glm::vec3>> trips;
    // These ends are drawn over the whole ground and not snapped, so unlike Trips() a query may be
    // short or have an end inside an obstacle.
    for (int i = 0; i < 256; ++i)
        trips.push_back({glm::vec3(r.Range(-50.f, 50.f), 0.f, r.Range(-50.f, 50.f)),
                         glm::vec3(r.Range(-50.f, 50.f), 0.f, r.Range(-50.f, 50.f))});
    std::vector<glm::vec3> path;
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = trips[i++ % trips.size()];
        benchmark::DoNotOptimize(mesh.FindPath(t.first, t.second, path));
    }
}
BENCHMARK(NavPathRandom100x100)->Unit(benchmark::kMicrosecond);

// 200 agents walking long trips. A fixed number of frames so nobody arrives:
// this is the pure per-frame stepping cost.
static void NavAgentStep200(benchmark::State& state) {
    NavMesh& mesh = Mesh();
    auto trips = Trips(200);
    std::vector<Agent> agents;
    agents.reserve(trips.size());
    for (const auto& t : trips) {
        agents.emplace_back(mesh, t.first);
        agents.back().SetSpeed(3.5f);
        agents.back().SetDestination(t.second);
    }
    // The 1,000 iterations set below are 16.7 s of walking, about 58 units at speed 3.5, well
    // short of the 113 or so that a trip spans. Raising the count or the speed far enough would
    // let agents arrive and change what is measured.
    for (auto _ : state) {
        for (Agent& a : agents) a.Step(1.f / 60.f);
        benchmark::DoNotOptimize(agents.front().Position());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(agents.size()));
}
BENCHMARK(NavAgentStep200)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same crowd in steady play: arrivals pick a new random point and re-path.
static void NavAgentStep200WithRepath(benchmark::State& state) {
    NavMesh& mesh = Mesh();
    pd::Random r(5);
    std::vector<Agent> agents;
    agents.reserve(200);
    for (int i = 0; i < 200; ++i) {
        agents.emplace_back(mesh, glm::vec3(r.Range(-48.f, 48.f), 0.f, r.Range(-48.f, 48.f)));
        agents.back().SetSpeed(3.5f);
        agents.back().SetStoppingDistance(0.2f);
        agents.back().SetDestination(*mesh.RandomPointNear(agents.back().Position(), 30.f, r));
    }
    double repaths = 0;
    for (auto _ : state) {
        for (Agent& a : agents) {
            a.Step(1.f / 60.f);
            // The new path is found inside the timed loop, so a frame's cost includes its
            // arrivals; the repaths counter gives their average per frame.
            if (a.RemainingDistance() <= a.StoppingDistance()) {
                a.SetDestination(*mesh.RandomPointNear(a.Position(), 30.f, r));
                ++repaths;
            }
        }
        benchmark::DoNotOptimize(agents.front().Position());
    }
    state.counters["repaths"] = benchmark::Counter(repaths, benchmark::Counter::kAvgIterations);
}
BENCHMARK(NavAgentStep200WithRepath)->Unit(benchmark::kMicrosecond);

// 1,000 plain walkers on an open 100 x 100 field: scene objects with a
// NavMeshAgent and a Wanderer, each walking straight to a random point within
// 30 units of its start and on to the next when it arrives. One Frame() timed
// on its own; the level has nothing else.
static void NavWalkers1000(benchmark::State& state) {
    pd::bench::BenchApp base;
    auto rt = std::make_unique<pd::Runtime>(
        pd::RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    pd::GameObject* ground = rt->CreateObject("Ground");
    ground->AddComponent<pd::NavGround>()->size = {100.f, 100.f};
    rt->EnsureSystem<pd::NavigationSystem>().Rebuild();
    pd::Random r(11);
    for (int i = 0; i < 1000; ++i) {
        pd::GameObject* o = rt->CreateObject("Walker");
        o->SetPosition({r.Range(-45.f, 45.f), 0.f, r.Range(-45.f, 45.f)});
        auto* agent = o->AddComponent<pd::NavMeshAgent>();
        agent->stoppingDistance = 0.2f;
        o->AddComponent<pd::Wanderer>()->range = 30.f;
    }
    for (int i = 0; i < 10; ++i) rt->Frame();
    std::vector<double> us;
    us.reserve(1 << 12);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rt->Frame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // Read after the run, so the total also holds any legs counted during the ten warm-up frames.
    int legs = 0;
    rt->activeScene()->ForEach([&](pd::GameObject* o) {
        if (auto* w = o->GetComponent<pd::Wanderer>()) legs += w->legs;
    });
    state.counters["median_us"] = pd::bench::Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["legs"] = legs;
}
BENCHMARK(NavWalkers1000)->Iterations(1200)->Unit(benchmark::kMicrosecond);
