// What staff planning reads of a machine and writes into it, in one place.
#pragma once
#include <vector>

#include "core/game_types.h"
#include "core/required_items.h"
#include "production/building_controller.h"

namespace pd {

class StaffController;

namespace machine_view {

ItemTypes FirstItem(const BuildingController& machine);           // kind of the first input pile
RequiredItems* FirstPile(BuildingController& machine);            // none without input piles
RequiredItems* Products(BuildingController& machine);             // the finished products
std::vector<RequiredItems>* Inputs(BuildingController& machine);  // every input pile
void SetPickupWorker(BuildingController& machine, StaffController* worker);
void SetDropWorker(BuildingController& machine, StaffController* worker);

}  // namespace machine_view
}  // namespace pd
