/*
 * Creates dinosaurs through coroutines, in one of two ways chosen in Start. An enemy spawner
 * releases one on a timer and takes it away again. Any other spawner runs SpawnLoop, which sweeps
 * out the references to dinosaurs that are gone and lets SpawnRun create what is missing; the
 * player leaving the trigger or the refill watch starts it again. The size of ObjSpawned is the
 * count of dinosaurs present, so it must be swept before it is compared with TotalObjToSpawn.
 */
#include "dinos/object_to_spawn.h"

#include <algorithm>
#include <string>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "dinos/spawn_manager.h"
#include "dinos/zombie_ai_controller.h"
#include "platform/content.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace pd {

namespace {

// The search includes inactive objects because templates are stored inactive and a fresh copy is
// still inactive when its spawner is set.
ZombieAIController* AiOf(GameObject* dino) {
    return dino ? dino->GetComponentInChildren<ZombieAIController>(true) : nullptr;
}

// The value 1 is saved by SpawnManager::DinoPickRateFaster at the purchase. Without a level
// manager the upgrade counts as not bought.
bool PickRateBought() {
    LevelManager* lm = LevelManager::instance.get();
    return lm && lm->GetInt(keys::kReducePickRate) == 1;
}

}  // namespace

void LowerCatchTime(GameObject* dino, float by) {
    if (dino) CatchTimeLowered().Raise(dino, by);
}

Signal<GameObject*, float>& CatchTimeLowered() {
    // A local static is built on the first call, so a listener that connects during static
    // initialisation finds it ready.
    static Signal<GameObject*, float> signal;
    return signal;
}

void ObjectToSpawn::Sweep(std::vector<Ref<GameObject>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<GameObject>& d) { return !d; }), list.end());
}

size_t ObjectToSpawn::MakeRoom() {
    // A negative total becomes 0 first; cast directly to size_t it would turn into an enormous
    // reservation.
    const auto room = static_cast<size_t>(std::max(0, TotalObjToSpawn));
    ObjSpawned.reserve(room);
    return room;
}

void ObjectToSpawn::Start() {
    // Room was made when the scene was built, for the spawn manager's list too;
    // a spawner copied in play may still need some.
    const size_t room = MakeRoom();
    // reserve takes a total capacity, so the current size is added: 12 listed and room for 5 asks
    // for 17.
    if (SpawnManager* m = SpawnManager::instance.get()) m->Dinos.reserve(m->Dinos.size() + room);
    if (isEnemyDino) {
        StartCoroutine(StartSpawningEnemyDino());
        return;
    }
    if (SpawnParticle) SpawnParticle->Stop();
    StartCoroutine(SpawnLoop());
    if (!isStart) StartCoroutine(RefillWatch());
}

void ObjectToSpawn::OnTriggerExit(GameObject* other) {
    if (other && other->CompareTag("Player")) StartCoroutine(SpawnLoop());
}

Routine ObjectToSpawn::SpawnLoop() {
    CheckBedCount();
    co_await Wait(0.5f);
    // Caught dinosaurs still take up entries until this point. With 5 wanted, 5 listed and 2 of
    // them caught, the list shrinks to 3 and SpawnRun creates 2.
    Sweep(ObjSpawned);
    if (SpawnManager* m = SpawnManager::instance.get()) Sweep(m->Dinos);
    co_await Wait(0.5f);
    StartCoroutine(SpawnRun(isTutDino));
}

// Creates the missing dinosaurs, one per frame. Tutorial dinosaurs all start
// on the first waypoint.
Routine ObjectToSpawn::SpawnRun(bool tutorial) {
    const int missing = TotalObjToSpawn - static_cast<int>(ObjSpawned.size());
    for (int i = 0; i < missing; ++i) {
        // Tested again on each pass because the routine is suspended between passes and the lists
        // may change meanwhile. The draws below need both to be non-empty.
        if (!CanSpawn()) co_return;  // nothing to draw from
        const int b = GameRandom().Range(0, static_cast<int>(Patients.size()));
        const int c = GameRandom().Range(0, static_cast<int>(PatientWayPoint.size()));
        GameObject* original = Patients[b].get();
        GameObject* point = PatientWayPoint[tutorial ? 0 : c].Waypoint.get();
        if (!original || !point) continue;  // a hole in the scene data spawns nothing
        if (SpawnParticle) SpawnParticle->Stop();
        // glm::quat takes w first, so this is the identity: no rotation.
        GameObject* made = Instantiate(original, point->position(), glm::quat(1.f, 0.f, 0.f, 0.f));
        if (!made) continue;
        // Covers dinosaurs created after the purchase. Those listed at the time of purchase are
        // lowered by DinoPickRateFaster.
        if (PickRateBought() && playerData) LowerCatchTime(made, playerData->NoToReducePickRate);
        made->SetName("Dino " + std::to_string(i));
        if (SpawnigPos) made->SetParent(SpawnigPos.get());
        if (SpawnParticle) SpawnParticle->Play();
        // The wait below may outlast the new object. The Ref then reads as none and the pass is
        // skipped, where the raw pointer would dangle.
        Ref<GameObject> dino = made;
        co_await Wait(0.f);
        if (!dino) continue;
        // The dinosaur's scene start must already find its spawner.
        if (ZombieAIController* ai = AiOf(dino.get())) ai->ParentSpawnObj = this;
        dino->SetActive(true);
        ObjSpawned.push_back(dino);
        if (SpawnManager* m = SpawnManager::instance.get()) m->Dinos.push_back(dino);
    }
}

