#include "customers/cloth_hanger.h"

#include <algorithm>
#include <string>

#include "customers/customer_controller.h"
#include "customers/customer_handler.h"
#include "platform/log.h"
#include "platform/random.h"

namespace pd {

void CustomerOwed::Describe(StructBuilder<CustomerOwed>& b) {
    b.Field("customer", &CustomerOwed::customer);
    b.Field("owed", &CustomerOwed::owed);
}

// Room for every customer it has space for, so serving them allocates nothing.
void ClothHanger::OnBuilt() { custWaitingForCloth.reserve(static_cast<size_t>(std::max(0, totalSpaceForCustomers))); }

void ClothHanger::Awake() { availableSpaceForCustomers = totalSpaceForCustomers; }

// A hanger joins the pool's list when it comes into play, on its unlock and
// at every later scene start alike.
void ClothHanger::OnEnable() { Register(); }
void ClothHanger::Start() { Register(); }

void ClothHanger::Register() {
    if (CustomerHandler* pool = CustomerHandler::_instance.get()) pool->AddShopToList(this);
}

// Serving is one item at a time; whenever nothing is being handed out and
// there is stock, the next customer still owed an item is served. Without
// this a customer who arrives at a stocked hanger would wait for the next
// delivery, and the second item of an order for the one after.
void ClothHanger::Update() {
    ObjectStackController* station = stackController.get();
    if (!station || station->pickupRunning || station->ObjectToModify.currentStackCount < 0) return;
    for (const CustomerOwed& w : custWaitingForCloth)
        if (CustomerController* c = w.customer.get(); c && c->GetRemainingOrder() > 0) {
            OnObjectAdded();
            return;
        }
}

GameObject* ClothHanger::GetAvailableSpaceForCustomers(CustomerController* customer) {
    if (!IsSpaceAvailable() || !customer) return nullptr;
    availableSpaceForCustomers -= 1;
    customer->UpdateCustomerState(CustomerState::WaitingForCloth);
    if (playerWaitPositions.empty()) return gameObject();
    // Two customers may be given the same spot.
    const int i = GameRandom().Range(0, static_cast<int>(playerWaitPositions.size()));
    GameObject* spot = playerWaitPositions[size_t(i)].get();
    return spot ? spot : gameObject();
}

int ClothHanger::OwedTo(const CustomerController* cust) const {
    for (const CustomerOwed& w : custWaitingForCloth)
        if (w.customer.get() == cust) return w.owed;
    return -1;
}

void ClothHanger::UpdateCustomerOrder(CustomerController* cust) {
    if (!cust) return;
    for (CustomerOwed& w : custWaitingForCloth)
        if (w.customer.get() == cust) {
            w.owed = cust->GetOrder();
            return;
        }
    custWaitingForCloth.push_back({cust, cust->GetOrder()});
}

void ClothHanger::ClothGivenToCustomer(CustomerController* cust) {
    auto it = std::find_if(custWaitingForCloth.begin(), custWaitingForCloth.end(),
                           [cust](const CustomerOwed& w) { return w.customer.get() == cust; });
    // An item for a customer the hanger owes nothing frees no place: its place
    // went with its last item owed, and freeing it again would make more
    // places than there are.
    if (it == custWaitingForCloth.end()) return;
    it->owed -= 1;
    if (log::Enabled(LogLevel::Info)) log::Info(std::to_string(it->owed) + "Remaining Order");
    if (it->owed > 0) return;
    custWaitingForCloth.erase(it);
    availableSpaceForCustomers = std::min(availableSpaceForCustomers + 1, totalSpaceForCustomers);
    if (CustomerHandler* pool = CustomerHandler::_instance.get()) pool->SpawnCustomersForWait();
}

void ClothHanger::OnObjectAdded() {
    log::Info("OnObjectAdded");
    ObjectStackController* station = stackController.get();
    if (!station || station->pickupRunning) return;
    log::Info("stackController.IsPickupRoutineRunning()");
    for (size_t i = 0; i < custWaitingForCloth.size(); ++i) {
        CustomerController* c = custWaitingForCloth[i].customer.get();
        if (!c || c->GetRemainingOrder() <= 0) continue;
        log::Info("GetRemainingOrder()");
        station->OnPlayerEnter(c->gameObject());
    }
}

PD_COMPONENT(ClothHanger, Behaviour) {
    t.Field("totalSpaceForCustomers", &ClothHanger::totalSpaceForCustomers);
    t.Field("stackController", &ClothHanger::stackController);
    t.Field("playerWaitPositions", &ClothHanger::playerWaitPositions);
    t.Op("OnObjectAdded", &ClothHanger::OnObjectAdded);
    t.Op("UpdateStack", &ClothHanger::UpdateStack);
    t.Op("GiveOrderToCustomer", &ClothHanger::GiveOrderToCustomer);
    t.State("availableSpaceForCustomers", &ClothHanger::availableSpaceForCustomers);
    t.State("custWaitingForCloth", &ClothHanger::custWaitingForCloth);
}

}  // namespace pd
