// A processing machine. It keeps one input pile per raw kind it takes and a
// pile of finished products. Whenever every input pile holds an item, the
// product pile has room and the machine is idle, one item of each input goes
// down the conveyor as the raw model (sprayed twice), comes out as the product
// model (dipped once) and lands on the product pile. Visitors fill the input
// piles at the drop zone and empty the product pile at the pick zone; those
// handlers and routines live in stations/machine_exchange.cpp, beside the
// carriers they move items to and from. Every pile count is saved as it changes;
// an input pile's saved count still holds what a cycle under way took from it.
#pragma once
#include <string>
#include <vector>

#include "core/game_types.h"
#include "core/later_types.h"
#include "core/required_items.h"
#include "core/visitor_routine_map.h"
#include "platform/effects.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/path_follower.h"
#include "platform/routine.h"
#include "platform/signal.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "production/building_data.h"

namespace pd {

class PlayerStackController;

class BuildingController : public Behaviour {
public:
    Ref<BuildingData> buildingData;                     // name prefixes the saved keys; stackCapacity the piles
    Ref<PathFollower> rawMaterialPrefab;                // the raw model's follower
    Ref<PathFollower> productPrefab;                    // the product model's follower
    std::vector<RequiredItems> itemsInInventory;        // the input piles; staff plan with the first
    RequiredItems completedProduct;                     // the product pile
    std::vector<Ref<GameObject>> firstSprayBar;         // rise at production start, sink at the first spray
    std::vector<Ref<GameObject>> secondSprayBar;        // the same at the second spray
    ForwardRef<StaffController> pickupStaffController;  // fetches products here
    bool pickupRunning = false;                         // a product is on its way to a visitor
    bool inPickUpRange = false;                         // a staff worker is in the pick zone
    bool isPickUpStaff = false;
    bool isPickUpPlayer = false;                      // the truck is in the pick zone
    ForwardRef<StaffController> dropStaffController;  // brings raw items here
    bool dropRunning = false;                         // an item is on its way into an input pile
    bool inDropRange = false;                         // a staff worker is in the drop zone
    bool isDropStaff = false;
    bool isDropPlayer = false;                     // the truck is in the drop zone
    VisitorRoutineMap runningCoroutines;           // visitor -> its pick routine
    VisitorRoutineMap runningDropCoroutines;       // visitor -> its drop routine
    std::vector<ItemTypes> requiredRawMaterials;   // the input piles' kinds, in order
    float itemMoveTime = 0.3f;                     // one item's jump, and the pause between items
    std::vector<Ref<ParticleSystem>> firstSpray;   // switched on at the first spray point
    std::vector<Ref<ParticleSystem>> secondSpray;  // at the second
    Ref<GameObject> pickUpObjectTemp;              // the product model that jumps to a visitor
    std::vector<Ref<GameObject>> dropObjectTemp;   // one model per input kind, named after it
    Event<> OnObjectAdded;                         // a product was added with a picker at the pick zone
    Event<> OnObjectDroped;                        // production took input with a dropper at the drop zone
    bool productWaiting = false;                   // a treated raw model waits for the product mover
    // Cycles that took their inputs and have not put out their product yet.
    // Their inputs stay in the input piles' saved counts until the product
    // lands, so an app run that ends mid-cycle finds them back in the piles.
    int cyclesUnderWay = 0;

    void OnBuilt() override;
    void Start() override;

    // ---- piles and the production cycle
    void UpdateStack(Ref<BuildingData> data);
    void LoadStackData();
    void SetRequiredItems();
    const std::vector<ItemTypes>& GetRequiredRawMaterials() const { return requiredRawMaterials; }
    void UpdateText();
    bool CanAddItem(ItemTypes item);
    bool CanStartProduction() const;
    void RemoveRawMaterial();
    void AddProduct();
    void RemoveProduct();
    Routine StartRawMaterialPath();
    void RawMaterialPathComplete();
    void OnProductPathComplete();
    void MoveStaff();
    bool NeedItem() const { return !itemsInInventory.empty() && itemsInInventory.front().CanAddMoreObjects(); }
    bool HaveCompletedItems() const { return completedProduct.DoesHaveRequiredMaterials(); }
    RequiredItems* GetRequiredItemsArray();
    RequiredItems* GetTheRequiredItem() { return itemsInInventory.empty() ? nullptr : &itemsInInventory.front(); }
    ItemTypes GetTheItem() const {
        return itemsInInventory.empty() ? ItemTypes::None : itemsInInventory.front().itemType;
    }
    ItemTypes GetCompletedItem() const { return completedProduct.itemType; }
    // Whether a model is on the conveyor (the raw or the product model).
    bool IsBusy() const;

    // ---- the exchange with visitors (stations/machine_exchange.cpp)
    void OnPlayerEnterAdd(GameObject* visitor);
    void OnPlayerExit(GameObject* visitor);
    void OnPlayerEnterDrop(GameObject* visitor);
    void OnPlayerExitDrop(GameObject* visitor);
    Routine PickUpRoutine(Ref<PlayerStackController> stack);
    Routine DropRoutine(Ref<PlayerStackController> stack);
    void OnObjectAdd();
    void OnObjectDrop();
    RequiredItems* CanAddItemInInverntory(ItemTypes itemType);
    int DropObject(ItemTypes itemType) const;
    void DisableCoroutineWithTransform(GameObject* visitor);  // both sides
    void StopPickupRoutine() { pickupRunning = false; }
    bool IsPickupRoutineRunning() const { return pickupRunning; }
    bool IsDropRoutineRunning() const { return dropRunning; }

    // The machine's staff are told to move on: the drop worker when it stands
    // placed at the machine, the pick worker when it waits for a product. The
    // staff connect these (the worker's state is theirs to test).
    static Signal<BuildingController&>& DropStaffNudged();
    static Signal<BuildingController&>& PickStaffNudged();

private:
    PD_REGISTRY_FRIEND(BuildingController);
    void SavePile(size_t i);
    void SaveInputs();
    void SaveProduct();
    void MakeKeys();
    void SetSprayBars(float y);
    void NotifyDropSide();
    void NotifyPickSide();
    void StartProductMover();
    // The landing of one jump (stations/machine_exchange.cpp), run by a
    // routine of the machine's own, so it lands after the visitor has left.
    Routine LandProductAfter(Tween jump, Ref<PlayerStackController> stack);
    Routine LandDropAfter(Tween jump, Ref<PlayerStackController> stack, ItemTypes kind, int model);
    void LandProduct(PlayerStackController* stack);
    void LandDrop(PlayerStackController* stack, ItemTypes kind, int model);

    std::vector<std::string> inputKeys_;  // saved-key names, made once so a cycle builds no text
    std::string productKey_;
};

}  // namespace pd
