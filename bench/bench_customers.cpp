// The park with its customers at work: both hangers bought, twenty customers
// in the pool, the hangers' racks refilled whenever they run empty (between
// frames, as a keeper or the truck would), so customers keep walking in,
// buying and walking out. Frame cost and heap allocations in frames that
// make or destroy no object. The same with both keepers at work too: the
// machines bought, the dye machine's plain tees topped up and its shirts
// taken between frames, so the berry and paint lines never run dry.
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
#include "production/building_controller.h"
#include "staff/staff_controller.h"

namespace {

constexpr const char* kPark = "content/levels/park.json";
constexpr int kCustomers = 20;
constexpr int kWarmUpFrames = 60 * 60;  // everybody has come in and been served at least once

struct ParkWithCustomers {
    pd::bench::BenchApp base;  // first in, last out
    std::unique_ptr<pd::Runtime> rt;
    std::vector<pd::ClothHanger*> hangers;
    std::vector<pd::StaffController*> keepers;
    pd::BuildingController* paintMachine = nullptr;  // with keepers: where the lines meet
    pd::BuildingController* dyeMachine = nullptr;    // and where they end

    explicit ParkWithCustomers(bool withKeepers = false) {
        base.store.SetInt("Hanger1CurrentUpgradeLevel", 0);
        base.store.SetInt("Hanger2CurrentUpgradeLevel", 0);
        if (withKeepers) {
            base.store.SetInt("PaintMachineCurrentUpgradeLevel", 0);
            base.store.SetInt("ClothMachineCurrentUpgradeLevel", 0);
            base.store.SetInt("BerryKeeperCurrentItemCountRawMaterial", 1);
            base.store.SetInt("BerryKeeperCurrentUpgradeLevelRawMaterial", 1);
            base.store.SetInt("PaintKeeperCurrentItemCountPaint", 1);
            base.store.SetInt("PaintKeeperCurrentUpgradeLevelPaint", 1);
        }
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
            if (auto* k = o->GetComponent<pd::StaffController>(); k && o->activeInHierarchy()) keepers.push_back(k);
            auto* m = o->GetComponent<pd::BuildingController>();
            if (!withKeepers || !m || !o->activeInHierarchy()) return;
            if (m->itemsInInventory.size() > 1) dyeMachine = m;
            else if (m->itemsInInventory.size() == 1) paintMachine = m;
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
        // Neither keeper waits on a machine's pace: a full input pile loses an
        // item, an empty product pile of the paint machine gains a pot. The
        // truck's part: plain tees into the dye machine, dino tees out.
        for (pd::BuildingController* m : {paintMachine, dyeMachine}) {
            if (!m) continue;
            bool full = false;
            for (const pd::RequiredItems& pile : m->itemsInInventory) full = full || !pile.CanAddMoreObjects();
            if (full) {
                m->RemoveRawMaterial();
                m->MoveStaff();
            }
        }
        if (pd::BuildingController* m = paintMachine; m && !m->HaveCompletedItems()) m->AddProduct();
        if (pd::BuildingController* m = dyeMachine) {
            for (const pd::RequiredItems& pile : m->itemsInInventory)
                if (pile.itemType == pd::ItemTypes::Cloth_Raw && pile.currentStackCount < 1)
                    m->CanAddItem(pile.itemType);
            while (m->HaveCompletedItems()) m->RemoveProduct();
        }
    }
    int KeepersWalking() const {
        int n = 0;
        for (const pd::StaffController* k : keepers) n += k->navmesh && k->navmesh->IsMoving();
        return n;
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

// One 60 Hz frame of the park with twenty customers coming and going (and,
// with keepers, both keepers at work).
void CustomersFrame(benchmark::State& state, bool withKeepers) {
    ParkWithCustomers park(withKeepers);
    park.WarmUp();
    std::vector<double> us, walking, keepersWalking;
    us.reserve(1 << 14);
    for (auto _ : state) {
        park.Restock();
        walking.push_back(park.Walking());
        keepersWalking.push_back(park.KeepersWalking());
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
    if (withKeepers) {
        state.counters["keepers"] = double(park.keepers.size());
        // Of the frames, the share with both keepers walking.
        double both = 0;
        for (double k : keepersWalking) both += k >= 2;
        state.counters["keepers_walking_share"] = keepersWalking.empty() ? 0 : both / double(keepersWalking.size());
        state.counters["keepers_walking_median"] = Median(keepersWalking);
    }
}

void CustomersSteadyAllocations(benchmark::State& state, bool withKeepers) {
    ParkWithCustomers park(withKeepers);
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

}  // namespace

static void ParkCustomersFrame(benchmark::State& state) { CustomersFrame(state, false); }
BENCHMARK(ParkCustomersFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);
static void ParkCustomersSteadyAllocations(benchmark::State& state) { CustomersSteadyAllocations(state, false); }
BENCHMARK(ParkCustomersSteadyAllocations)->Iterations(6000)->Unit(benchmark::kMicrosecond);
static void ParkStaffFrame(benchmark::State& state) { CustomersFrame(state, true); }
BENCHMARK(ParkStaffFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);
static void ParkStaffSteadyAllocations(benchmark::State& state) { CustomersSteadyAllocations(state, true); }
BENCHMARK(ParkStaffSteadyAllocations)->Iterations(6000)->Unit(benchmark::kMicrosecond);
