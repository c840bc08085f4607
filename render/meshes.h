// Low-poly, flat-shaded models built in code from primitives, keyed by the
// name a MeshRenderer asks for. Every vertex carries its own face normal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace pd::render {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 color;
    float tint;  // 1: multiplied by the instance colour, 0: keeps its own colour
};

struct MeshData {
    std::string name;
    std::vector<MeshVertex> vertices;  // triangles
    float footprint = 0.5f;            // radius of the blob shadow
    bool castsShadow = true;
    float radius = 0.f;  // of the sphere around the model's origin that holds every vertex
};

// Collects triangles; each primitive is convex, so a face normal that points
// towards the primitive's centre is flipped and winding never matters.
class MeshBuilder {
public:
    glm::vec3 color{1.f};
    float tint = 1.f;

    // The colour of the primitives that follow; tint 1 lets the instance colour multiply it.
    void Paint(glm::vec3 c, float t) {
        color = c;
        tint = t;
    }

    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside);
    // A unit cube (-0.5..0.5) moved by `m`.
    void Box(const glm::mat4& m);
    void Box(glm::vec3 center, glm::vec3 size);
    // An n-sided prism along +Y from y = 0 to 1, radius 1 (top radius `top`), moved by `m`.
    void Prism(const glm::mat4& m, int sides, float top = 1.f);
    // A cone along +Y from y = 0 to 1, base radius 1.
    void Cone(const glm::mat4& m, int sides);
    // A low-poly ball of radius 1.
    void Ball(const glm::mat4& m, int rings = 3, int sides = 6);
    // A flat annulus in the XZ plane facing +Y.
    void Ring(float y, float inner, float outer, int sides);

    std::vector<MeshVertex> Take() { return std::move(v_); }

private:
    std::vector<MeshVertex> v_;
};

// A model part's placement: moved to `pos`, turned `rx` then `rz` degrees about
// X and Z, scaled to `size`.
glm::mat4 PartAt(glm::vec3 pos, glm::vec3 size, float rx = 0.f, float rz = 0.f);
// A table of models built in code, for the files that add a family of them
// (transport, people): names in table order, and the build of one by name.
struct ModelEntry {
    const char* name;
    void (*build)(MeshBuilder&);
    float footprint;
    bool shadow;
};
std::vector<std::string> ModelNames(const ModelEntry* table, size_t count);
// False when the name is not in the table.
bool BuildModel(const ModelEntry* table, size_t count, std::string_view name, MeshData& d);

// The names the renderer knows; any other draws as a neutral box.
const std::vector<std::string>& KnownMeshNames();
// Builds a model by name ("truck", "raptor", ...); unknown names give the box.
MeshData BuildMesh(std::string_view name);

}  // namespace pd::render
