/*
 * Turns objects by the camera: Billboard copies its viewing direction, while Max looks at the
 * position of a target found once at start.
 */
#include "scene_helpers/facing.h"

#include "platform/camera.h"
#include "platform/types.h"

namespace pd {
namespace {
GameObject* MainCameraObject() {
    Camera* c = Camera::main();
    return c ? c->gameObject() : nullptr;
}
}  // namespace

void Billboard::LateUpdate() {
    GameObject* c = cam ? cam.get() : MainCameraObject();
    if (!c) return;
    GameObject* o = gameObject();
    // A point one step along the camera's forward makes the object parallel to the view, wherever
    // it stands on screen.
    o->LookAt(o->position() + c->forward());
}

void Max::Start() { target = MainCameraObject(); }

void Max::Update() {
    GameObject* t = target.get();
    if (!t) return;
    gameObject()->LookAt(t->position(), {0.f, 1.f, 0.f});
}

PD_COMPONENT(Billboard, Behaviour) { t.Field("cam", &Billboard::cam); }
PD_COMPONENT(Max, Behaviour) { t.Field("target", &Max::target); }
PD_COMPONENT(MaxText, Max) {}

}  // namespace pd
