#include "app/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pd::sound {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Noise of our own, the same on every machine.
class Noise {
public:
    float Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return float(int32_t(state_ >> 32)) / 2147483648.f;
    }

private:
    uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

struct Writer {
    int rate;
    std::vector<float> out;
    explicit Writer(int r, float seconds) : rate(r), out(size_t(std::max(1.f, seconds * float(r))), 0.f) {}
    float Seconds(size_t i) const { return float(i) / float(rate); }
    float Length() const { return float(out.size()) / float(rate); }
};

// A sine sweeping from f0 to f1 Hz under a fast attack and an exponential fall.
void Sweep(Writer& w, float start, float seconds, float f0, float f1, float gain, float decay) {
    float phase = 0.f;
    const size_t from = size_t(start * float(w.rate));
    const size_t n = std::min(w.out.size() - std::min(from, w.out.size()), size_t(seconds * float(w.rate)));
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(w.rate), u = t / seconds;
        const float f = f0 + (f1 - f0) * u;
        phase += kTwoPi * f / float(w.rate);
        const float env = std::min(1.f, t * 400.f) * std::exp(-decay * t);
        w.out[from + i] += gain * env * std::sin(phase);
    }
}

// Noise through a one-pole low pass whose cut-off falls from c0 to c1 (0..1).
void Rumble(Writer& w, float seconds, float c0, float c1, float gain, float decay, Noise& noise) {
    float y = 0.f;
    const size_t n = std::min(w.out.size(), size_t(seconds * float(w.rate)));
    for (size_t i = 0; i < n; ++i) {
        const float t = w.Seconds(i), u = t / seconds;
        const float c = c0 + (c1 - c0) * u;
        y += c * (noise.Next() - y);
        w.out[i] += gain * std::min(1.f, t * 200.f) * std::exp(-decay * t) * y;
    }
}

void Finish(std::vector<float>& v) {
    float peak = 0.f;
    for (float s : v) peak = std::max(peak, std::abs(s));
    if (peak > 1.f)
        for (float& s : v) s /= peak;
    // A short fade at the end: no click when a clip stops.
    const size_t fade = std::min(v.size(), size_t(64));
    for (size_t i = 0; i < fade; ++i) v[v.size() - 1 - i] *= float(i) / float(fade);
}

float Length(Cue cue) {
    static const float seconds[kCueCount] = {0.35f, 0.3f, 0.35f, 0.22f, 0.04f, 0.7f, 0.32f, 1.4f};
    return seconds[size_t(cue)];
}

std::vector<float> Make(Cue cue, int rate) {
    Noise noise;
    const float len = Length(cue);
    Writer w(rate, len);
    switch (cue) {
        case Cue::Lasso:  // a rising whoosh
            Rumble(w, len, 0.05f, 0.4f, 0.5f, 4.f, noise);
            Sweep(w, 0.f, len, 300.f, 900.f, 0.25f, 6.f);
            break;
        case Cue::Catch:  // a thump and a pop as it lands on the truck
            Sweep(w, 0.f, len, 180.f, 70.f, 0.8f, 14.f);
            Sweep(w, 0.02f, 0.08f, 1200.f, 1600.f, 0.25f, 40.f);
            break;
        case Cue::Drop:  // a soft boing into the pen
            Sweep(w, 0.f, len, 220.f, 380.f, 0.6f, 9.f);
            Sweep(w, 0.f, len, 440.f, 760.f, 0.15f, 12.f);
            break;
        case Cue::Coin:  // two bright notes
            Sweep(w, 0.f, 0.07f, 1318.5f, 1318.5f, 0.35f, 20.f);
            Sweep(w, 0.06f, 0.16f, 1975.5f, 1975.5f, 0.35f, 18.f);
            break;
        case Cue::PadTick:  // a dry click
            Sweep(w, 0.f, len, 2400.f, 1800.f, 0.3f, 90.f);
            break;
        case Cue::Purchase: {  // a rising chord, one note after another
            const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
            for (int i = 0; i < 4; ++i)
                Sweep(w, 0.08f * float(i), len - 0.08f * float(i), notes[i], notes[i], 0.3f, 5.f);
            break;
        }
        case Cue::Bite:  // a snap and a growl
            Rumble(w, len, 0.6f, 0.1f, 0.8f, 12.f, noise);
            Sweep(w, 0.f, len, 110.f, 80.f, 0.5f, 8.f);
            break;
        case Cue::Explosion:  // a long low roar
            Rumble(w, len, 0.5f, 0.02f, 1.2f, 3.f, noise);
            Sweep(w, 0.f, len, 70.f, 35.f, 0.6f, 3.f);
            break;
    }
    Finish(w.out);
    return w.out;
}

// One second of a rough 55 Hz motor: whole periods, so it loops without a seam.
std::vector<float> Engine(int rate) {
    Writer w(rate, 1.f);
    for (size_t i = 0; i < w.out.size(); ++i) {
        const float p = kTwoPi * 55.f * w.Seconds(i);
        w.out[i] = 0.5f * std::sin(p) + 0.25f * std::sin(2.f * p + 0.3f) + 0.12f * std::sin(3.f * p + 1.1f) +
                   0.08f * std::sin(5.f * p);
    }
    Finish(w.out);
    return w.out;
}

// Eight seconds of plucked notes of a pentatonic tune over a low drone.
std::vector<float> Music(int rate) {
    Writer w(rate, 8.f);
    const float scale[] = {261.63f, 293.66f, 329.63f, 392.f, 440.f, 523.25f};
    const int tune[16] = {0, 2, 4, 3, 2, 4, 5, 4, 3, 1, 2, 0, 1, 3, 2, 0};
    for (int i = 0; i < 16; ++i) Sweep(w, 0.5f * float(i), 0.5f, scale[tune[i]], scale[tune[i]], 0.22f, 5.f);
    for (size_t i = 0; i < w.out.size(); ++i) w.out[i] += 0.06f * std::sin(kTwoPi * 130.81f * w.Seconds(i));
    Finish(w.out);
    return w.out;
}

}  // namespace

const char* CueName(Cue cue) {
    static const char* names[kCueCount] = {"lasso",    "catch",    "drop", "coin",
                                           "pad tick", "purchase", "bite", "explosion"};
    return names[size_t(cue)];
}

Bank Synthesize(int sampleRate) {
    Bank b;
    b.rate = sampleRate;
    for (size_t i = 0; i < kCueCount; ++i) b.cues[i] = Make(Cue(i), sampleRate);
    b.engine = Engine(sampleRate);
    b.music = Music(sampleRate);
    return b;
}

}  // namespace pd::sound
