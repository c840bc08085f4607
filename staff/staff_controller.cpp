#include "staff/staff_controller.h"

#include <array>
#include <vector>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/types.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "staff/staff_handler.h"
#include "stations/object_stack_controller.h"

namespace pd {

namespace {

// A staff worker's carry layers follow its visual stack: front items, a full
// arm load, some in the arms, or nothing.
void SetCarryLayers(PlayerStackController& inventory) {
    StaffController* staff = inventory.staffController.get();
    if (!staff) return;
    Stacking* s = inventory.stack.get();
    const int front = s ? s->frontstackNo : 0;
    const int arm = s ? s->armStackNo : 0;
    float w1 = 0, w2 = 0, w3 = 0;
    if (front >= 1) {
        log::Info("1st Cond");
        w3 = 1;
    } else if (arm >= 6) {
        log::Info("2nd Cond");
        w1 = 1;
        w2 = 1;
    } else if (arm >= 1) {
        log::Info("3rd Cond");
        w1 = 1;
    } else {
        log::Info("4th Cond");
    }
    if (Animator* a = staff->anima.get()) {
        a->SetLayerWeight(1, w1);
        a->SetLayerWeight(2, w2);
        a->SetLayerWeight(3, w3);
    }
}

// An item arrived at a pile whose pick zone a staff worker stands in: it picks
// while its order still wants items.
void PickForOrder(ObjectStackController& station) {
    StaffController* staff = station.pickupStaffController.get();
    if (!staff || staff->GetRemainingOrder() <= 0) return;
    log::Error("Trigger Entered And Ready To pick");
    station.OnPlayerEnter(staff->gameObject());
}

const bool kConnected = [] {
    PlayerStackController::StaffLayersChanged().Connect(SetCarryLayers);
    ObjectStackController::ItemForStaff().Connect(PickForOrder);
    // A machine nudges its keepers when its piles change: the one delivering
    // here plans again while it stands loaded, the one fetching while it waits.
    BuildingController::DropStaffNudged().Connect([](BuildingController& machine) {
        StaffController* staff = machine.dropStaffController.get();
        if (!staff) return;
        if (staff->helperState == HelperState::Placed) staff->DropMove();
        // An empty keeper that found nowhere to deliver waits where it last
        // was; room here is its cue to plan the next fetch.
        else if (staff->helperState == HelperState::WaitingForObject) staff->PickUpMove();
    });
    BuildingController::PickStaffNudged().Connect([](BuildingController& machine) {
        StaffController* staff = machine.pickupStaffController.get();
        if (staff && staff->helperState == HelperState::WaitingForObject) staff->PickUpMove();
    });
    return true;
}();

// The machine or holding station a point belongs to: the nearest one on the
// point or its ancestors.
struct Owner {
    BuildingController* machine = nullptr;
    ObjectStackController* station = nullptr;
};
Owner OwnerOf(const Ref<GameObject>& point) {
    for (GameObject* o = point.get(); o; o = o->parent()) {
        if (auto* m = o->GetComponent<BuildingController>()) return {m, nullptr};
        if (auto* s = o->GetComponent<ObjectStackController>()) return {nullptr, s};
    }
    return {};
}

bool HasRoom(const RequiredItems& r) { return r.CanAddMoreObjects(); }

// The first input pile of `machine` that takes `kind` and has room.
bool TakesKind(BuildingController* machine, ItemTypes kind) {
    if (!machine) return false;
    for (const RequiredItems& slot : machine->itemsInInventory)
        if (slot.itemType == kind && HasRoom(slot)) return true;
    return false;
}

// Draws the indices 0..n-1 in a random order, one at a time. A line's point
// lists are short: they fit in place, and a plan allocates nothing.
class Draw {
public:
    explicit Draw(size_t n) : n_(n) {
        if (n > kInPlace) spill_.resize(n);
        for (size_t i = 0; i < n; ++i) Left()[i] = i;
    }
    bool Empty() const { return n_ == 0; }
    size_t Next() {
        size_t* left = Left();
        const size_t at = static_cast<size_t>(GameRandom().Range(0, static_cast<int>(n_)));
        const size_t k = left[at];
        // The rest keep their order, as the draws before them saw it.
        for (size_t i = at + 1; i < n_; ++i) left[i - 1] = left[i];
        --n_;
        return k;
    }

private:
    static constexpr size_t kInPlace = 16;
    size_t* Left() { return spill_.empty() ? inPlace_.data() : spill_.data(); }
    size_t n_;
    std::array<size_t, kInPlace> inPlace_{};
    std::vector<size_t> spill_;
};

}  // namespace

void StaffController::Awake() { Listen(); }

void StaffController::Listen() {
    Ref<StaffController> self(this);
    AIController* mover = navmesh.get();
    if (mover && !listensToMover_) {
        listensToMover_ = true;
        mover->OnAIReachedDestination.AddListener([self] {
            if (StaffController* s = self.get()) s->HelperReachedDestination();
        });
    }
    PlayerStackController* inv = playerStackController.get();
    if (inv && !listensToInventory_) {
        listensToInventory_ = true;
        if (!inv->staffController) inv->staffController = this;
        inv->maxObjectsToStore = stack;
        inv->OnObjectAdded.AddListener([self](ItemTypes) {
            if (StaffController* s = self.get()) s->OnObjectAdded();
        });
        inv->OnObjectDrop.AddListener([self](ItemTypes) {
            if (StaffController* s = self.get()) s->OnObjectDrop();
        });
    }
}

void StaffController::Start() {
    Listen();  // a worker made in code gets its parts after its creation
    isPlayerLock = -1;
    if (HelperData* data = helperData.get()) {
        data->RestoreSaved(staffFloor);  // whichever of the pad and the worker starts first
        isPlayerLock = LoadSavedInt(keys::StaffUnlocked(data->helperName, staffFloor));
    }
    if (isPlayerLock <= 0) return;
    StartWorking();
    // Set out again: a walk planned while its mover had not started yet went nowhere.
    if (GameObject* t = target.get()) WalkTo(t);
}

bool StaffController::IsUnlockedInStore() const {
    const HelperData* data = helperData.get();
    return data && LoadSavedInt(keys::StaffUnlocked(data->helperName, staffFloor)) > 0;
}

void StaffController::StartWorking() {
    Listen();
    UpdateHelper(helperData);
    gameObject()->SetActive(true);
    if (StaffHandler* registry = StaffHandler::_instance.get()) registry->AddStaff(this);
    // A worker fresh from its pad is Free, and a Free worker never switches
    // its volume on at arrival: it starts as one waiting for its first load,
    // or delivering one it already carries.
    if (helperState == HelperState::Free || helperState == HelperState::Waiting)
        helperState = Carried() >= stack && stack > 0 ? HelperState::Placed : HelperState::WaitingForObject;
    GetPos();
    if (helperState == HelperState::Placed) DropRequiredItem();
    else GetRequiredItem();
}

void StaffController::UpdateHelper(Ref<HelperData> data) {
    const HelperData* d = data.get();
    if (!d) return;
    stack = d->stackCapacity;
    if (PlayerStackController* inv = playerStackController.get()) inv->maxObjectsToStore = stack;
}

int StaffController::Carried() const {
    const PlayerStackController* inv = playerStackController.get();
    return inv ? inv->totalObjectsStored : 0;
}

int StaffController::GetRemainingOrder() const { return stack - Carried(); }

const PicknDrop* StaffController::Points() const {
    const StaffHandler* registry = StaffHandler::_instance.get();
    return registry ? registry->GetPoint(staffFloor) : nullptr;
}

RequiredItems* StaffController::Watched() const {
    if (BuildingController* m = watchedMachine.get())
        return watchesProducts ? &m->completedProduct : m->GetTheRequiredItem();
    if (ObjectStackController* s = watchedStation.get()) return &s->ObjectToModify;
    return nullptr;
}

const RequiredItems* StaffController::requiredItems() const { return Watched(); }

void StaffController::Watch(BuildingController* machine, ObjectStackController* station, bool products) {
    watchedMachine = machine;
    watchedStation = station;
    watchesProducts = products;
}

void StaffController::WalkTo(GameObject* point) {
    target = point;
    if (AIController* mover = navmesh.get()) mover->SetTarget(point);
}

void StaffController::PickUpMove() {
    GetPos();
    GetRequiredItem();
}

void StaffController::DropMove() {
    GetPos();
    DropRequiredItem();
}

void StaffController::HelperReachedDestination() {
    if (helperState != HelperState::Placed && helperState != HelperState::WaitingForObject) return;
    if (Collider* c = objectCollider.get()) c->SetEnabled(true);
}

void StaffController::OnObjectAdded() {
    if (Carried() >= stack) {
        log::Info("Helper Move");
        helperState = HelperState::Placed;
        GetPos();
        DropRequiredItem();
        return;
    }
    const RequiredItems* watched = Watched();
    if (!watched) return;
    if (staffFloor == BuildingType::Paint) {
        log::Info(std::string(EnumName(watched->itemType)));
        log::Info("==============Checek================================");
        if (Carried() <= 0 || HasRoom(*watched)) return;
        log::Info("Checek================================");
        GetPos();
        DropRequiredItem();
    } else if (staffFloor == BuildingType::RawMaterial) {
        if (Carried() > 0 && HasRoom(*watched)) {
            GetPos();
            GetRequiredItem();
        }
    }
}

void StaffController::OnObjectDrop() {
    if (Carried() <= 0) {
        if (staffFloor == BuildingType::Paint) canUpdate = false;
        helperState = HelperState::WaitingForObject;
        GetPos();
        GetRequiredItem();
        return;
    }
    const RequiredItems* watched = Watched();
    if (!watched) return;
    if (staffFloor == BuildingType::RawMaterial) {
        if (HasRoom(*watched)) return;  // still unloading here
        GetPos();
        DropRequiredItem();
    } else if (staffFloor == BuildingType::Paint) {
        if (!HasRoom(*watched)) return;
        // Still carrying and the machine here still takes it: it unloads the
        // rest before it sets out again, rather than walking off with it.
        if (TakesKind(OwnerOf(target).machine, itemTypes)) return;
        canUpdate = false;
        GetPos();
        GetRequiredItem();
    }
}

void StaffController::GetRequiredItem() {
    if (staffFloor == BuildingType::Paint) PlanPaintPickUp();
    else if (staffFloor == BuildingType::RawMaterial) PlanRawPickUp();
}

void StaffController::DropRequiredItem() {
    if (staffFloor == BuildingType::Paint) PlanPaintDrop();
    else if (staffFloor == BuildingType::RawMaterial) PlanRawDrop();
}

void StaffController::PlanPaintPickUp() {
    if (canUpdate) return;
    itemTypes = ItemTypes::None;
    const PicknDrop* points = Points();
    if (!points) return;
    for (Draw draw(points->pickUp.size()); !draw.Empty();) {
        const Ref<GameObject>& pick = points->pickUp[draw.Next()];
        const Owner source = OwnerOf(pick);
        if (!source.machine && !source.station) continue;
        Watch(source.machine, source.station, true);
        const RequiredItems* watched = Watched();
        itemTypes = watched ? watched->itemType : ItemTypes::None;
        if (itemTypes == ItemTypes::None) continue;
        // A drop point of no machine takes nothing.
        for (const Ref<GameObject>& drop : points->drop) {
            if (!TakesKind(OwnerOf(drop).machine, itemTypes)) continue;
            WalkTo(pick.get());
            canUpdate = true;
            return;
        }
    }
}

void StaffController::PlanRawPickUp() {
    itemTypes = ItemTypes::None;
    const PicknDrop* points = Points();
    if (!points) return;
    for (const Ref<GameObject>& drop : points->drop)
        if (BuildingController* m = OwnerOf(drop).machine) {
            itemTypes = m->GetTheItem();
            break;
        }
    if (itemTypes == ItemTypes::None) return;
    const auto qualifies = [this](const Ref<GameObject>& point) {
        const Owner o = OwnerOf(point);
        // A machine whose products are the kind serves too: a pick-up point that grows it.
        return o.machine ? o.machine->GetTheItem() == itemTypes || o.machine->GetCompletedItem() == itemTypes
                         : o.station != nullptr;
    };
    const int carried = Carried();
    if (carried < stack && carried > 0) return;  // a partly loaded worker waits for more
    const auto& list = carried <= 0 ? points->pickUp : points->drop;
    for (const Ref<GameObject>& point : list)
        if (qualifies(point)) {
            WalkTo(point.get());
            return;
        }
}

void StaffController::PlanPaintDrop() {
    const PicknDrop* points = Points();
    if (!points) return;
    // Every qualifying point is taken in turn: the last of the random order wins.
    for (Draw draw(points->drop.size()); !draw.Empty();) {
        const Ref<GameObject>& drop = points->drop[draw.Next()];
        if (TakesKind(OwnerOf(drop).machine, itemTypes)) WalkTo(drop.get());
    }
}

void StaffController::PlanRawDrop() {
    const PicknDrop* points = Points();
    if (!points) return;
    for (Draw draw(points->drop.size()); !draw.Empty();) {
        const Ref<GameObject>& drop = points->drop[draw.Next()];
        BuildingController* machine = OwnerOf(drop).machine;
        Watch(machine, nullptr, false);
        itemTypes = machine ? machine->GetTheItem() : ItemTypes::None;
        const RequiredItems* watched = Watched();
        if (watched && HasRoom(*watched)) {
            WalkTo(drop.get());
            return;
        }
    }
}

PD_COMPONENT(StaffController, Behaviour) {
    t.Field("navmesh", &StaffController::navmesh);
    t.State("helperState", &StaffController::helperState);
    t.Field("helperData", &StaffController::helperData);
    t.Field("anima", &StaffController::anima);
    t.Field("stack", &StaffController::stack);
    t.Field("playerStackController", &StaffController::playerStackController);
    t.Field("objectCollider", &StaffController::objectCollider);
    t.Field("staffFloor", &StaffController::staffFloor);
    t.State("itemTypes", &StaffController::itemTypes);
    t.State("isPlayerLock", &StaffController::isPlayerLock);
    t.State("canUpdate", &StaffController::canUpdate);
    t.State("target", &StaffController::target);
    t.State("watchedStation", &StaffController::watchedStation);
    t.State("watchedMachine", &StaffController::watchedMachine);
    t.State("watchesProducts", &StaffController::watchesProducts);
    t.Op("UpdatePicknDrop", &StaffController::UpdatePicknDrop);
    t.Op("GetPos", &StaffController::GetPos);
    t.Op("PickUpMove", &StaffController::PickUpMove);
    t.Op("DropMove", &StaffController::DropMove);
    t.Op("HelperReachedDestination", &StaffController::HelperReachedDestination);
    t.Op("OnObjectAdded", &StaffController::OnObjectAdded);
    t.Op("OnObjectDrop", &StaffController::OnObjectDrop);
    t.Op("GetRequiredItem", &StaffController::GetRequiredItem);
    t.Op("DropRequiredItem", &StaffController::DropRequiredItem);
    t.Op("StartWorking", &StaffController::StartWorking);
}

}  // namespace pd
