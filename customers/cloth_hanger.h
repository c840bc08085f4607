// A hanger: a serving place with a few spots where customers stand and wait.
// Its holding station holds the products; the hanger hands them out to the
// customers it owes and frees a place when a customer's order is complete.
#pragma once
#include <vector>

#include "platform/object.h"
#include "platform/types.h"
#include "stations/object_stack_controller.h"

namespace pd {

class CustomerController;

// A customer standing at the hanger and the items it is still owed.
struct CustomerOwed {
    Ref<CustomerController> customer;
    int owed = 0;
    static void Describe(StructBuilder<CustomerOwed>& b);
};

class ClothHanger : public Behaviour {
public:
    int totalSpaceForCustomers = 1;
    Ref<ObjectStackController> stackController;  // where the products wait to be handed out
    std::vector<Ref<GameObject>> playerWaitPositions;

    void OnBuilt() override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    // Takes a place for the customer and says where to stand; none when full.
    GameObject* GetAvailableSpaceForCustomers(CustomerController* customer);
    bool IsSpaceAvailable() const { return availableSpaceForCustomers > 0; }
    void UpdateCustomerOrder(CustomerController* cust);
    void ClothGivenToCustomer(CustomerController* cust);
    // An item was placed into the station: serve the customers waiting.
    void OnObjectAdded();
    void UpdateStack(GameObject*) {}
    void GiveOrderToCustomer() {}

    int availableSpace() const { return availableSpaceForCustomers; }
    // Items still owed to the customer; -1 when the hanger owes it nothing.
    int OwedTo(const CustomerController* cust) const;
    const std::vector<CustomerOwed>& waiting() const { return custWaitingForCloth; }

private:
    PD_REGISTRY_FRIEND(ClothHanger);
    void Register();

    int availableSpaceForCustomers = 0;
    std::vector<CustomerOwed> custWaitingForCloth;  // in order of arrival
};

}  // namespace pd
