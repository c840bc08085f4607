// The park with both machines bought and working: frame cost and heap
// allocations while the raw and product models travel, get sprayed and
// dipped, and the piles change. Between frames (outside the timing and the
// count) each machine's inputs are topped up and its products taken, as a
// busy player would, so both machines keep producing for the whole run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/autopilot.h"
#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "platform/runtime.h"
#include "production/building_controller.h"

namespace {

constexpr int kWarmUpFrames = 10 * 60;

struct WorkingPark {
    pd::bench::BenchApp base;
    std::unique_ptr<pd::Runtime> rt;
    pd::app::Autopilot autopilot;
    std::vector<pd::BuildingController*> machines;
    int made = 0;

    WorkingPark() {
        base.store.SetInt("PaintMachineCurrentUpgradeLevel", 0);
        base.store.SetInt("ClothMachineCurrentUpgradeLevel", 0);
        rt = pd::bench::MakeRuntime();
        rt->AddFrameHook([this] { base.services.Pump(); });
        std::string err;
        if (!rt->LoadSceneNow("content/levels/park.json", &err)) std::fprintf(stderr, "%s\n", err.c_str());
        rt->Frames(2);
        rt->activeScene()->ForEach([this](pd::GameObject* o) {
            auto* m = o->GetComponent<pd::BuildingController>();
            if (m && !m->itemsInInventory.empty() && o->activeInHierarchy()) machines.push_back(m);
        });
    }
    ~WorkingPark() { rt.reset(); }
    // The player's part, between frames: the bot's stick, inputs in, products out.
    void Serve() {
        autopilot.Drive(*rt);
        for (pd::BuildingController* m : machines) {
            for (const pd::RequiredItems& pile : m->itemsInInventory)
                if (pile.currentStackCount < 1) m->CanAddItem(pile.itemType);
            while (m->HaveCompletedItems()) {
                m->RemoveProduct();
                ++made;
            }
        }
    }
};

}  // namespace

// One 60 Hz frame of the park with both machines producing.
static void ParkMachinesFrame(benchmark::State& state) {
    WorkingPark park;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        park.Serve();
        park.rt->Frame();
    }
    const int made0 = park.made;
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        park.Serve();
        const auto t0 = std::chrono::steady_clock::now();
        park.rt->Frame();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = pd::bench::Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["machines"] = double(park.machines.size());
    state.counters["products"] = park.made - made0;
}
// 100 s: each machine makes a product about every 6 s.
BENCHMARK(ParkMachinesFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Heap allocations in those frames, over frames that make or destroy no
// object and save no key for the first time (a new key has to be stored):
// median and worst. The cycle itself (starts, sprays, dips, pile
// changes, saved counts) should make none.
static void MachineCycleAllocations(benchmark::State& state) {
    WorkingPark park;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        park.Serve();
        park.rt->Frame();
    }
    std::vector<double> allocs;
    size_t steady = 0;
    const int made0 = park.made;
    for (auto _ : state) {
        park.Serve();
        const size_t objects = park.rt->activeScene()->ObjectCount();
        const size_t keys = park.base.store.KeyCount();
        const size_t a0 = pd_bench_allocations();
        park.rt->Frame();
        const size_t n = pd_bench_allocations() - a0;
        if (park.rt->activeScene()->ObjectCount() != objects || park.base.store.KeyCount() != keys) continue;
        allocs.push_back(double(n));
        ++steady;
    }
    const double worst = allocs.empty() ? 0.0 : *std::max_element(allocs.begin(), allocs.end());
    state.counters["allocs_median"] = pd::bench::Median(allocs);
    state.counters["allocs_max"] = worst;
    state.counters["steady_frames"] = double(steady);
    state.counters["products"] = park.made - made0;
}
BENCHMARK(MachineCycleAllocations)->Iterations(6000)->Unit(benchmark::kMicrosecond);
