/*
 * Turns the object toward its target and shows or hides the arrow graphics by distance; without a
 * live target it leaves everything as it was.
 */
#include "tutorial/arrow_bar.h"

#include <glm/geometric.hpp>

#include "platform/types.h"

namespace pd {

void ArrowBar::Update() {
    GameObject* to = target.get();
    if (!to) return;
    GameObject* self = gameObject();
    glm::vec3 aim = to->position();
    // Height counts here, before aim is flattened: 3 across and 4 up is 5, which exceeds the
    // default 4.
    const float d = glm::distance(self->position(), aim);
    GameObject* bars = arrowBars.get();
    if (d > distanceToEnable) {
        if (bars && !bars->activeSelf()) bars->SetActive(true);
        aim.y = self->position().y;  // it lies flat: only the heading turns
        self->LookAt(aim);
    } else if (bars && bars->activeSelf()) {
        bars->SetActive(false);  // keeps its last heading
    }
}

void ArrowBar::SetTarget(GameObject* targetObject) {
    target = targetObject;
    gameObject()->SetActive(true);
}

PD_COMPONENT(ArrowBar, Behaviour) {
    t.Field("target", &ArrowBar::target);
    t.Field("arrowBars", &ArrowBar::arrowBars);
    t.Field("distanceToEnable", &ArrowBar::distanceToEnable);
    t.Op("SetTarget", &ArrowBar::SetTarget);
}

}  // namespace pd
