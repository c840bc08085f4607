// The exchange side of a processing machine (production/building_controller.h):
// products jump one by one from the product pile onto a visitor at the pick
// zone, carried raw items jump into the input piles at the drop zone. It lives
// here, beside the carriers it moves items to and from.
//
// The piles and the carrier change only when a jump lands, and only when both
// sides still can: a landing never takes an item the pile refuses, nor gives a
// product the pile no longer has or the visitor has no room for. A jump in
// the air lands whether or not its visitor is still in the zone.
#include "production/building_controller.h"

#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"

namespace pd {

namespace {

PlayerStackController* InventoryOf(GameObject* visitor) {
    return visitor ? visitor->GetComponent<PlayerStackController>() : nullptr;
}

// Where items leave and arrive on a carrier: the top of its visual stack.
glm::vec3 StackTop(PlayerStackController& inv) {
    if (Stacking* s = inv.stack.get()) return s->GetPosition();
    return inv.gameObject()->position();
}

GameObject* Truck() {
    PlayerController* pc = FindObjectOfType<PlayerController>();
    return pc ? pc->gameObject() : nullptr;
}

// A staff worker carries its inventory on its own object.
GameObject* WorkerObject(const ForwardRef<StaffController>& worker) {
    Component* c = worker.component();
    return c ? c->gameObject() : nullptr;
}

// A keeper is served at a zone only as the machine's keeper of that side:
// one passing through on its way elsewhere is neither given nor relieved of
// anything, and its passing leaves the real keeper's flags alone.
bool PassingKeeper(const GameObject* visitor, const ForwardRef<StaffController>& worker) {
    return visitor->CompareTag("Staff") && WorkerObject(worker) != visitor;
}

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

// ---------------------------------------------------------------- pick zone

void BuildingController::OnPlayerEnterAdd(GameObject* visitor) {
    PlayerStackController* inv = InventoryOf(visitor);
    if (!inv || PassingKeeper(visitor, pickupStaffController)) return;
    if (visitor->CompareTag("Staff")) {
        inPickUpRange = true;
        isPickUpStaff = true;
    } else if (visitor->CompareTag("Player")) {
        isPickUpPlayer = true;
    }
    if (!inv->CanAddObject() || !completedProduct.DoesHaveRequiredMaterials()) return;
    runningCoroutines.Replace(visitor, StartCoroutine(PickUpRoutine(inv)));
}

Routine BuildingController::PickUpRoutine(Ref<PlayerStackController> stack) {
    co_await Wait(0.5f);
    for (;;) {
        PlayerStackController* inv = stack.get();
        GameObject* model = pickUpObjectTemp.get();
        if (!inv || !inv->CanAddObject() || !completedProduct.DoesHaveRequiredMaterials() || !model) break;
        pickupRunning = true;
        if (GameObject* top = completedProduct.GetObject(0)) model->SetPosition(top->position());
        model->SetActive(true);
        StartCoroutine(LandProductAfter(DoJump(model, StackTop(*inv), 1.f, 1, itemMoveTime), stack));
        co_await Wait(itemMoveTime);
    }
    pickupRunning = false;
}

Routine BuildingController::LandProductAfter(Tween jump, Ref<PlayerStackController> stack) {
    co_await jump;  // a jump that dies (its model gone) moves nothing
    LandProduct(stack.get());
}

void BuildingController::LandProduct(PlayerStackController* stack) {
    haptics::Medium();
    Show(pickUpObjectTemp, false);
    if (stack && stack->CanAddObject() && completedProduct.DoesHaveRequiredMaterials()) {
        completedProduct.RemoveObject();
        SaveProduct();
        stack->AddObjects(completedProduct.itemType);
    }
    if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());  // taking one may have made room
    UpdateText();
}

void BuildingController::OnPlayerExit(GameObject* visitor) {
    if (!visitor || PassingKeeper(visitor, pickupStaffController)) return;
    if (visitor->CompareTag("Staff")) {
        inPickUpRange = false;
        isPickUpStaff = false;
    } else if (visitor->CompareTag("Player")) {
        isPickUpPlayer = false;
    }
    pickupRunning = false;
    runningCoroutines.StopAndRemove(visitor);
}

void BuildingController::OnObjectAdd() {
    if (pickupRunning || !completedProduct.DoesHaveRequiredMaterials()) return;
    if (isPickUpPlayer) {
        if (GameObject* truck = Truck()) {
            PlayerStackController* inv = InventoryOf(truck);
            if (inv && inv->CanAddObject()) OnPlayerEnterAdd(truck);
        }
        return;
    }
    if (isPickUpStaff) {
        GameObject* worker = WorkerObject(pickupStaffController);
        PlayerStackController* inv = InventoryOf(worker);
        if (inv && inv->CanAddObject()) OnPlayerEnterAdd(worker);
    }
}

// ---------------------------------------------------------------- drop zone

void BuildingController::OnPlayerEnterDrop(GameObject* visitor) {
    PlayerStackController* inv = InventoryOf(visitor);
    if (!inv || PassingKeeper(visitor, dropStaffController)) return;
    if (visitor->CompareTag("Staff")) {
        inDropRange = true;
        isDropStaff = true;
    } else if (visitor->CompareTag("Player")) {
        isDropPlayer = true;
    }
    if (!inv->CanDropObject()) return;
    runningDropCoroutines.Replace(visitor, StartCoroutine(DropRoutine(inv)));
}

Routine BuildingController::DropRoutine(Ref<PlayerStackController> stack) {
    co_await Wait(0.5f);
    // One pass over the carried items from the top of the visual stack down;
    // a kind the machine has no room or model for is passed over at once.
    PlayerStackController* inv = stack.get();
    Stacking* carried = inv ? inv->stack.get() : nullptr;
    for (int i = carried ? static_cast<int>(carried->items.size()) : 0; --i >= 0;) {
        inv = stack.get();
        carried = inv ? inv->stack.get() : nullptr;
        if (!carried) break;
        if (i >= static_cast<int>(carried->items.size()) || !inv->CanDropObject()) continue;
        const ItemTypes kind = carried->items[static_cast<size_t>(i)];
        RequiredItems* pile = CanAddItemInInverntory(kind);
        const int n = pile ? DropObject(kind) : -1;
        GameObject* model = n >= 0 ? dropObjectTemp[static_cast<size_t>(n)].get() : nullptr;
        if (!model) continue;
        if (log::Enabled(LogLevel::Info)) log::Info(EnumName(kind));
        dropRunning = true;
        const GameObject* next = pile->GetObject(1);
        const glm::vec3 to = next ? next->position() : gameObject()->position();
        model->SetPosition(StackTop(*inv));
        model->SetActive(true);
        StartCoroutine(LandDropAfter(DoJump(model, to, 1.f, 1, itemMoveTime), stack, kind, n));
        co_await Wait(itemMoveTime);
    }
    dropRunning = false;
}

Routine BuildingController::LandDropAfter(Tween jump, Ref<PlayerStackController> stack, ItemTypes kind, int model) {
    co_await jump;
    LandDrop(stack.get(), kind, model);
}

void BuildingController::LandDrop(PlayerStackController* stack, ItemTypes kind, int model) {
    haptics::Medium();
    if (model >= 0 && model < static_cast<int>(dropObjectTemp.size()))
        Show(dropObjectTemp[static_cast<size_t>(model)], false);
    // The item moves only if the visitor still has it and a pile takes it;
    // otherwise it stays with the visitor.
    if (stack && stack->CountOf(kind) > 0 && CanAddItem(kind)) stack->RemoveObjects(kind);
    if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());
    UpdateText();
}

