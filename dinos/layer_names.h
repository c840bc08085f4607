// Layer masks as level designers write them: a list of layer names from
// build.json. Unknown names count for nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pd {

using LayerNames = std::vector<std::string>;

uint32_t MaskOf(const LayerNames& names);

}  // namespace pd
