// The menu's own pictures: its panels, the menu button's icon, on/off
// switches and the truck pictures of the looks screen.
#pragma once
#include "platform/ui.h"
#include "render/ui_draw.h"

namespace pd::render {

// Draws `img` of `o` in `r` (pixels) when its picture is one of the menu's;
// false leaves it to the plain image drawing.
bool DrawMenuPicture(const GameObject& o, const pd::Image& img, const UIRect& r, UIMesh& out);

}  // namespace pd::render
