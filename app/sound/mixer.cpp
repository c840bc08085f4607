/*
 * Adds effects, engine hum and music into one mono buffer. Hear leaves switches, targets and new
 * voices behind; Mix picks them up on its next call and moves the playback positions and gains,
 * which carry on from buffer to buffer. Both hold the mutex for their whole run, so neither sees
 * the other's half-made change.
 */
#include "app/sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace pd::sound {
namespace {
constexpr size_t kMaxVoices = 12;
constexpr float kEffects = 0.55f, kMusic = 0.16f;
}  // namespace

void Mixer::Hear(const Heard& heard, bool soundOn, bool musicOn) {
    std::lock_guard<std::mutex> lock(mutex_);
    soundOn_ = soundOn;
    musicOn_ = musicOn;
    if (!soundOn) {
        voices_.clear();
        engineTarget_ = humTarget_ = 0.f;
        return;
    }
    engineTarget_ = heard.engine;
    humTarget_ = heard.truck ? 0.05f + 0.1f * heard.engine : 0.f;
    for (Cue c : heard.cues) {
        if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());  // the oldest gives way
        voices_.push_back({c, 0});
    }
}

int Mixer::playing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(voices_.size());
}

void Mixer::Mix(float* out, int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(out, out + n, 0.f);
    for (Voice& v : voices_) {
        const std::vector<float>& clip = bank_.clip(v.cue);
        // The position outlives the call: a clip of 1000 samples, taken 512 at a time, gives 512,
        // then 488, and is then removed.
        for (int i = 0; i < n && v.at < clip.size(); ++i) out[i] += kEffects * clip[v.at++];
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) { return v.at >= bank_.clip(v.cue).size(); }),
                  voices_.end());
    // The hum idles low and rises with the truck's speed, gliding, never jumping.
    const std::vector<float>& hum = bank_.engine;
    // At 22050 samples a second this is about 1/1764, so a gap closes by some 63% in 0.08 s,
    // whatever the buffer size.
    const float glide = 1.f - std::exp(-1.f / (0.08f * float(std::max(bank_.rate, 1))));
    for (int i = 0; i < n && !hum.empty(); ++i) {
        engine_ += (engineTarget_ - engine_) * glide;
        hum_ = soundOn_ ? hum_ + (humTarget_ - hum_) * glide : 0.f;
        // A position between samples blends its neighbours: 10.25 takes 0.75 of sample 10 and 0.25
        // of sample 11. The last sample blends into the first.
        const size_t k = size_t(enginePos_);
        const float f = enginePos_ - float(k);
        const float s = hum[k % hum.size()] * (1.f - f) + hum[(k + 1) % hum.size()] * f;
        out[i] += hum_ * s;
        enginePos_ += 0.8f + 0.9f * engine_;
        if (enginePos_ >= float(hum.size())) enginePos_ -= float(hum.size());
    }
    const std::vector<float>& music = bank_.music;
    // The music comes and goes over a fifth of a second, in even steps, so off is exactly silent.
    const float step = kMusic / (0.2f * float(std::max(bank_.rate, 1)));
    const float target = musicOn_ ? kMusic : 0.f;
    for (int i = 0; i < n && !music.empty(); ++i) {
        musicGain_ = musicGain_ < target ? std::min(target, musicGain_ + step) : std::max(target, musicGain_ - step);
        out[i] += musicGain_ * music[musicPos_];
        musicPos_ = (musicPos_ + 1) % music.size();
    }
    // The sum can pass full scale: two effects peaking together at 1 already reach 1.1.
    for (int i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace pd::sound
