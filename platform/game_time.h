// Game time in integer ticks of 1/3000 s: a 60 Hz frame is exactly 50 ticks and
// the 0.02 s fixed step exactly 60, so frames and fixed steps never drift apart.
#pragma once
#include <cmath>
#include <cstdint>

namespace pd {

using Ticks = int64_t;

inline constexpr Ticks kTicksPerSecond = 3000;
inline constexpr Ticks kFrameTicks = 50;      // 1/60 s
inline constexpr Ticks kFixedStepTicks = 60;  // 0.02 s
inline constexpr int kMaxFixedStepsPerFrame = 8;

// Durations round up to whole ticks; the small slack keeps 0.1f (which is a hair
// above 0.1) at 300 ticks instead of 301.
inline Ticks SecondsToTicks(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<Ticks>(std::ceil(seconds * static_cast<double>(kTicksPerSecond) - 1e-3));
}
inline double TicksToSeconds(Ticks t) { return static_cast<double>(t) / kTicksPerSecond; }

// The clock the game reads. Set by the runtime at the top of every frame.
struct Time {
    static Ticks ticks();           // game time of the current frame
    static float time();            // the same, in seconds
    static float deltaTime();       // 1/60 s in a frame, 0.02 s in a fixed step
    static float fixedDeltaTime();  // 0.02 s
    static int64_t frameCount();
};

}  // namespace pd
