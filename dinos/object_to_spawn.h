// Dinosaur spawners: a trigger volume, waypoints and templates. A normal
// spawner keeps its dinosaurs topped up, a tutorial spawner puts them all on
// its first waypoint, an enemy spawner lets one aggressive dinosaur out every
// five minutes.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/effects.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/signal.h"
#include "platform/types.h"
#include "player/player_data.h"

namespace pd {

// A point dinosaurs appear at and walk between. A dinosaur marks the one it
// walks to, so the next dinosaur of the spawner picks another.
struct EnemyWayPoint {
    Ref<GameObject> Waypoint;
    bool isOccupied = false;
    static void Describe(StructBuilder<EnemyWayPoint>& f) {
        f.Field("Waypoint", &EnemyWayPoint::Waypoint);
        f.Field("isOccupied", &EnemyWayPoint::isOccupied);
    }
};

class ObjectToSpawn : public Behaviour {
public:
    Ref<PlayerData> playerData;
    int TotalObjToSpawn = 0;
    std::vector<Ref<GameObject>> ObjSpawned;  // ours; caught ones read as none until swept
    std::vector<Ref<GameObject>> Patients;    // templates, stored inactive
    Ref<ParticleSystem> SpawnParticle;
    Ref<GameObject> SpawnigPos;
    std::vector<EnemyWayPoint> PatientWayPoint;
    // True unless a level switches on the refill watch by setting it false.
    bool isStart = true;
    bool isEnemyDino = false;
    bool isTutDino = false;
    Ref<GameObject> playerHealthBar;
    Ref<GameObject> dangerSign;

    void OnBuilt() override { MakeRoom(); }
    void Start() override;
    void OnTriggerExit(GameObject* other) override;

    Routine StartSpawningEnemyDino();
    Routine SpawnLoop();
    void CheckBedCount() {}

    // Templates and waypoints to spawn with; without both a spawner stays empty.
    bool CanSpawn() const { return !Patients.empty() && !PatientWayPoint.empty(); }
    static void Sweep(std::vector<Ref<GameObject>>& list);

    static constexpr float kEnemyInterval = 300.f;
    static constexpr float kEnemyTime = 40.f;

private:
    // Gives the list of dinosaurs room for all this spawner keeps; how many that is.
    size_t MakeRoom();
    Routine SpawnRun(bool tutorial);
    Routine RefillWatch();
    Routine ReleaseEnemy();
    glm::vec3 scale{2.56f, 2.56f, 2.56f};  // the health bar's shown size and punch
};

// Lowers a dinosaur's catching time by `by`, never below zero.
void LowerCatchTime(GameObject* dino, float by);
// The catching time is the station's: stations connect here to lower it.
Signal<GameObject*, float>& CatchTimeLowered();

}  // namespace pd
