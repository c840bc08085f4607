/*
 * Runs the helicopter's round trip as a cycle of states, moved on by tween completions and one
 * timer. Start sends it up; HeliMov and CallDown ask for a descent, and HeliDown sets the timer
 * for the next rise. The end of a rise, Arrived, clears the cargo and may begin another descent at
 * once. Requests pass through Descend, which uses up the pending call and LevelManager's drop
 * count.
 */
#include "stations/heli_pick_obj.h"

#include "core/level_manager.h"
#include "player/stacking.h"

namespace pd {

Ref<HeliPickObj> HeliPickObj::instance;

namespace {
constexpr float kFlightSeconds = 3.f;  // down or up
constexpr float kRiseAfter = 6.f;      // from the start of a descent
}  // namespace

void HeliPickObj::Awake() {
    if (!instance) instance = this;
}

void HeliPickObj::Start() {
    HeliUp();
    StartPos = gameObject()->localPosition();
}

void HeliPickObj::HeliUp() {
    GameObject* up = heliUpObj.get();
    if (!up) return;
    state = HeliState::Rising;
    Ref<HeliPickObj> self = this;
    flight_ = DoLocalMove(gameObject(), up->position(), kFlightSeconds).OnComplete([self] {
        if (HeliPickObj* h = self.get()) h->Arrived();
    });
}

// The cargo is cleared before a new descent can start, so the next visit begins with emptied
// slots.
void HeliPickObj::Arrived() {
    EmptyHeliStack();
    state = HeliState::Up;
    // Placements made while it was away may already have called it again.
    LevelManager* lm = LevelManager::instance.get();
    if (called_ || (lm && lm->hangerDropCount > 5)) Descend();
}

void HeliPickObj::HeliDown() {
    GameObject* down = heliDownObj.get();
    if (!down) return;
    state = HeliState::Descending;
    ++descents;
    Ref<HeliPickObj> self = this;
    flight_ = DoLocalMove(gameObject(), down->position(), kFlightSeconds).OnComplete([self] {
        // The state is checked again so that a landing reported after HeliUp has run does not
        // overwrite Rising.
        if (HeliPickObj* h = self.get(); h && h->state == HeliState::Descending) h->state = HeliState::Down;
    });
    // Drops a rise still pending from an earlier descent, which would cut this visit short. With 3
    // s flights and a rise at 6 s, it stays down about 3 s and is back up about 9 s after the
    // descent began.
    CancelInvoke("HeliUp");
    Invoke("HeliUp", kRiseAfter);
}

void HeliPickObj::Descend() {
    called_ = false;
    if (LevelManager* lm = LevelManager::instance.get()) lm->hangerDropCount = 0;
    HeliDown();
}

Routine HeliPickObj::HeliMov() {
    // Away already: the count goes on and calls it again once it is back up.
    if (state == HeliState::Up && heliDownObj) Descend();
    co_return;
}

void HeliPickObj::CallDown() {
    if (!heliDownObj) return;
    if (state == HeliState::Up) Descend();
    // On its way down it serves the caller on this visit; once there or
    // going, it comes back.
    else if (state != HeliState::Descending) called_ = true;
}

void HeliPickObj::StartAgain() {
    DoMove(gameObject(), StartPos, 0.5f);
    Invoke("StartPathAgain", 3.f);
}

void HeliPickObj::StartPathAgain() {
    if (PathFollower* path = Splin.get()) path->StartMoving();
}

void HeliPickObj::EmptyHeliStack() {
    // Empty references and objects without a StackSlot are skipped.
    for (const Ref<GameObject>& o : pickObjs) {
        StackSlot* slot = o ? o->GetComponent<StackSlot>() : nullptr;
        if (!slot) continue;
        slot->HideItems();
        if (!slot->item.empty()) slot->isActive = false;
    }
    StackCounter = 0;
}

Routine HeliPickObj::Heli() { co_await Wait(1.f); }

int HeliPickObj::CargoShown() const {
    int n = 0;
    for (const Ref<GameObject>& o : pickObjs)
        if (const StackSlot* slot = o ? o->GetComponent<StackSlot>() : nullptr)
            for (const Items& e : slot->item)
                if (e.item && e.item->activeSelf()) ++n;
    return n;
}

PD_COMPONENT(HeliPickObj, Behaviour) {
    t.Field("Splin", &HeliPickObj::Splin);
    t.Field("heliUpObj", &HeliPickObj::heliUpObj);
    t.Field("heliDownObj", &HeliPickObj::heliDownObj);
    t.Field("pickObjs", &HeliPickObj::pickObjs);
    t.Field("StackCounter", &HeliPickObj::StackCounter);
    t.Field("heliRope", &HeliPickObj::heliRope);
    t.State("state", &HeliPickObj::state);
    t.State("descents", &HeliPickObj::descents);
    t.State("StartPos", &HeliPickObj::StartPos);
    t.State("called", &HeliPickObj::called_);
    t.Op("HeliUp", &HeliPickObj::HeliUp);
    t.Op("HeliDown", &HeliPickObj::HeliDown);
    t.Op("StartAgain", &HeliPickObj::StartAgain);
    t.Op("StartPathAgain", &HeliPickObj::StartPathAgain);
    t.Op("EmptyHeliStack", &HeliPickObj::EmptyHeliStack);
    t.Op("CallDown", &HeliPickObj::CallDown);
    t.RoutineOp("HeliMov", &HeliPickObj::HeliMov);
    t.RoutineOp("Heli", &HeliPickObj::Heli);
    t.Static("instance", &HeliPickObj::instance);
}

}  // namespace pd
