// A small proximity kit: something that reacts once when the truck comes
// close with room on its stack, and a pickup that then hides itself.
#pragma once
#include <string>

#include "core/game_types.h"
#include "platform/object.h"
#include "platform/types.h"
#include "player/player_controller.h"

namespace pd {

// Describes a pickable thing.
class Item : public Asset {
public:
    std::string name = "New item";
    std::string icon;  // picture name
    bool itemDefaut = false;
    ItemTypes ItemType = ItemTypes::VelociRapters_Dino;

    virtual ~Item() = default;
    virtual void Use();
};

// Fires Interact() once, the first frame the truck is within `radius` with
// room left on its stack.
class Interactable : public Behaviour {
public:
    float radius = 3.f;
    Ref<PlayerController> player;

    void Start() override;
    void Update() override;
    virtual void Interact();
    bool interacted() const { return interacted_; }

private:
    PD_REGISTRY_FRIEND(Interactable);
    bool interacted_ = false;
};

// An interactable that is picked up: it hides itself after interacting.
class ItemPickup : public Interactable {
public:
    Ref<Item> item;
    void Interact() override;
    void PickUp();
};

}  // namespace pd
