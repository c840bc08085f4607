// A staff worker: walks between the pick-up and drop points of its line of
// work and carries items in a carried inventory of its own, as the truck
// does. Stations hand it items and take them; the worker only decides where
// to walk next, inside events: an item added or dropped, a machine telling it
// something changed, or its mover arriving.
#pragma once
#include "core/game_types.h"
#include "core/required_items.h"
#include "customers/ai_controller.h"
#include "platform/animator.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/types.h"
#include "production/building_controller.h"
#include "staff/helper_data.h"

namespace pd {

class ObjectStackController;
class PlayerStackController;
struct PicknDrop;

PD_ENUM(HelperState, Free, Waiting, WaitingForObject, Placed)

class StaffController : public Behaviour {
public:
    Ref<AIController> navmesh;
    HelperState helperState = HelperState::Free;
    Ref<HelperData> helperData;
    Ref<Animator> anima;
    int stack = 0;  // load size: items taken before it goes to deliver
    Ref<PlayerStackController> playerStackController;
    Ref<Collider> objectCollider;  // what the stations' zones notice
    BuildingType staffFloor = BuildingType::RawMaterial;
    ItemTypes itemTypes = ItemTypes::None;  // the kind it works with
    int isPlayerLock = -1;                  // the saved unlock flag as read at scene start
    bool canUpdate = false;                 // Paint: a pick-up is planned
    Ref<GameObject> target;                 // the point it last set out for

    // The pile it watches while it works: for a Paint worker its source, for a
    // RawMaterial worker the first input pile of the machine it delivers to.
    Ref<ObjectStackController> watchedStation;
    Ref<BuildingController> watchedMachine;
    bool watchesProducts = false;  // the machine's products rather than its first input pile

    void Awake() override;
    void Start() override;

    void UpdatePicknDrop() {}  // the lists are read from the registry at every plan
    void GetPos() {}
    void UpdateHelper(Ref<HelperData> data);
    void PickUpMove();
    void DropMove();
    int GetRemainingOrder() const;
    bool GetDropRemainingOrder() const { return Carried() <= 0; }
    int GetOrder() const { return stack; }
    void UpdateHelperState(HelperState currentState) { helperState = currentState; }
    void HelperReachedDestination();
    void OnObjectAdded();
    void OnObjectDrop();
    void GetRequiredItem();
    void DropRequiredItem();

    // Unlocked on its pad or found unlocked at scene start: takes its load
    // size, joins the registry and sets out.
    void StartWorking();
    // The saved flag reads unlocked ("> 0": a level saved over it counts too).
    bool IsUnlockedInStore() const;
    const RequiredItems* requiredItems() const;
    int Carried() const;
    const PicknDrop* Points() const;

private:
    PD_REGISTRY_FRIEND(StaffController);
    RequiredItems* Watched() const;
    void WalkTo(GameObject* point);
    void PlanPaintPickUp();
    void PlanRawPickUp();
    void PlanPaintDrop();
    void PlanRawDrop();
    void Watch(BuildingController* machine, ObjectStackController* station, bool products);
    void Listen();  // to its mover and its inventory, once each
    bool listensToMover_ = false;
    bool listensToInventory_ = false;
};

}  // namespace pd
