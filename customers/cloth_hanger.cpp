#include "customers/cloth_hanger.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(ClothHanger, Behaviour) {}
}  // namespace pd
