/*
 * Keeps a pool of customers and matches idle ones with free places at the hangers. Start fills the
 * pool and then calls SpawnCustomersForWait, which activates customers, puts them at an entrance
 * and queues them in waitingCustomers. CheckAvailablePositions sends queued customers to the first
 * hanger with room and takes them off the queue. ReturnToPool deactivates a customer and raises
 * refillWanted, which Update turns into another round of spawning. Whether a pooled customer is
 * free is read from its object's active flag, not from a separate list.
 */
#include "customers/customer_handler.h"

#include <algorithm>
#include <string>

#include "platform/game_time.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace pd {

Ref<CustomerHandler> CustomerHandler::_instance;

void CustomerHandler::Awake() {
    if (!_instance) {
        _instance = this;
        return;
    }
    if (_instance.get() != this) Destroy(gameObject());
}

// The pool has to be filled first, since SpawnCustomersForWait can draw from nothing else.
void CustomerHandler::Start() {
    SpawnInitialCustomersToPool();
    SpawnCustomersForWait();
}

void CustomerHandler::SpawnInitialCustomersToPool() {
    if (customerPrefabs.empty()) return;
    for (int i = 0; i < initialCustToPool; ++i) {
        const int pick = GameRandom().Range(0, static_cast<int>(customerPrefabs.size()));
        const GameObject* prefab = customerPrefabs[size_t(pick)].get();
        // An empty prefab slot uses up its turn, so the pool can end up smaller than
        // initialCustToPool.
        if (!prefab) continue;
        GameObject* o = RT().Instantiate(prefab, customerParentForSpawning.get());
        // Being inactive is what marks a customer as free for GetCustomer.
        o->SetActive(false);
        o->SetName("Customer " + std::to_string(i + 1));
        CustomerController* c = o->GetComponent<CustomerController>();
        if (!c) {
            log::Error("customerPrefabs: a template without a CustomerController");
            continue;
        }
        pooledCustomers.emplace_back(c);
    }
}

void CustomerHandler::SpawnCustomersForWait() {
    // maxCustToWait is the number of tries in this call, and customers already queued are not
    // subtracted. With 3 tries and 2 idle customers, the third try finds nobody and moves on.
    for (int i = 0; i < maxCustToWait; ++i) {
        CustomerController* c = GetCustomer();
        if (!c) continue;
        log::Info("Customer Found");
        waitingCustomers.emplace_back(c);
        // The customer is already active here, as GetCustomer switched it on. With no spawn points
        // it sets off from where it last stood.
        if (!spawnPoints.empty()) {
            const int at = GameRandom().Range(0, static_cast<int>(spawnPoints.size()));
            if (GameObject* p = spawnPoints[size_t(at)].get())
                if (AIController* mover = c->navmesh.get()) mover->TeleportToPos(p->position());
        }
        // CheckAvailablePositions skips customers that are not Waiting, so the state has to be set
        // before the call.
        c->UpdateCustomerState(CustomerState::Waiting);
        CheckAvailablePositions();
    }
    // With every customer in play no pass above assigns anybody, yet a place
    // may just have been freed for those waiting.
    CheckAvailablePositions();
}

// Gives places to queued customers in queue order. The search restarts at the first hanger for
// each of them, so earlier hangers fill first. Customers that find no room stay queued for a later
// call.
void CustomerHandler::CheckAvailablePositions() {
    bool sent = false;
    for (Ref<CustomerController>& ref : waitingCustomers) {
        CustomerController* c = ref.get();
        if (!c || c->GetCustomerState() != CustomerState::Waiting) continue;
        ClothHanger* h = RequestWaitPosition();
        if (!h) continue;
        GameObject* spot = h->GetAvailableSpaceForCustomers(c);
        if (AIController* mover = c->navmesh.get()) mover->SetTarget(spot);
        c->AssignTargetBuilding(h);
        // Erasing here would invalidate the running loop, so the entry is only emptied and the
        // list is compacted once afterwards. The customer itself stays listed in pooledCustomers.
        ref = {};  // noted: leaves the waiting list below
        sent = true;
    }
    if (sent)
        waitingCustomers.erase(std::remove_if(waitingCustomers.begin(), waitingCustomers.end(),
                                              [](const Ref<CustomerController>& r) { return !r; }),
                               waitingCustomers.end());
}

