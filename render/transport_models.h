// Models of the park's transport: the helicopter, its rotor and rope, the
// delivery truck and its tailgate.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "render/meshes.h"

namespace pd::render {

const std::vector<std::string>& TransportMeshNames();
// Builds the named transport model into `d`; false when the name is not one of them.
bool BuildTransportMesh(std::string_view name, MeshData& d);

}  // namespace pd::render
