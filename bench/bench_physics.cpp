/*
 * Times the physics world's step and its ray and sphere queries on seeded layouts. Level scatters
 * statics, circling triggers and optional trucks over a wide ground; Crowds packs triggers round
 * 20 points to show how the step grows with crowding. Both move their triggers by SetPose before
 * stepping the world, and both are stepped for a while before measuring. The query benchmarks then
 * leave their Level still and fire prepared probes at it. Most benchmarks also read the allocation
 * counter before the loop and hand that reading to ReportAllocs after it.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "platform/physics.h"
#include "platform/random.h"

using namespace pd::phys;

namespace {

// Seconds per step, used both to turn the movers and to step the world, so their speeds stay in
// radians per second.
constexpr float kDt = 0.02f;
const glm::quat kNoTurn(1.f, 0.f, 0.f, 0.f);

// A filled level: ground, fences and buildings, and trigger volumes (ranges,
// pickup zones) carried around on circles by code, as tweens and navigation do.
struct Level {
    std::unique_ptr<World> world;
    // A trigger's place on its circle, kept as a cosine and sine. Turning the pair by the fixed
    // step (dc, ds) spares a sin and cos call per mover in every step.
    struct Mover {
        ColliderId id;
        glm::vec3 centre;
        float radius;
        float c, s;    // where on its circle
        float dc, ds;  // one step's turn
    };
    std::vector<Mover> movers;
    std::vector<BodyId> trucks;

    Level(int triggers, int statics, int trucks = 0) {
        world = std::make_unique<World>();
        pd::Random rng(2024);
        ColliderDesc ground;
        ground.shape = Shape::Box({250.f, 1.f, 250.f});
        ground.isStatic = true;
        ground.pose.position = {0.f, -1.f, 0.f};
        world->CreateCollider(ground);
        for (int i = 0; i < statics; ++i) {
            ColliderDesc d;
            // Even indices are thin fences, odd ones bulkier buildings. A box looks the same after
            // half a turn, so angles from 0 to pi cover every heading.
            bool fence = i % 2 == 0;
            d.shape = fence ? Shape::Box({rng.Range(1.f, 4.f), 1.f, 0.1f})
                            : Shape::Box({rng.Range(1.f, 3.f), rng.Range(1.f, 4.f), rng.Range(1.f, 3.f)});
            d.isStatic = true;
            d.layer = 1;
            d.pose.position = {rng.Range(-200.f, 200.f), 1.f, rng.Range(-200.f, 200.f)};
            d.pose.rotation = glm::angleAxis(rng.Range(0.f, 3.14159f), glm::vec3(0.f, 1.f, 0.f));
            world->CreateCollider(d);
        }
        for (int i = 0; i < triggers; ++i) {
            ColliderDesc d;
            d.shape = i % 4 == 0 ? Shape::Capsule(rng.Range(0.5f, 1.5f), 3.f) : Shape::Sphere(rng.Range(0.5f, 2.5f));
            d.isTrigger = true;
            // Layers 2, 3 and 4 in turn. PhysicsCheckSphere's mask 0x1C is 4 + 8 + 16, the bits of
            // these three layers, so change the two together.
            d.layer = 2 + i % 3;
            Mover m;
            m.centre = {rng.Range(-190.f, 190.f), 0.5f, rng.Range(-190.f, 190.f)};
            m.radius = rng.Range(2.f, 8.f);
            float phase = rng.Range(0.f, 6.283f), speed = rng.Range(0.5f, 2.f);
            m.c = std::cos(phase);
            m.s = std::sin(phase);
            // The turn made in one step: speeds of 0.5 to 2 radians per second give 0.01 to 0.04
            // radians.
            m.dc = std::cos(speed * kDt);
            m.ds = std::sin(speed * kDt);
            d.pose.position = m.centre + m.radius * glm::vec3(m.c, 0.f, m.s);
            m.id = world->CreateCollider(d);
            movers.push_back(m);
        }
        // Trucks are drawn from the generator last, so asking for more of them leaves the statics
        // and triggers where they were and the rows stay comparable.
        for (int i = 0; i < trucks; ++i) {
            BodyDesc bd;
            bd.position = {rng.Range(-150.f, 150.f), 2.f, rng.Range(-150.f, 150.f)};
            BodyId b = world->CreateBody(bd);
            ColliderDesc d;
            d.body = b;
            d.shape = i % 2 ? Shape::Box({1.f, 0.75f, 2.f}) : Shape::Capsule(0.75f, 2.f);
            d.pose.position = bd.position;
            world->CreateCollider(d);
            // The description is reused: body, position and layer carry over from the solid shape,
            // and only the shape and the trigger flag change.
            d.shape = Shape::Sphere(3.f);  // its pickup range
            d.isTrigger = true;
            world->CreateCollider(d);
            this->trucks.push_back(b);
        }
    }

    void Move() {
        for (Mover& m : movers) {
            // The angle-sum formulas. The new cosine waits in a local because the sine on the next
            // line still needs the old one; from (1, 0) one step gives (dc, ds).
            float c = m.c * m.dc - m.s * m.ds;
            m.s = m.s * m.dc + m.c * m.ds;
            m.c = c;
            world->SetPose(m.id, m.centre + m.radius * glm::vec3(m.c, 0.f, m.s), kNoTurn);
        }
    }

    void Drive(int step) {
        // Each truck heads somewhere new every couple of seconds, fences or not.
        for (size_t i = 0; i < trucks.size(); ++i) {
            // Each truck turns once per 100 steps (2 s), and the 7-step offset keeps them from all
            // turning together. Truck 3 first turns at step 79, as 79 + 21 = 100. Its heading
            // index is then (0 + 3) % 16 = 3, or 1.178 radians, which gives about 7.7 along x and
            // 18.5 along z. 0.3927 is a sixteenth of a full turn.
            if ((step + int(i) * 7) % 100 != 0) continue;
            float a = float((step / 100 + int(i)) % 16) * 0.3927f;
            glm::vec3 v = world->GetVelocity(trucks[i]);
            // The vertical speed is passed through, so a new heading does not cancel a fall.
            world->SetVelocity(trucks[i], glm::vec3(std::cos(a) * 20.f, v.y, std::sin(a) * 20.f));
        }
    }

    void Step(int step) {
        // Poses and velocities are set before the world steps, so this step already works with
        // them.
        Move();
        Drive(step);
        world->Step(kDt);
    }

    // Long enough for every mover to go once round its circle, so the grid
    // has seen every cell it will touch.
    void WarmUp() {
        // 700 steps are 14 s; the slowest mover, at 0.5 radians per second, turns 7 radians, just
        // over the 6.283 of a full circle. Benchmarks that go on stepping start at step 700 to
        // continue the trucks' schedule; change both numbers together.
        for (int i = 0; i < 700; ++i) Step(i);
    }
};

// Averages the allocations since the reading in before, with the divisor held to at least 1. Call
// it straight after the loop, ahead of the other counters, whose entries in the counter map would
// otherwise be counted too.
void ReportAllocs(benchmark::State& state, size_t before) {
    state.counters["allocs_per_step"] =
        benchmark::Counter(double(pd_bench_allocations() - before) / double(std::max<int64_t>(1, state.iterations())));
}

// Trigger pass cost with 1,000 volumes among 2,000 statics, plus scaling rows.
void PhysicsStepTriggers(benchmark::State& state) {
    Level level(int(state.range(0)), int(state.range(1)));
    level.WarmUp();
    int step = 700;
    size_t events = 0;
    size_t before = pd_bench_allocations();
    for (auto _ : state) {
        level.Step(step++);
        events += level.world->Events().size();
    }
    ReportAllocs(state, before);
    // Pairs are those active after the last step, a snapshot, whereas the events are averaged over
    // all the steps.
    state.counters["pairs"] = double(level.world->ActivePairCount());
    state.counters["events_per_step"] = double(events) / double(std::max<int64_t>(1, state.iterations()));
}
// The first row is the base case. The next three vary only the triggers, from 250 to 4,000, and
// the last has four times the base's statics.
BENCHMARK(PhysicsStepTriggers)
    ->ArgNames({"triggers", "statics"})
    ->Args({1000, 2000})
    ->Args({250, 2000})
    ->Args({2000, 2000})
    ->Args({4000, 2000})
    ->Args({1000, 8000})
    ->Unit(benchmark::kMicrosecond);

// Trucks driving into fences and resting on the ground, with the triggers about.
void PhysicsStepTrucks(benchmark::State& state) {
    Level level(1000, 2000, int(state.range(0)));
    level.WarmUp();
    int step = 700;
    size_t before = pd_bench_allocations();
    for (auto _ : state) level.Step(step++);
    ReportAllocs(state, before);
}
BENCHMARK(PhysicsStepTrucks)->ArgName("trucks")->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// Ray origins and directions made in advance, to keep random draws out of the timed loops. Entries
// pair up by index.
struct Probes {
    std::vector<glm::vec3> origins, dirs;
    explicit Probes(int n) {
        pd::Random rng(99);
        for (int i = 0; i < n; ++i) {
            origins.push_back({rng.Range(-190.f, 190.f), rng.Range(0.5f, 3.f), rng.Range(-190.f, 190.f)});
            glm::vec2 d = rng.InsideUnitCircle();
            glm::vec3 dir(d.x, rng.Range(-0.1f, 0.f), d.y);
            // A draw close to the circle's centre can leave a direction too short to normalise, so
            // it is replaced by the x axis.
            dirs.push_back(glm::length(dir) > 1e-3f ? glm::normalize(dir) : glm::vec3(1.f, 0.f, 0.f));
        }
    }
};

void PhysicsRaycast(benchmark::State& state) {
    Level level(1000, 2000);
    level.WarmUp();
    Probes probes(1024);
    const float length = float(state.range(0));
    size_t i = 0, hits = 0;
    size_t before = pd_bench_allocations();
    for (auto _ : state) {
        auto hit = level.world->Raycast(probes.origins[i], probes.dirs[i], length);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
        // Wraps 1023 back to 0. The mask works because there are 1,024 probes, a power of two; a
        // different probe count needs a different wrap.
        i = (i + 1) & 1023;
    }
    ReportAllocs(state, before);
    state.counters["hit_rate"] = double(hits) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(PhysicsRaycast)->ArgName("length")->Arg(20)->Arg(100);

void PhysicsOverlapSphere(benchmark::State& state) {
    Level level(1000, 2000);
    level.WarmUp();
    Probes probes(1024);
    std::vector<ColliderId> out;
    // Reserved ahead of the first counter reading, so this allocation stays out of the result.
    out.reserve(256);
    const float radius = float(state.range(0));
    size_t i = 0, found = 0;
    size_t before = pd_bench_allocations();
    for (auto _ : state) {
        found += level.world->OverlapSphere(probes.origins[i], radius, kAllLayers, out);
        i = (i + 1) & 1023;
    }
    ReportAllocs(state, before);
    state.counters["found"] = double(found) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(PhysicsOverlapSphere)->ArgName("radius")->Arg(3)->Arg(10);

void PhysicsCheckSphere(benchmark::State& state) {
    Level level(1000, 2000);
    level.WarmUp();
    Probes probes(1024);
    size_t i = 0;
    size_t before = pd_bench_allocations();
    for (auto _ : state) {
        // Triggers only on layers 2..4: a range check against the volumes.
        benchmark::DoNotOptimize(level.world->CheckSphere(probes.origins[i], 3.f, 0x1Cu));
        i = (i + 1) & 1023;
    }
    ReportAllocs(state, before);
}
BENCHMARK(PhysicsCheckSphere);

}  // namespace

namespace {

// Trigger volumes milling round 20 points, as pick zones do round a field's
// waypoints: they meet only the 20 probes that sweep through the crowds, so
// the pass should cost what the colliders cost, not the square of a crowd.
struct Crowds {
    static constexpr int kPoints = 20;
    World world;
    struct Mover {
        ColliderId id;
        glm::vec3 centre;
        float radius, c, s, dc, ds;
    };
    std::vector<Mover> movers;

    explicit Crowds(int triggers) {
        // With these three pairings off, crowd triggers (layer 2) ignore one another, and so do
        // the probes (layer 3). Only crowd against probe is left to report.
        world.SetLayerCollision(2, 2, false);
        world.SetLayerCollision(2, 0, false);
        world.SetLayerCollision(3, 3, false);
        pd::Random rng(77);
        std::vector<glm::vec3> points;
        // A grid of 5 by 4 points, 40 apart: i = 7 lands at x = 0, z = -20. Crowd spheres and
        // probes both reach at most 5 from their point, so neighbouring points never touch.
        for (int i = 0; i < kPoints; ++i)
            points.push_back({float(i % 5) * 40.f - 80.f, 0.5f, float(i / 5) * 40.f - 60.f});
        auto add = [&](glm::vec3 centre, float radius, float size, int layer) {
            ColliderDesc d;
            d.shape = Shape::Sphere(size);
            d.isTrigger = true;
            d.layer = layer;
            float phase = rng.Range(0.f, 6.283f), speed = rng.Range(0.3f, 1.5f);
            // The values follow the field order of Mover, so reordering the fields means
            // reordering these. The id stays empty until the collider exists.
            Mover m{{}, centre, radius, std::cos(phase), std::sin(phase), std::cos(speed * kDt), std::sin(speed * kDt)};
            d.pose.position = centre + radius * glm::vec3(m.c, 0.f, m.s);
            m.id = world.CreateCollider(d);
            movers.push_back(m);
        };
        // Dealt out in turn, so 1,000 triggers put 50 at each point and 4,000 put 200. Each point
        // then gets one probe circling at radius 4.
        for (int i = 0; i < triggers; ++i) add(points[size_t(i % kPoints)], rng.Range(0.2f, 3.f), 2.f, 2);
        for (const glm::vec3& p : points) add(p, 4.f, 1.f, 3);
    }

    void Step() {
        for (Mover& m : movers) {
            float c = m.c * m.dc - m.s * m.ds;
            m.s = m.s * m.dc + m.c * m.ds;
            m.c = c;
            world.SetPose(m.id, m.centre + m.radius * glm::vec3(m.c, 0.f, m.s), kNoTurn);
        }
        world.Step(kDt);
    }
};

// One step of the crowds, the movers' SetPose calls included; median of the steps.
void PhysicsStepCrowds(benchmark::State& state) {
    Crowds crowds(int(state.range(0)));
    for (int i = 0; i < 300; ++i) crowds.Step();
    std::vector<double> us;
    // Room for far more than the 2,000 iterations, so storing the times adds nothing to the
    // allocation count.
    us.reserve(1 << 14);
    size_t before = pd_bench_allocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        crowds.Step();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportAllocs(state, before);
    state.counters["median_us"] = pd::bench::Median(us);
    state.counters["pairs"] = double(crowds.world.ActivePairCount());
}
BENCHMARK(PhysicsStepCrowds)->ArgName("triggers")->Arg(1000)->Arg(4000)->Iterations(2000);

// How the crowded step grows: 4,000 triggers against 1,000, stepped in turn
// so both see the same machine load; the median of the per-step ratios.
void PhysicsCrowdScaling(benchmark::State& state) {
    Crowds small(1000), large(4000);
    for (int i = 0; i < 300; ++i) {
        small.Step();
        large.Step();
    }
    std::vector<double> ratios;
    ratios.reserve(1 << 12);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        small.Step();
        const auto t1 = std::chrono::steady_clock::now();
        large.Step();
        const auto t2 = std::chrono::steady_clock::now();
        using Seconds = std::chrono::duration<double>;
        // Four times the triggers should give about 4 if the cost follows the number of colliders,
        // and about 16 if it follows the square of a crowd.
        ratios.push_back(Seconds(t2 - t1).count() / Seconds(t1 - t0).count());
    }
    state.counters["ratio"] = pd::bench::Median(ratios);
}
BENCHMARK(PhysicsCrowdScaling)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
