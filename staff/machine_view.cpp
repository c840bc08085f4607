#include "staff/machine_view.h"

namespace pd::machine_view {

// Machines keep no piles yet: nothing to fetch from or deliver to.
ItemTypes FirstItem(const BuildingController&) { return ItemTypes::None; }
RequiredItems* FirstPile(BuildingController&) { return nullptr; }
RequiredItems* Products(BuildingController&) { return nullptr; }
std::vector<RequiredItems>* Inputs(BuildingController&) { return nullptr; }
void SetPickupWorker(BuildingController&, StaffController*) {}
void SetDropWorker(BuildingController&, StaffController*) {}

}  // namespace pd::machine_view
