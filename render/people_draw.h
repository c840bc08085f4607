// The park's people: customers and keepers as small walking figures (and
// the racks and shirts of the hangers where customers buy). A
// figure's body and its two legs are separate models, so a walking figure
// swings its legs with its animator's walk cycle; what it carries is its own
// visual stack, drawn like any other object.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/meshes.h"

namespace pd {
class GameObject;
}

namespace pd::render {

struct FrameDraw;
class MeshLibrary;

const std::vector<std::string>& PeopleMeshNames();
// Builds the named figure part into `d`; false when the name is not one of them.
bool BuildPeopleMesh(std::string_view name, MeshData& d);
// "customer" and "keeper": bodies that stand on legs of their own.
bool IsPerson(std::string_view mesh);
// The figure's body and legs at `world`, posed by the animator above `o`
// (its "Walk" state swings the legs; standing still it breathes).
void AddPerson(const GameObject& o, const glm::mat4& world, int bodyMesh, glm::vec4 color, MeshLibrary& meshes,
               FrameDraw& out);

}  // namespace pd::render
