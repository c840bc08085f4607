// The navigation mover of customers and staff: walks its agent to a target
// point, reports arrival once per target and drives the "Velocity" animation
// parameter from the agent's speed.
#pragma once
#include <glm/vec3.hpp>

#include "platform/animator.h"
#include "platform/event.h"
#include "platform/navigation_components.h"
#include "platform/object.h"

namespace pd {

class AIController : public Behaviour {
public:
    Ref<GameObject> target;  // none until the first SetTarget
    Ref<Animator> anim;
    Ref<NavMeshAgent> agent;
    // Raised once per target, in the frame the walker first comes within kArrivalDistance.
    Event<> OnAIReachedDestination;

    void Start() override;
    void Update() override;

    // The agent walks to where pos is now; it does not follow a target that moves.
    void SetTarget(GameObject* pos);
    bool IsMoving() const;
    // Raises the arrival event wherever the walker is.
    void ReachedDestination() { OnAIReachedDestination.Invoke(); }
    void TeleportToPos(glm::vec3 pos);
    // Arrival has been reported for the current target.
    bool HasReached() const { return reachedDestination; }

    // Arrival is reported this close to the target, before the agent has walked the rest of the way.
    static constexpr float kArrivalDistance = 2.f;

private:
    PD_REGISTRY_FRIEND(AIController);
    bool reachedDestination = false;
};

}  // namespace pd
