// What a long run must keep (the soak, --check-invariants): no negative
// counts, a coin pool of one size, and routines, tweens, objects and live
// heap that stay bounded (flat after the first minute).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

private:
    std::string CheckHeap();
};

}  // namespace pd::app
