// The park with its customers at work: both hangers bought, twenty customers
// in the pool, the hangers' racks refilled whenever they run empty (between
// frames, as a keeper or the truck would), so customers keep walking in,
// buying and walking out. Frame cost and heap allocations in frames that
// make or destroy no object.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_handler.h"
#include "platform/runtime.h"
#include "player/stacking.h"

namespace {

constexpr const char* kPark = "content/levels/park.json";
constexpr int kCustomers = 20;
constexpr int kWarmUpFrames = 60 * 60;  // everybody has come in and been served at least once

struct ParkWithCustomers {
    pd::bench::BenchApp base;  // first in, last out
    std::unique_ptr<pd::Runtime> rt;
    std::vector<pd::ClothHanger*> hangers;

    ParkWithCustomers() {
        base.store.SetInt("Hanger1CurrentUpgradeLevel", 0);
        base.store.SetInt("Hanger2CurrentUpgradeLevel", 0);
        rt = pd::bench::MakeRuntime();
        rt->AddFrameHook([this] { base.services.Pump(); });
        std::string err;
        if (!rt->LoadSceneNow(std::string(kPark), &err)) std::fprintf(stderr, "%s\n", err.c_str());
        if (pd::CustomerHandler* pool = pd::CustomerHandler::_instance.get()) {
            pool->initialCustToPool = kCustomers;  // before its start makes the pool
            pool->maxCustToWait = kCustomers;
        }
        rt->Frame();  // the pads bring the hangers into play
        rt->activeScene()->ForEach([&](pd::GameObject* o) {
            if (auto* h = o->GetComponent<pd::ClothHanger>()) hangers.push_back(h);
        });
    }
    ~ParkWithCustomers() { rt.reset(); }
    // Every slot of an empty rack shows its shirt again.
    void Restock() {
        for (pd::ClothHanger* h : hangers) {
            pd::ObjectStackController* st = h->stackController.get();
            if (!st || st->ObjectToModify.currentStackCount >= 0) continue;
            int n = 0;
            for (auto& so : st->ObjectToModify.stackedRawMaterials)
                if (auto* slot = so ? so->GetComponent<pd::StackSlot>() : nullptr) {
                    slot->item[0].item->SetActive(true);
                    slot->isActive = true;
                    ++n;
                }
            st->ObjectToModify.currentStackCount = n - 1;
        }
    }
    int Walking() const {
        int n = 0;
        if (pd::CustomerHandler* pool = pd::CustomerHandler::_instance.get())
            for (const auto& c : pool->pool()) n += c->gameObject()->activeSelf() && c->navmesh->IsMoving();
        return n;
    }
    int Active() const {
        pd::CustomerHandler* pool = pd::CustomerHandler::_instance.get();
        return pool ? pool->GetActiveCustomers() : 0;
    }
    void WarmUp() {
        for (int f = 0; f < kWarmUpFrames; ++f) {
            Restock();
            rt->Frame();
        }
    }
};

using pd::bench::Median;

}  // namespace

// One 60 Hz frame of the park with twenty customers coming and going.
static void ParkCustomersFrame(benchmark::State& state) {
    ParkWithCustomers park;
    park.WarmUp();
    std::vector<double> us, walking;
    us.reserve(1 << 14);
    for (auto _ : state) {
        park.Restock();
        walking.push_back(park.Walking());
        const auto t0 = std::chrono::steady_clock::now();
        park.rt->Frame();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = Median(us);
    state.counters["p99_us"] = pd::bench::Percentile(us, 99);
    state.counters["walking_median"] = Median(walking);
    state.counters["in_play"] = park.Active();
    state.counters["hangers"] = double(park.hangers.size());
}
BENCHMARK(ParkCustomersFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

static void ParkCustomersSteadyAllocations(benchmark::State& state) {
    ParkWithCustomers park;
    park.WarmUp();
    std::vector<double> allocs;
    for (auto _ : state) {
        park.Restock();
        const size_t objects = park.rt->activeScene()->ObjectCount();
        const size_t a0 = pd_bench_allocations();
        park.rt->Frame();
        const size_t made = pd_bench_allocations() - a0;
        if (park.rt->activeScene()->ObjectCount() == objects) allocs.push_back(double(made));
    }
    double worst = 0;
    for (double a : allocs) worst = a > worst ? a : worst;
    state.counters["allocs_median"] = Median(allocs);
    state.counters["allocs_max"] = worst;
}
BENCHMARK(ParkCustomersSteadyAllocations)->Iterations(6000)->Unit(benchmark::kMicrosecond);
