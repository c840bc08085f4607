/*
 * Drives one dinosaur frame by frame: sensing and biting the truck if it is an enemy, then walking
 * its current waypoint and posing on arrival. The cycle runs from setTarget, which claims a
 * waypoint, to Update, which notices the arrival and starts AIWalkingRoutine, which holds a pose
 * and calls setTarget again. For enemies Chase interrupts this by redirecting the agent, and
 * stopLoop tells Update when to go back to patrolling. The isOccupied marks live in the spawner's
 * waypoint list, so they are shared by whatever else uses that spawner.
 */
#include "dinos/zombie_ai_controller.h"

#include <glm/geometric.hpp>

#include "dinos/spawn_manager.h"
#include "platform/game_time.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/random.h"
#include "platform/types.h"
#include "player/player_controller.h"

namespace pd {

namespace {

void SetPose(Animator* anim, const char* name, bool on) {
    if (anim) anim->SetBool(name, on);
}

}  // namespace

void ZombieAIController::OnEnable() {
    if (!CheckZombieforSpawing) log::Info("In if");
}

void ZombieAIController::Start() {
    // The agent has to be enabled first, because setTarget sends a destination only to an enabled
    // agent.
    if (agent) agent->SetEnabled(true);
    if (CheckZombieforSpawing) setTarget();
    StartCoroutine(Unparent());
}

// Hand-placed dinosaurs leave their holder for the scene root.
Routine ZombieAIController::Unparent() {
    // A spawned dinosaur keeps its parent; the routine ends here for it.
    if (CheckZombieforSpawing) co_return;
    co_await Wait(0.01f);
    gameObject()->SetParent(nullptr);
}

void ZombieAIController::Update() {
    GameObject* self = gameObject();
    if (isEnemyDino) {
        const glm::vec3 at = self->position();
        const uint32_t mask = MaskOf(whatIsPlayer);
        playerInSightRange = physics::CheckSphere(at, sightRange, mask);
        playerInAttackRange = physics::CheckSphere(at, attackRange, mask);
        // setTarget sets stopLoop and Chase clears it, so this runs once after each chase and not
        // on every frame without the truck. Since stopLoop starts false, an enemy that has not yet
        // picked a waypoint gets one here too.
        if (!playerInSightRange && !playerInAttackRange && !stopLoop) setTarget();  // lost it: patrol again
        if (playerInSightRange && !playerInAttackRange) Chase();
        // In biting range Chase is no longer called, so the agent keeps the last destination it
        // was given. Biting needs both flags, so an attackRange larger than sightRange gains
        // nothing beyond the sight radius.
        if (playerInSightRange && playerInAttackRange) {
            const float now = Time::time();
            // The truck it chases is the truck it bites.
            SpawnManager* m = SpawnManager::instance.get();
            GameObject* truckObj = m ? m->player.get() : nullptr;
            PlayerController* truck = truckObj ? truckObj->GetComponent<PlayerController>() : nullptr;
            // nextAttackTime starts at 0, so the first bite is not delayed. After a bite at 10.0 s
            // the next comes on the first frame at or after 12.0 s. The time moves on only when a
            // bite is made, so waiting without a truck costs nothing.
            if (now >= nextAttackTime && truck && truck->currentHealth >= 0) {
                attackPlayer();
                nextAttackTime = now + kBiteInterval;
            }
        }
    }

    if (!target) return;
    if (!reachedDestination) {
        // Without an agent the stopping distance is 0, and arrival then needs exactly the target's
        // position.
        const float stop = agent ? agent->stoppingDistance : 0.f;
        if (glm::distance(self->position(), target->position()) <= stop) {
            // Set before the routine starts, so that one arrival starts one routine; setTarget or
            // SetTarget clears it for the next walk.
            reachedDestination = true;
            StartCoroutine(AIWalkingRoutine(GameRandom().Range(0, 2)));  // roar or scratch
        }
        return;
    }
    Animator* a = anim.get();
    if (!a) return;
    if (isAImoving) {
        // isAImoving forces the idle pose and switches Knocking off, so an earlier Knocking is
        // remembered here. When isAImoving goes false again, the next branch brings Knocking back
        // instead of Walking.
        if (a->GetBool("Knocking")) wasKnocking = true;
        a->SetBool("Walking", false);
        a->SetBool("Idle", true);
        a->SetBool("Knocking", false);
    } else if (wasKnocking) {
        a->SetBool("Walking", false);
        a->SetBool("Idle", false);
        a->SetBool("Knocking", true);
    } else {
        a->SetBool("Walking", true);
        a->SetBool("Idle", false);
    }
}

// Called on every frame with the truck in sight but out of biting range, so the destination keeps
// up with the moving truck. It leaves target and the claimed waypoint alone; setTarget later puts
// back the patrol speed and the normal animation speed.
void ZombieAIController::Chase() {
    stopLoop = false;
    if (anim) anim->speed = 2.f;
    if (!agent) return;
    agent->speed = kChaseSpeed;
    SpawnManager* m = SpawnManager::instance.get();
    if (m && m->player) agent->SetDestination(m->player->position());
}

// The animation plays even without an attackPoint, but damage needs one. The hit sphere sits at
// attackPoint with its own radius and the enemyLayers mask, apart from the whatIsPlayer checks
// that decided to attack.
void ZombieAIController::attackPlayer() {
    if (anim) anim->SetTrigger("attack");
    if (!attackPoint) return;
    std::vector<Collider*> hits;
    physics::OverlapSphere(attackPoint->position(), attackPointAttackRange, hits, MaskOf(enemyLayers));
    // Handles first: a bite may end the truck, and its volumes with it.
    std::vector<Ref<PlayerController>> bitten;
    for (Collider* c : hits)
        if (c && c->gameObject())
            if (auto* pc = c->gameObject()->GetComponent<PlayerController>()) bitten.emplace_back(pc);
    for (const Ref<PlayerController>& pc : bitten) {
        if (!pc) continue;
        pc->TakeDamage(damage);
        // The handle is tested again because TakeDamage may have ended the truck.
        if (pc && pc->hit) pc->hit->Play();
    }
}

// False also for a missing spawner or an empty list, which setTarget relies on before it scans for
// an index.
bool ZombieAIController::CheckAvailibity() const {
    const ObjectToSpawn* sp = ParentSpawnObj.get();
    if (!sp) return false;
    for (const EnemyWayPoint& w : sp->PatientWayPoint)
        if (Usable(w)) return true;
    return false;
}

void ZombieAIController::setTarget() {
    bool freedAll = false;
    // At most two passes: the second happens only after the marks were cleared, and freedAll ends
    // it if there is still nothing usable.
    for (;;) {
        if (isEnemyDino) {
            if (anim) anim->speed = 1.f;
            if (agent) agent->speed = kPatrolSpeed;
        }
        stopLoop = true;
        ObjectToSpawn* sp = ParentSpawnObj.get();
        if (!sp) return;
        std::vector<EnemyWayPoint>& points = sp->PatientWayPoint;
        if (!CheckAvailibity()) {
            // All taken: free them all and look once more. A spawner without a
            // usable point leaves the dinosaur where it stands.
            if (freedAll) return;
            // This also clears marks set by other dinosaurs of the same spawner, so two may then
            // head for one point.
            for (EnemyWayPoint& w : points) w.isOccupied = false;
            freedAll = true;
            continue;
        }
        // The scan has no end check; CheckAvailibity has just proved that a usable point exists.
        int i = 0;
        while (!Usable(points[i])) ++i;
        EnemyWayPoint& w = points[i];
        if (agent && agent->enabled()) agent->SetDestination(w.Waypoint->position());
        target = w.Waypoint;
        // The new point is claimed before the old one is released below, so the point just left is
        // not picked again at once. With three points, one dinosaur goes 0, 1, 2, then back to 1
        // and 2 in turn, as 0 stays marked. With two points it goes 0, 1, finds both taken, frees
        // them and returns to 0.
        w.isOccupied = true;
        reachedDestination = false;
        // Waypoint 0 stays marked until everything is freed.
        if (CurrentwayPoint >= 1 && CurrentwayPoint < static_cast<int>(points.size()))
            points[CurrentwayPoint].isOccupied = false;
        CurrentwayPoint = i;
        return;
    }
}

// Numbers 0 to 2 hold one pose for StayTime seconds, 3 drops every pose without waiting, and any
// other number changes no pose. Each of these paths ends by picking the next waypoint.
Routine ZombieAIController::AIWalkingRoutine(int SwitchNum) {
    static const char* const kPoses[] = {"Roar", "Scratch", "Hearing"};
    if (SwitchNum >= 0 && SwitchNum <= 2) {
        const char* pose = kPoses[SwitchNum];
        co_await NextFrame();
        SetPose(anim.get(), "Walking", false);
        SetPose(anim.get(), pose, true);
        co_await Wait(StayTime);
        SetPose(anim.get(), "Walking", true);
        SetPose(anim.get(), pose, false);
    } else if (SwitchNum == 3) {
        SetPose(anim.get(), "Walking", true);
        SetPose(anim.get(), "Hearing", false);
        SetPose(anim.get(), "Scratch", false);
        SetPose(anim.get(), "Roar", false);
    }
    setTarget();
}

// Sends the dinosaur to a point from outside the patrol. The waypoint marks and CurrentwayPoint
// stay as they are, and a null point makes Update stop after its enemy part.
void ZombieAIController::SetTarget(GameObject* point) {
    target = point;
    reachedDestination = false;
    if (point && agent && agent->enabled()) agent->SetDestination(point->position());
}

bool ZombieAIController::IsMoving() const { return agent && glm::length(agent->velocity()) > 0.f; }

void ZombieAIController::TeleportToPos(glm::vec3 pos) {
    if (agent) agent->Warp(pos);
}

// Cuts a pose short: number 3 clears the poses and moves on to a waypoint. A dinosaur that is in
// none of the three poses is not disturbed.
void ZombieAIController::PlayerEnterTrigger() {
    Animator* a = anim.get();
    if (a && (a->GetBool("Roar") || a->GetBool("Scratch") || a->GetBool("Hearing")))
        StartCoroutine(AIWalkingRoutine(3));
}

PD_COMPONENT(ZombieAIController, Behaviour) {
    t.Field("target", &ZombieAIController::target);
    t.Field("anim", &ZombieAIController::anim);
    t.Field("agent", &ZombieAIController::agent);
    t.Field("CheckZombieforSpawing", &ZombieAIController::CheckZombieforSpawing);
    t.Field("ParentSpawnObj", &ZombieAIController::ParentSpawnObj);
    t.Field("isAImoving", &ZombieAIController::isAImoving);
    t.Field("isEnemyDino", &ZombieAIController::isEnemyDino);
    t.Field("attackPoint", &ZombieAIController::attackPoint);
    t.Field("enemyLayers", &ZombieAIController::enemyLayers);
    t.Field("damage", &ZombieAIController::damage);
    t.Field("sightRange", &ZombieAIController::sightRange);
    t.Field("attackRange", &ZombieAIController::attackRange);
    t.Field("attackPointAttackRange", &ZombieAIController::attackPointAttackRange);
    // For an enemy, Update overwrites both range flags every frame, so values set from elsewhere
    // do not last.
    t.Field("playerInSightRange", &ZombieAIController::playerInSightRange);
    t.Field("playerInAttackRange", &ZombieAIController::playerInAttackRange);
    t.Field("stopLoop", &ZombieAIController::stopLoop);
    t.Field("whatIsPlayer", &ZombieAIController::whatIsPlayer);
    t.Field("enemyDinoDissaperEffect", &ZombieAIController::enemyDinoDissaperEffect);
    t.Field("dinoMesh", &ZombieAIController::dinoMesh);
    t.Field("StayTime", &ZombieAIController::StayTime);
    t.Op("SetTarget", &ZombieAIController::SetTarget);
    t.Op("TeleportToPos", &ZombieAIController::TeleportToPos);
    t.Op("PlayerEnterTrigger", &ZombieAIController::PlayerEnterTrigger);
    t.Op("ReachedDestination", &ZombieAIController::ReachedDestination);
    t.Op("SetSpeed", &ZombieAIController::SetSpeed);
    t.Op("SetIsAImoving", &ZombieAIController::SetIsAImoving);
    t.State("reachedDestination", &ZombieAIController::reachedDestination);
    t.State("nextAttackTime", &ZombieAIController::nextAttackTime);
    t.State("wasKnocking", &ZombieAIController::wasKnocking);
    t.State("CurrentwayPoint", &ZombieAIController::CurrentwayPoint);
}

}  // namespace pd
