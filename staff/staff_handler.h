// The staff registry: for every line of work the shared lists of points its
// workers fetch from and deliver to, the unlocked workers, and which worker
// fetches from and delivers to each machine in staff work.
#pragma once
#include <vector>

#include "core/game_types.h"
#include "platform/object.h"
#include "platform/types.h"
#include "production/building_controller.h"

namespace pd {

class ObjectStackController;
class StaffController;

// Where the workers of one line fetch (pickUp) and deliver (drop); list
// positions matter: planning scans them in order and draws indices.
struct PicknDrop {
    std::vector<Ref<GameObject>> pickUp;
    std::vector<Ref<GameObject>> drop;
    static void Describe(StructBuilder<PicknDrop>& f) {
        f.Field("pickUp", &PicknDrop::pickUp);
        f.Field("drop", &PicknDrop::drop);
    }
};

struct MachinePoints {
    PicknDrop picknDrop;
    static void Describe(StructBuilder<MachinePoints>& f) { f.Field("picknDrop", &MachinePoints::picknDrop); }
};

struct StaffPosition {
    BuildingType staffFloor = BuildingType::RawMaterial;
    MachinePoints machinePoints;
    static void Describe(StructBuilder<StaffPosition>& f) {
        f.Field("staffFloor", &StaffPosition::staffFloor);
        f.Field("machinePoints", &StaffPosition::machinePoints);
    }
};

// On a machine or a holding station: for which lines it is a place to fetch
// from and to deliver to, and where a worker stands for each.
class PicknDropPos : public Behaviour {
public:
    BuildingType pickUpType = BuildingType::RawMaterial;
    BuildingType DropType = BuildingType::RawMaterial;
    Ref<GameObject> pickUp_Point;
    Ref<GameObject> drop_Point;
};

class StaffHandler : public Behaviour {
public:
    static Ref<StaffHandler> _instance;  // the first one; a later one removes itself

    int activeStaff = 0;     // workers registered
    int activeBuilding = 0;  // machine registrations made
    std::vector<StaffPosition> staffPositions;
    std::vector<Ref<StaffController>> unlockedStaff;  // in registration order
    std::vector<Ref<BuildingController>> unlockedBuilding;

    void Awake() override;

    // The lists of the first entry for that line; none when no entry has it.
    const PicknDrop* GetPoint(BuildingType staffFloor) const;
    // A worker is registered once, however often its pad and its own scene
    // start announce it.
    void AddStaff(StaffController* staffController);
    bool IsRegistered(const StaffController* staffController) const;
    void AddBuilding(BuildingController* buildingController);
    void AddPicknDropBuilding(PicknDropPos* buildingData, BuildingController* buildingController);
    void AddPicknDropObjectStack(PicknDropPos* buildingData, ObjectStackController* objectStackController);
    void UpdateStaffPnD();
    // Each machine gets the last registered worker of its pick-up line and of
    // its drop line.
    void UpdateBuildingStaff();

private:
    void AddPoints(const PicknDropPos& pos);
};

}  // namespace pd
