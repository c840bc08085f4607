/*
 * Shows a carried load by switching ready-made models on and off inside slots. Adding fills the
 * next slot of the arm or front row, while removing takes the item off the list and rebuilds the
 * slots from what is left. The items list keeps the order of the load, the three counters track
 * positions, and the capacity comes from the owning PlayerStackController.
 */
#include "player/stacking.h"

#include <algorithm>

#include "player/player_stack_controller.h"
#include "platform/types.h"

namespace pd {

namespace {
// Kinds numbered 20 and up go to the front slots; every item kind today is
// below that, so loads show in the arm slots.
bool GoesFront(ItemTypes kind) { return static_cast<int>(kind) >= 20; }

// Items beyond the last slot are carried and counted but not shown.
StackSlot* SlotAt(const std::vector<Ref<StackSlot>>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}
}  // namespace

// Shows the first entry that matches the kind; a kind the slot has no entry for changes nothing
// and plays no particles.
void StackSlot::AddItem(ItemTypes kind) {
    for (auto& e : item)
        if (e.itemTypes == kind) {
            if (e.item) e.item->SetActive(true);
            if (DropParticles) DropParticles->Play();
            return;
        }
}

void StackSlot::RemoveItem(ItemTypes kind) {
    for (auto& e : item)
        if (e.itemTypes == kind) {
            if (e.item) e.item->SetActive(false);
            return;
        }
}

void StackSlot::HideItems() {
    for (auto& e : item)
        if (e.item) e.item->SetActive(false);
}

void StackSlot::GetPos() {
    if (!item.empty() && item.front().item) initialPos = item.front().item->position();
}

void Stacking::UpdateFullMarker() {
    if (playerStack && maxText) maxText->SetActive(!playerStack->CanAddObject());
}

void Stacking::Add(ItemTypes kind) {
    items.push_back(kind);
    if (GoesFront(kind)) {
        if (StackSlot* s = SlotAt(slots, frontstackNo)) s->AddItem(kind);
        ++frontstackNo;
    } else {
        // armStackNo is the next free slot: with two arm items carried, the third goes to index 2.
        if (StackSlot* s = SlotAt(armSlots, armStackNo)) s->AddItem(kind);
        ++armStackNo;
    }
    // Stops at the last index of the capacity: with room for 3 it goes 0, 1, 2 and stays at 2.
    // Without a playerStack it has no limit.
    if (!playerStack || stackNo < playerStack->maxObjectsToStore - 1) ++stackNo;
    UpdateFullMarker();
}

void Stacking::Remove(ItemTypes kind) {
    if (stackNo >= 1) --stackNo;
    UpdateFullMarker();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it == kind) {
            // base() of the next reverse iterator points at the match itself, so the last item of
            // the kind goes: A, B, A without A leaves A, B.
            items.erase(std::next(it).base());
            break;
        }
    // Counters never go below zero, whatever is removed.
    if (GoesFront(kind)) {
        if (frontstackNo > 0) --frontstackNo;
        if (StackSlot* s = SlotAt(slots, frontstackNo)) s->RemoveItem(kind);
    } else {
        if (armStackNo > 0) --armStackNo;
        if (StackSlot* s = SlotAt(armSlots, armStackNo)) s->RemoveItem(kind);
    }
    if (StackSlot* s = SlotAt(slots, stackNo)) s->RemoveItem(kind);
    // Rebuild so the shown models follow the list with no gaps.
    HideStackObjects();
    // Slots are chosen by place in the whole list, and the front row is also asked for each item;
    // AddItem ignores a kind the slot has no entry for.
    for (size_t i = 0; i < items.size(); ++i) {
        const int at = static_cast<int>(i);
        const auto& routed = GoesFront(items[i]) ? slots : armSlots;
        if (StackSlot* s = SlotAt(routed, at)) s->AddItem(items[i]);
        if (StackSlot* s = SlotAt(slots, at)) s->AddItem(items[i]);
    }
}

// Clears the list and the counters but leaves shown models on; HideStackObjects turns those off
// and keeps the list.
void Stacking::RemoveItems() {
    items.clear();
    stackNo = 0;
    armStackNo = 0;
    frontstackNo = 0;
}

void Stacking::HideStackObjects() {
    for (auto& s : slots)
        if (s) s->HideItems();
    for (auto& s : armSlots)
        if (s) s->HideItems();
}

glm::vec3 Stacking::GetPosition() {
    // With 5 slots and stackNo 7 this takes index 4; with no slots it gives -1, which SlotAt turns
    // into null, and the stack's own position is used.
    StackSlot* s = SlotAt(slots, std::min(stackNo, static_cast<int>(slots.size()) - 1));
    if (!s) return gameObject()->position();
    s->GetPos();
    return s->initialPos;
}

PD_COMPONENT(StackSlot, Behaviour) {
    t.Field("item", &StackSlot::item);
    t.Field("DropParticles", &StackSlot::DropParticles);
    t.Field("isActive", &StackSlot::isActive);
    t.Op("HideItems", &StackSlot::HideItems);
    t.State("initialPos", &StackSlot::initialPos);
}
PD_COMPONENT(Stacking, Behaviour) {
    t.Field("stackNo", &Stacking::stackNo);
    t.Field("armStackNo", &Stacking::armStackNo);
    t.Field("frontstackNo", &Stacking::frontstackNo);
    t.Field("maxText", &Stacking::maxText);
    t.Field("slots", &Stacking::slots);
    t.Field("armSlots", &Stacking::armSlots);
    t.Field("playerStack", &Stacking::playerStack);
    t.Field("items", &Stacking::items);
    t.Op("RemoveItems", &Stacking::RemoveItems);
    t.Op("HideStackObjects", &Stacking::HideStackObjects);
}
PD_COMPONENT(StackUI, Behaviour) {
    t.Field("itemsParent", &StackUI::itemsParent);
    t.Field("inventoryUI", &StackUI::inventoryUI);
    t.Field("stacking", &StackUI::stacking);
    t.Field("slots", &StackUI::slots);
    t.Op("UpdateUI", &StackUI::UpdateUI);
}

}  // namespace pd
