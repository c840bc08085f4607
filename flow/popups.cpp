/*
 * Places popups over points in the world and fills in their texts. PlaceOverWorldPoint does the
 * conversion from world to canvas for both components. UIController shares one popup through its
 * instance, reached by ShowFor and Hide: it is placed again every frame while visible and scales
 * in and out. PopUpdate is the plainer kind, placed once when shown and switched on and off
 * without a tween.
 */
#include "flow/popups.h"

#include "platform/log.h"
#include "platform/text_format.h"
#include "platform/types.h"

namespace pd {

namespace {

// Each canvas met on the way up replaces the one before, so the outermost canvas wins; a canvas on
// the object itself counts as well. A null object gives null.
const Canvas* CanvasOf(const GameObject* o) {
    const Canvas* found = nullptr;
    for (; o; o = o->parent())
        if (const Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

const Camera* CameraOr(const Ref<Camera>& c) { return c ? c.get() : Camera::main(); }

}  // namespace

// Leaves the panel untouched if it, its canvas or the camera is missing. On a 1080 by 1920 screen
// with a canvas scale of 2, a point at pixel (540, 480) from the top left becomes (540, 1440) from
// the bottom left and (270, 720) in canvas units.
void PlaceOverWorldPoint(GameObject* panel, const Camera* camera, glm::vec3 world) {
    RectTransform* rt = panel ? panel->GetComponent<RectTransform>() : nullptr;
    const Canvas* canvas = CanvasOf(panel);
    if (!rt || !canvas || !camera) return;
    const glm::vec2 screen(static_cast<float>(Camera::screenWidth()), static_cast<float>(Camera::screenHeight()));
    const float scale = canvas->ScaleFor(screen);
    // The scale is divided by below, so zero must stop here.
    if (scale <= 0.f) return;
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    // Canvas units run up from the bottom left; the screen's pixels down from the top left.
    rt->anchorMin = rt->anchorMax = glm::vec2(0.f);
    rt->anchoredPosition = glm::vec2(p.x, screen.y - p.y) / scale;
}

// ---------------------------------------------------------------- UIController

Ref<UIController> UIController::instance;

void UIController::Awake() {
    if (!instance) instance = this;
}

void UIController::Update() {
    // The popup stays over its point while the camera follows the truck.
    if (popup && popup->activeInHierarchy()) Place();
}

void UIController::Place() { PlaceOverWorldPoint(popup.get(), CameraOr(camera), popupPos); }

void UIController::ShowDetailPopup(glm::vec3 pos) {
    popupPos = pos;
    GameObject* p = popup.get();
    if (!p) return;
    // Placed before it is switched on, so the popup does not show up where it last stood.
    Place();
    // A hide may still be running, and its completion would switch the popup off again. It is
    // stopped and its flag cleared before the popup is activated.
    grow_.Kill();
    hiding = false;
    p->SetActive(true);
    grow_ = DoScale(p, glm::vec3(3.f), 0.5f);
}

void UIController::HideDetailPopup() {
    GameObject* p = popup.get();
    // Without the hiding check, repeated calls would restart the half-second tween each time and
    // the popup might never finish closing.
    if (!p || !p->activeSelf() || hiding) return;
    grow_.Kill();
    hiding = true;
    // The popup stays active while it shrinks and is switched off only at the end.
    grow_ = DoScale(p, glm::vec3(0.f), 0.5f).OnComplete([this, p] {
        hiding = false;
        p->SetActive(false);
    });
}

// Only the log gets the upper-case form; the label shows the text as given, unlike in PopUpdate.
void UIController::UpdateRemainingPrice(const std::string& val) {
    if (log::Enabled(LogLevel::Info)) log::Info(ToUpper(val));  // no upper-case copy when nobody reads it
    if (Text* t = popupText.get()) t->SetText(val);
    log::Info(val);
}

void UIController::UpdatePrice(int remaining) {
    // A negative amount means no price and blanks the label: -1 shows nothing, 0 shows "$0" and
    // 250 shows "$250".
    if (Text* t = priceText.get()) t->SetText(remaining < 0 ? std::string() : "$" + std::to_string(remaining));
}

// Zooms by half a degree of view per call: true widens the view, false narrows it. Only the
// assigned camera is changed; there is no fallback to the main camera as there is in Place.
void UIController::Move(bool Up) {
    Camera* cam = camera.get();
    if (!cam) return;
    cam->fieldOfView += Up ? 0.5f : -0.5f;
    if (Text* t = positionText.get()) t->SetText(ShortestFloat(cam->fieldOfView));
}

void UIController::Rotate(bool Up) {
    Camera* cam = camera.get();
    if (!cam) return;
    GameObject* o = cam->gameObject();
    // A tenth of a degree about the left axis tilts up, about the right axis down.
    const glm::quat turn = EulerToQuat(glm::vec3(Up ? -0.1f : 0.1f, 0.f, 0.f));
    // Multiplying on the right tilts the camera about its own sideways axis, whichever way it is
    // heading.
    o->SetLocalRotation(o->localRotation() * turn);
    if (Text* t = angleText.get()) {
        const glm::vec3 e = o->localEulerAngles();
        t->SetText("(" + ShortestFloat(e.x) + ", " + ShortestFloat(e.y) + ", " + ShortestFloat(e.z) + ")");
    }
}

void UIController::ShowComplete() {
    GameObject* p = completePopup.get();
    if (!p) return;
    // Set to zero before activation, so the popup does not flash at its old size. OutBack swings a
    // little past full size before it settles.
    p->SetLocalScale(glm::vec3(0.f));
    p->SetActive(true);
    DoScale(p, glm::vec3(1.f), 0.5f).SetEase(Ease::OutBack);
}

void UIController::HideComplete() {
    if (GameObject* p = completePopup.get()) p->SetActive(false);
}

// The entry point for callers that hold no controller; without a live instance or a zone nothing
// happens. The offset is added in world axes, so the zone's rotation does not turn it.
void UIController::ShowFor(GameObject* zone, glm::vec3 offset, const std::string& offer, int remaining) {
    UIController* ui = instance.get();
    if (!ui || !zone) return;
    ui->ShowDetailPopup(zone->position() + offset);
    ui->UpdateRemainingPrice(offer);
    ui->UpdatePrice(remaining);
}

void UIController::Hide() {
    if (UIController* ui = instance.get()) ui->HideDetailPopup();
}

// ---------------------------------------------------------------- PopUpdate

void PopUpdate::ShowDetailPopup(glm::vec3 pos) {
    GameObject* p = popup.get();
    if (!p) return;
    PlaceOverWorldPoint(p, CameraOr(camera), pos);
    // popupPos is a fixed shift in canvas units here, added to the position just set; in
    // UIController the same name holds the world point.
    if (RectTransform* rt = p->GetComponent<RectTransform>()) rt->anchoredPosition += glm::vec2(popupPos);
    p->SetActive(true);
}

void PopUpdate::HideDetailPopup() {
    if (GameObject* p = popup.get()) p->SetActive(false);
}

void PopUpdate::UpdateRemainingPrice(const std::string& val) {
    // Converted once, as the label and both log lines use the upper-case text.
    const std::string upper = ToUpper(val);
    log::Info(upper);
    if (Text* t = popupText.get()) t->SetText(upper);
    log::Info(upper);
}

PD_COMPONENT(UIController, Behaviour) {
    t.Static("instance", &UIController::instance);
    t.Field("popup", &UIController::popup);
    t.Field("popupText", &UIController::popupText);
    t.Field("priceText", &UIController::priceText);
    t.Field("camera", &UIController::camera);
    t.Field("angleText", &UIController::angleText);
    t.Field("positionText", &UIController::positionText);
    // popupPos and hiding are registered as state because the controller sets them while it runs;
    // the tween handle grow_ is not registered.
    t.State("popupPos", &UIController::popupPos);
    t.Field("moveSpeed", &UIController::moveSpeed);
    t.State("hiding", &UIController::hiding);
    t.Field("completePopup", &UIController::completePopup);
    t.Op("ShowDetailPopup", &UIController::ShowDetailPopup);
    t.Op("HideDetailPopup", &UIController::HideDetailPopup);
    t.Op("UpdateRemainingPrice", &UIController::UpdateRemainingPrice);
    t.Op("UpdatePrice", &UIController::UpdatePrice);
    t.Op("Move", &UIController::Move);
    t.Op("Rotate", &UIController::Rotate);
    t.Op("ShowComplete", &UIController::ShowComplete);
    t.Op("HideComplete", &UIController::HideComplete);
}

PD_COMPONENT(PopUpdate, Behaviour) {
    t.Field("popup", &PopUpdate::popup);
    t.Field("popupText", &PopUpdate::popupText);
    t.Field("popupPos", &PopUpdate::popupPos);
    t.Field("camera", &PopUpdate::camera);
    t.Field("inputParent", &PopUpdate::inputParent);
    t.Field("outputParent", &PopUpdate::outputParent);
    t.Op("ShowDetailPopup", &PopUpdate::ShowDetailPopup);
    t.Op("HideDetailPopup", &PopUpdate::HideDetailPopup);
    t.Op("UpdateRemainingPrice", &PopUpdate::UpdateRemainingPrice);
}

}  // namespace pd
