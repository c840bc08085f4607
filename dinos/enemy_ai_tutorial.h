// A hand-placed creature that wanders to random points with ground under
// them and notices the player, without chasing or biting.
#pragma once
#include <glm/vec3.hpp>

#include "dinos/layer_names.h"
#include "platform/navigation_components.h"
#include "platform/object.h"

namespace pd {

class EnemyAiTutorial : public Behaviour {
public:
    Ref<NavMeshAgent> agent;
    LayerNames whatIsGround;
    LayerNames whatIsPlayer;
    glm::vec3 walkPoint{0.f};
    bool walkPointSet = false;
    float walkPointRange = 0.f;
    float sightRange = 0.f;
    float attackRange = 0.f;
    bool playerInSightRange = false;
    bool playerInAttackRange = false;

    void Awake() override;
    void Update() override;

    void Patroling();
    void SearchWalkPoint();
    void ChasePlayer();
    void AttackPlayer();

    static constexpr float kGroundProbe = 2.f;  // how far below a walk point ground may be
    static constexpr float kReachedWithin = 1.f;
};

}  // namespace pd
