#include "app/headless/invariants.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/game_types.h"
#include "core/resource_manager.h"
#include "platform/runtime.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include <glm/geometric.hpp>
#include "production/building_controller.h"
#include "staff/staff_controller.h"
#include "stations/object_stack_controller.h"

// Live heap bytes for the soak: the sanitizer's count under ASan (its
// allocator replaces malloc), glibc's otherwise.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PADDOCK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(PADDOCK_ASAN)
#define PADDOCK_ASAN 1
#endif
#if defined(PADDOCK_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#define PADDOCK_MALLINFO 1
#endif

namespace pd::app {
namespace {
// Live heap bytes; none where they cannot be read (the browser).
std::optional<size_t> HeapBytes() {
#if defined(PADDOCK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(PADDOCK_MALLINFO)
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small blocks, and the large ones malloc maps on its own
#else
    return std::nullopt;
#endif
}

// Whether a keeper standing at `target` could exchange there now: loaded at a
// machine with room for a kind it carries, or waiting with room at a source
// that holds something.
bool CanExchange(const StaffController& k, const PlayerStackController& inv) {
    GameObject* target = k.target.get();
    if (!target || glm::distance(target->position(), k.gameObject()->position()) > 2.5f) return false;
    BuildingController* machine = target->GetComponentInParent<BuildingController>();
    if (k.helperState == HelperState::Placed && machine) {
        if (machine->dropStaffController.get() != &k) return false;
        for (const RequiredItems& pile : machine->itemsInInventory)
            if (pile.CanAddMoreObjects() && inv.CountOf(pile.itemType) > 0) return true;
        return false;
    }
    if (k.helperState != HelperState::WaitingForObject || !inv.CanAddObject()) return false;
    if (machine)
        return machine->pickupStaffController.get() == &k && machine->completedProduct.DoesHaveRequiredMaterials();
    const ObjectStackController* station = target->GetComponentInParent<ObjectStackController>();
    return station && station->ObjectToModify.currentStackCount >= 0;
}

}  // namespace

std::string Invariants::CheckKeepers(Runtime& rt) {
    std::vector<Keeper> seen;
    std::string broken;
    size_t i = 0;
    rt.activeScene()->ForEach([&](GameObject* o) {
        auto* k = o->GetComponent<StaffController>();
        if (!k) return;
        Keeper w = i < keepers_.size() ? keepers_[i] : Keeper{o->name()};
        ++i;
        const PlayerStackController* inv = k->playerStackController.get();
        if (inv && broken.empty()) {
            int sum = 0;
            for (const auto& [kind, n] : inv->itemsinStack) {
                if (n < 0) broken = o->name() + " carries " + std::to_string(n) + " of " + std::string(EnumName(kind));
                sum += n;
            }
            if (broken.empty() && (inv->totalObjectsStored < 0 || inv->totalObjectsStored != sum))
                broken = o->name() + "'s total " + std::to_string(inv->totalObjectsStored) + " is not its kinds' sum";
            const int carried = inv->totalObjectsStored;
            if (w.carried == 0 && carried > 0) w.cycleStart = frames;
            if (w.carried > 0 && carried == 0 && w.cycleStart >= 0) {
                ++w.cycles;
                w.longestCycle = std::max(w.longestCycle, frames - w.cycleStart);
            }
            w.carried = carried;
            const bool able = o->activeInHierarchy() && CanExchange(*k, *inv);
            if (!able) w.ableSince = -1;
            else if (w.ableSince < 0) w.ableSince = frames;
            else if (broken.empty() && frames - w.ableSince > kKeeperStuckSeconds * 60)
                broken = o->name() + " stood " + std::to_string(kKeeperStuckSeconds) + " s where it could exchange";
        }
        seen.push_back(w);
    });
    if (!broken.empty()) return broken;
    // The start-up scene has none; the level keeps its number through reloads.
    if (!keepers_.empty() && seen.size() != keepers_.size())
        return "keepers: " + std::to_string(seen.size()) + ", not " + std::to_string(keepers_.size());
    keepers_ = std::move(seen);
    return {};
}

// Sampled once a second: the heap may double and take 16 MB more than
// the first minute's peak before it counts as growing.
std::string Invariants::CheckHeap() {
    const std::optional<size_t> now = HeapBytes();
    if (!now) return {};
    peakHeap = std::max(peakHeap.value_or(0), *now);
    if (frames <= 60 * 60) {
        earlyHeap = peakHeap;
        return {};
    }
    const size_t bound = *earlyHeap * 2 + (size_t{16} << 20);
    if (*now <= bound) return {};
    char line[160];
    std::snprintf(line, sizeof line, "live heap grew to %.1f MB (first minute: at most %.1f MB)",
                  static_cast<double>(*now) / (1 << 20), static_cast<double>(*earlyHeap) / (1 << 20));
    return line;
}

std::string Invariants::Check(Runtime& rt) {
    ++frames;
    if (frames % 60 == 0)
        if (std::string grew = CheckHeap(); !grew.empty()) return grew;
    Scene* scene = rt.activeScene();
    if (!scene) return {};
    std::string broken;
    if (PlayerController* pc = rt.FindObjectOfType<PlayerController>()) {
        PlayerStackController* inv = pc->playerStackController.get();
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
        if (!broken.empty()) return;
        if (auto* st = o->GetComponent<ObjectStackController>(); st && st->ObjectToModify.currentStackCount < -1)
            broken = o->name() + " holds " + std::to_string(st->ObjectToModify.currentStackCount + 1);
    });
    if (!broken.empty()) return broken;
    if (std::string k = CheckKeepers(rt); !k.empty()) return k;
    if (ResourceManager* rm = ResourceManager::_instance.get()) {
        const size_t pool = rm->coinStack.size();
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
    peakObjects = std::max(peakObjects, objects);
    peakRoutines = std::max(peakRoutines, routines);
    peakTweens = std::max(peakTweens, tweens);
    if (frames <= 60 * 60) {
        earlyObjects = peakObjects;
        earlyRoutines = peakRoutines;
        earlyTweens = peakTweens;
        return {};
    }
    // After the first minute the counts stay near what that minute needed.
    auto grew = [](const char* what, size_t now, size_t early) -> std::string {
        if (now <= early * 2 + 64) return {};
        return std::string(what) + " grew to " + std::to_string(now) + " (first minute: at most " +
               std::to_string(early) + ")";
    };
    if (auto g = grew("objects", objects, earlyObjects); !g.empty()) return g;
    if (auto g = grew("routines", routines, earlyRoutines); !g.empty()) return g;
    if (auto g = grew("tweens", tweens, earlyTweens); !g.empty()) return g;
    return {};
}
std::string Invariants::Summary(int64_t ran) const {
    char line[320];
    int n = std::snprintf(line, sizeof line,
                          "invariants held over %lld frames: objects <= %zu, routines <= %zu, tweens <= %zu, "
                          "cash %d..%d",
                          static_cast<long long>(ran), peakObjects, peakRoutines, peakTweens,
                          lowestCash == INT32_MAX ? 0 : lowestCash, highestCash == INT32_MIN ? 0 : highestCash);
    if (peakHeap && n > 0 && static_cast<size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", live heap <= %.1f MB (first minute: %.1f MB)",
                      static_cast<double>(*peakHeap) / (1 << 20),
                      static_cast<double>(earlyHeap.value_or(0)) / (1 << 20));
    std::string out = line;
    for (size_t i = 0; i < keepers_.size(); ++i) {
        const Keeper& k = keepers_[i];
        out += (i == 0 ? "; keepers: " : ", ") + k.name + " " + std::to_string(k.cycles) + " cycles (longest " +
               std::to_string(k.longestCycle / 60) + " s)";
    }
    return out;
}

}  // namespace pd::app
