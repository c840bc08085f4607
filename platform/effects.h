// Effect and drawing state the game writes and a renderer reads: particle
// bursts, lines, meshes and the shared materials they use. Nothing here draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/game_time.h"
#include "platform/object.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

// A visual burst of a given kind ("spawn", "hit", "explosion", "confetti"...).
// Time runs on game frames, so a burst lasts the same number of frames
// everywhere; its look is seeded from the visual random stream only.
class ParticleSystem : public Component {
public:
    bool playOnAwake = true;  // plays each time its object becomes active
    bool loop = false;
    float duration = 1.f;  // seconds of one cycle
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    std::string kind;

    // Starts over from the beginning, even when already playing. Ignored while
    // the object is inactive.
    void Play();
    void Stop();
    bool isPlaying() const;
    float time() const { return static_cast<float>(TicksToSeconds(state_.elapsed)); }  // into this cycle
    uint32_t seed() const { return state_.seed; }  // new on every Play, for the renderer's layout

protected:
    void OnActiveChanged(bool active) override;

private:
    friend class EffectsSystem;
    // Play state is not copied: a copy starts stopped.
    struct State {
        bool playing = false;
        Ticks elapsed = 0;
        uint32_t seed = 0;
        State() = default;
        State(const State&) {}
        State& operator=(const State&) = delete;
    };
    State state_;
};

// Advances playing particle systems by frame time; made on first Play.
class EffectsSystem : public System {
public:
    void Track(ParticleSystem* p);
    void FrameStep(float dt) override;
    size_t playingCount() const { return playing_.size(); }

private:
    std::vector<Ref<ParticleSystem>> playing_;
};

// A strip through points; out-of-range indices are ignored (reads give zero).
class LineRenderer : public Component {
public:
    float width = 0.1f;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    bool useWorldSpace = true;  // false: points are in the object's own space
    std::vector<glm::vec3> points;

    int positionCount() const { return static_cast<int>(points.size()); }
    void SetPositionCount(int n);  // keeps the first points, new ones at zero
    void SetPosition(int i, const glm::vec3& p);
    glm::vec3 GetPosition(int i) const;
    const std::vector<glm::vec3>& positions() const { return points; }
};

// Shared by reference: a change shows on every object that uses it, for the
// rest of the app run (scene reloads keep it).
class Material : public Asset {
public:
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    glm::vec2 textureOffset{0.f};
    std::string texture;
};

class MeshRenderer : public Component {
public:
    std::string mesh;  // model name the renderer builds ("truck", "raptor", ...)
    Ref<Material> material;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};  // used when there is no material
    bool visible = true;

    // The colour to draw with: the material's when there is one.
    glm::vec4 drawColor() const;
};

}  // namespace pd
