// An unlock pad. Payments and unlocking come with the pads; for now the pad
// only names its building record.
#pragma once
#include "platform/object.h"
#include "platform/types.h"
#include "production/building_data.h"

namespace pd {

class BuildingHolder : public Behaviour {
public:
    Ref<BuildingData> buildingData;
};

}  // namespace pd
