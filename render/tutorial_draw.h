// Models of the first play's guidance: the marker arrows over what a tour or a
// tutorial step shows, the guidance arrow that lies on the ground beside the
// truck, and the leaves of the lane gates.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "render/meshes.h"

namespace pd::render {

const std::vector<std::string>& TutorialMeshNames();
// Builds the named guidance model into `d`; false when the name is not one of them.
bool BuildTutorialMesh(std::string_view name, MeshData& d);

}  // namespace pd::render
