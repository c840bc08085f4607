/*
 * Tests the running game against its own rules once a frame and returns a text for a broken one,
 * or an empty string while they hold. Check counts the frame, samples the heap once a second, then
 * tests the truck, the stacks, the keepers, the customers and the cash before it compares object,
 * routine and tween counts with the first minute's peaks. Records of keepers and customers carry
 * over between frames, and times are counted in frames at 60 to the second, so Check must run once
 * for each simulated frame. Summary turns the peaks and records into a line of text.
 */
#include "app/headless/invariants.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/game_types.h"
#include "core/resource_manager.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_handler.h"
#include "platform/runtime.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include <glm/geometric.hpp>
#include "production/building_controller.h"
#include "staff/staff_controller.h"
#include "staff/staff_handler.h"
#include "stations/object_stack_controller.h"

// Live heap bytes for the soak: the sanitizer's count under ASan (its
// allocator replaces malloc), glibc's otherwise.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PADDOCK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(PADDOCK_ASAN)
// Clang answers through __has_feature, GCC through __SANITIZE_ADDRESS__; both end in one macro.
// The __has_feature tests are nested because a preprocessor that lacks it can't parse the call on
// the same line.
#define PADDOCK_ASAN 1
#endif
#if defined(PADDOCK_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
// mallinfo2 belongs to glibc. With neither macro set HeapBytes returns nothing, and the heap check
// then passes.
#define PADDOCK_MALLINFO 1
#endif

