// What a long run must keep (the soak, --check-invariants): no negative
// counts, coin and customer pools of one size, keepers of one number that never stand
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
    std::string CheckCustomers(Runtime& rt);

    // One keeper: its load as last seen and its cycles (a fetch from empty to
    // the last item delivered), in frames, less the time it stood loaded with
    // its line held up ahead (nowhere to deliver: a full machine waiting on
    // its other input).
    struct Keeper {
        std::string name;
        int carried = 0;
        int64_t cycleStart = -1;
        int64_t ableSince = -1;
        int cycles = 0;
        int64_t longestCycle = 0;
        int64_t waited = 0;  // in the cycle under way
        int64_t longestWait = 0;
    };
    std::vector<Keeper> keepers_;

    // A customer owed an item at a hanger with stock is served within this
    // many seconds.
    static constexpr int kCustomerStuckSeconds = 30;

    // The customer pool: its size as first seen, and each visit (from the pool
    // into play and back), in frames, less its waits at the gate for a place
    // and at an empty rack (for the truck or a keeper to bring stock, which no
    // bound can hold); one still under way counts as far as it has come.
    struct Visit {
        int64_t start = -1;  // -1 while in the pool
        int64_t waited = 0;
        int64_t ableSince = -1;
    };
    size_t customerPool_ = 0;
    int poolLoad_ = -1;  // the scene load the visits below belong to
    const void* poolOwner_ = nullptr;
    std::vector<Visit> visits_;  // per pooled customer
    int visitsDone_ = 0;
    int64_t longestVisit_ = 0, longestWaited_ = 0;
    int64_t LongestVisit() const;
};

}  // namespace pd::app
