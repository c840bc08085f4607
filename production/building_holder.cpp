#include "production/building_holder.h"

namespace pd {
PD_COMPONENT(BuildingHolder, Behaviour) { t.Field("buildingData", &BuildingHolder::buildingData); }
}  // namespace pd
