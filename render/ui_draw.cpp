/*
 * Builds the triangles of the interface for one frame into a single UIMesh, back to front: labels
 * of world texts first, then the screen canvases by sort order, parents before children. BuildUI
 * starts a Walk per root canvas, whose Node recurses through the objects and turns images,
 * controls and texts into the mesh's shape calls. Shapes become plain vertices without indices;
 * flat ones use the single point whiteUV, while glyphs bring their own texture coordinates. Pixels
 * count y downward from the top. BuildUI only appends, so emptying the mesh is up to the caller.
 */
#include "render/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/runtime.h"
#include "render/menu_draw.h"

namespace pd::render {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kHudBand = 0.1f;  // the top of the screen belongs to the HUD

// Keeps climbing after a match, so the outermost canvas wins. The object's own canvas counts, and
// the result is null when there is none.
const Canvas* RootCanvasOf(const GameObject* o) {
    const Canvas* found = nullptr;
    for (; o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

// Serves one canvas, because scale belongs to that canvas. font is null when no loaded font is at
// hand; Node then skips texts and still draws the rest.
struct Walk {
    const UISystem& ui;
    const Font* font;
    float scale;  // canvas units to pixels
    float screenHeight;
    UIMesh& out;

    void Image(const pd::Image& img, const UIRect& r) {
        if (img.color.w <= 0.f) return;
        float f = std::clamp(img.fillAmount, 0.f, 1.f);
        bool round = IsRoundPicture(img.picture);
        switch (img.fillMethod) {
            case FillMethod::Horizontal:
                // A bar picture keeps its empty part visible as a track.
                if (img.picture.find("bar") != std::string::npos) out.Rect(r, {0.f, 0.f, 0.f, 0.35f * img.color.w});
                out.Rect({r.min, {r.size.x * f, r.size.y}}, img.color);
                return;
            case FillMethod::Vertical:
                // Fills from the bottom up, and since y runs downward the top edge has to move: a
                // fill of 0.25 on a 100-pixel box starts 25 above its lower edge.
                out.Rect({{r.min.x, r.max().y - r.size.y * f}, {r.size.x, r.size.y * f}}, img.color);
                return;
            case FillMethod::Radial360: out.Ellipse(r, img.color, f); return;
            default: break;
        }
        // The first match wins, so a name that fits several kinds is drawn as a coin before a
        // disc, and as a disc before a panel.
        if (IsCoinPicture(img.picture)) {
            DrawCoin(out, r, img.color);
        } else if (round) {
            out.Ellipse(r, img.color);
        } else if (IsPanelPicture(img.picture)) {
            out.RoundRect(r, std::min(r.size.x, r.size.y) * 0.5f, img.color);
        } else {
            out.Rect(r, img.color);
        }
    }

    // Draws the object before its children, so children lie on top. An inactive object or a hidden
    // stick takes its whole subtree with it, while an object without a screen rectangle draws
    // nothing itself but still has its children visited.
    void Node(const GameObject* o) {
        if (!o->activeInHierarchy()) return;
        const Joystick* stick = o->GetComponent<Joystick>();
        if (stick && stick->hidden) return;
        std::optional<UIRect> rect = ui.ScreenRect(o);
        if (rect) {
            const UIRect& r = *rect;
            const pd::Image* img = o->GetComponent<pd::Image>();
            if (o->GetComponent<Slider>() && !img) {
                // A bar with no picture of its own gets a dark track.
                float pad = std::max(2.f, r.size.y * 0.12f);
                out.Rect({r.min - glm::vec2(pad), r.size + glm::vec2(2 * pad)}, {0.f, 0.f, 0.f, 0.45f});
            }
            if (auto* b = o->GetComponent<Button>(); b && !img)
                out.Rect(r, b->interactable ? glm::vec4(0.18f, 0.5f, 0.9f, 0.95f) : glm::vec4(0.4f, 0.4f, 0.42f, 0.9f));
            // The box is a square at the left edge, centred in height. The mark is inset by a
            // fifth on each side: 30 pixels wide in a box of 50.
            if (auto* t = o->GetComponent<Toggle>(); t && !img) {
                float s = std::min(r.size.x, r.size.y);
                UIRect box{{r.min.x, r.center().y - s * 0.5f}, {s, s}};
                out.Rect(box, {0.1f, 0.1f, 0.12f, 0.8f});
                if (t->isOn) out.Rect({box.min + s * 0.2f, glm::vec2(s * 0.6f)}, {0.4f, 0.85f, 0.4f, 1.f});
            }
            if (img && !DrawMenuPicture(*o, *img, r, out)) Image(*img, r);
            if (stick && !stick->background && stick->held()) {
                // A stick without pictures: a base and a knob where the thumb is.
                glm::vec2 c{stick->center().x * scale, screenHeight - stick->center().y * scale};
                float range = stick->handleRange * scale;
                glm::vec2 d = stick->Direction() * range;
                out.Ellipse({c - range * 1.2f, glm::vec2(range * 2.4f)}, {1.f, 1.f, 1.f, 0.35f});
                glm::vec2 k = c + glm::vec2(d.x, -d.y);
                out.Ellipse({k - range * 0.5f, glm::vec2(range)}, {1.f, 1.f, 1.f, 0.75f});
            }
            // Letters grow and shrink with their panel (a popup's grow-in).
            const float grown = o->lossyScale().y;
            // World texts are left out because BuildUI has already drawn them as labels. The lower
            // limit on grown skips letters of a panel that is still closed up.
            if (auto* t = o->GetComponent<Text>(); t && font && !t->worldSpace && !t->text.empty() && grown > 0.01f)
                DrawText(out, *font, t->text, r, t->alignment, t->fontSize * scale * grown, t->color, true);
        }
        for (const GameObject* c : o->children()) Node(c);
    }
};

}  // namespace

// Corners go top left, top right, bottom right, bottom left, as two triangles sharing the diagonal
// from p0 to p1. p0 must be the upper left for the texture to stand upright.
void UIMesh::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 c) {
    UIVertex a{p0, uv0, c}, b{{p1.x, p0.y}, {uv1.x, uv0.y}, c}, d{p1, uv1, c}, e{{p0.x, p1.y}, {uv0.x, uv1.y}, c};
    vertices.insert(vertices.end(), {a, b, d, a, d, e});
}

void UIMesh::Rect(const UIRect& r, glm::vec4 c) {
    if (r.size.x <= 0.f || r.size.y <= 0.f || c.w <= 0.f) return;
    Quad(r.min, r.max(), whiteUV, whiteUV, c);
}

// A fan around the centre, starting at the top and running clockwise because y points down. The
// step count follows the size: a radius of 80 pixels gives 40 steps for the full turn, and a fill
// of 0.25 uses 10 of them.
void UIMesh::Ellipse(const UIRect& r, glm::vec4 c, float fill) {
    if (r.size.x <= 0.f || r.size.y <= 0.f || c.w <= 0.f || fill <= 0.f) return;
    glm::vec2 ctr = r.center(), rad = r.size * 0.5f;
    int segs = std::clamp(int(std::max(rad.x, rad.y) * 0.5f), 16, 64);
    int n = std::max(1, int(std::ceil(segs * std::min(fill, 1.f))));
    float end = kTwoPi * std::min(fill, 1.f);
    auto at = [&](float a) { return ctr + glm::vec2(std::sin(a) * rad.x, -std::cos(a) * rad.y); };
    for (int i = 0; i < n; ++i) {
        float a0 = end * float(i) / float(n), a1 = end * float(i + 1) / float(n);
        vertices.push_back({ctr, whiteUV, c});
        vertices.push_back({at(a0), whiteUV, c});
        vertices.push_back({at(a1), whiteUV, c});
    }
}

// A middle column of full height, two side strips and four corner fans that touch without
// overlapping, so a translucent colour is not blended twice. When the radius is half the height,
// the side strips have no height and Rect drops them.
void UIMesh::RoundRect(const UIRect& r, float radius, glm::vec4 c) {
    radius = std::min({radius, r.size.x * 0.5f, r.size.y * 0.5f});
    if (radius < 1.f) return Rect(r, c);
    const glm::vec2 lo = r.min, hi = r.max();
    Rect({{lo.x + radius, lo.y}, {r.size.x - 2 * radius, r.size.y}}, c);
    Rect({{lo.x, lo.y + radius}, {radius, r.size.y - 2 * radius}}, c);
    Rect({{hi.x - radius, lo.y + radius}, {radius, r.size.y - 2 * radius}}, c);
    const glm::vec2 centres[4] = {{lo.x + radius, lo.y + radius},
                                  {hi.x - radius, lo.y + radius},
                                  {hi.x - radius, hi.y - radius},
                                  {lo.x + radius, hi.y - radius}};
    const int segs = 6;
    for (int k = 0; k < 4; ++k) {
        // Angle 0 is the top. For k = 0 the quarter runs from 270 degrees, the left, to the top,
        // so the centres above must stay in clockwise order from the upper left.
        const float a0 = kTwoPi * 0.25f * float(k + 3);  // each corner's quarter, clockwise from the left
        for (int i = 0; i < segs; ++i) {
            const float b0 = a0 + kTwoPi * 0.25f * float(i) / segs, b1 = a0 + kTwoPi * 0.25f * float(i + 1) / segs;
            vertices.push_back({centres[k], whiteUV, c});
            vertices.push_back({centres[k] + glm::vec2(std::sin(b0), -std::cos(b0)) * radius, whiteUV, c});
            vertices.push_back({centres[k] + glm::vec2(std::sin(b1), -std::cos(b1)) * radius, whiteUV, c});
        }
    }
}

// The border lies inside r. The side bars fit between the top and bottom ones, so corners are not
// painted twice.
void UIMesh::Frame(const UIRect& r, float t, glm::vec4 c) {
    if (t <= 0.f) return;
    Rect({r.min, {r.size.x, t}}, c);
    Rect({{r.min.x, r.max().y - t}, {r.size.x, t}}, c);
    Rect({{r.min.x, r.min.y + t}, {t, r.size.y - 2 * t}}, c);
    Rect({{r.max().x - t, r.min.y + t}, {t, r.size.y - 2 * t}}, c);
}

bool IsPanelPicture(std::string_view p) {
    for (std::string_view key : {"panel", "back", "sign"})
        if (p.find(key) != std::string_view::npos) return true;
    return false;
}

bool IsCoinPicture(std::string_view p) { return p.find("coin") != std::string_view::npos; }

void DrawCoin(UIMesh& out, const UIRect& r, glm::vec4 tint) {
    // A gold coin seen face on: dark rim, face, a raised inner disc with a
    // shine and a slot-like mark in the middle. The image colour tints it.
    const float s = std::min(r.size.x, r.size.y);
    const glm::vec2 c = r.center();
    // k is the disc's diameter as a share of the smaller side. Later discs cover earlier ones, so
    // the calls must run from the rim inward.
    auto disc = [&](float k, glm::vec2 off, glm::vec3 rgb) {
        const float d = s * k;
        out.Ellipse({c + off - glm::vec2(d * 0.5f), glm::vec2(d)}, glm::vec4(rgb, 1.f) * tint);
    };
    disc(1.f, {0.f, s * 0.04f}, {0.55f, 0.33f, 0.05f});  // the edge below, for thickness
    disc(1.f, {0.f, 0.f}, {0.85f, 0.55f, 0.08f});
    disc(0.84f, {0.f, 0.f}, {1.f, 0.8f, 0.2f});
    disc(0.62f, {0.f, 0.f}, {0.93f, 0.66f, 0.12f});
    disc(0.56f, {0.f, 0.f}, {1.f, 0.84f, 0.3f});
    disc(0.2f, {-s * 0.2f, -s * 0.2f}, {1.f, 0.97f, 0.8f});  // shine
    out.Rect({c - glm::vec2(s * 0.05f, s * 0.17f), {s * 0.1f, s * 0.34f}}, glm::vec4(0.78f, 0.48f, 0.05f, 1.f) * tint);
}

bool IsRoundPicture(std::string_view p) {
    for (std::string_view key : {"circle", "round", "knob", "joystick", "dot", "disc"})
        if (p.find(key) != std::string_view::npos) return true;
    return false;
}

void DrawText(UIMesh& out, const Font& font, std::string_view text, const UIRect& box, TextAlign align, float size,
              glm::vec4 color, bool wrap) {
    if (!font.loaded() || size < 1.f || color.w <= 0.f) return;
    const FontMetrics& m = font.metrics();
    std::vector<TextLine> lines = LayoutText(m, text, size, wrap ? box.size.x : 0.f);
    float lh = m.lineHeight() * size, total = lh * float(lines.size());
    int a = int(align);
    // Relies on the enum listing alignments row by row, three to a row: value 5 gives column 2 and
    // row 1, which is right and middle.
    int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = row == 0 ? box.min.y : row == 1 ? box.center().y - total * 0.5f : box.max().y - total;
    for (const TextLine& l : lines) {
        float x = col == 0 ? box.min.x : col == 1 ? box.center().x - l.width * 0.5f : box.max().x - l.width;
        float base = y + m.ascent * size;
        for (size_t i = l.begin; i < l.end;) {
            unsigned char ch = static_cast<unsigned char>(text[i]);
            // The lead byte of a UTF-8 character tells its length: 0xC3 shifted right by 5 is 6,
            // so 2 bytes. A stray byte counts as 1, so the loop always moves on. A character
            // outside ASCII is drawn as one question mark.
            size_t step = ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : (ch >> 3) == 30 ? 4 : 1;
            GlyphQuad g = font.Glyph(FontMetrics::Index(ch < 0x80 ? ch : '?'), size);
            if (ch != ' ')
                out.Quad({x + g.x0, base + g.y0}, {x + g.x1, base + g.y1}, {g.u0, g.v0}, {g.u1, g.v1}, color);
            x += g.advance;
            i = std::min(l.end, i + step);
        }
        y += lh;
    }
}

std::optional<ProjectedText> ProjectWorldText(const Camera& camera, glm::vec3 world, float fontSize) {
    glm::vec3 s = camera.WorldToScreenPoint(world);
    if (s.z <= camera.nearClip) return std::nullopt;
    // A 36-point text stands 0.6 world units tall.
    float worldHeight = 0.6f * fontSize / 36.f;
    // The visible height at depth z is 2z tan(fov / 2). With a 60-degree view, depth 10 and 1000
    // pixels of height, a unit takes about 86.6 pixels and a 36-point text about 52.
    float pixelsPerUnit =
        float(Camera::screenHeight()) / (2.f * s.z * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
    return ProjectedText{{s.x, s.y}, worldHeight * pixelsPerUnit};
}

std::optional<UIRect> PlaceLabel(const Camera& camera, glm::vec3 world, float fontSize, float textWidthPerPixel,
                                 glm::vec2 screen) {
    auto p = ProjectWorldText(camera, world, fontSize);
    if (!p) return std::nullopt;
    // Never smaller than a phone can read, and kept whole on the screen: a
    // label of something at the edge slides in rather than being cut.
    const float size = std::max(p->size, MinTextPixels(screen));
    const float pad = size * 0.35f;
    // For a size of 40 and a width of 5 per pixel, the pad is 14 and the half box 114 by 27. The
    // full height is thus 1.35 times the size.
    const glm::vec2 half{textWidthPerPixel * size * 0.5f + pad, size * 0.5f + pad * 0.5f};
    // Above the top band (the HUD's) or below the screen: not shown.
    if (p->position.y - half.y < screen.y * kHudBand || p->position.y + half.y > screen.y) return std::nullopt;
    // Off to the side: not shown; cut by the edge: slid in whole.
    if (p->position.x < 0.f || p->position.x > screen.x) return std::nullopt;
    glm::vec2 c = p->position;
    // A label wider than the screen is centred; the test also keeps the clamp's lower bound from
    // passing its upper one. With a half width of 114, a label at x = 50 moves to 114.
    c.x = half.x * 2.f >= screen.x ? screen.x * 0.5f : std::clamp(c.x, half.x, screen.x - half.x);
    return UIRect{c - half, half * 2.f};
}

// Doubling the width keeps tall screens from counting in full: 1920 by 1080 gives 24.3 pixels,
// 1080 by 2400 uses 2160 and gives 48.6.
float MinTextPixels(glm::vec2 screen) { return 0.0225f * std::min(screen.y, screen.x * 2.f); }

void BuildUI(const Scene& scene, const UISystem* ui, const Camera* camera, const Font* font,
             const std::vector<WorldText>& worldTexts, glm::vec2 screen, UIMesh& out) {
    if (font && font->loaded() && camera)
        for (const WorldText& wt : worldTexts) {
            const FontMetrics& m = font->metrics();
            // Laid out at size 1 without wrapping, so the widest line is the width per pixel of
            // letter size that PlaceLabel expects.
            std::vector<TextLine> lines = LayoutText(m, wt.text->text, 1.f, 0.f);
            float width = 0.f;
            for (const TextLine& l : lines) width = std::max(width, l.width);
            auto box = PlaceLabel(*camera, wt.position, wt.text->fontSize, width, screen);
            if (!box) continue;
            // Undoes the padding of PlaceLabel, whose box is 1.35 letter sizes high, to get back
            // the size it chose.
            const float size = box->size.y / (1.f + 0.35f);
            // A dark chip behind the letters, like a sign board.
            out.RoundRect(*box, box->size.y * 0.3f, {0.08f, 0.1f, 0.12f, 0.55f * wt.text->color.w});
            DrawText(out, *font, wt.text->text, *box, TextAlign::MiddleCenter, size, wt.text->color, false);
        }
    if (!ui) return;
    std::vector<const Canvas*> canvases;
    // Only root canvases are collected; a nested one is reached by its root's walk and would
    // otherwise be drawn twice.
    scene.ForEach([&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (auto* c = o->GetComponent<Canvas>())
            if (c->renderMode == CanvasRenderMode::ScreenSpace && RootCanvasOf(o) == c) canvases.push_back(c);
    });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (const Canvas* c : canvases) {
        Walk w{*ui, font && font->loaded() ? font : nullptr, c->ScaleFor(screen), screen.y, out};
        w.Node(c->gameObject());
    }
}

}  // namespace pd::render
