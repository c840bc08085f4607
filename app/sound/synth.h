// The game's sounds, made by our own code when a front end starts: short
// effects for what happens in the park, a quiet engine hum that loops, and a
// soft music loop. No sample files.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace pd::sound {

enum class Cue { Lasso, Catch, Drop, Coin, PadTick, Purchase, Bite, Explosion };
inline constexpr size_t kCueCount = 8;
const char* CueName(Cue cue);

struct Bank {
    int rate = 0;                                    // samples a second, mono
    std::array<std::vector<float>, kCueCount> cues;  // each in -1..1, played once
    std::vector<float> engine;                       // loops seamlessly
    std::vector<float> music;                        // loops seamlessly
    const std::vector<float>& clip(Cue c) const { return cues[size_t(c)]; }
};

Bank Synthesize(int sampleRate);

}  // namespace pd::sound
