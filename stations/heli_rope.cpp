/*
 * Stretches or shrinks the helicopter's rope when it enters a rope volume, and offers two moves
 * driven by the pens' stack counts. Both volumes share ScaleRope and differ in the target scale
 * they pass: y goes to 0 or to 46 while x and z stay at 1.
 */
#include "stations/heli_rope.h"

#include "platform/log.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "stations/heli_pick_obj.h"
#include "stations/object_stack_controller.h"

namespace pd {

namespace {
// The collider that enters may sit on a child of the helicopter, so the search goes up through its
// parents; anything else that enters is ignored.
void ScaleRope(GameObject* other, const glm::vec3& to) {
    HeliPickObj* heli = other ? other->GetComponentInParent<HeliPickObj>() : nullptr;
    if (!heli) return;
    if (GameObject* rope = heli->heliRope.get()) DoScale(rope, to, 1.f);
}
}  // namespace

void HeliCheck::OnTriggerEnter(GameObject* other) { ScaleRope(other, scaleDown); }
void HeliDown::OnTriggerEnter(GameObject* other) { ScaleRope(other, scaleUp); }

void HelicopterMovement::HeliGoDown() {
    log::Error("heli go Down");
    GameObject* to = pickPos.get();
    if (!to) return;
    // One live pen that passes the count test is enough to start the move; with an empty list
    // nothing moves.
    for (const auto& s : stacks)
        if (const ObjectStackController* pen = s.get(); pen && pen->ObjectToModify.currentStackCount >= 0)
            DoLocalMove(gameObject(), to->position(), 3.f);
}

void HelicopterMovement::HeliGoUp() {
    log::Error("heli go Up");
    GameObject* to = startPos.get();
    if (!to) return;
    for (const auto& s : stacks)
        if (const ObjectStackController* pen = s.get(); pen && pen->ObjectToModify.currentStackCount < 0)
            DoLocalMove(gameObject(), to->position(), 5.f);
}

PD_COMPONENT(HeliCheck, Behaviour) { t.State("scaleDown", &HeliCheck::scaleDown); }
PD_COMPONENT(HeliDown, Behaviour) { t.State("scaleUp", &HeliDown::scaleUp); }
PD_COMPONENT(HelicopterMovement, Behaviour) {
    t.Field("stacks", &HelicopterMovement::stacks);
    t.Field("pickPos", &HelicopterMovement::pickPos);
    t.Field("startPos", &HelicopterMovement::startPos);
    t.Op("HeliGoDown", &HelicopterMovement::HeliGoDown);
    t.Op("HeliGoUp", &HelicopterMovement::HeliGoUp);
}

}  // namespace pd
