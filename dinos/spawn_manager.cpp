#include "dinos/spawn_manager.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "dinos/object_to_spawn.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

Ref<SpawnManager> SpawnManager::instance;

// Room for every dinosaur the scene's spawners keep, fields that open later in
// play included, so listing one then allocates nothing. Twice over: the caught
// ones stay listed until a spawner sweeps them.
void SpawnManager::OnBuilt() {
    size_t room = 0;
    if (Scene* scene = gameObject()->scene())
        scene->ForEach([&room](GameObject* o) {
            if (const ObjectToSpawn* spawner = o->GetComponent<ObjectToSpawn>())
                room += static_cast<size_t>(std::max(0, spawner->TotalObjToSpawn));
        });
    Dinos.reserve(Dinos.size() + 2 * room);
}

void SpawnManager::Awake() {
    if (!instance) instance = this;
}

void SpawnManager::DinoPickRateFaster(float by) {
    // Each purchase lowers the dinosaurs already out again.
    for (const Ref<GameObject>& d : Dinos)
        if (d) LowerCatchTime(d.get(), by);
    if (LevelManager* lm = LevelManager::instance.get()) lm->SaveInt(keys::kReducePickRate, 1);
}

PD_COMPONENT(SpawnManager, Behaviour) {
    t.Field("Dinos", &SpawnManager::Dinos);
    t.Field("noToMinusItemPickRate", &SpawnManager::noToMinusItemPickRate);
    t.Field("player", &SpawnManager::player);
    t.Op("DinoPickRateFaster", &SpawnManager::DinoPickRateFaster);
    t.Static("instance", &SpawnManager::instance);
}

}  // namespace pd
