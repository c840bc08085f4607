#include "production/building_manager.h"
#include "platform/types.h"

#include "platform/runtime.h"

namespace pd {

Ref<BuildingManager> BuildingManager::_instance;

void BuildingManager::Awake() {
    // A registry of an unloaded scene is gone, so the reference reads empty.
    if (!_instance) {
        _instance = this;
        return;
    }
    if (_instance.get() != this) Destroy(gameObject());
}

PD_COMPONENT(BuildingManager, Behaviour) {
    t.State("paint", &BuildingManager::paint);
    t.State("cloth", &BuildingManager::cloth);
    t.State("pole", &BuildingManager::pole);
    t.Op("AddShopBuilding", &BuildingManager::AddShopBuilding);
    t.Static("_instance", &BuildingManager::_instance);
}

}  // namespace pd
