#include "production/building_controller.h"
#include "platform/types.h"

namespace pd {

void BuildingController::UpdateStack(Ref<BuildingData> data) {
    if (BuildingData* d = data.get()) maxStack = d->stackCapacity;
}

PD_COMPONENT(BuildingController, Behaviour) { t.State("maxStack", &BuildingController::maxStack); }

}  // namespace pd
