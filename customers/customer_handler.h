// The customer pool: a fixed set of customers made at scene start, brought
// into play at the entrance, sent to free places at the hangers and taken
// back when they have left.
#pragma once
#include <vector>

#include "customers/cloth_hanger.h"
#include "customers/customer_controller.h"
#include "platform/object.h"

namespace pd {

class CustomerHandler : public Behaviour {
public:
    static Ref<CustomerHandler> _instance;  // the first one; a later one removes itself

    Ref<GameObject> customerParentForSpawning;
    std::vector<Ref<GameObject>> spawnPoints;
    std::vector<Ref<GameObject>> exitPoints;
    std::vector<Ref<ClothHanger>> hangers;  // in order of preference
    std::vector<Ref<GameObject>> customerPrefabs;
    int initialCustToPool = 0;
    int maxCustToWait = 1;

    void Awake() override;
    void Start() override;
    void Update() override;

    void SpawnInitialCustomersToPool();
    void SpawnCustomersForWait();
    void CheckAvailablePositions();
    ClothHanger* RequestWaitPosition();
    CustomerController* GetCustomer();
    void SendCustomerToHanger() { GetCustomer(); }
    void ReturnToPool(CustomerController* customer);
    GameObject* GetExitPoint();
    void AddShopToList(ClothHanger* shop);
    int GetActiveCustomers() const { return activeCustomers; }
    int GetWaitingCustomers() const { return static_cast<int>(waitingCustomers.size()); }
    const std::vector<Ref<CustomerController>>& pool() const { return pooledCustomers; }
    // Orders completed since scene start, for the balance trace.
    void CountServed() { ++served_; }
    int servedTotal() const { return served_; }

private:
    PD_REGISTRY_FRIEND(CustomerHandler);
    int served_ = 0;
    std::vector<Ref<CustomerController>> pooledCustomers;  // in creation order
    int activeCustomers = 0;
    std::vector<Ref<CustomerController>> waitingCustomers;  // in play, no place yet
    bool refillWanted = false;                              // a customer went back to the pool this frame
};

}  // namespace pd
