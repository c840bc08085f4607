// The production chain's models and effects: the machines (base, belt,
// nozzles, the dip vat), the items they take and make (a basket of berries,
// a paint pot, a plain tee, a dino tee), a berry bush, the chevrons a running
// belt carries, and the spray, drip and splash bursts of a machine at work.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/meshes.h"

namespace pd {
class ParticleSystem;
}

namespace pd::render {

struct QuadInstance;
struct FrameDraw;
class MeshLibrary;

const std::vector<std::string>& ProductionMeshNames();
// Builds the named model into `d`; false when the name is not one of them.
bool BuildProductionMesh(std::string_view name, MeshData& d);
// The chevrons on a conveyor belt placed at `beltWorld`, moved along it by the
// belt material's scroll (`textureOffset`, in repeats).
void AddBeltMarks(const glm::mat4& beltWorld, glm::vec2 scroll, MeshLibrary& meshes, FrameDraw& out);
// The bursts of kinds "spray", "drips" and "splash"; false for any other kind.
bool EmitProductionParticles(const ParticleSystem& ps, glm::vec3 origin, std::vector<QuadInstance>& out);

}  // namespace pd::render
