// The carried inventory of the truck, staff workers and customers: counts per
// kind and in total, a capacity, and an event for every item added or dropped.
// Stations move items one at a time through AddObjects and RemoveObjects.
#pragma once
#include <utility>
#include <vector>

#include "core/game_types.h"
#include "core/later_types.h"
#include "platform/effects.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/signal.h"

namespace pd {

class Stacking;
class PlayerController;
class BuildingHolder;

using ObjectModified = Event<ItemTypes>;

class PlayerStackController : public Behaviour {
public:
    // Per-kind counts in the order each kind was first added; entries stay at 0.
    std::vector<std::pair<ItemTypes, int>> itemsinStack;
    int totalObjectsStored = 0;
    int maxObjectsToStore = 0;
    Ref<Stacking> stack;
    ObjectModified OnObjectAdded;
    ObjectModified OnObjectDrop;
    Ref<PlayerController> playerController;
    ForwardRef<AIController> customerController;
    ForwardRef<StaffController> staffController;
    ItemTypes currentItemTypeToChange = ItemTypes::VelociRapters_Dino;
    ForwardRef<ArrowBar> arrow;
    Ref<BuildingHolder> nextLevel;
    Ref<GameObject> jumpTempObj;
    Ref<GameObject> DropPos;
    Ref<GameObject> PlayerTuck;
    Ref<GameObject> Anchor;
    std::vector<Ref<ParticleSystem>> particles;

    void OnEnable() override;

    bool CanAddObject() const { return totalObjectsStored < maxObjectsToStore; }
    bool CanDropObject() const { return totalObjectsStored > 0; }
    void AddObjects(ItemTypes type);
    void RemoveObjects(ItemTypes type);
    bool IsObjectInStack(ItemTypes type) const;
    bool IsObjectInStack(const std::vector<ItemTypes>& kinds);
    int CountOf(ItemTypes type) const;
    void SetLayerIndexStaff();
    void SetLayerIndexPlayer() {}
    void SetLayerIndexCustomer() {}
    void FullStack() {}
    void ShowObjects() {}
    void CheckLevelCash();
    void JumpTween();

    // The staff set their carry layers from the visual stack: raised by
    // SetLayerIndexStaff for an inventory with a staffController.
    static Signal<PlayerStackController&>& StaffLayersChanged();
    // The guidance arrow is pointed at the next level's pad (`arrow` may be none).
    static Signal<PlayerStackController&, GameObject*>& PointArrowAt();

private:
    void SetLayers();
};

}  // namespace pd
