#include "stations/object_stack_controller.h"

#include "platform/navigation_components.h"

#include <string>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/runtime.h"
#include "platform/types.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "staff/staff_controller.h"
#include "stations/heli_pick_obj.h"
#include "stations/track_drop.h"
#include "tutorial/tut_manager.h"

namespace pd {

namespace {

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
void Show(const Ref<Image>& img, bool on) {
    if (Image* i = img.get()) Show(i->gameObject(), on);
}

}  // namespace

// ---------------------------------------------------------------- visitor routine map

uint64_t VisitorRoutineMap::Key(const GameObject* o) {
    const EntityId id = o ? o->entityId() : EntityId{};
    return (uint64_t{id.slot} << 32) | id.gen;
}

void VisitorRoutineMap::Replace(const GameObject* visitor, RoutineHandle handle) {
    auto [it, fresh] = map_.try_emplace(Key(visitor), handle);
    if (fresh) return;
    if (it->second != handle) it->second.Stop();
    it->second = handle;
}

bool VisitorRoutineMap::StopAndRemove(const GameObject* visitor) {
    auto it = map_.find(Key(visitor));
    if (it == map_.end()) return false;
    it->second.Stop();
    map_.erase(it);
    return true;
}

bool VisitorRoutineMap::Contains(const GameObject* visitor) const { return map_.count(Key(visitor)) != 0; }

RoutineHandle VisitorRoutineMap::Find(const GameObject* visitor) const {
    auto it = map_.find(Key(visitor));
    return it == map_.end() ? RoutineHandle{} : it->second;
}

// ---------------------------------------------------------------- scene start and the pile

void ObjectStackController::Start() {
    ObjectToModify.SaveInitialPos();
    if (isClothStack) {
        ObjectToModify.currentStackCount = 10;
        ObjectToModify.PopulateStack();
        return;
    }
    // Stations save nothing: a pen starts every scene empty.
    UpdateStack(buildingData);
    ObjectToModify.PopulateStack();
}

void ObjectStackController::UpdateStack(Ref<BuildingData> data) {
    // Without a record the authored capacity stays.
    if (BuildingData* d = data.get()) ObjectToModify.maxStack = d->stackCapacity;
    LoadStackData(data);
    ObjectToModify.PopulateStack();
}

void ObjectStackController::LoadStackData(Ref<BuildingData>) {
    ObjectToModify.currentStackCount = -1;
    ObjectToModify.PopulateStack();  // an empty pile leaves every model as it is
}

bool ObjectStackController::CanGiveObject() const {
    log::Info("CanTakeObject");
    return ObjectToModify.DoesHaveRequiredMaterials();
}

void ObjectStackController::TakeObject() { log::Info("Take Object"); }
void ObjectStackController::GiveObject() { log::Info("Giving Object"); }

void ObjectStackController::ObjectToGet(GameObject* target) { Show(target, true); }

void ObjectStackController::DestoryObjT(float time) { StartCoroutine(DestroyAfter(time)); }

Routine ObjectStackController::DestroyAfter(float seconds) {
    co_await Wait(seconds);
    Destroy(gameObject());
}

void ObjectStackController::DisableCoroutineWithTransform(GameObject* visitor) {
    runningCoroutines.StopAndRemove(visitor);
}

// ---------------------------------------------------------------- pick side

void ObjectStackController::OnPlayerEnter(GameObject* visitor) {
    // The truck's catching range is a volume under the truck: it counts as the truck.
    PlayerStackController* inv = visitor ? visitor->GetComponentInParent<PlayerStackController>() : nullptr;
    if (!inv) return;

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
    StartCatch(inventory);
    // The catch goes on through the ring's completion, not through this routine.
    co_await Wait(itemMoveTime);
}

void ObjectStackController::StartCatch(Ref<PlayerStackController> inventory) {
    ring_.tween.Kill();  // one ring per station: the older catch never completes
    Show(pickUpObjectTempBase, true);
    Show(pickUpObjectTemp, true);
    Ref<ObjectStackController> self = this;
    auto done = [self, inventory] {
        if (ObjectStackController* s = self.get()) s->CompleteCatch(inventory);
    };
    if (Image* fill = pickUpObjectTemp.get()) {
        fill->fillAmount = 1.f;
        ring_.tween = DoFloat(fill, &fill->fillAmount, 0.f, itemMoveTime).OnComplete(done);
    } else {
        ring_.tween = DelayedCall(itemMoveTime, done, this);  // a station without a ring still catches
    }
}

void ObjectStackController::CompleteCatch(Ref<PlayerStackController> inventory) {
    ring_.tween = {};
    pickupRunning = false;
    // Nobody who can catch stands in the zone any more: the catch is abandoned.
    if (!isPickUpPlayer && !isPickUpStaff) return;
    PlayerStackController* inv = inventory.get();
    if (!inv) return;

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
    Ref<ObjectStackController> me = this;
    // The jump dies with the station's object, so a station destroyed mid-jump never lands.
    DoJump(self, to, 3.f, 1, 0.3f).OnComplete([me, inventory] {
        if (ObjectStackController* s = me.get()) s->LandCatch(inventory);
    });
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
    if (LevelManager* lm = LevelManager::instance.get(); lm && lm->GetInt(keys::kIntroTutorial2) != 1)
        if (TutManager* tut = TutManager::instance.get()) StartCoroutine(tut->InitialTutorial2());
    if (LineRendererController* lasso = LineRendererController::instance.get()) lasso->points.clear();
    // The tour started above is owned here and ends with the station.
    if (!isTutorial) Destroy(gameObject());
    if (inv)
        if (GameObject* tuck = inv->PlayerTuck.get()) DoShakeScale(tuck, 0.1f, glm::vec3(0.005f), 1, 90.f, true);
    UpdateText();
    LineRendererController::isPickable = false;
    LineRendererController::collisonOff = false;
}

void ObjectStackController::OnPlayerExit(GameObject* visitor) {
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
    if (isPickUpStaff && ObjectToModify.currentStackCount >= 0)
        if (StaffController* staff = pickupStaffController.get(); staff && staff->GetRemainingOrder() > 0) {
            log::Error("Trigger Entered And Ready To pick");
            OnPlayerEnter(staff->gameObject());
        }
}

// ---------------------------------------------------------------- drop side (the pen)

void ObjectStackController::SendBackDeliveryTruck(GameObject* visitor) {
    if (TrackDrop* truck = visitor ? visitor->GetComponent<TrackDrop>() : nullptr) truck->MoveToPick();
}

void ObjectStackController::OnPlayerEnterDrop(GameObject* visitor) {
    if (!visitor) return;
    if (PlayerStackController* inv = visitor->GetComponent<PlayerStackController>()) {
        if (visitor->CompareTag("Staff")) {
            inDropRange = true;
            isDropStaff = true;
        } else if (visitor->CompareTag("Player")) {
            isDropPlayer = true;
        }
        if (inv->totalObjectsStored < 1) SendBackDeliveryTruck(visitor);
        else if (ObjectToModify.CanAddMoreObjects())
            runningCoroutines.Replace(visitor, StartCoroutine(DropRoutine(visitor, inv)));
        else SendBackDeliveryTruck(visitor);  // the pen is full
    }

    if (visitor->CompareTag("Zombie")) {
        // A roaming dinosaur walks straight in, but only while there is a slot
        // to show it in; otherwise it is left to roam.
        const int next = ObjectToModify.currentStackCount + 1;
        if (next < 0 || next >= static_cast<int>(ObjectToModify.stackedRawMaterials.size())) return;
        visitor->SetActive(false);
        ObjectToModify.currentStackCount = next;
        Show(ObjectToModify.stackedRawMaterials[static_cast<size_t>(next)].get(), true);
    }
}

void ObjectStackController::OnPlayerExitDrop(GameObject* visitor) {
    if (!visitor) return;
    if (visitor->CompareTag("Staff")) {
        inDropRange = false;
        isDropStaff = false;
    } else if (visitor->CompareTag("Player")) {
        isDropPlayer = false;
    }
    DisableCoroutineWithTransform(visitor);
}

Routine ObjectStackController::DropRoutine(Ref<GameObject> visitor, Ref<PlayerStackController> inventory) {
    if (PlayerStackController* inv = inventory.get())
        for (auto& p : inv->particles)
            if (ParticleSystem* ps = p.get()) Show(ps->gameObject(), false);
    co_await Wait(0.5f);
    for (;;) {
        PlayerStackController* inv = inventory.get();
        if (!inv || !inv->CanDropObject() || !ObjectToModify.CanAddMoreObjects()) break;
        Show(dropObjectTemp.get(), false);
        DropPass(*inv);
        co_await Wait(itemMoveTime);
    }
    SendBackDeliveryTruck(visitor.get());
}

void ObjectStackController::DropPass(PlayerStackController& inventory) {
    Stacking* stack = inventory.stack.get();
    if (!stack) return;  // no visual stack: nothing says what is carried in which order
    const auto& slots = ObjectToModify.stackedRawMaterials;
    // Every size is read again at each step: a placement shortens the carried
    // list, and listeners may change what they like in between.
    for (size_t i = 0; i < stack->items.size(); ++i) {
        for (size_t j = 0; j < slots.size() && i < stack->items.size(); ++j) {
            GameObject* slotObj = slots[j].get();
            StackSlot* slot = slotObj ? slotObj->GetComponent<StackSlot>() : nullptr;
            if (!slot) continue;
            for (size_t k = 0; k < slot->item.size(); ++k) {
                if (i >= stack->items.size()) break;  // nothing left at position i to compare
                if (slot->isActive || stack->items[i] != slot->item[k].itemTypes) continue;
                const ItemTypes kind = stack->items[i];
                slot->isActive = true;
                Place(inventory, kind, slot->item[k].item.get());
            }
        }
    }
}

void ObjectStackController::Place(PlayerStackController& inventory, ItemTypes kind, GameObject* model) {
    if (GameObject* marker = dropObjectTemp.get()) {
        if (Stacking* stack = inventory.stack.get()) marker->SetPosition(stack->GetPosition());
        marker->SetActive(true);
    }
    if (LevelManager* lm = LevelManager::instance.get()) {
        // Every placement past the fifth since the helicopter last reset the
        // count calls it again.
        lm->hangerDropCount += 1;
        if (lm->hangerDropCount > 5)
            if (HeliPickObj* heli = HeliPickObj::instance.get()) StartCoroutine(heli->HeliMov());
        if (lm->GetInt(keys::kIntroTutorial2) == 1 && lm->GetInt(keys::kIntroTutorial1) == 1)
            if (TutManager* tut = TutManager::instance.get()) StartCoroutine(tut->InitialTutorial3());
    }
    haptics::Medium();
    GAEventManager::Send(events::ObjectDroped(gameObject()->name()));
    Show(model, true);
    Show(dropObjectTemp.get(), false);
    ObjectToModify.currentStackCount += 1;
    inventory.RemoveObjects(kind);
    OnObjectAdded.Invoke();
    if (ResourceManager* cash = ResourceManager::_instance.get()) cash->StartCoinEffect(gameObject(), 5, 5);
}

PD_COMPONENT(ObjectStackController, Behaviour) {
    t.Field("buildingData", &ObjectStackController::buildingData);
    t.Field("ObjectToModify", &ObjectStackController::ObjectToModify);
    t.Field("pickupRunning", &ObjectStackController::pickupRunning);
    t.Field("pickupStaffController", &ObjectStackController::pickupStaffController);
    t.Field("inPickUpRange", &ObjectStackController::inPickUpRange);
    t.Field("isPickUpPlayer", &ObjectStackController::isPickUpPlayer);
    t.Field("isPickUpStaff", &ObjectStackController::isPickUpStaff);
    t.Field("inDropRange", &ObjectStackController::inDropRange);
    t.Field("isDropPlayer", &ObjectStackController::isDropPlayer);
    t.Field("isDropStaff", &ObjectStackController::isDropStaff);
    t.Field("itemMoveTime", &ObjectStackController::itemMoveTime);
    t.Field("pickUpObjectTemp", &ObjectStackController::pickUpObjectTemp);
    t.Field("pickUpObjectTempBase", &ObjectStackController::pickUpObjectTempBase);
    t.Field("dropObjectTemp", &ObjectStackController::dropObjectTemp);
    t.Field("OnObjectAdded", &ObjectStackController::OnObjectAdded);
    t.Field("ObjCollider", &ObjectStackController::ObjCollider);
    t.Field("lineObj", &ObjectStackController::lineObj);
    t.Field("isTutorial", &ObjectStackController::isTutorial);
    t.Field("isClothStack", &ObjectStackController::isClothStack);
    t.Field("dropPointCompareEnum", &ObjectStackController::dropPointCompareEnum);
    t.Field("dropPointActiveObj", &ObjectStackController::dropPointActiveObj);
    t.Field("counter", &ObjectStackController::counter);
    t.Field("EndScale", &ObjectStackController::EndScale);
    t.Op("OnPlayerEnter", &ObjectStackController::OnPlayerEnter);
    t.Op("OnPlayerExit", &ObjectStackController::OnPlayerExit);
    t.Op("OnPlayerEnterDrop", &ObjectStackController::OnPlayerEnterDrop);
    t.Op("OnPlayerExitDrop", &ObjectStackController::OnPlayerExitDrop);
    t.Op("OnObjectAdd", &ObjectStackController::OnObjectAdd);
    t.Op("StopPickupRoutine", &ObjectStackController::StopPickupRoutine);
    t.Op("DisableCoroutineWithTransform", &ObjectStackController::DisableCoroutineWithTransform);
    t.Op("TakeObject", &ObjectStackController::TakeObject);
    t.Op("GiveObject", &ObjectStackController::GiveObject);
    t.Op("UpdateText", &ObjectStackController::UpdateText);
    t.Op("ObjectToGet", &ObjectStackController::ObjectToGet);
    t.Op("DestoryObjT", &ObjectStackController::DestoryObjT);
}

}  // namespace pd
