#include "production/conveyor.h"

#include "platform/game_time.h"
#include "platform/log.h"

namespace pd {

namespace {

void PlayAll(const std::vector<Ref<ParticleSystem>>& effects) {
    for (const auto& e : effects)
        if (ParticleSystem* p = e.get()) {
            p->gameObject()->SetActive(true);
            p->Play();
        }
}

void LowerBars(const std::vector<Ref<GameObject>>& bars) {
    for (const auto& bar : bars)
        if (GameObject* b = bar.get()) DoScaleY(b, 0.2f, 1.5f);
}

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

const MachineItemWaypoints* WaypointMarker(const PathFollower& follower, int index) {
    if (index < 0 || index >= static_cast<int>(follower.waypoints.size())) return nullptr;
    const GameObject* w = follower.waypoints[static_cast<size_t>(index)].get();
    return w ? w->GetComponent<MachineItemWaypoints>() : nullptr;
}

// ---------------------------------------------------------------- the raw model

PathFollower* ItemMovementController::Follower() {
    // The machine may start the path before this object's first scene start.
    if (!movableObject) movableObject = GetComponent<PathFollower>();
    return movableObject.get();
}

void ItemMovementController::Start() {
    Follower();
    if (Material* m = objectMat.get()) m->color = startColor;
    Show(drippingEffect, false);
}

void ItemMovementController::OnWaypointChange(int currentIndex) {
    PathFollower* f = Follower();
    if (const MachineItemWaypoints* marker = f ? WaypointMarker(*f, currentIndex) : nullptr)
        UpdateState(marker->currentWaypoint);
}

void ItemMovementController::UpdateState(ItemWaypoints currentWaypointState) {
    PathFollower* f = Follower();
    BuildingController* machine = productionMachine.get();
    Material* mat = objectMat.get();
    Ref<ItemMovementController> self(this);
    switch (currentWaypointState) {
        case ItemWaypoints::DyePoint:
            log::Info("Dye Point Reached");
            if (f) f->Pause(1.7f);
            DoRotate(gameObject(), firstSprayRotation, 1.5f).OnComplete([self] {
                if (ItemMovementController* m = self.get()) Show(m->drippingEffect, true);
            });
            if (mat) DoColor(mat, &mat->color, firstSprayColor, 1.2f).SetDelay(0.3f);
            if (machine) {
                PlayAll(machine->firstSpray);
                LowerBars(machine->firstSprayBar);
            }
            break;
        case ItemWaypoints::DyeComplete:
            log::Info("Dye Point Reached");
            if (f) f->Pause(1.7f);
            if (mat) DoColor(mat, &mat->color, secondSprayColor, 1.2f).SetDelay(0.3f);
            DoLocalRotateBy(gameObject(), secondSprayRotation, 1.5f).OnComplete([self] {
                if (ItemMovementController* m = self.get()) m->RawMaterialPathComplete();
            });
            if (machine) {
                PlayAll(machine->secondSpray);
                LowerBars(machine->secondSprayBar);
            }
            break;
        default: break;
    }
}

void ItemMovementController::RawMaterialPathComplete() {
    if (BuildingController* machine = productionMachine.get()) machine->RawMaterialPathComplete();
    Show(drippingEffect, false);
    if (Material* m = objectMat.get()) {
        KillTweens(m);  // a colour still changing would tint the next model
        m->color = startColor;
    }
}

// ---------------------------------------------------------------- the product model

PathFollower* ProductMovementController::Follower() {
    if (!movableObject) movableObject = GetComponent<PathFollower>();
    return movableObject.get();
}

void ProductMovementController::Start() {
    Follower();
    yPos = gameObject()->position().y;
}

void ProductMovementController::OnWaypointChange(int currentIndex) {
    PathFollower* f = Follower();
    if (const MachineItemWaypoints* marker = f ? WaypointMarker(*f, currentIndex) : nullptr)
        UpdateState(marker->currentWaypoint);
}

void ProductMovementController::UpdateState(ItemWaypoints currentWaypointState) {
    if (currentWaypointState != ItemWaypoints::DipPoint) return;
    log::Info("Dye Point Reached");
    if (PathFollower* f = Follower()) f->Pause(1.1f);
    Ref<ProductMovementController> self(this);
    GameObject* o = gameObject();
    // Down, the splash, and up again: the way up takes its start where the
    // way down ended, when its delay is over.
    DoMoveY(o, dipPos, 0.5f).SetEase(dipEase);
    DelayedCall(
        0.5f,
        [self] {
            ProductMovementController* p = self.get();
            if (GameObject* splash = p ? p->waterParticle.get() : nullptr) {
                splash->SetActive(true);
                // One splash per dip, also when the last one is still showing.
                if (ParticleSystem* ps = splash->GetComponent<ParticleSystem>()) ps->Play();
            }
        },
        o);
    DoMoveY(o, yPos, 0.5f).SetDelay(0.5f).SetEase(dipEase);
}

void ProductMovementController::ProductPathComplete() {
    if (BuildingController* machine = productionMachine.get()) machine->OnProductPathComplete();
}

// ---------------------------------------------------------------- the belt

void ConveyerBelt::Start() {
    if (!rend) rend = GetComponent<MeshRenderer>();
}

void ConveyerBelt::Update() {
    MeshRenderer* r = rend.get();
    if (Material* m = r ? r->material.get() : nullptr) m->textureOffset = {0.f, Time::time() * scrollSpeed};
}

PD_COMPONENT(MachineItemWaypoints, Behaviour) { t.Field("currentWaypoint", &MachineItemWaypoints::currentWaypoint); }

PD_COMPONENT(ItemMovementController, Behaviour) {
    t.State("movableObject", &ItemMovementController::movableObject);
    t.Field("productionMachine", &ItemMovementController::productionMachine);
    t.Field("drippingEffect", &ItemMovementController::drippingEffect);
    t.Field("objectMat", &ItemMovementController::objectMat);
    t.Field("startColor", &ItemMovementController::startColor);
    t.Field("firstSprayColor", &ItemMovementController::firstSprayColor);
    t.Field("secondSprayColor", &ItemMovementController::secondSprayColor);
    t.Field("firstSprayRotation", &ItemMovementController::firstSprayRotation);
    t.Field("secondSprayRotation", &ItemMovementController::secondSprayRotation);
    t.Op("OnWaypointChange", &ItemMovementController::OnWaypointChange);
    t.Op("UpdateState", &ItemMovementController::UpdateState);
    t.Op("RawMaterialPathComplete", &ItemMovementController::RawMaterialPathComplete);
}

PD_COMPONENT(ProductMovementController, Behaviour) {
    t.State("movableObject", &ProductMovementController::movableObject);
    t.Field("productionMachine", &ProductMovementController::productionMachine);
    t.Field("waterParticle", &ProductMovementController::waterParticle);
    t.Field("dipEase", &ProductMovementController::dipEase);
    t.Field("dipPos", &ProductMovementController::dipPos);
    t.State("yPos", &ProductMovementController::yPos);
    t.Op("OnWaypointChange", &ProductMovementController::OnWaypointChange);
    t.Op("UpdateState", &ProductMovementController::UpdateState);
    t.Op("ProductPathComplete", &ProductMovementController::ProductPathComplete);
}

PD_COMPONENT(ConveyerBelt, Behaviour) {
    t.State("scrollSpeed", &ConveyerBelt::scrollSpeed);
    t.State("rend", &ConveyerBelt::rend);
}

}  // namespace pd
