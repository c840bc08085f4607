// A dinosaur's behaviour: wandering between its spawner's waypoints, posing,
// chasing and biting the truck.
#pragma once
#include "dinos/layer_names.h"
#include "dinos/object_to_spawn.h"
#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/navigation_components.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

class ZombieAIController : public Behaviour {
public:
    Ref<GameObject> target;  // the waypoint's point it walks to
    Ref<Animator> anim;
    Ref<NavMeshAgent> agent;
    // Patrols its spawner's waypoints; otherwise it stands at the scene root
    // until a scene event gives it a target.
    bool CheckZombieforSpawing = false;
    Ref<ObjectToSpawn> ParentSpawnObj;  // the spawner that made it
    bool isAImoving = false;            // set by scene events: idle pose on arrival
    bool isEnemyDino = false;
    Ref<GameObject> attackPoint;
    LayerNames enemyLayers;
    int damage = 0;
    float sightRange = 0.f;
    float attackRange = 0.f;
    float attackPointAttackRange = 0.f;
    bool playerInSightRange = false;
    bool playerInAttackRange = false;
    bool stopLoop = false;  // false while chasing: patrol resumes once the truck is gone
    LayerNames whatIsPlayer;
    Ref<ParticleSystem> enemyDinoDissaperEffect;
    Ref<GameObject> dinoMesh;
    float StayTime = 0.5f;

    void OnEnable() override;
    void Start() override;
    void Update() override;

    void SetTarget(GameObject* point);
    bool IsMoving() const;
    void TeleportToPos(glm::vec3 pos);
    void PlayerEnterTrigger();
    void ReachedDestination() {}
    void SetSpeed(float) {}
    void SetIsAImoving(bool on) { isAImoving = on; }

    // Walks to the lowest free waypoint of its spawner.
    void setTarget();
    bool CheckAvailibity() const;
    Routine AIWalkingRoutine(int SwitchNum);

    int currentWayPoint() const { return CurrentwayPoint; }
    bool reached() const { return reachedDestination; }
    float nextAttack() const { return nextAttackTime; }

    static constexpr float kPatrolSpeed = 3.f;
    static constexpr float kChaseSpeed = 30.f;
    static constexpr float kBiteInterval = 2.f;

private:
    PD_REGISTRY_FRIEND(ZombieAIController);
    void Chase();
    void attackPlayer();
    Routine Unparent();
    static bool Usable(const EnemyWayPoint& w) { return !w.isOccupied && w.Waypoint; }

    bool reachedDestination = false;
    float nextAttackTime = 0.f;  // seconds of game time
    bool wasKnocking = false;
    int CurrentwayPoint = 0;
};

}  // namespace pd
