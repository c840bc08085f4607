// The record of one pile of items of a single kind that a station holds: it
// counts the items and shows the pile as a row of pre-placed models.
//
// currentStackCount is the index of the top item: -1 when empty, so the pile
// holds currentStackCount + 1 items.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_types.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pd {

struct RequiredItems {
    Ref<Text> stackSize;      // label over the pile (its owner writes the total)
    Ref<Text> stackSizeText;  // optional second label
    ItemTypes itemType = ItemTypes::None;
    int currentStackCount = -1;
    int maxStack = 0;
    std::vector<Ref<GameObject>> stackedRawMaterials;  // bottom first
    std::vector<glm::vec3> stackedRawMaterialsPos;

    void AddObject(ItemTypes item);
    void RemoveObject();
    void SetObjectMesh(bool val);
    void PopulateStack() { SetObjectMesh(true); }
    bool DoesHaveRequiredMaterials() const { return currentStackCount >= 0; }
    bool CanAddMoreObjects() const { return currentStackCount < maxStack + 1; }
    bool CanAddMoreCompletedObjects() const { return currentStackCount < maxStack - 2; }
    // no = 0: the top item's model; 1: where the next item will appear. None
    // when that index lies outside the models.
    GameObject* GetObject(int no) const;
    void SaveInitialPos();
    glm::vec3 GetPosition() const;
    int GetCurrentStackCountForArray() const { return currentStackCount > 0 ? currentStackCount : 0; }

    // Room for the slots' positions, so a pile's scene start in play allocates nothing.
    void MakeRoom() { stackedRawMaterialsPos.reserve(stackedRawMaterials.size()); }
    static void Describe(StructBuilder<RequiredItems>& f);
};

}  // namespace pd
