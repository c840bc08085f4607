// Classes of later folders that earlier folders name in their fields
// (ForwardRef): declared here once, with the name they are registered under.
#pragma once
#include "platform/forward_ref.h"

namespace pd {

PD_FORWARD(AIController)           // customers/
PD_FORWARD(ArrowBar)               // tutorial/
PD_FORWARD(ClothHanger)            // customers/
PD_FORWARD(CoinAnim)               // coins/
PD_FORWARD(ObjectStackController)  // stations/
PD_FORWARD(PlayerController)       // player/
PD_FORWARD(StaffController)        // staff/
PD_FORWARD(StaffHolder)            // staff/

}  // namespace pd
