// Our own seeded random source. The std distributions differ between
// libstdc++ and the browser's libc++, so the mappings are ours too.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pd {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform integer in [min, max); returns min when the range is empty.
    int Range(int min, int max);
    // Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    float Value();  // [0, 1]
    glm::vec3 InsideUnitSphere();
    glm::vec3 OnUnitSphere();
    glm::vec2 InsideUnitCircle();
    uint64_t state() const { return state_ ^ (inc_ * 0x9e3779b97f4a7c15ULL); }  // for state hashes

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// The game's stream (everything that changes the game) and a separate one for
// visuals only, so drawing particles never changes the simulation.
Random& GameRandom();
Random& VisualRandom();

}  // namespace pd
