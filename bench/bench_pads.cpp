// The park while pads take payments: frame cost with the park gate's pad
// paying tick after accelerating tick (a coin flying to it each tick, the
// popup following it), and the heap allocations of one payment tick of a
// building pad and of the truck pad.
//
// The pad's routine is started as its zone starts it when the truck drives
// on; the truck itself stays in the yard. Between frames, outside the timing,
// the gate's payment is wound back before it completes, so every timed frame
// is a frame of paying.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "core/resource_manager.h"
#include "platform/runtime.h"
#include "player/player_holder.h"
#include "production/building_holder.h"

namespace {

constexpr const char* kPark = "content/levels/park.json";
constexpr int kPlenty = 1000000;

struct PaddedPark {
    pd::bench::BenchApp base;  // first in, last out
    std::unique_ptr<pd::Runtime> rt;
    pd::BuildingHolder* gate = nullptr;
    pd::PlayerHolder* truckPad = nullptr;

    PaddedPark() {
        rt = pd::bench::MakeRuntime();
        rt->AddFrameHook([this] { base.services.Pump(); });
        std::string err;
        if (!rt->LoadSceneNow(std::string(kPark), &err)) std::fprintf(stderr, "%s\n", err.c_str());
        rt->Frames(60);
        if (pd::GameObject* g = rt->Find("Pads/Gate Pad")) gate = g->GetComponent<pd::BuildingHolder>();
        if (pd::GameObject* t = rt->Find("Truck Pad")) truckPad = t->GetComponent<pd::PlayerHolder>();
        if (pd::ResourceManager* cash = pd::ResourceManager::_instance.get()) cash->SetCash(kPlenty);
    }
    ~PaddedPark() { rt.reset(); }
    bool ok() const { return gate && truckPad && pd::ResourceManager::_instance; }
};

using pd::bench::Median;

}  // namespace

// One 60 Hz frame of the park with the gate's pad paying all along.
static void ParkPadPayingFrame(benchmark::State& state) {
    PaddedPark park;
    if (!park.ok()) {
        state.SkipWithError("the park has no gate pad, truck pad or cash manager");
        return;
    }
    park.gate->StartUpgrade();
    std::vector<double> us;
    us.reserve(1 << 14);
    int ticks = 0;
    for (auto _ : state) {
        // Outside the timing: the payment never completes, the cash never runs out.
        if (park.gate->RemainingPayment() < 100) park.gate->pricePaid = 0;
        pd::ResourceManager::_instance->startingCash = kPlenty;
        const int before = park.gate->pricePaid;
        const auto t0 = std::chrono::steady_clock::now();
        park.rt->Frame();
        const auto t1 = std::chrono::steady_clock::now();
        ticks += park.gate->pricePaid != before;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["ticks"] = ticks;
}
// 30 s of paying: the ticks come every 0.05 s once the pad is up to speed.
BENCHMARK(ParkPadPayingFrame)->Iterations(1800)->Unit(benchmark::kMicrosecond);

// Heap allocations of one payment tick, called as the payment routine calls
// it: the gate's (a building pad: cash, the saved payment, a coin flown to the
// pad, a haptic pulse) and the truck pad's (cash and the saved payment).
static void PadTickAllocations(benchmark::State& state) {
    PaddedPark park;
    if (!park.ok()) {
        state.SkipWithError("the park has no gate pad, truck pad or cash manager");
        return;
    }
    // Outside the count: neither pad reaches its price, the amounts stay small.
    auto windBack = [&park] {
        if (park.gate->RemainingPayment() < 100 || park.gate->multiplier > 20) {
            park.gate->pricePaid = 0;
            park.gate->multiplier = 1;
        }
        if (park.truckPad->RemainingPayment() < 2) park.truckPad->pricePaid = 0;
    };
    // Two seconds of ticks first: a pad's saved payment is a new key the first
    // time it is written, and the first time every pool coin is out at once the
    // physics lists grow to hold them all.
    for (int i = 0; i < 120; ++i) {
        windBack();
        park.gate->UnlockBuilding();
        park.truckPad->UpgradePlayer();
        park.rt->Frame();
    }
    std::vector<double> building, truck;
    for (auto _ : state) {
        windBack();
        size_t a0 = pd_bench_allocations();
        park.gate->UnlockBuilding();
        building.push_back(double(pd_bench_allocations() - a0));
        a0 = pd_bench_allocations();
        park.truckPad->UpgradePlayer();
        truck.push_back(double(pd_bench_allocations() - a0));
        park.rt->Frame();  // the coins fly on and land back in the pool
    }
    state.counters["building_allocs_max"] = *std::max_element(building.begin(), building.end());
    state.counters["truck_allocs_max"] = *std::max_element(truck.begin(), truck.end());
    state.counters["allocating_ticks"] =
        double(std::count_if(building.begin(), building.end(), [](double a) { return a > 0; }) +
               std::count_if(truck.begin(), truck.end(), [](double a) { return a > 0; }));
}
BENCHMARK(PadTickAllocations)->Iterations(600)->Unit(benchmark::kMicrosecond);
