#include "platform/ui.h"

#include "platform/types.h"

namespace pd {

PD_COMPONENT(Text, Component) {
    t.Field("text", &Text::text);
    t.Field("color", &Text::color);
    t.Field("fontSize", &Text::fontSize);
    t.Field("worldSpace", &Text::worldSpace);
}

}  // namespace pd
