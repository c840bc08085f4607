/*
 * Turns a seed into a repeatable stream of integers, floats and points. Each result is built on
 * NextU32, which advances the state, so equal seeds and equal call sequences give equal results.
 * The rejection loops take a varying number of draws, so adding or removing a call shifts what
 * follows.
 */
#include "platform/random.h"

#include <cmath>

namespace pd {

// PCG32 (XSH RR): small, fast, and identical on every platform.
void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to run through its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, as max - min can overflow an int.
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection sampling keeps the draw unbiased.
    uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % range);
    uint64_t x;
    do {
        x = NextU32();
    } while (x >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(x % range));
}

float Random::Value() {
    // 24 bits over [0, 2^24 - 1] so both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
        // Points too near the centre are redrawn, as normalising them would be imprecise or divide
        // by zero.
        if (len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        glm::vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y <= 1.f) return p;
    }
}

Random& GameRandom() {
    static Random r(1);
    return r;
}
Random& VisualRandom() {
    static Random r(0x5eed);
    return r;
}

}  // namespace pd
