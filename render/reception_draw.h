// The reception building and the crates keepers carry, built in code like
// the park's other models.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "render/meshes.h"

namespace pd::render {

const std::vector<std::string>& ReceptionMeshNames();
// Builds the named model into `d`; false when the name is not one of them.
bool BuildReceptionMesh(std::string_view name, MeshData& d);

}  // namespace pd::render
