#include "stations/line_renderer_controller.h"

#include "platform/types.h"

namespace pd {

Ref<LineRendererController> LineRendererController::instance;
bool LineRendererController::isPickable = false;
bool LineRendererController::collisonOff = false;

bool LassoPointsRef::Contains(const GameObject* o) const {
    const LassoPoints* l = get();
    if (!l || !o) return false;
    for (const auto& p : *l)
        if (p.get() == o) return true;
    return false;
}

void LineRendererController::Awake() {
    if (instance) return;
    instance = this;
    // A new level scene starts with the lasso free: a lock held when the last
    // scene ended (a truck that died mid-catch) must not block every catch.
    isPickable = false;
    collisonOff = false;
}

void LineRendererController::SetUpLine(LassoPointsRef list) {
    points = list;
    if (LineRenderer* line = lr.get()) line->SetPositionCount(static_cast<int>(points.size()));
}

void LineRendererController::Update() {
    LineRenderer* line = lr.get();
    if (!line) return;
    const LassoPoints* list = points.get();
    if (!list || list->empty()) {
        line->SetPositionCount(0);
        return;
    }
    // Ends whose objects are gone (a dinosaur destroyed mid-line) are left out.
    int live = 0;
    for (const auto& p : *list) live += p ? 1 : 0;
    line->SetPositionCount(live);
    int i = 0;
    for (const auto& p : *list)
        if (GameObject* o = p.get()) line->SetPosition(i++, o->position());
}

PD_COMPONENT(LineRendererController, Behaviour) {
    t.Field("lr", &LineRendererController::lr);
    t.Static("instance", &LineRendererController::instance);
    t.Static("isPickable", &LineRendererController::isPickable);
    t.Static("collisonOff", &LineRendererController::collisonOff);
}

}  // namespace pd
