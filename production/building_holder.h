// An unlock pad and the building record it sells. Payments and unlocking come
// with the pads; for now the pad only names its record's price.
#pragma once
#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class BuildingData : public Asset {
public:
    int baseUpgradePrice = 0;
};

class BuildingHolder : public Behaviour {
public:
    Ref<BuildingData> buildingData;
};

}  // namespace pd
