// The pick side of a holding station: the lasso lock, the catch ring and the
// catch itself (the dinosaur shrinks, jumps onto the truck and is gone).
#include "stations/object_stack_controller.h"

#include <algorithm>

#include "dinos/object_to_spawn.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/haptics.h"
#include "platform/navigation_components.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "stations/object_stack_show.h"

namespace pd {

using stack_show::Show;

namespace {

// A dinosaur's catching time is its station's.
const bool kCatchTime = (CatchTimeLowered().Connect([](GameObject* dino, float by) {
    if (auto* station = dino->GetComponentInChildren<ObjectStackController>(true))
        station->itemMoveTime = std::max(0.f, station->itemMoveTime - by);  // no negative catch
}),
                         true);

}  // namespace

void ObjectStackController::OnPlayerEnter(GameObject* visitor) {
    // The truck's catching range is a volume under the truck: it counts as the truck.
    PlayerStackController* inv = visitor ? visitor->GetComponentInParent<PlayerStackController>() : nullptr;
    if (!inv) return;
    if (IsServed(*visitor)) {
        Serve(visitor, inv);
        return;
    }

    // The lasso lock goes to the first pick zone entered, also when the
    // visitor is too full for a line to be drawn.
    if (!LineRendererController::collisonOff) {
        LineRendererController::collisonOff = true;
        if (inv->totalObjectsStored < inv->maxObjectsToStore) {
            points.push_back(inv->Anchor);
            points.push_back(lineObj);
            if (LineRendererController* lasso = LineRendererController::instance.get()) lasso->SetUpLine(PointsRef());
            LineRendererController::isPickable = true;
        }
    }

    if (visitor->CompareTag("Staff")) {
        inPickUpRange = true;
        isPickUpStaff = true;
    } else if (visitor->CompareTag("Player")) {
        isPickUpPlayer = true;
    }

    if (inv->totalObjectsStored >= inv->maxObjectsToStore || ObjectToModify.currentStackCount < 0) return;
    runningCoroutines.Replace(visitor, StartCoroutine(PickRoutine(inv)));
}

Routine ObjectStackController::PickRoutine(Ref<PlayerStackController> inventory) {
    PlayerStackController* inv = inventory.get();
    if (!inv) co_return;
    for (auto& p : inv->particles)
        if (ParticleSystem* ps = p.get()) Show(ps->gameObject(), true);  // on until a drop hides them

    // Only the station that holds the lasso line can start a catch.
    LineRendererController* lasso = LineRendererController::instance.get();
    if (!inv->CanAddObject() || !LineRendererController::isPickable || !lasso ||
        !lasso->points.Contains(lineObj.get()) || ObjectToModify.currentStackCount < 0)
        co_return;

    pickupRunning = true;
    // The catch runs on the visitor, whose catch it is: leaving the zone stops
    // this routine, not the catch. As the station's own routine it also ends
    // with the station.
    inv->StartCoroutine(Catch(inventory));
    co_await Wait(itemMoveTime);
}

Tween ObjectStackController::StartRing() {
    ring_.tween.Kill();  // one ring per station: the older catch ends there
    Show(pickUpObjectTempBase, true);
    Show(pickUpObjectTemp, true);
    Tween ring;
    if (Image* fill = pickUpObjectTemp.get()) {
        fill->fillAmount = 1.f;
        ring = DoFloat(fill, &fill->fillAmount, 0.f, itemMoveTime);
    } else {
        ring = DelayedCall(itemMoveTime, {}, this);  // a station without a ring still takes its time
    }
    ring_.tween = ring;
    return ring;
}

Routine ObjectStackController::Catch(Ref<PlayerStackController> inventory) {
    co_await StartRing();

    ring_.tween = {};
    pickupRunning = false;
    // Nobody who can catch stands in the zone any more: the catch is abandoned.
    if (!isPickUpPlayer && !isPickUpStaff) co_return;
    PlayerStackController* inv = inventory.get();
    if (!inv) co_return;

    GameObject* self = gameObject();
    if (Image* fill = pickUpObjectTemp.get())
        if (GameObject* holder = fill->gameObject()->parent()) holder->SetActive(false);
    DoScale(self, EndScale, 0.6f);
    if (ZombieAIController* ai = self->GetComponent<ZombieAIController>()) ai->SetEnabled(false);
    // Its walker stops too, or it would pull the dinosaur away from the jump.
    if (NavMeshAgent* agent = self->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
    Show(pickUpObjectTempBase, false);
    Show(pickUpObjectTemp, false);
    if (Image* fill = pickUpObjectTemp.get()) fill->fillAmount = 1.f;

    const glm::vec3 to = inv->DropPos ? inv->DropPos->position() : inv->gameObject()->position();
    // The jump dies with the station's object, so a station destroyed mid-jump never lands.
    co_await DoJump(self, to, 3.f, 1, 0.3f);
    LandCatch(inventory);
}

void ObjectStackController::LandCatch(Ref<PlayerStackController> inventory) {
    haptics::Medium();
    GAEventManager::Send(events::ObjectPicked(gameObject()->name()));
    PlayerStackController* inv = inventory.get();
    if (inv) inv->AddObjects(ObjectToModify.itemType);
    if (!isClothStack) {
        ObjectToModify.RemoveObject();
        if (Collider* c = ObjCollider.get()) c->SetEnabled(false);
    }
    CatchLanded().Raise(*this);
    if (LineRendererController* lasso = LineRendererController::instance.get()) lasso->points.clear();
    // A caught dinosaur leaves with its station; a tutorial station outlives its catch.
    if (!isTutorial) Destroy(gameObject());
    if (inv)
        if (GameObject* tuck = inv->PlayerTuck.get()) DoShakeScale(tuck, 0.1f, glm::vec3(0.005f), 1, 90.f, true);
    UpdateText();
    LineRendererController::isPickable = false;
    LineRendererController::collisonOff = false;
}

// Customers and workers are served, not caught: the item they are handed
// comes off the pile, the station stays where it is, and the truck's lasso
// lock is none of their business.
bool ObjectStackController::IsServed(const GameObject& visitor) {
    return visitor.CompareTag("Customer") || visitor.CompareTag("Staff");
}

void ObjectStackController::Serve(GameObject* visitor, PlayerStackController* inv) {
    if (visitor->CompareTag("Staff")) {
        inPickUpRange = true;
        isPickUpStaff = true;
    }
    // One item at a time; whoever waits is offered the next when this one is handed over.
    if (pickupRunning || !inv->CanAddObject() || ObjectToModify.currentStackCount < 0) return;
    // One handle, not an entry per visitor: serving is one at a time.
    ring_.serving = StartCoroutine(ServeRoutine(visitor, inv));
}

Routine ObjectStackController::ServeRoutine(Ref<GameObject> visitor, Ref<PlayerStackController> inventory) {
    pickupRunning = true;
    servedVisitor_ = visitor;
    co_await StartRing();
    ring_.tween = {};
    EndServe();
    PlayerStackController* inv = inventory.get();
    GameObject* who = visitor.get();
    // The one being served is the picker: it completes while it still stands
    // here with room, whoever else is in the zone.
    if (!inv || !who || !who->activeInHierarchy() || !inv->CanAddObject()) co_return;
    const ItemTypes kind = TakeFromPile();
    if (kind == ItemTypes::None) co_return;
    inv->AddObjects(kind);
}

void ObjectStackController::EndServe() {
    pickupRunning = false;
    servedVisitor_ = {};
    Show(pickUpObjectTempBase, false);
    Show(pickUpObjectTemp, false);
    if (Image* fill = pickUpObjectTemp.get()) fill->fillAmount = 1.f;
}

// The top item leaves the pile: from the last slot that shows one (a pen or
// a hanger with places), or off the count of a plain pile.
ItemTypes ObjectStackController::TakeFromPile() {
    if (ObjectToModify.currentStackCount < 0) return ItemTypes::None;
    const auto& slots = ObjectToModify.stackedRawMaterials;
    bool slotted = false;
    for (size_t j = slots.size(); j-- > 0;) {
        StackSlot* slot = slots[j] ? slots[j]->GetComponent<StackSlot>() : nullptr;
        if (!slot) continue;
        slotted = true;
        for (const Items& e : slot->item)
            if (e.item && e.item->activeSelf()) {
                e.item->SetActive(false);
                slot->isActive = false;
                ObjectToModify.currentStackCount -= 1;
                return e.itemTypes;
            }
    }
    if (slotted) {
        // The count says there is an item but no slot shows one: the count is put right.
        ObjectToModify.currentStackCount = -1;
        return ItemTypes::None;
    }
    if (!isClothStack) ObjectToModify.RemoveObject();
    return ObjectToModify.itemType;
}

void ObjectStackController::OnPlayerExit(GameObject* visitor) {
    if (visitor && IsServed(*visitor)) {
        if (visitor->CompareTag("Staff")) {
            inPickUpRange = false;
            isPickUpStaff = false;
        }
        // Leaving before the item is handed over abandons it; the station serves the next one.
        if (servedVisitor_.get() == visitor) {
            StopCoroutine(ring_.serving);
            ring_.tween.Kill();
            EndServe();
        }
        return;
    }
    // Leaving any pick zone ends whatever lasso line is up.
    const bool wasPickable = LineRendererController::isPickable;
    LineRendererController::collisonOff = false;
    LineRendererController::isPickable = false;
    if (LineRendererController* lasso = LineRendererController::instance.get()) lasso->points.clear();
    if (!visitor) return;

    if (visitor->CompareTag("Staff")) {
        inPickUpRange = false;
        isPickUpStaff = false;
    } else if (visitor->CompareTag("Player")) {
        isPickUpPlayer = false;
        Show(pickUpObjectTemp, false);
        Show(pickUpObjectTempBase, false);
    }
    // The ring runs on, hidden; with no picker left its completion does nothing.
    if (wasPickable) {
        DisableCoroutineWithTransform(visitor);
        pickupRunning = false;
    }
}

void ObjectStackController::OnObjectAdd() {
    if (pickupRunning) return;
    if (isPickUpPlayer && ObjectToModify.currentStackCount >= 0) {
        if (PlayerController* pc = FindObjectOfType<PlayerController>()) {
            PlayerStackController* inv = pc->playerStackController.get();
            if (!inv) inv = pc->gameObject()->GetComponent<PlayerStackController>();
            if (inv && inv->CanAddObject()) {
                OnPlayerEnter(pc->gameObject());
                return;
            }
        }
    }
    if (isPickUpStaff && ObjectToModify.currentStackCount >= 0) ItemForStaff().Raise(*this);
}

}  // namespace pd
