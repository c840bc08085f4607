#include "core/resource_manager.h"

#include "platform/types.h"

namespace pd {

Ref<ResourceManager> ResourceManager::_instance;

void ResourceManager::Awake() {
    if (!_instance) _instance = this;
}

PD_COMPONENT(ResourceManager, Behaviour) {
    t.Field("startingCash", &ResourceManager::startingCash);
    t.Field("infoPanel", &ResourceManager::infoPanel);
}

}  // namespace pd
