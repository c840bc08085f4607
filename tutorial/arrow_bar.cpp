#include "tutorial/arrow_bar.h"

#include "platform/types.h"

namespace pd {
PD_COMPONENT(ArrowBar, Behaviour) { t.Op("SetTarget", &ArrowBar::SetTarget); }
}  // namespace pd
