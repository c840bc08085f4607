/*
 * Runs a one-time reaction to the player coming near with room on its stack. Start finds the
 * player, Update tests distance and load each frame, and the virtual Interact does the work, which
 * ItemPickup extends by hiding its object.
 */
#include "scene_helpers/interactable.h"

#include <glm/geometric.hpp>

#include "platform/log.h"
#include "platform/runtime.h"
#include "player/stacking.h"

namespace pd {

void Item::Use() { log::Info("Using " + name); }

void Interactable::Start() {
    interacted_ = false;
    player = RT().FindObjectOfType<PlayerController>();
}

void Interactable::Update() {
    if (interacted_) return;
    PlayerController* truck = player.get();
    if (!truck) return;
    const float d = glm::distance(truck->gameObject()->position(), gameObject()->position());
    const Stacking* stack = truck->gameObject()->GetComponent<Stacking>();
    // A player without a Stacking component counts as carrying nothing.
    const float carried = stack ? float(stack->items.size()) : 0.f;
    // The distance limit is inclusive but the load test is strict: with GetStack() at 5, four
    // carried items pass and five do not.
    if (d <= radius && truck->GetStack() > carried) {
        // Set first: an Interact that hides or destroys this object leaves it fired.
        interacted_ = true;
        Interact();
    }
}

void Interactable::Interact() { log::Info("Interacting with " + gameObject()->name()); }

void ItemPickup::Interact() {
    // The base call only logs; firing once is handled by Update, so a direct call to Interact is
    // not blocked by the flag.
    Interactable::Interact();
    PickUp();
}

void ItemPickup::PickUp() {
    log::Info("Picking up " + (item ? item->name : std::string()));
    gameObject()->SetActive(false);
}

PD_ASSET(Item, Asset) {
    t.Field("name", &Item::name);
    t.Field("icon", &Item::icon);
    t.Field("itemDefaut", &Item::itemDefaut);
    t.Field("ItemType", &Item::ItemType);
}

PD_COMPONENT(Interactable, Behaviour) {
    t.Field("radius", &Interactable::radius);
    t.State("player", &Interactable::player);
    t.State("interacted", &Interactable::interacted_);
    t.Op("Interact", &Interactable::Interact);
}

PD_COMPONENT(ItemPickup, Interactable) {
    t.Field("item", &ItemPickup::item);
    t.Op("PickUp", &ItemPickup::PickUp);
}

}  // namespace pd
