#include "dinos/spawn_manager.h"

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "dinos/object_to_spawn.h"
#include "platform/types.h"

namespace pd {

Ref<SpawnManager> SpawnManager::instance;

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
