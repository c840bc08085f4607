// A pad brings its pen (or a hanger's station) into play and hands it the
// capacity its record gives it.
#include "production/building_holder.h"
#include "stations/object_stack_controller.h"

namespace pd {

namespace {

void StationFromPad(BuildingHolder& pad) {
    GameObject* building = pad.spawnedBuilding.get();
    ObjectStackController* station = building ? building->GetComponent<ObjectStackController>() : nullptr;
    if (!station) return;
    pad.objectStackController = station;
    station->TakeCapacity(pad.buildingData);
}

const bool kConnected = (BuildingHolder::StationWanted().Connect(StationFromPad), true);

}  // namespace

}  // namespace pd
