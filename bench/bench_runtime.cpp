// Runtime frame cost: tweens, routines and event raises at park scale.
//
// Each frame bench times every Frame() on its own, so the median and the tail
// show (a 60 Hz frame holds a 50 Hz fixed step only on some frames); the usual
// Time column is the mean. Every bench also counts heap allocations per
// iteration in steady state, after a few warm-up frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/event.h"
#include "platform/random.h"
#include "platform/path_follower.h"
#include "platform/runtime.h"

namespace pd {

// A behaviour whose member routine resumes every frame, alternating the two
// one-frame waits.
class BenchTicker : public Behaviour {
public:
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
            ++ticks;
            co_await Wait(0.f);
        }
    }
};
PD_COMPONENT(BenchTicker, Behaviour) { t.RoutineOp("Tick", &BenchTicker::Tick); }

// A target for scene-bound event listeners.
class BenchListener : public Behaviour {
public:
    int total = 0;
    void Add(int n) { total += n; }
};
PD_COMPONENT(BenchListener, Behaviour) { t.Op("Add", &BenchListener::Add); }

}  // namespace pd

namespace {

constexpr int kWarmUpFrames = 10;

std::unique_ptr<pd::Runtime> MakeRuntime() {
    return std::make_unique<pd::Runtime>(
        pd::RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
}

// Allocations per iteration: a histogram, so recording never allocates.
class AllocTally {
public:
    void Add(size_t n) {
        counts_[std::min(n, counts_.size() - 1)]++;
        max_ = std::max(max_, n);
        ++total_;
    }
    void Report(benchmark::State& state) const {
        size_t seen = 0, median = 0;
        for (size_t i = 0; i < counts_.size(); ++i) {
            seen += counts_[i];
            if (seen * 2 > total_) {
                median = i;
                break;
            }
        }
        state.counters["allocs_per_frame"] = double(median);
        state.counters["allocs_max"] = double(max_);
    }

private:
    std::array<size_t, 256> counts_{};
    size_t max_ = 0;
    size_t total_ = 0;
};

// Times one Frame() per iteration; reports median, p99 and max in µs and the
// allocations per frame. Callers run the warm-up frames first.
void TimedFrames(benchmark::State& state, pd::Runtime& rt) {
    std::vector<double> us;
    us.reserve(1 << 18);
    AllocTally allocs;
    for (auto _ : state) {
        const size_t a0 = pd_bench_allocations();
        const auto t0 = std::chrono::steady_clock::now();
        rt.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        allocs.Add(pd_bench_allocations() - a0);
        if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    allocs.Report(state);
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}

// Destroying the runtime (scene unload) once, outside the timed loop.
void ReportTeardown(benchmark::State& state, std::unique_ptr<pd::Runtime>& rt) {
    const auto t0 = std::chrono::steady_clock::now();
    rt.reset();
    const auto t1 = std::chrono::steady_clock::now();
    state.counters["teardown_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

// 10,000 plain objects, each moved by a tween that never ends.
static void RuntimeTweens10k(benchmark::State& state) {
    auto rt = MakeRuntime();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        pd::GameObject* o = rt->CreateObject("Mover");
        o->SetPosition({float(i % 100), 0.f, float(i / 100)});
        pd::DoMove(o, {float(i % 100), 5.f, float(i / 100) + 10.f}, 1e6f);
    }
    rt->Frames(kWarmUpFrames);
    TimedFrames(state, *rt);
    state.counters["tweens"] = double(rt->tweens().ActiveCount());
    ReportTeardown(state, rt);
}
BENCHMARK(RuntimeTweens10k)->ArgName("tweens")->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 objects each bobbing for ever on a chain of yoyo tweens, as the
// stress level's swarms do: every leg's completion starts the next one, the
// loops out of step, so after a while the tweens run in an order that has
// little to do with where their records and objects lie.
static void RuntimeTweensLooping10k(benchmark::State& state) {
    auto rt = MakeRuntime();
    const int n = int(state.range(0));
    struct Loop {
        pd::GameObject* object;
        glm::vec3 rest;
        bool out;
    };
    std::vector<Loop> loops;
    loops.reserve(size_t(n));
    std::function<pd::Tween(size_t)> leg = [&](size_t i) {
        Loop& l = loops[i];
        l.out = !l.out;
        return pd::DoLocalMove(l.object, l.out ? l.rest + glm::vec3(0.f, 0.6f, 0.f) : l.rest, 1.5f)
            .SetEase(pd::Ease::InOutSine)
            .OnComplete([&leg, i] { leg(i); });
    };
    pd::Random random(7);
    for (int i = 0; i < n; ++i) {
        pd::GameObject* o = rt->CreateObject("Bobber");
        o->SetLocalPosition({float(i % 100), 0.f, float(i / 100)});
        loops.push_back({o, o->localPosition(), false});
        leg(size_t(i)).SetDelay(random.Range(0.f, 1.5f));  // out of step
    }
    // Long enough for every loop to have restarted a few times.
    rt->Frames(kWarmUpFrames + 600);
    TimedFrames(state, *rt);
    state.counters["tweens"] = double(rt->tweens().ActiveCount());
    ReportTeardown(state, rt);
}
BENCHMARK(RuntimeTweensLooping10k)->ArgName("tweens")->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 routines resuming every frame. owners = behaviours (one per object)
// that start them: 10,000 is one routine per dinosaur, 100 isolates the
// routine pass from the per-behaviour update dispatch.
static void RuntimeRoutines10k(benchmark::State& state) {
    auto rt = MakeRuntime();
    const int owners = int(state.range(0));
    const int perOwner = 10000 / owners;
    for (int i = 0; i < owners; ++i) {
        auto* b = rt->CreateObject("Ticker")->AddComponent<pd::BenchTicker>();
        for (int k = 0; k < perOwner; ++k) b->StartCoroutine(b->Tick());
    }
    std::vector<pd::BenchTicker*> tickers;
    rt->activeScene()->ForEach([&](pd::GameObject* o) { tickers.push_back(o->GetComponent<pd::BenchTicker>()); });
    auto resumes = [&] {
        long n = 0;
        for (auto* t : tickers) n += t->ticks;
        return n;
    };
    rt->Frames(kWarmUpFrames);
    const long before = resumes();
    TimedFrames(state, *rt);
    state.counters["routines"] = double(rt->routines().RunningCount());
    state.counters["resumes_per_frame"] = double(resumes() - before) / double(std::max<int64_t>(1, state.iterations()));
    ReportTeardown(state, rt);
}
BENCHMARK(RuntimeRoutines10k)->ArgName("owners")->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same 10,000 behaviours with no routines: the update dispatch alone
// (Update, LateUpdate and, on 5 frames in 6, FixedUpdate), for comparison.
static void RuntimeIdleBehaviours10k(benchmark::State& state) {
    auto rt = MakeRuntime();
    for (int i = 0; i < 10000; ++i) rt->CreateObject("Idle")->AddComponent<pd::BenchTicker>();
    rt->Frames(kWarmUpFrames);
    TimedFrames(state, *rt);
    ReportTeardown(state, rt);
}
BENCHMARK(RuntimeIdleBehaviours10k)->Unit(benchmark::kMicrosecond);

// One raise of an event with 10 runtime listeners.
static void RuntimeEventRaise10(benchmark::State& state) {
    pd::Event<> ev;
    int hits = 0;
    for (int i = 0; i < 10; ++i) ev.AddListener([&hits] { ++hits; });
    for (int i = 0; i < kWarmUpFrames; ++i) ev.Invoke();
    AllocTally allocs;
    for (auto _ : state) {
        const size_t a0 = pd_bench_allocations();
        ev.Invoke();
        allocs.Add(pd_bench_allocations() - a0);
    }
    benchmark::DoNotOptimize(hits);
    allocs.Report(state);
}
BENCHMARK(RuntimeEventRaise10);

// One raise of an Event<int> bound in scene data to a behaviour's operation
// (the call goes through the type registry), plus one runtime listener.
static void RuntimeEventRaiseIntPersistent(benchmark::State& state) {
    auto rt = MakeRuntime();
    auto* target = rt->CreateObject("Listener")->AddComponent<pd::BenchListener>();
    pd::Event<int> ev;
    pd::PersistentCall call;
    call.target = target->entityId();
    call.targetPath = "Listener";
    call.method = "Add";
    call.op = target->type() ? target->type()->FindOp("Add") : nullptr;
    call.pass = pd::PersistentCall::Pass::EventArg;
    if (!call.op) {
        state.SkipWithError("BenchListener has no Add operation");
        return;
    }
    ev.persistent().push_back(call);
    int hits = 0;
    ev.AddListener([&hits](int n) { hits += n; });
    for (int i = 0; i < kWarmUpFrames; ++i) ev.Invoke(1);
    AllocTally allocs;
    for (auto _ : state) {
        const size_t a0 = pd_bench_allocations();
        ev.Invoke(1);
        allocs.Add(pd_bench_allocations() - a0);
    }
    benchmark::DoNotOptimize(hits);
    allocs.Report(state);
    if (target->total != hits) state.SkipWithError("scene-bound listener missed raises");
}
BENCHMARK(RuntimeEventRaiseIntPersistent);

// 1,000 path followers riding closed curves, each raising its waypoint events
// (one runtime listener each): the follower step and its events.
static void RuntimePathFollowers1k(benchmark::State& state) {
    auto rt = MakeRuntime();
    long reached = 0;
    for (int i = 0; i < 1000; ++i) {
        auto* f = rt->CreateObject("Rider")->AddComponent<pd::PathFollower>();
        const float x = float(i % 40) * 3.f, z = float(i / 40) * 3.f;
        f->points = {{x, 0, z}, {x + 2, 0, z}, {x + 2, 1, z + 2}, {x, 0, z + 2}};
        f->loop = true;
        f->speed = 4.f;
        f->OnWaypointReached.AddListener([&reached](int) { ++reached; });
        f->StartMoving();
    }
    rt->Frames(kWarmUpFrames);
    TimedFrames(state, *rt);
    state.counters["waypoints_per_frame"] = double(reached) / double(std::max<int64_t>(1, state.iterations()));
    ReportTeardown(state, rt);
}
BENCHMARK(RuntimePathFollowers1k)->Unit(benchmark::kMicrosecond);
