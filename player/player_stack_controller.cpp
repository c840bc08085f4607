/*
 * Counts what a carrier holds, per kind and in total, and passes each change on in a fixed order:
 * counts first, then listeners, then the visual Stacking, then the staff layers. Stacking reads
 * the total back through CanAddObject, so the counts must be right before it is told. Static
 * signals carry requests to the staff layers and the guidance arrow, with the controller passed
 * along as the sender.
 */
#include "player/player_stack_controller.h"

#include <algorithm>

#include "core/resource_manager.h"
#include "player/player_controller.h"
#include "player/stacking.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "production/building_holder.h"

namespace pd {

void PlayerStackController::OnEnable() {
    // Room for every kind and a full load up front: carrying allocates nothing in play.
    constexpr size_t kKinds = 16;
    itemsinStack.reserve(kKinds);
    // A capacity of 10 still reserves room for 32 items, a capacity of 50 reserves 50.
    if (Stacking* s = stack.get()) s->items.reserve(static_cast<size_t>(std::max(maxObjectsToStore, 32)));
    SetLayers();
}

void PlayerStackController::SetLayers() {
    if (playerController) SetLayerIndexPlayer();
    if (staffController) SetLayerIndexStaff();
}

// Does not test the capacity; CanAddObject is the check to make beforehand. A kind new to the list
// gets its own entry, and one that fell to 0 is counted up again in its old place.
void PlayerStackController::AddObjects(ItemTypes type) {
    bool found = false;
    for (auto& e : itemsinStack)
        if (e.first == type) {
            ++e.second;
            found = true;
            break;
        }
    if (!found) itemsinStack.emplace_back(type, 1);
    ++totalObjectsStored;
    OnObjectAdded.Invoke(type);
    if (Stacking* s = stack.get()) s->Add(type);
    // Comes after the visual stack has changed, because the staff take their layers from it.
    SetLayers();
}

// Call it only for a kind that IsObjectInStack confirms: the total is kept from going below 0, but
// the count per kind is lowered as it stands.
void PlayerStackController::RemoveObjects(ItemTypes type) {
    for (auto& e : itemsinStack)
        if (e.first == type) {
            --e.second;
            break;
        }
    if (totalObjectsStored > 0) --totalObjectsStored;
    OnObjectDrop.Invoke(type);
    if (Stacking* s = stack.get()) s->Remove(type);
    SetLayers();
}

int PlayerStackController::CountOf(ItemTypes type) const {
    for (const auto& e : itemsinStack)
        if (e.first == type) return e.second;
    return 0;
}

bool PlayerStackController::IsObjectInStack(ItemTypes type) const { return CountOf(type) >= 1; }

// The outer loop runs on after a match, so with A added before B and both wanted, B is chosen.
// Finding none sets the choice to None, so an earlier one does not linger.
bool PlayerStackController::IsObjectInStack(const std::vector<ItemTypes>& kinds) {
    bool result = false;
    for (const auto& e : itemsinStack) {
        if (e.second < 1) continue;
        for (ItemTypes k : kinds)
            if (k == e.first) {
                result = true;
                currentItemTypeToChange = e.first;  // the last match visited wins
                break;
            }
    }
    if (!result) currentItemTypeToChange = ItemTypes::None;
    return result;
}

void PlayerStackController::SetLayerIndexStaff() {
    if (staffController) StaffLayersChanged().Raise(*this);
}

// One signal shared by all controllers and built on first use; listeners tell the senders apart by
// the argument.
Signal<PlayerStackController&>& PlayerStackController::StaffLayersChanged() {
    static Signal<PlayerStackController&> signal;
    return signal;
}

Signal<PlayerStackController&, GameObject*>& PlayerStackController::PointArrowAt() {
    static Signal<PlayerStackController&, GameObject*> signal;
    return signal;
}

// Offers the next level once startingCash reaches the pad's base price, an equal amount being
// enough. It only raises the arrow signal and shows the panel; nothing is charged here.
void PlayerStackController::CheckLevelCash() {
    ResourceManager* cash = ResourceManager::_instance.get();
    BuildingHolder* pad = nextLevel.get();
    if (!cash || !pad || !pad->buildingData) return;
    if (cash->startingCash < pad->buildingData->baseUpgradePrice) return;
    PointArrowAt().Raise(*this, pad->gameObject());
    if (GameObject* panel = cash->infoPanel.get()) {
        if (GameObject* first = panel->GetChild(0))
            if (Text* t = first->GetComponent<Text>()) t->text = "Unlock New Level";
        panel->SetActive(true);
    }
}

void PlayerStackController::JumpTween() {
    log::Error("in JumpTween");
    GameObject* obj = jumpTempObj.get();
    if (!obj) return;
    obj->SetActive(true);
    // Without a stack the jump lands where it began.
    glm::vec3 to = stack ? stack->GetPosition() : obj->position();
    // The callback holds a Ref and asks it again, since the object may be gone when the jump ends.
    Ref<GameObject> held = obj;
    DoJump(obj, to, 3.f, 1, 0.5f).OnComplete([held] {
        haptics::Medium();
        if (GameObject* o = held.get()) o->SetActive(false);
    });
}

PD_COMPONENT(PlayerStackController, Behaviour) {
    t.Field("totalObjectsStored", &PlayerStackController::totalObjectsStored);
    t.Field("maxObjectsToStore", &PlayerStackController::maxObjectsToStore);
    t.Field("stack", &PlayerStackController::stack);
    t.Field("OnObjectAdded", &PlayerStackController::OnObjectAdded);
    t.Field("OnObjectDrop", &PlayerStackController::OnObjectDrop);
    t.Field("playerController", &PlayerStackController::playerController);
    t.Field("customerController", &PlayerStackController::customerController);
    t.Field("staffController", &PlayerStackController::staffController);
    t.Field("currentItemTypeToChange", &PlayerStackController::currentItemTypeToChange);
    t.Field("arrow", &PlayerStackController::arrow);
    t.Field("nextLevel", &PlayerStackController::nextLevel);
    t.Field("jumpTempObj", &PlayerStackController::jumpTempObj);
    t.Field("DropPos", &PlayerStackController::DropPos);
    t.Field("PlayerTuck", &PlayerStackController::PlayerTuck);
    t.Field("Anchor", &PlayerStackController::Anchor);
    t.Field("particles", &PlayerStackController::particles);
    t.Op("AddObjects", &PlayerStackController::AddObjects);
    t.Op("RemoveObjects", &PlayerStackController::RemoveObjects);
    t.Op("SetLayerIndexStaff", &PlayerStackController::SetLayerIndexStaff);
    // From here through ShowObjects the bodies are empty, so calling these four has no effect.
    t.Op("SetLayerIndexPlayer", &PlayerStackController::SetLayerIndexPlayer);
    t.Op("SetLayerIndexCustomer", &PlayerStackController::SetLayerIndexCustomer);
    t.Op("FullStack", &PlayerStackController::FullStack);
    t.Op("ShowObjects", &PlayerStackController::ShowObjects);
    t.Op("CheckLevelCash", &PlayerStackController::CheckLevelCash);
    t.Op("JumpTween", &PlayerStackController::JumpTween);
    t.State("itemsinStack", &PlayerStackController::itemsinStack);
}

}  // namespace pd
