#include "production/building_holder.h"

namespace pd {
PD_ASSET(BuildingData, Asset) { t.Field("baseUpgradePrice", &BuildingData::baseUpgradePrice); }
PD_COMPONENT(BuildingHolder, Behaviour) { t.Field("buildingData", &BuildingHolder::buildingData); }
}  // namespace pd
