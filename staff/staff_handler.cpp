/*
 * Keeps the shared registry that links staff workers, machines and the points between them.
 * Machines and stations add their points to the entries of matching lines, and workers read those
 * lists back through GetPoint when they plan a walk. Registering a worker or a machine reruns the
 * whole matching pass in UpdateBuildingStaff, so the two may arrive in either order.
 */
#include "staff/staff_handler.h"

#include <algorithm>

#include "platform/runtime.h"
#include "staff/staff_controller.h"

namespace pd {

Ref<StaffHandler> StaffHandler::_instance;

void StaffHandler::Awake() {
    // A registry of an unloaded scene is gone, so the reference reads empty.
    if (!_instance) {
        _instance = this;
        return;
    }
    // Removes the whole object, with its other components, not just this one.
    if (_instance.get() != this) Destroy(gameObject());
}

// The result points into staffPositions: points added later show through it, but it is valid only
// until that vector itself is resized.
const PicknDrop* StaffHandler::GetPoint(BuildingType staffFloor) const {
    for (const StaffPosition& p : staffPositions)
        if (p.staffFloor == staffFloor) return &p.machinePoints.picknDrop;
    return nullptr;
}

bool StaffHandler::IsRegistered(const StaffController* staffController) const {
    return std::any_of(unlockedStaff.begin(), unlockedStaff.end(),
                       [&](const Ref<StaffController>& s) { return s.get() == staffController; });
}

void StaffHandler::AddStaff(StaffController* staffController) {
    // Leaving before the increment keeps a repeated announcement from raising activeStaff or
    // listing the worker twice.
    if (!staffController || IsRegistered(staffController)) return;
    ++activeStaff;
    unlockedStaff.emplace_back(staffController);
    UpdateBuildingStaff();
}

void StaffHandler::AddBuilding(BuildingController* buildingController) {
    if (!buildingController) return;
    ++activeBuilding;
    unlockedBuilding.emplace_back(buildingController);
    UpdateBuildingStaff();
}

void StaffHandler::AddPoints(const PicknDropPos& pos) {
    for (StaffPosition& p : staffPositions) {
        // The two lines are tested separately: with pickUpType Paint and DropType RawMaterial, the
        // pick-up point joins the Paint entry and the drop point the RawMaterial entry. A line
        // without an entry gets nothing.
        if (p.staffFloor == pos.pickUpType) p.machinePoints.picknDrop.pickUp.push_back(pos.pickUp_Point);
        if (p.staffFloor == pos.DropType) p.machinePoints.picknDrop.drop.push_back(pos.drop_Point);
    }
}

void StaffHandler::AddPicknDropBuilding(PicknDropPos* buildingData, BuildingController* buildingController) {
    AddBuilding(buildingController);
    if (buildingData) AddPoints(*buildingData);
    UpdateStaffPnD();
}

// The station is not stored; workers find it again by walking up from the point to its ancestors.
void StaffHandler::AddPicknDropObjectStack(PicknDropPos* buildingData, ObjectStackController*) {
    if (buildingData) AddPoints(*buildingData);
    UpdateStaffPnD();
}

void StaffHandler::UpdateStaffPnD() {
    for (const Ref<StaffController>& s : unlockedStaff)
        if (StaffController* staff = s.get()) staff->UpdatePicknDrop();
}

void StaffHandler::UpdateBuildingStaff() {
    for (const Ref<BuildingController>& b : unlockedBuilding) {
        BuildingController* machine = b.get();
        const PicknDropPos* pos = machine ? machine->gameObject()->GetComponent<PicknDropPos>() : nullptr;
        if (!pos) continue;  // a machine without its points takes no worker
        for (const Ref<StaffController>& s : unlockedStaff) {
            StaffController* staff = s.get();
            if (!staff) continue;
            // Later workers in the list overwrite earlier ones. When no worker matches a line, the
            // machine's current reference is left as it was, not cleared.
            if (pos->pickUpType == staff->staffFloor) machine->pickupStaffController = staff;
            if (pos->DropType == staff->staffFloor) machine->dropStaffController = staff;
        }
    }
}

PD_COMPONENT(PicknDropPos, Behaviour) {
    t.Field("pickUpType", &PicknDropPos::pickUpType);
    t.Field("DropType", &PicknDropPos::DropType);
    t.Field("pickUp_Point", &PicknDropPos::pickUp_Point);
    t.Field("drop_Point", &PicknDropPos::drop_Point);
}

PD_COMPONENT(StaffHandler, Behaviour) {
    t.State("activeStaff", &StaffHandler::activeStaff);
    t.State("activeBuilding", &StaffHandler::activeBuilding);
    t.Field("staffPositions", &StaffHandler::staffPositions);
    t.State("unlockedStaff", &StaffHandler::unlockedStaff);
    t.Field("unlockedBuilding", &StaffHandler::unlockedBuilding);
    t.Static("_instance", &StaffHandler::_instance);
}

}  // namespace pd
