// The fittings of the truck's looks: a roof rack, side stripes and a bull
// bar, drawn over the truck model in their instance's colour.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "render/meshes.h"

namespace pd::render {

const std::vector<std::string>& LookMeshNames();
// Builds the named fitting into `d`; false when the name is not one of them.
bool BuildLookMesh(std::string_view name, MeshData& d);

}  // namespace pd::render
