// The stress level (content/levels/stress.json) in steady state: 1,000
// dinosaurs roaming, 250 agents wandering (the yard's and the keepers), 1,000
// coins in flight and 10,000 looping tweens, all at once. Each Frame() is timed on its own once
// everything is out; the live counts are read outside the timing and the
// smallest seen is reported, so the table shows the load held every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "dinos/spawn_manager.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "scene_helpers/coin_fountain.h"
#include "scene_helpers/tween_swarm.h"
#include "scene_helpers/wanderer.h"

namespace {

constexpr const char* kStress = "content/levels/stress.json";
constexpr int kDinos = 1000, kAgents = 250, kCoins = 1000, kTweens = 10000;  // agents: the yard's and the keepers
constexpr int kMaxWarmUpFrames = 60 * 60;                                    // everything is out after about 3 s

struct Stress {
    pd::bench::BenchApp base;  // first in, last out
    pd::MemoryStore& store = base.store;
    pd::Services& services = base.services;
    pd::AppServices& app = base.app;
    std::unique_ptr<pd::Runtime> rt;
    std::string error;
    std::vector<pd::Ref<pd::Wanderer>> wanderers;
    std::vector<pd::Ref<pd::CoinFountain>> fountains;
    std::vector<pd::Ref<pd::TweenSwarm>> swarms;

    Stress() {
        rt = pd::bench::MakeRuntime();
        rt->AddFrameHook([this] { services.Pump(); });
        if (!rt->LoadSceneNow(std::string(kStress), &error)) return;
        rt->Frame();  // the starts: crowds, swarms and the coin pool are made
        rt->activeScene()->ForEach([this](pd::GameObject* o) {
            if (auto* w = o->GetComponent<pd::Wanderer>()) wanderers.emplace_back(w);
            if (auto* f = o->GetComponent<pd::CoinFountain>()) fountains.emplace_back(f);
            if (auto* s = o->GetComponent<pd::TweenSwarm>()) swarms.emplace_back(s);
        });
    }
    ~Stress() { rt.reset(); }

    int Dinos() const {
        pd::SpawnManager* m = pd::SpawnManager::instance.get();
        int n = 0;
        if (m)
            for (const auto& d : m->Dinos) n += d && d->activeInHierarchy();
        return n;
    }
    int Agents() const {
        int n = 0;
        for (const auto& w : wanderers) n += w && w->isActiveAndEnabled() && w->walking();
        return n;
    }
    int Coins() const {
        int n = 0;
        for (const auto& f : fountains) n += f ? f->inFlight : 0;
        return n;
    }
    int Tweens() const {
        int n = 0;
        for (const auto& s : swarms) n += s ? s->running() : 0;
        return n;
    }
    bool Full() const { return Dinos() >= kDinos && Coins() >= kCoins && Tweens() >= kTweens; }
};

using pd::bench::Median;

}  // namespace

// One 60 Hz frame of the stress level at full load.
static void StressFrame(benchmark::State& state) {
    Stress s;
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int warm = 0;
    while (!s.Full() && warm < kMaxWarmUpFrames) {
        s.rt->Frame();
        ++warm;
    }
    if (!s.Full()) {
        state.SkipWithError("the stress level never reached its full load");
        return;
    }
    std::vector<double> us, allocs;
    us.reserve(1 << 12);
    allocs.reserve(1 << 12);
    int dinos = kDinos, agents = kAgents, coins = kCoins, tweens = kTweens;
    for (auto _ : state) {
        const size_t a0 = pd_bench_allocations();
        const auto t0 = std::chrono::steady_clock::now();
        s.rt->Frame();
        const auto t1 = std::chrono::steady_clock::now();
        allocs.push_back(double(pd_bench_allocations() - a0));
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        dinos = std::min(dinos, s.Dinos());
        agents = std::min(agents, s.Agents());
        coins = std::min(coins, s.Coins());
        tweens = std::min(tweens, s.Tweens());
    }
    state.counters["median_us"] = Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["allocs_median"] = Median(allocs);
    state.counters["dinos"] = dinos;
    state.counters["agents"] = agents;
    state.counters["coins_in_flight"] = coins;
    state.counters["tweens"] = tweens;
    state.counters["tweens_all"] = double(s.rt->tweens().ActiveCount());  // coin arcs included
    state.counters["objects"] = double(s.rt->activeScene()->ObjectCount());
    state.counters["warmup_frames"] = warm;
}
// 20 s of the level at full load.
BENCHMARK(StressFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// Loading the stress level in a fresh app run (files read, templates built),
// and the first frame after it, whose starts make the crowds, the tween
// swarms' 10,000 copies and the coin pool.
static void StressLoad(benchmark::State& state) {
    std::vector<double> load, first;
    for (auto _ : state) {
        pd::bench::BenchApp base;
        {
            std::unique_ptr<pd::Runtime> made = pd::bench::MakeRuntime();
            pd::Runtime& rt = *made;
            std::string err;
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = rt.LoadSceneNow(std::string(kStress), &err);
            const auto t1 = std::chrono::steady_clock::now();
            rt.Frame();
            const auto t2 = std::chrono::steady_clock::now();
            if (!ok) state.SkipWithError(err.c_str());
            load.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            first.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    }
    state.counters["load_ms"] = Median(load);
    state.counters["first_frame_ms"] = Median(first);
}
BENCHMARK(StressLoad)->Iterations(5)->Unit(benchmark::kMillisecond);
