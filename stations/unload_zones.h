// Unload zones: a visitor empties its cargo here for coins, one item at a
// time, a display copy of each item hopping into the zone. GetAllitems serves
// carriers (the truck, staff); GetItemsHelicopter serves the helicopter's own
// holding station.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "core/game_types.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/types.h"
#include "stations/object_stack_controller.h"

namespace pd {

class PlayerStackController;

class UnloadZone : public Behaviour {
public:
    float itemMoveTime = 0.5f;                    // each hop, and the wait between items
    std::vector<Ref<GameObject>> dropObjectTemp;  // one display copy per kind, named as the kind; placed where it lands
    Event<> OnObjectAdded;                        // nothing raises it
    Ref<GameObject> popUp;
    VisitorRoutineMap runningCoroutines;  // visitor -> its unload routine

    void DisableCoroutineWithTransform(GameObject* visitor) { runningCoroutines.StopAndRemove(visitor); }
    void ShowPopUP();
    void HidePopUP();

    // Items this zone has paid for, and the coins they threw (for dumps and tests).
    int unloaded = 0;
    int coinsThrown = 0;

    void Start() override;

protected:
    PD_REGISTRY_FRIEND(UnloadZone);
    // The copy named as the kind, or -1.
    int CopyFor(ItemTypes kind) const;
    // Where a copy was placed in the scene: it always lands there, also while
    // another visitor's hop has it in the air.
    glm::vec3 Landing(int copy) const;
    // Pays 0 to 4 coins from the zone.
    void Pay();

    std::vector<glm::vec3> landings_;
};

class GetAllitems : public UnloadZone {
public:
    void OnPlayerEnterDrop(GameObject* visitor);
    void OnPlayerExitDrop(GameObject* visitor) { DisableCoroutineWithTransform(visitor); }

private:
    Routine Unload(Ref<PlayerStackController> inventory);
    void Step(PlayerStackController& inventory);
};

class GetItemsHelicopter : public UnloadZone {
public:
    void OnHelicopterEnterDrop(GameObject* visitor);
    void OnPlayerExitDrop(GameObject* visitor) { DisableCoroutineWithTransform(visitor); }

private:
    Routine Unload(Ref<ObjectStackController> station);
    void Step(ObjectStackController& station);
};

}  // namespace pd
