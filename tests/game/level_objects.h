// The level-wide objects every purchase test needs: design events, the store
// wrapper, the building registry and the cash manager with its two texts.
#pragma once
#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "flow/service_startup.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "production/building_manager.h"

namespace pd::testing {

inline ResourceManager* MakeLevelObjects(Runtime& rt) {
    GameObject* level = rt.CreateObject("Level");
    level->AddComponent<GAEventManager>();
    level->AddComponent<LevelManager>();
    level->AddComponent<BuildingManager>();
    GameObject* c = rt.CreateObject("Cash");
    ResourceManager* cash = c->AddComponent<ResourceManager>();
    cash->cashText = rt.CreateObject("CashText", c)->AddComponent<Text>();
    cash->CareerLevelText = rt.CreateObject("CareerText", c)->AddComponent<Text>();
    return cash;
}

}  // namespace pd::testing
