/*
 * Draws the menu's named pictures as rounded rectangles and ellipses instead of loading images.
 * DrawMenuPicture picks the drawing by the image's picture name and returns false for a name it
 * does not know. Shapes are sized as fractions of the given rectangle, with y growing downward,
 * and are added back to front.
 */
#include "render/menu_draw.h"

#include <algorithm>
#include <string_view>

namespace pd::render {
namespace {

// Scales the colour only; alpha is kept.
glm::vec4 Shade(glm::vec4 c, float k) { return {glm::vec3(c) * k, c.w}; }

// Three bars on a rounded dark square.
void MenuIcon(const pd::Image& img, const UIRect& r, UIMesh& out) {
    const float s = std::min(r.size.x, r.size.y);
    out.RoundRect(r, s * 0.25f, img.color);
    const float w = s * 0.5f, h = s * 0.08f;
    // For a 100-pixel square the bars are 50 by 8 and their centres 18 apart, leaving gaps of 10.
    for (int i = -1; i <= 1; ++i) {
        const glm::vec2 c = r.center() + glm::vec2(0.f, float(i) * s * 0.18f);
        out.RoundRect({c - glm::vec2(w, h) * 0.5f, {w, h}}, h * 0.5f, {1.f, 1.f, 1.f, 0.95f});
    }
}

// A pill that is green with the knob right when its toggle is on, grey with
// the knob left when off.
void Switch(const GameObject& o, const pd::Image& img, const UIRect& r, UIMesh& out) {
    // Without a Toggle on the object or its parents, the switch is drawn as off.
    const Toggle* t = o.GetComponentInParent<Toggle>();
    const bool on = t && t->isOn;
    const float h = r.size.y;
    out.RoundRect(r, h * 0.5f,
                  on ? glm::vec4(0.2f, 0.75f, 0.35f, img.color.w) : glm::vec4(0.45f, 0.48f, 0.5f, img.color.w));
    const float k = h * 0.8f, pad = (h - k) * 0.5f;
    // In a 100 by 50 pill the knob is 40 wide with a margin of 5, so its left edge is at 55 when
    // on and 5 when off.
    const glm::vec2 at{on ? r.max().x - pad - k : r.min.x + pad, r.min.y + pad};
    out.Ellipse({at + glm::vec2(0.f, k * 0.06f), {k, k}}, {0.f, 0.f, 0.f, 0.25f * img.color.w});
    out.Ellipse({at, {k, k}}, {1.f, 1.f, 1.f, img.color.w});
}

// The truck seen from the side, in the look's paint.
void TruckPicture(const pd::Image& img, const UIRect& r, UIMesh& out) {
    const glm::vec2 o = r.min, s = r.size;
    // Position and size are fractions of the rectangle; `round` is a fraction of the box's shorter
    // side.
    auto box = [&](float x, float y, float w, float h, glm::vec4 c, float round = 0.f) {
        const UIRect b{o + glm::vec2(x, y) * s, glm::vec2(w, h) * s};
        out.RoundRect(b, std::min(b.size.x, b.size.y) * round, c);
    };
    const glm::vec4 paint = img.color, dark{0.16f, 0.17f, 0.19f, img.color.w};
    box(0.04f, 0.42f, 0.92f, 0.3f, paint, 0.2f);                              // chassis and bed
    box(0.52f, 0.12f, 0.34f, 0.34f, paint, 0.15f);                            // cab
    box(0.6f, 0.18f, 0.2f, 0.18f, {0.25f, 0.35f, 0.45f, img.color.w}, 0.1f);  // window
    box(0.06f, 0.34f, 0.4f, 0.1f, Shade(paint, 0.8f));                        // bed rail
    box(0.62f, 0.06f, 0.16f, 0.06f, {0.9f, 0.15f, 0.1f, img.color.w}, 0.3f);  // roof lights
    for (float x : {0.12f, 0.64f}) {
        // Wheel sizes use the width on both axes, so they stay round in any rectangle. At 200 by
        // 100 the wheel is 48 across and the hub 20, inset by 14 on each side.
        out.Ellipse({o + glm::vec2(x, 0.6f) * s, glm::vec2(0.24f * s.x, 0.24f * s.x)}, dark);
        out.Ellipse({o + glm::vec2(x + 0.07f, 0.6f + 0.07f * s.x / s.y) * s, glm::vec2(0.1f * s.x)},
                    {0.7f, 0.7f, 0.72f, img.color.w});
    }
}

}  // namespace

bool DrawMenuPicture(const GameObject& o, const pd::Image& img, const UIRect& r, UIMesh& out) {
    const std::string_view p = img.picture;
    // A fully transparent picture adds no shapes but still counts as handled, so a new name has to
    // be added here as well as below.
    if (img.color.w <= 0.f) return p == "menu_panel" || p == "menu_icon" || p == "switch" || p == "truck_look";
    if (p == "menu_panel") {
        out.RoundRect(r, std::min(r.size.x, r.size.y) * 0.06f, img.color);
    } else if (p == "menu_icon") {
        MenuIcon(img, r, out);
    } else if (p == "switch") {
        Switch(o, img, r, out);
    } else if (p == "truck_look") {
        TruckPicture(img, r, out);
    } else {
        return false;
    }
    return true;
}

}  // namespace pd::render
