// A customer: comes into play from the pool, walks to a place at a hanger,
// orders a few items on arrival, takes them one by one, pays and walks out.
#pragma once
#include "customers/ai_controller.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "player/player_stack_controller.h"

namespace pd {

class ClothHanger;

PD_ENUM(CustomerState, Free, Waiting, WaitingForCloth, Served)

class CustomerController : public Behaviour {
public:
    Ref<AIController> navmesh;
    Ref<Text> textMesh;                          // items still wanted, in the bubble
    Ref<GameObject> count;                       // the order bubble over the head
    Ref<PlayerStackController> stackController;  // what it has been handed
    Ref<Collider> objectCollider;                // on only while it waits at the hanger for items

    void Awake() override;

    void CustomerReachedDestination();
    void OnObjectAdded();
    void FreePoolObject();
    void UpdateCustomerState(CustomerState currentState) { customerState = currentState; }
    CustomerState GetCustomerState() const { return customerState; }
    int GetOrder() const { return totalOrderForShirts; }
    int GetRemainingOrder() const;
    void AssignTargetBuilding(ClothHanger* target);
    ClothHanger* targetHanger() const { return targetHanger_.get(); }

    int pooledFrame = -1;  // the frame it last went back to the pool

    // Coins a served customer pays: drawn from this range, both ends included.
    static constexpr int kMinCoins = 6;
    static constexpr int kMaxCoins = 10;

private:
    PD_REGISTRY_FRIEND(CustomerController);
    CustomerState customerState = CustomerState::Free;
    int totalOrderForShirts = 2;
    Ref<ClothHanger> targetHanger_;
};

}  // namespace pd
