// A processing machine. The machines come later: for now a machine only
// takes the capacity its building record gives it.
#pragma once
#include "core/game_types.h"
#include "platform/object.h"
#include "production/building_data.h"

namespace pd {

class BuildingController : public Behaviour {
public:
    int maxStack = 0;  // from the record's stackCapacity

    void UpdateStack(Ref<BuildingData> data);
    void UpdateText() {}
    bool CanAddItem(ItemTypes) { return false; }
    void RemoveRawMaterial() {}
};

}  // namespace pd
