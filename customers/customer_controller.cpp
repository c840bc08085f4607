/*
 * Takes one pooled customer through its visit, driven by two events that Awake connects: its
 * walker arriving and an item landing on its carried stack. Arriving in WaitingForCloth draws an
 * order and switches the collider on, and added items are then counted against that order until it
 * is met. That pays out, marks the customer Served and sends it to an exit, where the same arrival
 * event empties it and returns it to the handler. customerState gives each event its meaning, so
 * it has to change before the step that leads to the next event.
 */
#include "customers/customer_controller.h"

#include <algorithm>
#include <string>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_handler.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "player/stacking.h"

namespace pd {

void CustomerController::Awake() {
    if (Collider* c = objectCollider.get()) c->SetEnabled(false);
    // The listeners hold a Ref and look it up on each call, so an event that fires after this
    // customer is destroyed does nothing.
    Ref<CustomerController> self(this);
    if (AIController* mover = navmesh.get())
        mover->OnAIReachedDestination.AddListener([self] {
            if (CustomerController* c = self.get()) c->CustomerReachedDestination();
        });
    PlayerStackController* carried = stackController.get();
    // Room for the largest load up front: steady play grows no list.
    if (Stacking* visual = carried ? carried->stack.get() : nullptr)
        visual->items.reserve(visual->slots.size() + visual->armSlots.size());
    if (PlayerStackController* inv = carried)
        inv->OnObjectAdded.AddListener([self](ItemTypes) {
            if (CustomerController* c = self.get()) c->OnObjectAdded();
        });
}

// An order of 3 with 1 item stored gives 2. Without a stack the whole order counts as open. The
// total is not reset on return to the pool, so until the next arrival this reads the previous
// order.
int CustomerController::GetRemainingOrder() const {
    const PlayerStackController* inv = stackController.get();
    return totalOrderForShirts - (inv ? inv->totalObjectsStored : 0);
}

void CustomerController::AssignTargetBuilding(ClothHanger* target) { targetHanger_ = target; }

void CustomerController::CustomerReachedDestination() {
    log::Info("CustomerReachedDestination");
    // Served is set before the walk to the exit begins, so an arrival in this state means the
    // customer has left.
    if (customerState == CustomerState::Served) {
        FreePoolObject();
        return;
    }
    if (customerState != CustomerState::WaitingForCloth) return;
    const LevelManager* lm = LevelManager::instance.get();
    // Range leaves out its upper end, hence the + 1: a level maximum of 3 draws from 1 to 3. A
    // maximum of 0, or no level manager, is raised to 1 and gives an order of exactly 1.
    const int most = std::max(1, lm ? lm->maxShirtsToOrder : 1);
    totalOrderForShirts = GameRandom().Range(1, most + 1);
    if (GameObject* bubble = count.get()) {
        if (Camera* cam = Camera::main()) bubble->LookAt(cam->gameObject()->position());
        bubble->SetActive(true);
    }
    if (Text* t = textMesh.get()) t->SetText(std::to_string(totalOrderForShirts));
    if (PlayerStackController* inv = stackController.get()) inv->maxObjectsToStore = totalOrderForShirts;
    // The hanger hears of the order once the total and the stack's limit are set, so what it reads
    // back from this customer is the new order. The collider comes on last, when everything is
    // ready for items.
    if (ClothHanger* h = targetHanger_.get()) h->UpdateCustomerOrder(this);
    if (Collider* c = objectCollider.get()) c->SetEnabled(true);
}

void CustomerController::OnObjectAdded() {
    log::Info("OnObjectAdded");
    // An item after the order is complete (or before it was made) changes nothing:
    // the customer has paid once and is on its way out.
    if (customerState != CustomerState::WaitingForCloth) return;
    const PlayerStackController* inv = stackController.get();
    const int carried = inv ? inv->totalObjectsStored : 0;
    // For an order of 3 the bubble reads 2, 1 and then 0. The hanger is told of each of these
    // items, the last one included, before the test below decides whether the order is complete.
    if (Text* t = textMesh.get()) t->SetText(std::to_string(totalOrderForShirts - carried));
    ClothHanger* hanger = targetHanger_.get();
    if (hanger) hanger->ClothGivenToCustomer(this);
    if (carried < totalOrderForShirts) return;

    log::Info("Order Complete");
    if (Collider* c = objectCollider.get()) c->SetEnabled(false);
    if (hanger)
        if (ObjectStackController* station = hanger->stackController.get()) station->StopPickupRoutine();
    if (GameObject* bubble = count.get()) bubble->SetActive(false);
    // This must come before SetTarget: an arrival at the exit while still WaitingForCloth would
    // draw a fresh order. It also makes the guard at the top ignore late items.
    customerState = CustomerState::Served;
    CustomerHandler* pool = CustomerHandler::_instance.get();
    if (pool) pool->CountServed();
    if (navmesh && pool) navmesh->SetTarget(pool->GetExitPoint());
    if (ResourceManager* cash = ResourceManager::_instance.get())
        cash->StartCoinEffect(gameObject(), GameRandom().Range(kMinCoins, kMaxCoins + 1), totalOrderForShirts * 20,
                              CashSource::Customers);
}

// Clears all that the next visit must not inherit, then hands the customer over. ReturnToPool
// comes last because it deactivates the object and makes it available for reuse.
void CustomerController::FreePoolObject() {
    PlayerStackController* inv = stackController.get();
    Stacking* visual = inv ? inv->stack.get() : nullptr;
    if (visual) visual->RemoveItems();
    if (Collider* c = objectCollider.get()) c->SetEnabled(false);
    if (inv) {
        inv->totalObjectsStored = 0;
        // Back in play it carries nothing of any kind, not only nothing in all.
        inv->itemsinStack.clear();
    }
    if (visual) visual->HideStackObjects();
    customerState = CustomerState::Free;
    if (CustomerHandler* pool = CustomerHandler::_instance.get()) pool->ReturnToPool(this);
}

// The private members can be listed here because the class declares PD_REGISTRY_FRIEND.
PD_COMPONENT(CustomerController, Behaviour) {
    t.Field("navmesh", &CustomerController::navmesh);
    t.Field("textMesh", &CustomerController::textMesh);
    t.Field("count", &CustomerController::count);
    t.Field("stackController", &CustomerController::stackController);
    t.Field("objectCollider", &CustomerController::objectCollider);
    t.Op("CustomerReachedDestination", &CustomerController::CustomerReachedDestination);
    t.Op("OnObjectAdded", &CustomerController::OnObjectAdded);
    t.Op("FreePoolObject", &CustomerController::FreePoolObject);
    t.Op("UpdateCustomerState", &CustomerController::UpdateCustomerState);
    t.State("customerState", &CustomerController::customerState);
    t.State("totalOrderForShirts", &CustomerController::totalOrderForShirts);
    t.State("targetHanger", &CustomerController::targetHanger_);
    t.State("pooledFrame", &CustomerController::pooledFrame);
}

}  // namespace pd