namespace pd::app {
namespace {
// Live heap bytes; none where they cannot be read (the browser).
std::optional<size_t> HeapBytes() {
#if defined(PADDOCK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(PADDOCK_MALLINFO)
    // mallinfo2 reports sizes as size_t; the older mallinfo uses int, which wraps on large heaps.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small blocks, and the large ones malloc maps on its own
#else
    return std::nullopt;
#endif
}

// Close enough to the point it last set out for to exchange there.
bool AtTarget(const StaffController& k) {
    const GameObject* target = k.target.get();
    // The distance is measured in all three axes, and exactly 2.5 still counts as there. A keeper
    // without a target is not at one.
    return target && glm::distance(target->position(), k.gameObject()->position()) <= 2.5f;
}

// Whether a loaded keeper's line is held up ahead of it: no drop point of its
// line has room for a kind it carries (a full machine waiting on its other input).
bool NowhereToDeliver(const StaffController& k, const PlayerStackController& inv) {
    const PicknDrop* points = k.Points();
    // A keeper with no route points has no drop to wait for, so it counts as held up.
    if (!points) return true;
    for (const Ref<GameObject>& drop : points->drop) {
        const BuildingController* machine = drop ? drop->GetComponentInParent<BuildingController>() : nullptr;
        if (!machine) continue;
        // Room and load must meet in the same pile: a machine with space for one kind doesn't help
        // a keeper that carries only another.
        for (const RequiredItems& pile : machine->itemsInInventory)
            if (pile.CanAddMoreObjects() && inv.CountOf(pile.itemType) > 0) return false;
    }
    return true;
}

// Whether a keeper standing at `target` could exchange there now: loaded at a
// machine with room for a kind it carries, or waiting with room at a source
// that holds something.
bool CanExchange(const StaffController& k, const PlayerStackController& inv) {
    if (!AtTarget(k)) return false;
    GameObject* target = k.target.get();
    BuildingController* machine = target->GetComponentInParent<BuildingController>();
    if (k.helperState == HelperState::Placed && machine) {
        // Standing at the machine is not enough: it must have this keeper as its current dropper.
        // Another one in that place means this keeper is waiting its turn.
        if (machine->dropStaffController.get() != &k) return false;
        for (const RequiredItems& pile : machine->itemsInInventory)
            if (pile.CanAddMoreObjects() && inv.CountOf(pile.itemType) > 0) return true;
        // A loaded keeper at a machine ends here, so it is not tested as one waiting to pick up.
        return false;
    }
    if (k.helperState != HelperState::WaitingForObject || !inv.CanAddObject()) return false;
    // As a source, a machine must have this keeper as its current picker and a finished product to
    // give.
    if (machine)
        return machine->pickupStaffController.get() == &k && machine->completedProduct.DoesHaveRequiredMaterials();
    const ObjectStackController* station = target->GetComponentInParent<ObjectStackController>();
    // An index of 0 is already one item; -1 is an empty station.
    return station && station->ObjectToModify.currentStackCount >= 0;
}

}  // namespace

// Walks the keepers in scene order and builds this frame's records in a new list, which replaces
// keepers_ only when nothing is broken. The scene is used without a test, so the caller must have
// made sure there is one, as Check does.
std::string Invariants::CheckKeepers(Runtime& rt) {
    std::vector<Keeper> seen;
    std::string broken;
    size_t i = 0;
    rt.activeScene()->ForEach([&](GameObject* o) {
        auto* k = o->GetComponent<StaffController>();
        if (!k) return;
        // A keeper is matched to its earlier record by its place in the walk, so ForEach must
        // visit keepers in a steady order. One with no earlier record starts fresh with its name.
        Keeper w = i < keepers_.size() ? keepers_[i] : Keeper{o->name()};
        ++i;
        const PlayerStackController* inv = k->playerStackController.get();
        // ForEach runs to its end, so once a fault is found the later keepers are only counted.
        if (inv && broken.empty()) {
            int sum = 0;
            for (const auto& [kind, n] : inv->itemsinStack) {
                if (n < 0) broken = o->name() + " carries " + std::to_string(n) + " of " + std::string(EnumName(kind));
                sum += n;
            }
            // The total is stored apart from the counts per kind, and the two must agree: 2 of one
            // kind and 1 of another need a total of 3.
            if (broken.empty() && (inv->totalObjectsStored < 0 || inv->totalObjectsStored != sum))
                broken = o->name() + "'s total " + std::to_string(inv->totalObjectsStored) + " is not its kinds' sum";
            const int carried = inv->totalObjectsStored;
            // A cycle runs from empty hands to empty hands: it starts when the load rises from 0.
            if (w.carried == 0 && carried > 0) {
                w.cycleStart = frames;
                w.waited = 0;
            }
            // The load is back to 0, so the cycle ends, and time held up is taken off. Loaded at
            // frame 600 and empty at 1500 with 300 frames waited makes a cycle of 600 frames, or
            // 10 s.
            if (w.carried > 0 && carried == 0 && w.cycleStart >= 0) {
                ++w.cycles;
                w.longestCycle = std::max(w.longestCycle, frames - w.cycleStart - w.waited);
                w.longestWait = std::max(w.longestWait, w.waited);
            }
            w.carried = carried;
            // The state after this frame is what counts here, so a keeper that has just delivered
            // is judged by its new load.
            const bool able = o->activeInHierarchy() && CanExchange(*k, *inv);
            // Standing loaded where its line is held up ahead: a wait, not work.
            if (carried > 0 && w.cycleStart >= 0 && !able && AtTarget(*k) && NowhereToDeliver(*k, *inv)) ++w.waited;
            // A single frame without a possible exchange clears the clock, so a keeper is reported
            // only after an unbroken stretch longer than the limit.
            if (!able) w.ableSince = -1;
            else if (w.ableSince < 0) w.ableSince = frames;
            else if (broken.empty() && frames - w.ableSince > kKeeperStuckSeconds * 60)
                broken = o->name() + " stood " + std::to_string(kKeeperStuckSeconds) + " s where it could exchange";
        }
        // Keepers without a stack are recorded as well, so that the size of the list is the number
        // of keepers.
        seen.push_back(w);
    });
    if (!broken.empty()) return broken;
    // The start-up scene has none; the level keeps its number through reloads.
    if (!keepers_.empty() && seen.size() != keepers_.size())
        return "keepers: " + std::to_string(seen.size()) + ", not " + std::to_string(keepers_.size());
    // The first non-empty list sets the expected number; from then on a scene with fewer, more or
    // no keepers is reported above.
    keepers_ = std::move(seen);
    return {};
}

std::string Invariants::CheckCustomers(Runtime& rt) {
    CustomerHandler* handler = CustomerHandler::_instance.get();
    if (!handler || handler->pool().empty()) return {};
    const std::vector<Ref<CustomerController>>& pool = handler->pool();
    // The first size seen is the one the pool must keep for the whole run, reloads included.
    if (customerPool_ == 0) customerPool_ = pool.size();
    if (pool.size() != customerPool_)
        return "the customer pool holds " + std::to_string(pool.size()) + ", not " + std::to_string(customerPool_);
    // A reload makes a new pool: visits under way in the old one end with it, unfinished.
    if (poolOwner_ != handler || poolLoad_ != rt.reloads()) {
        // The reload count is compared along with the pointer because a new handler can be given
        // the old one's address.
        poolOwner_ = handler;
        poolLoad_ = rt.reloads();
        visits_.assign(pool.size(), Visit{});
    }
    int inPlay = 0;
    for (size_t i = 0; i < pool.size(); ++i) {
        const CustomerController* c = pool[i].get();
        // Customers are numbered from 1 in the message. This return also guarantees that the later
        // loop over the pool meets no empty reference.
        if (!c) return "customer " + std::to_string(i + 1) + " of the pool is gone";
        const std::string& name = c->gameObject()->name();
        if (const PlayerStackController* inv = c->stackController.get()) {
            int sum = 0;
            for (const auto& [kind, n] : inv->itemsinStack) {
                if (n < 0) return name + " carries " + std::to_string(n) + " of " + std::string(EnumName(kind));
                sum += n;
            }
            if (inv->totalObjectsStored < 0 || inv->totalObjectsStored != sum)
                return name + "'s total " + std::to_string(inv->totalObjectsStored) + " is not its kinds' sum";
        }
        Visit& v = visits_[i];
        const bool in = c->gameObject()->activeSelf();
        inPlay += in;
        // Leaving play closes the visit, with its waiting taken off the length, and clears the
        // record so that the same pooled customer can start another.
        if (!in) {
            if (v.start >= 0) {
                ++visitsDone_;
                longestVisit_ = std::max(longestVisit_, frames - v.start - v.waited);
                longestWaited_ = std::max(longestWaited_, v.waited);
            }
            v = Visit{};
            continue;
        }
        if (v.start < 0) v.start = frames;
        // Owed an item where it stands: the rack is empty (a wait for stock) or it is served soon.
        const ClothHanger* h = c->targetHanger();
        const ObjectStackController* rack = h ? h->stackController.get() : nullptr;
        // Being owed takes all of these: the waiting state, a hanger, a positive debt there and a
        // stack behind the hanger.
        const bool owed = c->GetCustomerState() == CustomerState::WaitingForCloth && h && h->OwedTo(c) > 0 && rack;
        const bool noPlace = c->GetCustomerState() == CustomerState::Waiting;
        // Waiting covers a customer with no place yet and one at an empty rack. An empty rack with
        // a pickup still running is left out, since an item is then on its way.
        if (noPlace || (owed && rack->ObjectToModify.currentStackCount < 0 && !rack->pickupRunning)) ++v.waited;
        // The stuck clock runs only while an item is owed and the rack holds at least one, index 0
        // or more; an empty rack resets it.
        if (!owed || rack->ObjectToModify.currentStackCount < 0) v.ableSince = -1;
        else if (v.ableSince < 0) v.ableSince = frames;
        else if (frames - v.ableSince > kCustomerStuckSeconds * 60)
            return name + " waited " + std::to_string(kCustomerStuckSeconds) + " s at " + h->gameObject()->name() +
                   " with shirts on its rack";
    }
    // The handler keeps its own count of active customers, which must match the objects found
    // switched on above.
    if (handler->GetActiveCustomers() != inPlay)
        return "the pool counts " + std::to_string(handler->GetActiveCustomers()) + " customers in play, not " +
               std::to_string(inPlay);
    // A hanger's taken places are the customers it has sent for: walking to it or waiting there.
    for (const Ref<ClothHanger>& ref : handler->hangers) {
        const ClothHanger* h = ref.get();
        if (!h) continue;
        int sent = 0;
        for (const Ref<CustomerController>& c : pool)
            sent += c->gameObject()->activeSelf() && c->targetHanger() == h &&
                    c->GetCustomerState() == CustomerState::WaitingForCloth;
        // With 4 places and 1 free, 3 customers must have been sent. The test for a negative
        // number is needed by itself: -1 free of 4 with 5 sent would satisfy the sum.
        if (h->availableSpace() < 0 || h->totalSpaceForCustomers - h->availableSpace() != sent)
            return h->gameObject()->name() + " has " + std::to_string(h->availableSpace()) + " of " +
                   std::to_string(h->totalSpaceForCustomers) + " places free with " + std::to_string(sent) +
                   " customers sent to it";
    }
    return {};
}

// Finished visits are in longestVisit_; those still open are measured up to the current frame, so
// a customer that has yet to leave is not missed.
int64_t Invariants::LongestVisit() const {
    int64_t longest = longestVisit_;
    for (const Visit& v : visits_)
        if (v.start >= 0) longest = std::max(longest, frames - v.start - v.waited);
    return longest;
}

// Sampled once a second: the heap may double and take 16 MB more than
// the first minute's peak before it counts as growing.
std::string Invariants::CheckHeap() {
    const std::optional<size_t> now = HeapBytes();
    if (!now) return {};
    peakHeap = std::max(peakHeap.value_or(0), *now);
    // Check calls this at frames 60, 120 and so on, so earlyHeap has been set many times before
    // the bound below reads it.
    if (frames <= 60 * 60) {
        earlyHeap = peakHeap;
        return {};
    }
    // A first-minute peak of 40 MB allows 96 MB. The current size is compared, not the peak.
    const size_t bound = *earlyHeap * 2 + (size_t{16} << 20);
    if (*now <= bound) return {};
    char line[160];
    std::snprintf(line, sizeof line, "live heap grew to %.1f MB (first minute: at most %.1f MB)",
                  static_cast<double>(*now) / (1 << 20), static_cast<double>(*earlyHeap) / (1 << 20));
    return line;
}

std::string Invariants::Check(Runtime& rt) {
    // Counted before any test, so frames without a scene also use up the first minute.
    ++frames;
    // The heap is sampled ahead of the scene test and is therefore watched even while no scene is
    // active.
    if (frames % 60 == 0)
        if (std::string grew = CheckHeap(); !grew.empty()) return grew;
    Scene* scene = rt.activeScene();
    if (!scene) return {};
    std::string broken;
    if (PlayerController* pc = rt.FindObjectOfType<PlayerController>()) {
        PlayerStackController* inv = pc->playerStackController.get();
        // When the controller's reference is empty, a stack on the truck's own object is checked
        // instead.
        if (!inv) inv = pc->gameObject()->GetComponent<PlayerStackController>();
        if (inv) {
            int sum = 0;
            for (const auto& [kind, n] : inv->itemsinStack) {
                if (n < 0) return "the truck carries " + std::to_string(n) + " of " + std::string(EnumName(kind));
                sum += n;
            }
            if (inv->totalObjectsStored < 0 || inv->totalObjectsStored != sum)
                return "the truck's total " + std::to_string(inv->totalObjectsStored) + " is not its kinds' sum " +
                       std::to_string(sum);
        }
    }
    scene->ForEach([&](GameObject* o) {
        // The walk can't be cut short, so later objects are skipped and the first broken stack is
        // the one named.
        if (!broken.empty()) return;
        // -1 is a valid empty stack; -2 is reported as holding -1.
        if (auto* st = o->GetComponent<ObjectStackController>(); st && st->ObjectToModify.currentStackCount < -1)
            broken = o->name() + " holds " + std::to_string(st->ObjectToModify.currentStackCount + 1);
    });
    if (!broken.empty()) return broken;
    if (std::string k = CheckKeepers(rt); !k.empty()) return k;
    if (std::string c = CheckCustomers(rt); !c.empty()) return c;
    if (ResourceManager* rm = ResourceManager::_instance.get()) {
        const size_t pool = rm->coinStack.size();
        // An empty coin pool passes, as one not filled yet; once filled it must have exactly its
        // initial size.
        if (pool != 0 && pool != static_cast<size_t>(rm->initialPool))
            return "the coin pool holds " + std::to_string(pool) + ", not " + std::to_string(rm->initialPool);
        // The bot never spends, so the balance never goes below zero.
        if (rm->startingCash < 0) return "cash is " + std::to_string(rm->startingCash);
        lowestCash = std::min(lowestCash, rm->startingCash);
        highestCash = std::max(highestCash, rm->startingCash);
    }
    const size_t objects = scene->ObjectCount();
    const size_t routines = rt.routines().RunningCount();
    const size_t tweens = rt.tweens().ActiveCount();
    // Peaks are kept for the summary, while the growth test below looks at the current counts.
    peakObjects = std::max(peakObjects, objects);
    peakRoutines = std::max(peakRoutines, routines);
    peakTweens = std::max(peakTweens, tweens);
    // Up to and including frame 3600 the running peaks become the reference, and no growth is
    // reported.
    if (frames <= 60 * 60) {
        earlyObjects = peakObjects;
        earlyRoutines = peakRoutines;
        earlyTweens = peakTweens;
        return {};
    }
    // After the first minute the counts stay near what that minute needed.
    auto grew = [](const char* what, size_t now, size_t early) -> std::string {
        // The fixed 64 gives small counts some room: a peak of 100 allows 264 and fails at 265,
        // and a peak of 0 still allows 64.
        if (now <= early * 2 + 64) return {};
        return std::string(what) + " grew to " + std::to_string(now) + " (first minute: at most " +
               std::to_string(early) + ")";
    };
    if (auto g = grew("objects", objects, earlyObjects); !g.empty()) return g;
    if (auto g = grew("routines", routines, earlyRoutines); !g.empty()) return g;
    if (auto g = grew("tweens", tweens, earlyTweens); !g.empty()) return g;
    return {};
}
// The caller's `ran` is printed as the length of the run, but loads and visits still open are
// measured against the checker's own frame count.
std::string Invariants::Summary(int64_t ran) const {
    char line[320];
    // Cash that was never sampled still has its extreme starting values, which are printed as 0.
    int n = std::snprintf(line, sizeof line,
                          "invariants held over %lld frames: objects <= %zu, routines <= %zu, tweens <= %zu, "
                          "cash %d..%d",
                          static_cast<long long>(ran), peakObjects, peakRoutines, peakTweens,
                          lowestCash == INT32_MAX ? 0 : lowestCash, highestCash == INT32_MIN ? 0 : highestCash);
    // snprintf returns the length the text would have needed, so the heap part is appended only if
    // the first part fitted; otherwise the offset would lie outside the buffer.
    if (peakHeap && n > 0 && static_cast<size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", live heap <= %.1f MB (first minute: %.1f MB)",
                      static_cast<double>(*peakHeap) / (1 << 20),
                      static_cast<double>(earlyHeap.value_or(0)) / (1 << 20));
    std::string out = line;
    for (size_t i = 0; i < keepers_.size(); ++i) {
        const Keeper& k = keepers_[i];
        // A load still carried at the end counts as far as it has come.
        const bool under = k.carried > 0 && k.cycleStart >= 0;
        const int64_t longest = under ? std::max(k.longestCycle, frames - k.cycleStart - k.waited) : k.longestCycle;
        const int64_t wait = under ? std::max(k.longestWait, k.waited) : k.longestWait;
        // Whole seconds, rounded down: 599 frames print as 9 s.
        out += (i == 0 ? "; keepers: " : ", ") + k.name + " " + std::to_string(k.cycles) + " cycles (longest " +
               std::to_string(longest / 60) + " s, held up at most " + std::to_string(wait / 60) + " s)";
    }
    // A size of 0 means no filled customer pool was seen, and the customer part is left out.
    if (customerPool_ > 0) {
        int64_t waited = longestWaited_;
        // Visits still open may hold the longest wait, so they are compared with the finished
        // ones.
        for (const Visit& v : visits_) waited = std::max(waited, v.waited);
        out += "; customers: pool of " + std::to_string(customerPool_) + ", " + std::to_string(visitsDone_) +
               " visits (longest " + std::to_string(LongestVisit() / 60) + " s, waiting at most " +
               std::to_string(waited / 60) + " s)";
    }
    return out;
}

}  // namespace pd::app
