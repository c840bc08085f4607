// What one frame draws, gathered from the scene on the CPU: mesh instances
// batched by model and blending, blob shadows, particle and line geometry,
// and the texts placed in the world. Reads scene state only.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/meshes.h"

namespace pd {
class Camera;
class Scene;
class Text;
class ParticleSystem;
}  // namespace pd

namespace pd::render {

// Model ids by name; every unknown name shares the neutral box.
class MeshLibrary {
public:
    MeshLibrary();
    int Id(std::string_view name);
    const MeshData& Get(int id) const { return meshes_[size_t(id)]; }
    int count() const { return int(meshes_.size()); }
    int fallbackId() const { return fallback_; }

private:
    std::vector<MeshData> meshes_;
    std::unordered_map<std::string, int> ids_;
    int fallback_ = 0;
};

struct Instance {
    glm::mat4 model{1.f};
    glm::vec4 color{1.f};
};

struct DrawItem {
    int mesh = 0;
    bool transparent = false;  // blended, drawn after every opaque batch
    Instance instance;
};

// One instanced draw: `count` instances from `first` in the shared buffer.
struct Batch {
    int mesh = 0;
    bool transparent = false;
    int first = 0;
    int count = 0;
};

// Groups items into one batch per (blending, model): opaque batches first.
// Instances keep their scene order inside a batch.
void BuildBatches(std::vector<DrawItem>& items, std::vector<Batch>& batches, std::vector<Instance>& instances);

// A camera-facing (or ground-lying) quad: centre and half size, colour, and
// x = rotation (radians), y = shape (0 soft blob, 1 round, 2 square).
struct QuadInstance {
    glm::vec4 center{0.f};
    glm::vec4 color{1.f};
    glm::vec4 params{0.f};
};

struct LineVertex {
    glm::vec3 position;
    glm::vec4 color;
};

struct WorldText {
    glm::vec3 position;
    const Text* text = nullptr;
};

struct FrameDraw {
    std::vector<DrawItem> items;
    std::vector<Batch> batches;
    std::vector<Instance> instances;
    std::vector<QuadInstance> shadows;
    std::vector<QuadInstance> particles;
    std::vector<LineVertex> lines;  // triangles
    std::vector<WorldText> texts;
    void Clear();
};

// The six planes of a view-projection's frustum, to leave out what is off the screen.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);
    // Whether any of the sphere is inside.
    bool Sees(glm::vec3 center, float radius) const;

private:
    glm::vec4 planes_[6];
};

// Everything active and visible in the scene, seen from `camera`, at game
// time `seconds` (the idle sway of models without an animator, coin spin).
// Models wholly outside the camera's view are left out.
void CollectScene(const Scene& scene, const Camera& camera, MeshLibrary& meshes, FrameDraw& out, float seconds = 0.f);

// How a model under an animator moves in the animator's current state (walk,
// idle, roar, scratch, bite...), in model space; identity for a state it
// does not know. `phase` is the state's normalised time.
glm::mat4 PoseMatrix(std::string_view state, float phase);

// A round picture in the plane of `right` and `up` around `center`: a ring of
// radius `radius` (its inner edge at `inner` of it), filled clockwise from
// the top up to `fill`, as blended triangles.
void AddRing(glm::vec3 center, glm::vec3 right, glm::vec3 up, float radius, float inner, float fill, glm::vec4 color,
             std::vector<LineVertex>& out);

// The particles of a playing system at its current time, laid out from its own seed.
void EmitParticles(const ParticleSystem& system, glm::vec3 origin, std::vector<QuadInstance>& out);

}  // namespace pd::render
