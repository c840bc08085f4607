// The visual stack: what the player sees of a carrier's load. Pre-placed
// slots each hold one model per item kind; at most the carried kind shows.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_types.h"
#include "platform/effects.h"
#include "platform/object.h"

namespace pd {

class PlayerStackController;

struct Items {
    ItemTypes itemTypes = ItemTypes::None;
    Ref<GameObject> item;
    static void Describe(StructBuilder<Items>& f) {
        f.Field("itemTypes", &Items::itemTypes);
        f.Field("item", &Items::item);
    }
};

class StackSlot : public Behaviour {
public:
    std::vector<Items> item;
    glm::vec3 initialPos{0.f};
    Ref<ParticleSystem> DropParticles;
    bool isActive = false;  // pens mark the slots they use

    void AddItem(ItemTypes kind);
    void RemoveItem(ItemTypes kind);
    void HideItems();
    void GetPos();
};

class Stacking : public Behaviour {
public:
    int stackNo = 0;
    int armStackNo = 0;
    int frontstackNo = 0;
    Ref<GameObject> maxText;
    std::vector<Ref<StackSlot>> slots;
    std::vector<Ref<StackSlot>> armSlots;
    std::vector<ItemTypes> items;  // carried kinds, in the order added
    Ref<PlayerStackController> playerStack;

    void Add(ItemTypes kind);
    void Remove(ItemTypes kind);
    void RemoveItems();
    void HideStackObjects();
    glm::vec3 GetPosition();

private:
    void UpdateFullMarker();
};

// A placeholder the inventory screen will use.
class StackUI : public Behaviour {
public:
    Ref<GameObject> itemsParent;
    Ref<GameObject> inventoryUI;
    Ref<Stacking> stacking;
    std::vector<Ref<GameObject>> slots;
    void UpdateUI() {}
};

}  // namespace pd
