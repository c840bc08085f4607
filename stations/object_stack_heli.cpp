// The helicopter side of a pen: drops into pens call the helicopter down, and
// while it hangs over the pen the pen loads its dinosaurs into its cargo.
#include "stations/object_stack_controller.h"

#include <algorithm>

#include "core/level_manager.h"
#include "player/stacking.h"
#include "stations/heli_pick_obj.h"

namespace pd {

void ObjectStackController::CountDropForHelicopter(LevelManager& lm) {
    // Every placement past the fifth since the helicopter last came calls it;
    // it comes once and starts the count over.
    lm.hangerDropCount += 1;
    if (lm.hangerDropCount > 5)
        if (HeliPickObj* heli = HeliPickObj::instance.get()) StartCoroutine(heli->HeliMov());
}

void ObjectStackController::OnHelicopterEnterDrop(GameObject* visitor) {
    HeliPickObj* heli = visitor ? visitor->GetComponentInParent<HeliPickObj>() : nullptr;
    if (!heli) return;
    runningCoroutines.Replace(visitor, StartCoroutine(LoadingRoutine(heli)));
}

void ObjectStackController::OnHeliExitDrop(GameObject* visitor) {
    counter = 0;
    DisableCoroutineWithTransform(visitor);
}

Routine ObjectStackController::LoadingRoutine(Ref<HeliPickObj> heli) {
    co_await Wait(1.5f);
    for (;;) {
        HeliPickObj* h = heli.get();
        if (!h || !CanGiveObject() || !h->isStackFull()) break;
        LoadPass(*h);
        co_await Wait(0.1f);
    }
}

int ObjectStackController::LoadPass(HeliPickObj& heli) {
    const auto& slots = ObjectToModify.stackedRawMaterials;
    int moved = 0;
    // Last slot first; pen slot j goes to cargo slot j.
    for (size_t j = slots.size(); j-- > 0;) {
        StackSlot* pen = slots[j] ? slots[j]->GetComponent<StackSlot>() : nullptr;
        if (!pen) continue;
        const Items* shown = nullptr;
        for (const Items& e : pen->item)
            if (e.item && e.item->activeSelf()) {
                shown = &e;
                break;
            }
        if (!shown) continue;
        dropPointCompareEnum = shown->itemTypes;
        dropPointActiveObj = shown->item;
        StackSlot* cargo =
            j < heli.pickObjs.size() && heli.pickObjs[j] ? heli.pickObjs[j]->GetComponent<StackSlot>() : nullptr;
        // A cargo slot that holds a dinosaur already takes none, and one with no
        // entry of the kind cannot show it: either way the dinosaur stays in
        // the pen, its slot taken, so none is lost or counted twice.
        if (!cargo || cargo->isActive) continue;
        const Items* into = nullptr;
        for (const Items& e : cargo->item)
            if (e.itemTypes == shown->itemTypes) {
                into = &e;
                break;
            }
        if (!into) continue;
        counter += 1;
        if (GameObject* o = into->item.get()) o->SetActive(true);
        shown->item->SetActive(false);
        cargo->isActive = true;
        pen->isActive = false;
        ++moved;
    }
    ObjectToModify.currentStackCount = std::max(-1, ObjectToModify.currentStackCount - moved);
    return moved;
}

}  // namespace pd
