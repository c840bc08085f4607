/*
 * Lets a creature wander until the player comes near. Update tests two spheres around it each
 * frame and stores the results in two flags: with both clear it patrols, and with the player in
 * sight but out of attack range it calls ChasePlayer, which only logs. Neither case with the
 * player near sets a destination from Update, so the agent keeps the last one it was given.
 * walkPointSet carries the patrol from frame to frame.
 */
#include "dinos/enemy_ai_tutorial.h"

#include <glm/geometric.hpp>

#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/random.h"
#include "platform/types.h"

namespace pd {

void EnemyAiTutorial::Awake() { agent = GetComponent<NavMeshAgent>(); }

void EnemyAiTutorial::Update() {
    const glm::vec3 at = gameObject()->position();
    const uint32_t mask = MaskOf(whatIsPlayer);
    playerInSightRange = physics::CheckSphere(at, sightRange, mask);
    playerInAttackRange = physics::CheckSphere(at, attackRange, mask);
    if (!playerInSightRange && !playerInAttackRange) Patroling();
    if (playerInSightRange && !playerInAttackRange) ChasePlayer();
}

void EnemyAiTutorial::Patroling() {
    // A failed search leaves the flag clear, so the next patrolling frame draws one new point.
    if (!walkPointSet) SearchWalkPoint();
    if (walkPointSet && agent && agent->enabled()) agent->SetDestination(walkPoint);
    // Arrival only clears the flag; the next point is drawn in the following patrol call.
    if (glm::distance(gameObject()->position(), walkPoint) < kReachedWithin) walkPointSet = false;
}

void EnemyAiTutorial::SearchWalkPoint() {
    // The offsets are drawn separately, so points fill a square: a range of 5 allows up to 5 along
    // each axis, about 7.07 at a corner.
    const float dz = GameRandom().Range(-walkPointRange, walkPointRange);
    const float dx = GameRandom().Range(-walkPointRange, walkPointRange);
    const glm::vec3 at = gameObject()->position();
    walkPoint = glm::vec3(at.x + dx, at.y, at.z + dz);
    physics::RaycastHit hit;
    // Only points with ground under them.
    if (physics::Raycast(walkPoint, -gameObject()->up(), kGroundProbe, hit, MaskOf(whatIsGround))) walkPointSet = true;
}

void EnemyAiTutorial::ChasePlayer() { log::Error("in CHase"); }

void EnemyAiTutorial::AttackPlayer() {
    log::Error("in attack");
    // Its own position as the destination makes the agent stop where it is.
    if (agent && agent->enabled()) agent->SetDestination(gameObject()->position());
}

PD_COMPONENT(EnemyAiTutorial, Behaviour) {
    t.Field("agent", &EnemyAiTutorial::agent);
    t.Field("whatIsGround", &EnemyAiTutorial::whatIsGround);
    t.Field("whatIsPlayer", &EnemyAiTutorial::whatIsPlayer);
    t.Field("walkPoint", &EnemyAiTutorial::walkPoint);
    t.Field("walkPointSet", &EnemyAiTutorial::walkPointSet);
    t.Field("walkPointRange", &EnemyAiTutorial::walkPointRange);
    t.Field("sightRange", &EnemyAiTutorial::sightRange);
    t.Field("attackRange", &EnemyAiTutorial::attackRange);
    t.Field("playerInSightRange", &EnemyAiTutorial::playerInSightRange);
    t.Field("playerInAttackRange", &EnemyAiTutorial::playerInAttackRange);
    t.Op("Patroling", &EnemyAiTutorial::Patroling);
    t.Op("SearchWalkPoint", &EnemyAiTutorial::SearchWalkPoint);
    t.Op("ChasePlayer", &EnemyAiTutorial::ChasePlayer);
    t.Op("AttackPlayer", &EnemyAiTutorial::AttackPlayer);
}

}  // namespace pd
