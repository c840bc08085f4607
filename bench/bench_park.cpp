// The park at play: frame cost with the loop running (catching, dropping,
// coins flying, every dinosaur walking), heap allocations in frames that make
// or destroy no object, and the time to load the park.
//
// The autoplay bot drives the truck, as in `paddock-game sim --autoplay`: it
// reads the scene and picks a stick value before each frame, outside the
// timing and the allocation count. Each frame bench times every Frame() on its
// own and reports the median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/autopilot.h"
#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "core/resource_manager.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace {

constexpr const char* kPark = "content/levels/park.json";
constexpr int kWarmUpFrames = 10 * 60;  // the fields fill and the first catch is under way

struct Park {
    pd::bench::BenchApp base;  // first in, last out
    pd::MemoryStore& store = base.store;
    pd::Services& services = base.services;
    pd::AppServices& app = base.app;
    std::unique_ptr<pd::Runtime> rt;
    pd::app::Autopilot autopilot;
    bool hookDrives = true;  // timed loops drive outside the timed frame instead

    Park() {
        rt = pd::bench::MakeRuntime();
        rt->AddFrameHook([this] { services.Pump(); });
        rt->AddFrameHook([this] {
            if (hookDrives) Drive();
        });
        std::string err;
        if (!rt->LoadSceneNow(std::string(kPark), &err)) std::fprintf(stderr, "%s\n", err.c_str());
    }
    ~Park() { rt.reset(); }
    // One step of the bot, fed in as the headless runner does, between frames.
    void Drive() { autopilot.Drive(*rt); }
    int Placed() const {
        int n = 0;
        for (const auto& e : app.eventsSent) n += e.rfind("ObjectDroped:", 0) == 0;
        return n;
    }
    int Caught() const {
        int n = 0;
        for (const auto& e : app.eventsSent) n += e.rfind("ObjectPicked:", 0) == 0;
        return n;
    }
};

using pd::bench::Median;

}  // namespace

// One 60 Hz frame of the park with the truck catching and delivering.
static void ParkFrame(benchmark::State& state) {
    Park park;
    park.rt->Frames(kWarmUpFrames);
    const int caught0 = park.Caught(), placed0 = park.Placed();
    std::vector<double> us;
    us.reserve(1 << 16);
    park.hookDrives = false;
    for (auto _ : state) {
        park.Drive();  // the player's thumb, not the game: outside the timing
        const auto t0 = std::chrono::steady_clock::now();
        park.rt->Frame();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["caught"] = park.Caught() - caught0;
    state.counters["placed"] = park.Placed() - placed0;
    state.counters["cash"] = pd::ResourceManager::_instance ? pd::ResourceManager::_instance->startingCash : 0;
}
// 100 s of play after the warm-up; caught and placed say how much of the loop it saw.
BENCHMARK(ParkFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Heap allocations in the frames of that play that make or destroy no
// object (no spawn, no catch landing): median and worst.
static void ParkSteadyAllocations(benchmark::State& state) {
    Park park;
    park.rt->Frames(kWarmUpFrames);
    std::vector<double> allocs;
    size_t steady = 0, other = 0;
    park.hookDrives = false;
    for (auto _ : state) {
        park.Drive();
        const size_t objects = park.rt->activeScene()->ObjectCount();
        const size_t a0 = pd_bench_allocations();
        park.rt->Frame();
        const size_t made = pd_bench_allocations() - a0;
        if (park.rt->activeScene()->ObjectCount() == objects) {
            allocs.push_back(double(made));
            ++steady;
        } else {
            ++other;
        }
    }
    const double worst = allocs.empty() ? 0.0 : *std::max_element(allocs.begin(), allocs.end());
    state.counters["allocs_median"] = Median(allocs);
    state.counters["allocs_max"] = worst;
    state.counters["steady_frames"] = double(steady);
    state.counters["spawn_frames"] = double(other);
}
BENCHMARK(ParkSteadyAllocations)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Loading the park: the first load of an app run (files read, templates
// built) and a reload (what a truck's death costs).
static void ParkLoad(benchmark::State& state) {
    std::vector<double> first, again;
    for (auto _ : state) {
        pd::bench::BenchApp base;
        {
            std::unique_ptr<pd::Runtime> made = pd::bench::MakeRuntime();
            pd::Runtime& rt = *made;
            std::string err;
            auto t0 = std::chrono::steady_clock::now();
            bool ok = rt.LoadSceneNow(std::string(kPark), &err);
            auto t1 = std::chrono::steady_clock::now();
            rt.Frame();
            auto t2 = std::chrono::steady_clock::now();
            ok = ok && rt.LoadSceneNow(std::string(kPark), &err);
            auto t3 = std::chrono::steady_clock::now();
            if (!ok) state.SkipWithError(err.c_str());
            first.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            again.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        }
    }
    state.counters["first_load_ms"] = Median(first);
    state.counters["reload_ms"] = Median(again);
}
BENCHMARK(ParkLoad)->Iterations(10)->Unit(benchmark::kMillisecond);