ClothHanger* CustomerHandler::RequestWaitPosition() {
    for (const Ref<ClothHanger>& ref : hangers) {
        log::Info("Customer Handler Foreach");
        ClothHanger* h = ref.get();
        // A hanger not in play (still behind its pad) takes nobody.
        if (!h || !h->gameObject()->activeInHierarchy() || !h->IsSpaceAvailable()) continue;
        log::Info("Customer Handler Space Available");
        return h;
    }
    return nullptr;
}

// Returns the first idle customer in creation order, already activated and counted, or null when
// there is none. One put away in frame 120 can be drawn from frame 121 on. pooledFrame starts at
// -1, so a customer that was never used is not held back.
CustomerController* CustomerHandler::GetCustomer() {
    for (const Ref<CustomerController>& ref : pooledCustomers) {
        CustomerController* c = ref.get();
        // One put away this frame stays away until the next: its walker would not walk again.
        if (!c || c->gameObject()->activeSelf() || c->pooledFrame == static_cast<int>(Time::frameCount())) continue;
        activeCustomers += 1;
        c->gameObject()->SetActive(true);
        return c;
    }
    return nullptr;
}

void CustomerHandler::ReturnToPool(CustomerController* customer) {
    if (!customer) return;
    // Undoes the increment in GetCustomer. Nothing here checks for a second return, so call this
    // once for each customer taken out.
    activeCustomers -= 1;
    customer->gameObject()->SetActive(false);
    customer->pooledFrame = static_cast<int>(Time::frameCount());
    // Customers come in when an order completes; a place freed while every
    // idle customer was still walking out would otherwise stay empty for good.
    // Next frame: the customer just put away is not brought back in the same one.
    refillWanted = true;
}

// Several returns before this runs lead to a single refill. The hanger found is used only as a yes
// or no; the actual choice is made again in CheckAvailablePositions. If the refill is not possible
// the request is dropped, and the next return raises it again.
void CustomerHandler::Update() {
    if (!refillWanted) return;
    refillWanted = false;
    if (waitingCustomers.empty() && RequestWaitPosition()) SpawnCustomersForWait();
}

// Picks an exit at random, or gives null when the scene lists none.
GameObject* CustomerHandler::GetExitPoint() {
    if (exitPoints.empty()) return nullptr;
    const int i = GameRandom().Range(0, static_cast<int>(exitPoints.size()));
    return exitPoints[size_t(i)].get();
}

void CustomerHandler::AddShopToList(ClothHanger* shop) {
    if (!shop) return;
    const bool listed =
        std::any_of(hangers.begin(), hangers.end(), [shop](const Ref<ClothHanger>& h) { return h.get() == shop; });
    if (!listed) hangers.emplace_back(shop);
    // This runs for a shop that was already listed too, so adding it again, for instance once it
    // has come into play, still sends waiting customers to it.
    CheckAvailablePositions();
}

PD_COMPONENT(CustomerHandler, Behaviour) {
    t.Field("customerParentForSpawning", &CustomerHandler::customerParentForSpawning);
    t.Field("spawnPoints", &CustomerHandler::spawnPoints);
    t.Field("exitPoints", &CustomerHandler::exitPoints);
    t.Field("hangers", &CustomerHandler::hangers);
    t.Field("customerPrefabs", &CustomerHandler::customerPrefabs);
    t.Field("initialCustToPool", &CustomerHandler::initialCustToPool);
    t.Field("maxCustToWait", &CustomerHandler::maxCustToWait);
    t.Op("SpawnInitialCustomersToPool", &CustomerHandler::SpawnInitialCustomersToPool);
    t.Op("SpawnCustomersForWait", &CustomerHandler::SpawnCustomersForWait);
    t.Op("CheckAvailablePositions", &CustomerHandler::CheckAvailablePositions);
    t.Op("SendCustomerToHanger", &CustomerHandler::SendCustomerToHanger);
    t.State("pooledCustomers", &CustomerHandler::pooledCustomers);
    t.State("activeCustomers", &CustomerHandler::activeCustomers);
    t.State("waitingCustomers", &CustomerHandler::waitingCustomers);
    t.State("refillWanted", &CustomerHandler::refillWanted);
    // Registered as static because the one reference is shared by the whole class.
    t.Static("_instance", &CustomerHandler::_instance);
}

}  // namespace pd
