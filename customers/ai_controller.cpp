/*
 * Sends a navigation agent to a target, reports the arrival and feeds the agent's speed to the
 * animator. SetTarget hands over the destination and rearms the arrival report, and Update then
 * checks the distance each frame.
 */
#include "customers/ai_controller.h"

#include <glm/geometric.hpp>

#include "platform/types.h"

namespace pd {

void AIController::Start() {
    if (agent) agent->SetEnabled(true);
}

void AIController::Update() {
    GameObject* t = target.get();
    // Without a target the animator's speed isn't refreshed either.
    if (!t) return;
    if (!reachedDestination && glm::distance(gameObject()->position(), t->position()) < kArrivalDistance) {
        // Set before the event, so that a handler calling SetTarget can clear it for the next
        // target; set afterwards, it would suppress that target's arrival.
        reachedDestination = true;
        OnAIReachedDestination.Invoke();
    }
    if (Animator* a = anim.get()) a->SetFloat("Velocity", agent ? glm::length(agent->velocity()) : 0.f);
}

void AIController::SetTarget(GameObject* pos) {
    target = pos;
    reachedDestination = false;
    // A null pos ends the arrival checks but leaves the agent's destination as it was.
    if (pos && agent) agent->SetDestination(pos->position());
}

bool AIController::IsMoving() const { return agent && glm::length(agent->velocity()) > 0.f; }

void AIController::TeleportToPos(glm::vec3 pos) {
    if (agent) agent->Warp(pos);
}

PD_COMPONENT(AIController, Behaviour) {
    t.Field("target", &AIController::target);
    t.Field("anim", &AIController::anim);
    t.Field("agent", &AIController::agent);
    t.Field("OnAIReachedDestination", &AIController::OnAIReachedDestination);
    t.Op("SetTarget", &AIController::SetTarget);
    t.Op("ReachedDestination", &AIController::ReachedDestination);
    t.Op("TeleportToPos", &AIController::TeleportToPos);
    t.State("reachedDestination", &AIController::reachedDestination);
}

}  // namespace pd
