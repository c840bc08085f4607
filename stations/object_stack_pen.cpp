// The pen drop side of a holding station: carried dinosaurs are unloaded pass
// by pass into the pen's species slots, each one placed pays coins; roaming
// dinosaurs walk straight in.
#include "stations/object_stack_controller.h"

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/haptics.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "stations/heli_pick_obj.h"
#include "stations/object_stack_show.h"
#include "stations/track_drop.h"

namespace pd {

using stack_show::Show;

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
        // A delivery truck whose load no free slot shows would wait here for ever.
        if (DropPass(*inv) == 0 && visitor && visitor->GetComponent<TrackDrop>()) break;
        co_await Wait(itemMoveTime);
    }
    SendBackDeliveryTruck(visitor.get());
}

bool ObjectStackController::HasFreeSlot() const {
    for (const Ref<GameObject>& o : ObjectToModify.stackedRawMaterials)
        if (const StackSlot* slot = o ? o->GetComponent<StackSlot>() : nullptr; slot && !slot->isActive) return true;
    return false;
}

int ObjectStackController::DropPass(PlayerStackController& inventory) {
    Stacking* stack = inventory.stack.get();
    if (!stack) return 0;  // no visual stack: nothing says what is carried in which order
    int placed = 0;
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
                ++placed;
            }
        }
    }
    if (placed > 0 && !HasFreeSlot())
        if (HeliPickObj* heli = HeliPickObj::instance.get()) heli->CallDown();  // a full pen calls it at once
    return placed;
}

void ObjectStackController::Place(PlayerStackController& inventory, ItemTypes kind, GameObject* model) {
    if (GameObject* marker = dropObjectTemp.get()) {
        if (Stacking* stack = inventory.stack.get()) marker->SetPosition(stack->GetPosition());
        marker->SetActive(true);
    }
    if (LevelManager* lm = LevelManager::instance.get()) CountDropForHelicopter(*lm);
    PlacedInPen().Raise(*this);
    haptics::Medium();
    GAEventManager::Send(events::ObjectDroped(gameObject()->name()));
    Show(model, true);
    Show(dropObjectTemp.get(), false);
    ObjectToModify.currentStackCount += 1;
    inventory.RemoveObjects(kind);
    OnObjectAdded.Invoke();
    if (ResourceManager* cash = ResourceManager::_instance.get())
        cash->StartCoinEffect(gameObject(), 5, 5, CashSource::Pens);
}

}  // namespace pd
