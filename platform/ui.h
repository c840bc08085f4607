// UI state the game writes and the renderer reads: canvases, laid-out
// rectangles, images, texts, sliders, buttons, toggles and the virtual
// joystick. UISystem lays out and hit-tests; nothing here draws.
//
// Units: a canvas measures its widgets in canvas units, y up, origin at the
// canvas's lower-left corner. Screen rectangles are in pixels, origin top-left,
// y down, like pointer events. Child order is display order: later children
// draw on top and are hit first.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(CanvasRenderMode, ScreenSpace, WorldSpace)
PD_ENUM(FillMethod, None, Radial360, Horizontal, Vertical)
PD_ENUM(TextAlign, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter,
        LowerRight)

struct UIRect {
    glm::vec2 min{0.f};
    glm::vec2 size{0.f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

// The root of a UI tree.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.f;  // 0: scale by width, 1: by height, between: blended
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    int sortOrder = 0;  // higher draws on top and is hit first

    // Canvas units to pixels for a screen of this size.
    float ScaleFor(glm::vec2 screenPixels) const;

protected:
    void OnAttach() override;  // a UI tree brings the UI system into the frame
};

// Placement inside the parent's rectangle, as in common UI toolkits.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.f};  // pivot offset from the anchors' reference point
    glm::vec2 sizeDelta{100.f};       // size beyond the anchors' span
};

class Image : public Component {
public:
    glm::vec4 color{1.f};
    std::string picture;  // sprite name
    float fillAmount = 1.f;
    FillMethod fillMethod = FillMethod::None;
    bool raycastTarget = true;  // blocks presses on what lies below it

    float& alphaRef() { return color.w; }  // for alpha tweens
    void SetAlpha(float a) { color.w = a; }
    void SetFillAmount(float f);
    void SetPicture(std::string p) { picture = std::move(p); }
};

// Texts on a canvas and texts placed in the world share one component.
class Text : public Component {
public:
    std::string text;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    float fontSize = 36.f;
    bool worldSpace = false;  // drawn in the world, facing the camera
    TextAlign alignment = TextAlign::MiddleCenter;

    float& alphaRef() { return color.w; }
    // Copies into the text's own buffer, so a label that changes every frame allocates only when it grows.
    void SetText(const std::string& t) { text.assign(t); }
};

// A bar that shows a value; its fill image's fillAmount follows the value.
class Slider : public Component {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    float value = 0.f;
    Ref<Image> fill;
    Event<float> onValueChanged;

    void SetValue(float v);         // clamped; raises onValueChanged on a change
    float normalizedValue() const;  // 0..1
    void SyncFill();

protected:
    void OnActiveChanged(bool active) override;  // shown: joins the frame's UI pass

private:
    friend class UISystem;
    bool tracked_ = false;
};

class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
    int clicks = 0;  // clicks seen this run (tests and logs)

    void SetInteractable(bool on) { interactable = on; }
    void Click();  // as if tapped: counts and raises onClick
};

class Toggle : public Component {
public:
    bool interactable = true;
    bool isOn = false;
    Event<bool> onValueChanged;

    void SetIsOn(bool on);  // raises onValueChanged on a change
    void Flip() { SetIsOn(!isOn); }
};

// The on-screen stick. Its own rectangle is the touch area; a floating stick
// centres itself where the thumb lands inside that area.
class Joystick : public Component {
public:
    float handleRange = 100.f;  // canvas units from centre to full deflection
    float deadZone = 0.f;       // below this length the output is zero; never rescaled
    bool floating = true;
    bool hidden = false;            // not drawn, takes no pointer
    Ref<RectTransform> background;  // moved to the centre while held (optional)
    Ref<RectTransform> handle;      // moved by the deflection (optional, a child of background)

    // Output in -1..1 inside the unit disc, screen up = +vertical. Precedence:
    // override, then a held pointer, then the keyboard.
    float Horizontal() const { return Direction().x; }
    float Vertical() const { return Direction().y; }
    glm::vec2 Direction() const;

    void Reset();  // back to rest: forgets the pointer and any override
    void SetHidden(bool on);
    void SetOverride(std::optional<glm::vec2> dir);  // clamped to the unit disc; held until cleared
    bool held() const { return pointer_.has_value(); }
    glm::vec2 center() const { return center_; }  // canvas units, where the stick sits

    // Pointer plumbing called by UISystem (canvas units).
    void BeginDrag(int pointer, glm::vec2 canvasPoint, const UIRect& area);
    void Drag(glm::vec2 canvasPoint);
    void EndDrag();
    std::optional<int> pointer() const { return pointer_; }
    void Place();  // moves background and handle to the current state

protected:
    void OnActiveChanged(bool active) override;  // switched off: back to rest

private:
    friend class UISystem;
    bool tracked_ = false;
    glm::vec2 ApplyDeadZone(glm::vec2 v) const;
    std::optional<int> pointer_;
    std::optional<glm::vec2> override_;
    glm::vec2 center_{0.f};
    glm::vec2 raw_{0.f};  // pointer deflection, clamped to the unit disc
};

// Lays out and hit-tests every screen-space canvas of the scene. World-space
// canvases keep their object's pose and are left out of hit-testing.
class UISystem : public System {
public:
    static UISystem& Get();  // the current runtime's (made on first use)

    // Pointer events in pixels (origin top-left). Input calls these at the top
    // of the frame; scripts may call them directly.
    void Press(int id, glm::vec2 pixels);
    void Move(int id, glm::vec2 pixels);
    void Release(int id, glm::vec2 pixels);
    // Press and release at once at a point given as 0..1 of the screen (origin
    // top-left): clicks what lies there.
    void Tap(float normX, float normY);

    // Layout for the current screen size. Canvas units (y up) for any widget;
    // pixels (top-left) and 0..1 of the screen for screen-space widgets.
    UIRect CanvasRect(const GameObject* o) const;
    std::optional<UIRect> ScreenRect(const GameObject* o) const;
    std::optional<UIRect> NormalizedRect(const GameObject* o) const;
    // The topmost widget under a pixel that takes presses (a button, toggle,
    // joystick or blocking image), or none.
    GameObject* HitTest(glm::vec2 pixels) const;

    // Set by the camera code later; world-space canvases need it to be hit.
    std::function<glm::vec2(glm::vec3)> worldToScreen;

    void FrameStep(float dt) override;  // sliders follow their values
    void SceneLoaded() override;
    void SceneUnloaded() override;
    int Order() const override { return 50; }

private:
    struct Hit {
        GameObject* target = nullptr;  // the widget that takes the press
        Component* handler = nullptr;  // Button, Toggle or Joystick; null when just blocked
        glm::vec2 canvasPoint{0.f};
        UIRect area;  // handler's rectangle, canvas units
    };
    Hit Resolve(glm::vec2 pixels) const;
    struct Press_ {
        int id = 0;
        Ref<Component> handler;
    };
    std::vector<Press_> presses_;
    // Sliders and joysticks that have been shown, so a frame never walks the scene.
    void Track(Component* c) { tracked_.push_back(c); }
    std::vector<Ref<Component>> tracked_;
    friend class Slider;
    friend class Joystick;
};

}  // namespace pd