Routine ObjectToSpawn::RefillWatch() {
    Sweep(ObjSpawned);
    // SpawnLoop, started just before by Start, waits a second before it creates anything. Checking
    // at once would find the list still short and start a second loop.
    co_await Wait(3.f);
    for (;;) {
        if (CanSpawn() && TotalObjToSpawn - static_cast<int>(ObjSpawned.size()) > 0) StartCoroutine(SpawnLoop());
        // The sweep follows the check, so a dinosaur caught between two checks normally counts as
        // missing at the one after the next sweep.
        Sweep(ObjSpawned);
        co_await Wait(3.f);
    }
}

Routine ObjectToSpawn::StartSpawningEnemyDino() {
    for (;;) {
        // The wait comes first, so no enemy appears during the first 300 seconds. ReleaseEnemy
        // runs as its own routine; awaiting it here would add its 41 seconds to every interval.
        co_await Wait(kEnemyInterval);
        StartCoroutine(ReleaseEnemy());
    }
}

Routine ObjectToSpawn::ReleaseEnemy() {
    if (PatientWayPoint.empty() || Patients.empty()) co_return;
    const int a = GameRandom().Range(0, static_cast<int>(PatientWayPoint.size()));
    GameObject* original = Patients[0].get();
    GameObject* point = PatientWayPoint[a].Waypoint.get();
    if (!original || !point) co_return;
    GameObject* made = Instantiate(original, point->position(), glm::quat(1.f, 0.f, 0.f, 0.f));
    if (!made) co_return;
    Ref<GameObject> dino = made;

    Ref<GameObject> sign = dangerSign;
    if (GameObject* bar = playerHealthBar.get()) {
        bar->SetActive(true);
        // The previous release shrank the bar to zero, so its full size has to be restored before
        // the punch.
        bar->SetLocalScale(scale);
        // The sign follows once the punch has finished. It is captured as a Ref because it may be
        // gone by then; without a health bar it is shown immediately.
        DoPunchScale(bar, scale, 0.7f, 1, 1.f).OnComplete([sign] {
            if (sign) sign->SetActive(true);
        });
    } else if (sign) {
        sign->SetActive(true);
    }

    if (SpawnigPos) made->SetParent(SpawnigPos.get());
    if (ZombieAIController* ai = AiOf(made)) ai->ParentSpawnObj = this;
    made->SetActive(true);
    ObjSpawned.push_back(dino);

    co_await Wait(kEnemyTime);
    // The dinosaur is looked up again after the 40 seconds. If it is already gone, AiOf gets null
    // and returns null, and the effect is skipped.
    if (ZombieAIController* ai = AiOf(dino.get())) {
        if (ai->dinoMesh) ai->dinoMesh->SetActive(false);
        if (ai->enemyDinoDissaperEffect) ai->enemyDinoDissaperEffect->Play();
    }
    // Leaves the disappearing effect a second to play with the mesh hidden, since destroying the
    // dinosaur would end it.
    co_await Wait(1.f);
    if (dino) Destroy(dino.get());
    // Gone early or not, the warnings go with it.
    if (dangerSign) dangerSign->SetActive(false);
    if (GameObject* bar = playerHealthBar.get()) {
        Ref<GameObject> barRef = bar;
        DoScale(bar, 0.f, 0.7f).OnComplete([barRef] {
            // The bar is switched off only after it has shrunk, so that the shrinking is seen.
            if (barRef) barRef->SetActive(false);
        });
    }
}

PD_COMPONENT(ObjectToSpawn, Behaviour) {
    t.Field("playerData", &ObjectToSpawn::playerData);
    t.Field("TotalObjToSpawn", &ObjectToSpawn::TotalObjToSpawn);
    t.Field("ObjSpawned", &ObjectToSpawn::ObjSpawned);
    t.Field("Patients", &ObjectToSpawn::Patients);
    t.Field("SpawnParticle", &ObjectToSpawn::SpawnParticle);
    t.Field("SpawnigPos", &ObjectToSpawn::SpawnigPos);
    t.Field("PatientWayPoint", &ObjectToSpawn::PatientWayPoint);
    t.Field("isStart", &ObjectToSpawn::isStart);
    t.Field("isEnemyDino", &ObjectToSpawn::isEnemyDino);
    t.Field("isTutDino", &ObjectToSpawn::isTutDino);
    t.Field("playerHealthBar", &ObjectToSpawn::playerHealthBar);
    t.Field("dangerSign", &ObjectToSpawn::dangerSign);
    t.Op("CheckBedCount", &ObjectToSpawn::CheckBedCount);
    // Coroutines are registered with RoutineOp, plain methods with Op.
    t.RoutineOp("SpawnLoop", &ObjectToSpawn::SpawnLoop);
    t.RoutineOp("StartSpawningEnemyDino", &ObjectToSpawn::StartSpawningEnemyDino);
}
PD_COUNT_LIMIT(ObjectToSpawn, TotalObjToSpawn, 1000);

}  // namespace pd
