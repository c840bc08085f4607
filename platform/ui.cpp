/*
 * Lays out widget trees and turns pointer presses into clicks, flips and stick movement.
 * Rectangles are computed on demand by walking from the root canvas down through the parents, so
 * nothing caches a layout. A press goes through Resolve, which converts pixels to canvas units and
 * collects what lies under the point; the chosen handler is stored with the pointer id until
 * Release, which clicks a button, flips a toggle or lets a stick go. Sliders and joysticks join a
 * tracked list when first activated, and FrameStep refreshes them from it, so values written
 * straight to their fields still show.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/gmath.h"
#include "platform/input.h"
#include "platform/types.h"

namespace pd {

PD_COMPONENT(Canvas, Component) {
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("sortOrder", &Canvas::sortOrder);
}
PD_COMPONENT(RectTransform, Component) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
}
PD_COMPONENT(Image, Component) {
    t.Field("color", &Image::color);
    t.Field("picture", &Image::picture);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("raycastTarget", &Image::raycastTarget);
    t.Op("SetAlpha", &Image::SetAlpha);
    t.Op("SetFillAmount", &Image::SetFillAmount);
    t.Op("SetPicture", &Image::SetPicture);
}
PD_COMPONENT(Text, Component) {
    t.Field("text", &Text::text);
    t.Field("color", &Text::color);
    t.Field("fontSize", &Text::fontSize);
    t.Field("worldSpace", &Text::worldSpace);
    t.Field("alignment", &Text::alignment);
    t.Op("SetText", &Text::SetText);
}
PD_COMPONENT(Slider, Component) {
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    t.Field("value", &Slider::value);
    t.Field("fill", &Slider::fill);
    t.Field("onValueChanged", &Slider::onValueChanged);
    t.Op("SetValue", &Slider::SetValue);
}
PD_COMPONENT(Button, Component) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Op("SetInteractable", &Button::SetInteractable);
    t.Op("Click", &Button::Click);
}
PD_COMPONENT(Toggle, Component) {
    t.Field("interactable", &Toggle::interactable);
    t.Field("isOn", &Toggle::isOn);
    t.Field("onValueChanged", &Toggle::onValueChanged);
    t.Op("SetIsOn", &Toggle::SetIsOn);
    t.Op("Flip", &Toggle::Flip);
}
PD_COMPONENT(Joystick, Component) {
    t.Field("handleRange", &Joystick::handleRange);
    t.Field("deadZone", &Joystick::deadZone);
    t.Field("floating", &Joystick::floating);
    t.Field("hidden", &Joystick::hidden);
    t.Field("background", &Joystick::background);
    t.Field("handle", &Joystick::handle);
    t.Op("Reset", &Joystick::Reset);
    t.Op("SetHidden", &Joystick::SetHidden);
}

namespace {

glm::vec2 ClampToDisc(glm::vec2 v) {
    float len = glm::length(v);
    return len > 1.f ? v / len : v;
}

// The outermost canvas above (or on) an object.
Canvas* RootCanvas(const GameObject* o) {
    Canvas* found = nullptr;
    for (; o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

// A widget's rectangle before its own scale, plus the scale-and-offset that
// takes it (and its children) to canvas units.
struct Node {
    UIRect local;
    glm::vec2 k{1.f};
    glm::vec2 off{0.f};
    UIRect Final() const { return {off + k * local.min, k * local.size}; }
};

Node RootNode(const Canvas& c, glm::vec2 screen) {
    Node n;
    if (c.renderMode == CanvasRenderMode::ScreenSpace) {
        n.local = {glm::vec2(0.f), screen / c.ScaleFor(screen)};
    } else if (auto* rt = c.gameObject()->GetComponent<RectTransform>()) {
        n.local = {-rt->pivot * rt->sizeDelta, rt->sizeDelta};  // around the object's position
    } else {
        n.local = {-0.5f * c.referenceResolution, c.referenceResolution};
    }
    return n;
}

// With anchors apart, the pivot picks a point between them: anchors 0 and 1 with pivot 0.5 in a
// 200-wide parent starting at 0 give 100. With equal anchors the pivot drops out.
glm::vec2 ReferencePoint(const RectTransform& rt, const UIRect& parent) {
    glm::vec2 lo = parent.min + rt.anchorMin * parent.size;
    glm::vec2 hi = parent.min + rt.anchorMax * parent.size;
    return lo + (hi - lo) * rt.pivot;
}

Node ChildNode(const Node& parent, const GameObject* o) {
    auto* rt = o->GetComponent<RectTransform>();
    if (!rt) return parent;  // a plain object stretches over its parent
    Node n;
    glm::vec2 span = (rt->anchorMax - rt->anchorMin) * parent.local.size;
    // sizeDelta adds to the span, so it may be negative: anchors 0 to 1 in a 200-wide parent with
    // -20 give 180.
    glm::vec2 size = span + rt->sizeDelta;
    glm::vec2 pivotPos = ReferencePoint(*rt, parent.local) + rt->anchoredPosition;
    n.local = {pivotPos - size * rt->pivot, size};
    glm::vec2 s(o->localScale().x, o->localScale().y);
    n.k = parent.k * s;
    // Scaling must leave the pivot where it is. With an unscaled parent, the pivot at 100 and s =
    // 0.5, off is 50 and k is 0.5, so 100 maps to 100 and 140 to 120.
    n.off = parent.off + parent.k * pivotPos * (glm::vec2(1.f) - s);
    return n;
}

// Recurses up to the root canvas, then builds nodes on the way back down. A nested canvas is laid
// out like a plain child, and the top of a tree without a canvas gets an empty rectangle.
Node Layout(const GameObject* o, glm::vec2 screen) {
    if (auto* c = o->GetComponent<Canvas>())
        if (RootCanvas(o) == c) return RootNode(*c, screen);
    if (!o->parent()) return {};
    return ChildNode(Layout(o->parent(), screen), o);
}

glm::vec2 Screen() { return Input::Get().screenSize(); }

bool Enabled(const Component* h) {
    if (auto* b = dynamic_cast<const Button*>(h)) return b->interactable;
    if (auto* t = dynamic_cast<const Toggle*>(h)) return t->interactable;
    if (auto* j = dynamic_cast<const Joystick*>(h)) return !j->hidden;
    return false;
}

Component* HandlerOn(const GameObject* o) {
    if (auto* b = o->GetComponent<Button>()) return b;
    if (auto* t = o->GetComponent<Toggle>()) return t;
    if (auto* j = o->GetComponent<Joystick>()) return j;
    return nullptr;
}

// What a press on this object means: a handler that takes it, a blocker
// (handler null, true), or nothing (false): disabled widgets let presses through.
bool Classify(const GameObject* o, Component** handler) {
    *handler = nullptr;
    if (Component* h = HandlerOn(o)) {
        // This returns before the object's own image is looked at, so a disabled button's picture
        // doesn't block what lies below it.
        if (!Enabled(h)) return false;
        *handler = h;
        return true;
    }
    auto* img = o->GetComponent<Image>();
    if (!img || !img->raycastTarget) return false;
    // A picture inside a button (its icon) presses the button.
    for (const GameObject* a = o->parent(); a; a = a->parent())
        if (Component* h = HandlerOn(a)) {
            if (!Enabled(h)) return false;
            *handler = h;
            return true;
        }
    return true;
}

struct Candidate {
    Component* handler = nullptr;
    const GameObject* object = nullptr;
};

// Every object under the point that takes or blocks presses, topmost first.
void Collect(const GameObject* o, const Node& node, glm::vec2 p, std::vector<Candidate>& out) {
    const auto& kids = o->children();
    // Children go first, last to first, because later siblings draw on top. They are visited
    // before the parent's own test, so a child that sticks out of its parent can still be hit.
    for (size_t i = kids.size(); i-- > 0;) {
        const GameObject* c = kids[i];
        if (c->activeInHierarchy()) Collect(c, ChildNode(node, c), p, out);
    }
    if (!node.Final().Contains(p)) return;
    Component* h = nullptr;
    if (Classify(o, &h)) out.push_back({h, o});
}

}  // namespace

// ---------------------------------------------------------------- widgets
float Canvas::ScaleFor(glm::vec2 screen) const {
    // Returning 1 keeps the logarithms below away from zero and gives callers a scale they can
    // divide by.
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screen.x <= 0.f || screen.y <= 0.f) return 1.f;
    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    float lw = gm::Log2(screen.x / referenceResolution.x);
    float lh = gm::Log2(screen.y / referenceResolution.y);
    // Blending the logarithms blends ratios. Against 1080x1920, a 2160x1920 screen gives lw = 1
    // and lh = 0; m = 0.5 then yields about 1.41, while 0 yields 2 and 1 yields 1.
    return gm::Exp2(lw + (lh - lw) * m);
}

void Canvas::OnAttach() {
    if (auto* rt = Runtime::Current()) rt->EnsureSystem<UISystem>();
}

void Image::SetFillAmount(float f) { fillAmount = std::clamp(f, 0.f, 1.f); }

void Slider::SetValue(float v) {
    // std::clamp needs its low bound first, and minValue may be the larger of the two on a bar
    // that runs backwards.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    // Compared after clamping: with the value already at a maximum of 1, SetValue(5) raises no
    // event.
    bool changed = v != value;
    value = v;
    SyncFill();
    if (changed) onValueChanged.Invoke(value);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero. Reversed ends work: from 10 to 0, a value of 2 gives -8 /
    // -10 = 0.8.
    if (maxValue == minValue) return 0.f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SyncFill() {
    if (Image* f = fill.get()) f->fillAmount = normalizedValue();
}

void Button::Click() {
    ++clicks;
    onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    // Stored before the event, so a listener that reads isOn gets the new state.
    isOn = on;
    onValueChanged.Invoke(isOn);
}

// ---------------------------------------------------------------- joystick
glm::vec2 Joystick::ApplyDeadZone(glm::vec2 v) const { return glm::length(v) < deadZone ? glm::vec2(0.f) : v; }

// The dead zone applies to the pointer only; an override and the keyboard axis are returned as
// they are.
glm::vec2 Joystick::Direction() const {
    if (override_) return *override_;
    if (pointer_) return ApplyDeadZone(raw_);
    return Input::Get().KeyboardAxis();
}

void Joystick::Reset() {
    pointer_.reset();
    override_.reset();
    raw_ = glm::vec2(0.f);
    Place();
}

void Joystick::SetHidden(bool on) {
    hidden = on;
    if (on) EndDrag();
    Place();
}

// An override doesn't end a drag: the pointer is still followed underneath and takes effect again
// once nullopt clears the override.
void Joystick::SetOverride(std::optional<glm::vec2> dir) {
    if (dir) dir = ClampToDisc(*dir);
    override_ = dir;
    Place();
}

void Joystick::OnActiveChanged(bool active) {
    if (!active) EndDrag();
    if (active && !tracked_) {
        tracked_ = true;
        UISystem::Get().Track(this);
    }
}

void Slider::OnActiveChanged(bool active) {
    if (!active) return;
    if (!tracked_) {
        tracked_ = true;
        UISystem::Get().Track(this);
    }
    // Without this the bar would show its old fill until the next FrameStep.
    SyncFill();
}

void Joystick::BeginDrag(int pointer, glm::vec2 p, const UIRect& area) {
    pointer_ = pointer;
    // A floating stick starts with no deflection. A fixed one measures from the middle of its
    // area, so landing 50 units right of it with handleRange 100 gives (0.5, 0) at once.
    center_ = floating ? p : area.center();
    raw_ = glm::vec2(0.f);
    Drag(p);
}

void Joystick::Drag(glm::vec2 p) {
    if (!pointer_) return;
    // Beyond handleRange the deflection stays at length 1: 200 units right with a range of 100
    // gives (1, 0). A range of zero or less gives no deflection rather than a division by zero.
    raw_ = handleRange > 0.f ? ClampToDisc((p - center_) / handleRange) : glm::vec2(0.f);
    Place();
}

void Joystick::EndDrag() {
    pointer_.reset();
    raw_ = glm::vec2(0.f);
    Place();
}

// Moves the optional background and handle so a renderer draws the stick
// where it is; a floating stick's background shows only while held.
void Joystick::Place() {
    RectTransform* bg = background.get();
    // A background on the joystick's own object is left alone: switching it off would switch off
    // the stick too, and inactive objects get no presses.
    if (bg && bg->gameObject() != gameObject()) {
        GameObject* bo = bg->gameObject();
        bool show = !hidden && (!floating || held());
        if (bo->activeSelf() != show) bo->SetActive(show);
        // anchoredPosition counts from the anchors' reference point: a centre at (300, 400) with
        // that point at (540, 960) gives (-240, -560).
        if (held() && bo->parent())
            bg->anchoredPosition = center_ - ReferencePoint(*bg, Layout(bo->parent(), Screen()).local);
    }
    // Uses Direction() rather than raw_, so the handle also shows overrides and keyboard input and
    // stays at rest inside the dead zone.
    if (RectTransform* h = handle.get()) h->anchoredPosition = Direction() * handleRange;
}

// ---------------------------------------------------------------- system
UISystem& UISystem::Get() {
    if (auto* rt = Runtime::Current()) return rt->EnsureSystem<UISystem>();
    static UISystem spare;  // no runtime: nothing to hit
    return spare;
}

UIRect UISystem::CanvasRect(const GameObject* o) const { return o ? Layout(o, Screen()).Final() : UIRect{}; }

std::optional<UIRect> UISystem::ScreenRect(const GameObject* o) const {
    Canvas* c = o ? RootCanvas(o) : nullptr;
    if (!c || c->renderMode != CanvasRenderMode::ScreenSpace) return std::nullopt;
    glm::vec2 screen = Screen();
    float s = c->ScaleFor(screen);
    UIRect r = CanvasRect(o);
    // The y axis flips, so the widget's top edge becomes the rectangle's min: on a screen 1920
    // pixels high at scale 1, y from 100 to 200 gives a top of 1720.
    return UIRect{{r.min.x * s, screen.y - r.max().y * s}, r.size * s};
}

std::optional<UIRect> UISystem::NormalizedRect(const GameObject* o) const {
    auto r = ScreenRect(o);
    if (!r) return r;
    glm::vec2 screen = Screen();
    return UIRect{r->min / screen, r->size / screen};
}

UISystem::Hit UISystem::Resolve(glm::vec2 px) const {
    Hit hit;
    Runtime* rt = Runtime::Current();
    Scene* scene = rt ? rt->activeScene() : nullptr;
    if (!scene) return hit;
    // Screen-space root canvases, bottom first: by sort order, then scene order.
    std::vector<Canvas*> canvases;
    scene->ForEach([&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (auto* c = o->GetComponent<Canvas>())
            if (c->renderMode == CanvasRenderMode::ScreenSpace && RootCanvas(o) == c) canvases.push_back(c);
    });
    // Stable, so canvases with equal sortOrder keep scene order, and the later one is tried first
    // below.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    glm::vec2 screen = Screen();
    std::vector<Candidate> found;
    for (size_t i = canvases.size(); i-- > 0;) {
        Canvas* c = canvases[i];
        float s = c->ScaleFor(screen);
        glm::vec2 p(px.x / s, (screen.y - px.y) / s);
        found.clear();
        Collect(c->gameObject(), RootNode(*c, screen), p, found);
        // An empty list lets the press fall to the next canvas down; a blocking image alone ends
        // the search with a null handler.
        if (found.empty()) continue;
        Candidate top = found.front();
        // The stick never takes a press that lands on a live button below it.
        if (dynamic_cast<Joystick*>(top.handler))
            for (const Candidate& f : found)
                if (f.handler && !dynamic_cast<Joystick*>(f.handler)) {
                    // Blocking images between the two are passed over, and only this canvas's list
                    // is searched.
                    top = f;
                    break;
                }
        hit.handler = top.handler;
        hit.target = top.handler ? top.handler->gameObject() : const_cast<GameObject*>(top.object);
        hit.canvasPoint = p;
        if (top.handler) hit.area = CanvasRect(top.handler->gameObject());
        return hit;
    }
    return hit;
}

GameObject* UISystem::HitTest(glm::vec2 px) const { return Resolve(px).target; }

void UISystem::Press(int id, glm::vec2 px) {
    Release(id, glm::vec2(-1e9f));  // a lost release: end the old press without a click
    Hit h = Resolve(px);
    if (!h.handler) return;
    if (auto* j = dynamic_cast<Joystick*>(h.handler)) {
        // The second pointer isn't recorded, so its later moves and release find nothing.
        if (j->held()) return;  // one thumb per stick
        j->BeginDrag(id, h.canvasPoint, h.area);
    }
    presses_.push_back({id, Ref<Component>(h.handler)});
}

// Only sticks react to movement. The pointer check skips a press whose drag was already ended, say
// by Reset or SetHidden, though its entry is still stored.
void UISystem::Move(int id, glm::vec2 px) {
    for (auto& p : presses_)
        if (p.id == id)
            if (auto* j = dynamic_cast<Joystick*>(p.handler.get()); j && j->pointer() == id) {
                if (auto* c = RootCanvas(j->gameObject())) {
                    glm::vec2 screen = Screen();
                    float s = c->ScaleFor(screen);
                    j->Drag({px.x / s, (screen.y - px.y) / s});
                }
            }
}

void UISystem::Release(int id, glm::vec2 px) {
    for (size_t i = 0; i < presses_.size(); ++i) {
        if (presses_[i].id != id) continue;
        Component* h = presses_[i].handler.get();
        // Removed before the click runs: a listener may start or end presses and so change this
        // list.
        presses_.erase(presses_.begin() + static_cast<long>(i));
        if (!h) return;
        if (auto* j = dynamic_cast<Joystick*>(h)) {
            if (j->pointer() == id) j->EndDrag();
            return;
        }
        // Clicks on release over the same live widget.
        if (!h->gameObject()->activeInHierarchy() || !Enabled(h) || Resolve(px).handler != h) return;
        if (auto* b = dynamic_cast<Button*>(h)) b->Click();
        else if (auto* t = dynamic_cast<Toggle*>(h)) t->Flip();
        return;
    }
}

void UISystem::Tap(float nx, float ny) {
    constexpr int kTapPointer = -1;
    glm::vec2 px = glm::vec2(nx, ny) * Screen();
    Press(kTapPointer, px);
    Release(kTapPointer, px);
}

void UISystem::FrameStep(float) {
    size_t w = 0;
    for (size_t i = 0; i < tracked_.size(); ++i) {
        Component* c = tracked_[i].get();
        if (!c) continue;  // destroyed: forgotten
        // Live entries slide down over dead ones in one pass, keeping their order. Inactive ones
        // stay in the list, because the component's own tracked_ flag stops it from being added
        // again.
        tracked_[w++] = tracked_[i];
        if (!c->gameObject() || !c->gameObject()->activeInHierarchy()) continue;
        if (auto* s = dynamic_cast<Slider*>(c)) s->SyncFill();
        else if (auto* j = dynamic_cast<Joystick*>(c)) j->Place();
    }
    tracked_.resize(w);
}

void UISystem::SceneLoaded() { FrameStep(0.f); }
void UISystem::SceneUnloaded() {
    presses_.clear();
    tracked_.clear();
}

}  // namespace pd
