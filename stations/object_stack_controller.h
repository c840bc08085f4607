// A holding station: a pile of one kind of item with two sides that trigger
// zones feed. The pick side hands one item to a visitor; it is how dinosaurs
// are caught (every catchable dinosaur carries its own station), and how
// customers and staff take items. The drop side is the pen: carried dinosaurs
// are unloaded into its species slots and each one placed pays coins.
// One class, one file per side: object_stack_pick.cpp, object_stack_pen.cpp,
// object_stack_heli.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_types.h"
#include "core/later_types.h"
#include "core/required_items.h"
#include "core/visitor_routine_map.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/routine.h"
#include "platform/signal.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "production/building_data.h"
#include "stations/line_renderer_controller.h"

namespace pd {

class HeliPickObj;
class LevelManager;
class PlayerStackController;

class ObjectStackController : public Behaviour {
public:
    Ref<BuildingData> buildingData;       // its stackCapacity becomes the pile's maxStack
    Ref<GameObject> dropZone;             // off while the record is locked: a locked pen takes nothing
    RequiredItems ObjectToModify;         // the pile: kind, count (-1 empty), capacity, slot objects
    bool pickupRunning = false;           // a catch ring is running here
    VisitorRoutineMap runningCoroutines;  // visitor -> pick or drop routine
    ForwardRef<StaffController> pickupStaffController;
    bool inPickUpRange = false;
    bool isPickUpPlayer = false;
    bool isPickUpStaff = false;
    bool inDropRange = false;
    bool isDropPlayer = false;
    bool isDropStaff = false;
    float itemMoveTime = 1.f;         // how long a catch takes; also the wait between drop passes
    Ref<Image> pickUpObjectTemp;      // the catch ring's fill; its parent holds the whole ring
    Ref<Image> pickUpObjectTempBase;  // the catch ring's base
    Ref<GameObject> dropObjectTemp;   // drop marker, kept hidden
    Event<> OnObjectAdded;            // after every item a drop pass places
    Ref<Collider> ObjCollider;        // switched off once a catch takes from the pile
    LassoPoints points;               // truck anchor, then lineObj, while this station draws the lasso
    Ref<GameObject> lineObj;          // this station's end of the lasso
    bool isTutorial = false;          // the station outlives its catch
    bool isClothStack = false;        // never runs dry: 10 at scene start, a catch takes nothing
    // Working values of the helicopter loading.
    ItemTypes dropPointCompareEnum = ItemTypes::VelociRapters_Dino;
    Ref<GameObject> dropPointActiveObj;
    int counter = 0;
    glm::vec3 EndScale{0.1f, 0.1f, 0.1f};  // what a caught object shrinks to

    void OnBuilt() override { ObjectToModify.MakeRoom(); }  // a pen bought in play starts without allocating
    void Start() override;

    // Pick zone.
    void OnPlayerEnter(GameObject* visitor);
    void OnPlayerExit(GameObject* visitor);
    // Drop zone (the pen).
    void OnPlayerEnterDrop(GameObject* visitor);
    void OnPlayerExitDrop(GameObject* visitor);
    // Drop zone, the helicopter: while it hangs there the pen loads its
    // dinosaurs into the cargo slots.
    void OnHelicopterEnterDrop(GameObject* visitor);
    void OnHeliExitDrop(GameObject* visitor);

    void UpdateStack(Ref<BuildingData> data);
    // An unlock or upgrade: the new capacity, the pile and what it shows kept;
    // the drop zone opens once the record is unlocked.
    void TakeCapacity(Ref<BuildingData> data);
    void LoadStackData(Ref<BuildingData> data);
    void OnObjectAdd();
    void StopPickupRoutine() { pickupRunning = false; }
    bool IsPickupRoutineRunning() const { return pickupRunning; }
    void DisableCoroutineWithTransform(GameObject* visitor);
    bool CanTakeObject() const { return ObjectToModify.CanAddMoreObjects(); }
    bool CanGiveObject() const;
    ItemTypes GetRequiredItemType() const { return ObjectToModify.itemType; }
    void TakeObject();
    void GiveObject();
    void UpdateText() {}
    void ObjectToGet(GameObject* target);
    void DestoryObjT(float time);

    // The lasso list as the drawer refers to it.
    LassoPointsRef PointsRef() { return LassoPointsRef(this, &points); }

    // For the later folders (tours, staff); a routine a handler starts is
    // started on the station it is handed, which owns it.
    // A catch landed on its visitor (before the station's object goes).
    static Signal<ObjectStackController&>& CatchLanded();
    // A carried item was placed into this pen (before it is shown and paid).
    static Signal<ObjectStackController&>& PlacedInPen();
    // An item arrived while a staff worker stands in the pick zone.
    static Signal<ObjectStackController&>& ItemForStaff();

private:
    PD_REGISTRY_FRIEND(ObjectStackController);
    Routine PickRoutine(Ref<PlayerStackController> inventory);
    static bool IsServed(const GameObject& visitor);
    void Serve(GameObject* visitor, PlayerStackController* inv);
    Routine ServeRoutine(Ref<GameObject> visitor, Ref<PlayerStackController> inventory);
    void EndServe();
    ItemTypes TakeFromPile();
    Routine DropRoutine(Ref<GameObject> visitor, Ref<PlayerStackController> inventory);
    Routine DestroyAfter(float seconds);
    // The ring runs down, the dinosaur shrinks and jumps onto the visitor.
    Routine Catch(Ref<PlayerStackController> inventory);
    Tween StartRing();  // shows the ring and runs it down over itemMoveTime
    void LandCatch(Ref<PlayerStackController> inventory);
    int DropPass(PlayerStackController& inventory);  // placements made
    bool HasFreeSlot() const;
    void Place(PlayerStackController& inventory, ItemTypes kind, GameObject* model);
    void SendBackDeliveryTruck(GameObject* visitor);
    void CountDropForHelicopter(LevelManager& lm);
    Routine LoadingRoutine(Ref<HeliPickObj> heli);
    int LoadPass(HeliPickObj& heli);  // dinosaurs moved

    // The one catch ring of this station; a new catch kills the old one so a
    // dinosaur is never caught twice. A copy of the station starts without one.
    struct CatchRing {
        Tween tween;
        RoutineHandle serving;  // the routine handing an item to servedVisitor_
        CatchRing() = default;
        CatchRing(const CatchRing&) {}
        CatchRing& operator=(const CatchRing&) { return *this; }
    } ring_;
    Ref<GameObject> servedVisitor_;  // the customer or worker being handed an item
};

}  // namespace pd
