// Mixes the sounds for an audio device that asks for samples on its own
// thread: the game's thread hands it what was heard, the device's thread
// takes mono samples.
#pragma once
#include <mutex>
#include <vector>

#include "app/sound/cues.h"
#include "app/sound/synth.h"

namespace pd::sound {

class Mixer {
public:
    explicit Mixer(const Bank& bank) : bank_(bank) {}

    // The game's thread, after each frame. Switched-off sound or music falls
    // silent at once.
    void Hear(const Heard& heard, bool soundOn, bool musicOn);
    // The device's thread: `n` samples at the bank's rate into `out`.
    void Mix(float* out, int n);
    int playing() const;  // effects still sounding

private:
    struct Voice {
        Cue cue;
        size_t at = 0;
    };
    const Bank& bank_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    bool soundOn_ = false, musicOn_ = false;
    float engineTarget_ = 0.f, engine_ = 0.f;  // 0..1
    float humTarget_ = 0.f, hum_ = 0.f;        // the hum's loudness
    float enginePos_ = 0.f;
    size_t musicPos_ = 0;
    float musicGain_ = 0.f;
};

}  // namespace pd::sound
