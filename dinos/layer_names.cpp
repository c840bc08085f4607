/*
 * Sets one bit per known layer: layers 3 and 5 give 8 | 32 = 40.
 */
#include "dinos/layer_names.h"

#include "platform/physics_components.h"

namespace pd {

uint32_t MaskOf(const LayerNames& names) {
    uint32_t mask = 0;
    for (const std::string& n : names) {
        int l = LayerMask::NameToLayer(n);
        // The range check keeps the shift within the mask's 32 bits.
        if (l >= 0 && l < 32) mask |= 1u << l;
    }
    return mask;
}

}  // namespace pd