void BuildingController::OnPlayerExitDrop(GameObject* visitor) {
    if (!visitor || PassingKeeper(visitor, dropStaffController)) return;
    if (visitor->CompareTag("Staff")) {
        inDropRange = false;
        isDropStaff = false;
    } else if (visitor->CompareTag("Player")) {
        isDropPlayer = false;
    }
    runningDropCoroutines.StopAndRemove(visitor);
    log::Info("========OnPlayerExitDrop=========");
    dropRunning = false;
}

void BuildingController::OnObjectDrop() {
    if (dropRunning) return;
    if (isDropPlayer) {
        if (GameObject* truck = Truck()) OnPlayerEnterDrop(truck);
        return;
    }
    if (isDropStaff) {
        GameObject* worker = WorkerObject(dropStaffController);
        PlayerStackController* inv = InventoryOf(worker);
        if (inv && inv->totalObjectsStored >= 1) OnPlayerEnterDrop(worker);
    }
}

void BuildingController::DisableCoroutineWithTransform(GameObject* visitor) {
    log::Info("DisableCoroutineWithTransform");
    const bool pick = runningCoroutines.StopAndRemove(visitor);
    const bool drop = runningDropCoroutines.StopAndRemove(visitor);
    const bool stopped = pick || drop;
    log::Info(stopped ? "stopped the visitor's routine" : "no routine for the visitor");
}

}  // namespace pd
