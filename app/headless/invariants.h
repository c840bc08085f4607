// What a long run must keep (the soak, --check-invariants): no negative
// counts, a coin pool of one size, keepers of one number that never stand
// still where they could exchange, and routines, tweens, objects and live
// heap that stay bounded (flat after the first minute).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pd {
class Runtime;
}

namespace pd::app {

struct Invariants {
    size_t peakObjects = 0, peakRoutines = 0, peakTweens = 0;
    size_t earlyObjects = 0, earlyRoutines = 0, earlyTweens = 0;  // peaks of the first minute
    std::optional<size_t> peakHeap, earlyHeap;
    int64_t frames = 0;
    int lowestCash = INT32_MAX, highestCash = INT32_MIN;

    // After every frame: what broke, or empty.
    std::string Check(Runtime& rt);
    std::string Summary(int64_t ran) const;

    // A keeper able to hand over or take an item where it stands does so
    // within this many seconds.
    static constexpr int kKeeperStuckSeconds = 30;

private:
    std::string CheckHeap();
    std::string CheckKeepers(Runtime& rt);

    // One keeper: its load as last seen and its cycles (a fetch from empty to
    // the last item delivered), in frames.
    struct Keeper {
        std::string name;
        int carried = 0;
        int64_t cycleStart = -1;
        int64_t ableSince = -1;
        int cycles = 0;
        int64_t longestCycle = 0;
    };
    std::vector<Keeper> keepers_;
};

}  // namespace pd::app
