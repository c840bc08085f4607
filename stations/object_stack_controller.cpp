// A holding station: its signals, the pile and the registration.
// The sides live beside it: object_stack_pick.cpp, object_stack_pen.cpp and
// object_stack_heli.cpp.
#include "stations/object_stack_controller.h"

#include "platform/log.h"
#include "platform/types.h"
#include "stations/object_stack_show.h"

namespace pd {

using stack_show::Show;

// ---------------------------------------------------------------- signals

Signal<ObjectStackController&>& ObjectStackController::CatchLanded() {
    // Built on the first call, so a listener connecting during static initialisation still finds a
    // live signal. One signal serves every station; the argument tells the listener which one
    // raised it.
    static Signal<ObjectStackController&> signal;
    return signal;
}
Signal<ObjectStackController&>& ObjectStackController::PlacedInPen() {
    static Signal<ObjectStackController&> signal;
    return signal;
}
Signal<ObjectStackController&>& ObjectStackController::ItemForStaff() {
    static Signal<ObjectStackController&> signal;
    return signal;
}

// ---------------------------------------------------------------- scene start and the pile

void ObjectStackController::Start() {
    ObjectToModify.SaveInitialPos();
    if (isClothStack) {
        // The count lasts because LandCatch and the plain-pile branch of TakeFromPile skip
        // RemoveObject for a cloth stack. The early return leaves the drop zone and maxStack as
        // authored.
        ObjectToModify.currentStackCount = 10;
        ObjectToModify.PopulateStack();
        return;
    }
    // With no record the inner test is false, so the zone is switched on; only a locked record
    // switches it off.
    if (GameObject* zone = dropZone.get()) zone->SetActive(!(buildingData && buildingData->IsLocked()));
    // Stations save nothing: a pen starts every scene empty.
    UpdateStack(buildingData);
    ObjectToModify.PopulateStack();
}

// LoadStackData is left out here because it would set the count to -1 and forget what the pen
// already holds. A null record changes neither capacity nor zone.
void ObjectStackController::TakeCapacity(Ref<BuildingData> data) {
    BuildingData* d = data.get();
    if (!d) return;
    ObjectToModify.maxStack = d->stackCapacity;
    if (GameObject* zone = dropZone.get()) zone->SetActive(!d->IsLocked());
}

// The count is emptied even when data is null, so a call in mid-play forgets the pile;
// TakeCapacity is the one that keeps it.
void ObjectStackController::UpdateStack(Ref<BuildingData> data) {
    // Without a record the authored capacity stays.
    if (BuildingData* d = data.get()) ObjectToModify.maxStack = d->stackCapacity;
    LoadStackData(data);
    ObjectToModify.PopulateStack();
}

void ObjectStackController::LoadStackData(Ref<BuildingData>) {
    // The count is the index of the top item, so -1 is empty and 0 means one item. A roaming
    // dinosaur entering an empty pen gets -1 + 1 = 0, the first slot.
    ObjectToModify.currentStackCount = -1;
    ObjectToModify.PopulateStack();  // an empty pile leaves every model as it is
}

// LoadingRoutine asks this before each pass, 0.1 seconds apart, and ends on the first false.
bool ObjectStackController::CanGiveObject() const {
    log::Info("CanTakeObject");
    return ObjectToModify.DoesHaveRequiredMaterials();
}

// These two only log. The count changes in LandCatch, TakeFromPile, Place and LoadPass.
void ObjectStackController::TakeObject() { log::Info("Take Object"); }
void ObjectStackController::GiveObject() { log::Info("Giving Object"); }

void ObjectStackController::ObjectToGet(GameObject* target) { Show(target, true); }

void ObjectStackController::DestoryObjT(float time) { StartCoroutine(DestroyAfter(time)); }

// The whole object goes, not just this component, and isTutorial is not consulted as it is in
// LandCatch.
Routine ObjectStackController::DestroyAfter(float seconds) {
    co_await Wait(seconds);
    Destroy(gameObject());
}

// Stops the pick, drop or loading routine stored under this visitor. A running Catch belongs to
// the visitor and a serving routine sits in ring_.serving, so neither ends here.
void ObjectStackController::DisableCoroutineWithTransform(GameObject* visitor) {
    runningCoroutines.StopAndRemove(visitor);
}

PD_COMPONENT(ObjectStackController, Behaviour) {
    t.Field("buildingData", &ObjectStackController::buildingData);
    t.Field("dropZone", &ObjectStackController::dropZone);
    t.Field("ObjectToModify", &ObjectStackController::ObjectToModify);
    t.Field("pickupRunning", &ObjectStackController::pickupRunning);
    t.Field("pickupStaffController", &ObjectStackController::pickupStaffController);
    t.Field("inPickUpRange", &ObjectStackController::inPickUpRange);
    t.Field("isPickUpPlayer", &ObjectStackController::isPickUpPlayer);
    t.Field("isPickUpStaff", &ObjectStackController::isPickUpStaff);
    t.Field("inDropRange", &ObjectStackController::inDropRange);
    t.Field("isDropPlayer", &ObjectStackController::isDropPlayer);
    t.Field("isDropStaff", &ObjectStackController::isDropStaff);
    // Also lowered through CatchTimeLowered, with a floor of 0: 1.0 less 0.3 gives 0.7, less 1.5
    // gives 0.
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
    t.Op("OnHelicopterEnterDrop", &ObjectStackController::OnHelicopterEnterDrop);
    t.Op("OnHeliExitDrop", &ObjectStackController::OnHeliExitDrop);
    // Offers a pile item to a player or worker still standing in the pick zone; OnObjectAdded
    // above is the event Place raises.
    t.Op("OnObjectAdd", &ObjectStackController::OnObjectAdd);
    t.Op("StopPickupRoutine", &ObjectStackController::StopPickupRoutine);
    // Set only while ServeRoutine's ring runs; OnPlayerExit compares against it to decide whether
    // leaving cancels the serving.
    t.State("servedVisitor", &ObjectStackController::servedVisitor_);
    t.Op("DisableCoroutineWithTransform", &ObjectStackController::DisableCoroutineWithTransform);
    t.Op("TakeObject", &ObjectStackController::TakeObject);
    t.Op("GiveObject", &ObjectStackController::GiveObject);
    t.Op("UpdateText", &ObjectStackController::UpdateText);
    t.Op("ObjectToGet", &ObjectStackController::ObjectToGet);
    t.Op("DestoryObjT", &ObjectStackController::DestoryObjT);
    t.State("points", &ObjectStackController::points);
}

}  // namespace pd
