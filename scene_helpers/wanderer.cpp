/*
 * Start fixes the home point and takes the first destination; after that Update polls the agent
 * and calls PickNext once the remaining distance is down to the stopping distance.
 */
#include "scene_helpers/wanderer.h"

#include "platform/types.h"

namespace pd {

void Wanderer::Start() {
    agent_ = GetComponent<NavMeshAgent>();
    home_ = gameObject()->position();
    PickNext();
}

void Wanderer::Update() {
    NavMeshAgent* a = agent_.get();
    if (!a || !a->isOnNavMesh() || !a->enabled()) return;
    if (a->remainingDistance() <= a->stoppingDistance) PickNext();
}

bool Wanderer::walking() const {
    const NavMeshAgent* a = agent_.get();
    return a && a->hasPath();
}

void Wanderer::PickNext() {
    NavMeshAgent* a = agent_.get();
    if (!a || !a->isOnNavMesh() || !a->enabled()) return;
    glm::vec3 to;
    // A failed draw leaves the destination and legs unchanged; the next Update tries again if the
    // agent still counts as arrived.
    if (!navigation::RandomPointNear(home_, range, to)) return;
    a->SetDestination(to);
    ++legs;
}

PD_COMPONENT(Wanderer, Behaviour) {
    t.Field("range", &Wanderer::range);
    t.Field("legs", &Wanderer::legs);
    t.State("agent", &Wanderer::agent_);
    t.State("home", &Wanderer::home_);
}

}  // namespace pd
