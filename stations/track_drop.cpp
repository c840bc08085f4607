/*
 * Runs the truck's round trip as a chain of tweens, where each completion callback sets the next
 * state and starts the next step. Start sends it to the drop point, where it stays in Unloading
 * until MoveToPick is called; the way back ends with a reload and a delayed call of MoveToDrop.
 * step_ holds the step under way, and both moves kill it before starting their own. The callbacks
 * hold a Ref to the truck and stop when it no longer resolves.
 */
#include "stations/track_drop.h"

#include "player/player_stack_controller.h"

namespace pd {

namespace {
constexpr float kDriveSeconds = 5.f;
constexpr float kDoorSeconds = 3.f;
constexpr float kDoorOpen = 120.f;
constexpr float kDoorClosed = 0.16f;
}  // namespace

void TrackDrop::Start() {
    // Read before the first door tween, because the tweens set X and reuse this Y and Z: a door at
    // (0, 90, 0) opens to (120, 90, 0) and closes to (0.16, 90, 0).
    if (GameObject* d = door.get()) intialAngle = d->localEulerAngles();
    MoveToDrop();
    FullStack();
}

void TrackDrop::SetVolume(bool on) {
    if (Collider* c = collider.get()) c->SetEnabled(on);
}

void TrackDrop::MoveToDrop() {
    GameObject* to = dropPoint.get();
    if (!to) return;
    step_.Kill();
    state = DeliveryState::Driving;
    Ref<TrackDrop> self = this;
    step_ = DoMove(gameObject(), to->position(), kDriveSeconds).OnComplete([self] {
        TrackDrop* t = self.get();
        if (!t) return;
        t->state = DeliveryState::Opening;
        auto opened = [self] {
            TrackDrop* u = self.get();
            if (!u) return;
            u->state = DeliveryState::Unloading;
            ++u->trips;
            // The pen's drop zone sees it now and unloads it or sends it back.
            u->SetVolume(true);
        };
        if (GameObject* d = t->door.get())
            t->step_ =
                DoLocalRotate(d, {kDoorOpen, t->intialAngle.y, t->intialAngle.z}, kDoorSeconds).OnComplete(opened);
        else t->step_ = DelayedCall(kDoorSeconds, opened, t);
    });
}

void TrackDrop::MoveToPick() {
    if (state == DeliveryState::Closing || state == DeliveryState::Returning || state == DeliveryState::Waiting) return;
    step_.Kill();
    state = DeliveryState::Closing;
    Ref<TrackDrop> self = this;
    auto closed = [self] {
        TrackDrop* t = self.get();
        if (!t) return;
        t->state = DeliveryState::Returning;
        auto back = [self] {
            TrackDrop* u = self.get();
            if (!u) return;
            u->state = DeliveryState::Waiting;
            u->SetVolume(false);
            u->FullStack();
            // The state stays Waiting through this delay, so MoveToPick is ignored until the truck
            // sets off. With the default 5 seconds, MoveToPick to the next Unloading takes 3 + 5 +
            // 5 + 5 + 3 = 21 seconds.
            u->Invoke("MoveToDrop", u->truckTimer);
        };
        if (GameObject* w = t->waitPoint.get())
            t->step_ = DoMove(t->gameObject(), w->position(), kDriveSeconds).OnComplete(back);
        else t->step_ = DelayedCall(kDriveSeconds, back, t);
    };
    if (GameObject* d = door.get())
        step_ = DoLocalRotate(d, {kDoorClosed, intialAngle.y, intialAngle.z}, kDoorSeconds).OnComplete(closed);
    else step_ = DelayedCall(kDoorSeconds, closed, this);
}

void TrackDrop::FullStack() {
    PlayerStackController* inv = playerStackController.get();
    // Cargo still aboard counts towards `loadSize`, so a truck that returns part full is only
    // topped up.
    if (!inv || loadKind == ItemTypes::None) return;
    while (inv->totalObjectsStored < loadSize && inv->CanAddObject()) inv->AddObjects(loadKind);
}

PD_COMPONENT(TrackDrop, Behaviour) {
    t.Field("waitPoint", &TrackDrop::waitPoint);
    t.Field("dropPoint", &TrackDrop::dropPoint);
    t.Field("door", &TrackDrop::door);
    t.Field("intialAngle", &TrackDrop::intialAngle);
    t.Field("truckTimer", &TrackDrop::truckTimer);
    t.Field("playerStackController", &TrackDrop::playerStackController);
    t.Field("collider", &TrackDrop::collider);
    t.Field("loadKind", &TrackDrop::loadKind);
    t.Field("loadSize", &TrackDrop::loadSize);
    t.State("state", &TrackDrop::state);
    t.State("trips", &TrackDrop::trips);
    t.Op("MoveToPick", &TrackDrop::MoveToPick);
    t.Op("MoveToDrop", &TrackDrop::MoveToDrop);
    t.Op("FullStack", &TrackDrop::FullStack);
}

}  // namespace pd
