// Screen geometry for the UI model: panels, images with fills, slider
// backgrounds, buttons, toggles, the joystick, texts on canvases and texts
// placed in the world. Layout comes from UISystem, so it follows the
// window's aspect and pixel density.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/ui.h"
#include "render/font.h"
#include "render/scene_draw.h"

namespace pd {
class Camera;
class Scene;
}  // namespace pd

namespace pd::render {

struct UIVertex {
    glm::vec2 position;  // pixels, origin top-left
    glm::vec2 uv;
    glm::vec4 color;
};

class UIMesh {
public:
    std::vector<UIVertex> vertices;  // triangles
    glm::vec2 whiteUV{0.f};          // a texel of full coverage in the atlas

    void Clear() { vertices.clear(); }
    void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color);
    void Rect(const UIRect& r, glm::vec4 color);
    // An ellipse in `r`; `fill` < 1 leaves a pie starting at the top, clockwise.
    void Ellipse(const UIRect& r, glm::vec4 color, float fill = 1.f);
    void Frame(const UIRect& r, float thickness, glm::vec4 color);
    // A rectangle with round corners of `radius` pixels (a pill when it is half the height).
    void RoundRect(const UIRect& r, float radius, glm::vec4 color);
};

// Lays out and draws `text` in `box` (pixels) at `size` pixels.
void DrawText(UIMesh& out, const Font& font, std::string_view text, const UIRect& box, TextAlign align, float size,
              glm::vec4 color, bool wrap);

// Where a world text shows: its anchor in pixels and its size in pixels,
// shrinking with depth; none when behind the camera.
struct ProjectedText {
    glm::vec2 position;
    float size;
};
std::optional<ProjectedText> ProjectWorldText(const Camera& camera, glm::vec3 world, float fontSize);

// Whether an image's picture is drawn round (joystick parts, knobs, dots).
bool IsRoundPicture(std::string_view picture);
// Panels, bar backs and signs are drawn with round corners.
bool IsPanelPicture(std::string_view picture);
// Pictures of coins are drawn as a gold coin.
bool IsCoinPicture(std::string_view picture);
void DrawCoin(UIMesh& out, const UIRect& r, glm::vec4 tint);

// The smallest text that reads on a phone at arm's length on this screen, in
// pixels: 14 CSS pixels on a 360 x 640 page, more on taller ones.
float MinTextPixels(glm::vec2 screen);
// The box (pixels) of a label placed in the world whose text is
// `textWidthPerPixel` times its size wide: at least MinTextPixels tall and
// moved to lie whole on the screen; none when behind the camera or far off.
std::optional<UIRect> PlaceLabel(const Camera& camera, glm::vec3 world, float fontSize, float textWidthPerPixel,
                                 glm::vec2 screen);

// World texts first, then every screen-space canvas by sort order (none without a UI system).
void BuildUI(const Scene& scene, const UISystem* ui, const Camera* camera, const Font* font,
             const std::vector<WorldText>& worldTexts, glm::vec2 screen, UIMesh& out);

}  // namespace pd::render
