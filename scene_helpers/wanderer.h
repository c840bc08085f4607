// Level-building helpers for test and benchmark levels: an agent that roams.
#pragma once
#include <glm/vec3.hpp>

#include "platform/navigation_components.h"
#include "platform/object.h"

namespace pd {

// Keeps the NavMeshAgent on its object walking: on arrival (within the
// agent's stopping distance) it picks a new random walkable point within
// `range` of where it started, drawn from the game's random stream.
class Wanderer : public Behaviour {
public:
    float range = 10.f;
    int legs = 0;  // destinations picked so far

    void Start() override;
    void Update() override;

    // Following a path; one that arrived in this frame's step picks its next
    // point at its next update.
    bool walking() const;

private:
    PD_REGISTRY_FRIEND(Wanderer);
    void PickNext();
    Ref<NavMeshAgent> agent_;
    glm::vec3 home_{0.f};
};

}  // namespace pd
