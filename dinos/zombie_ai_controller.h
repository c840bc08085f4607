// A dinosaur's behaviour: wandering between its spawner's waypoints, posing,
// chasing and biting the truck.
#pragma once
#include "platform/object.h"

namespace pd {

class ZombieAIController : public Behaviour {
public:
    Ref<GameObject> ParentSpawnObj;  // the spawner that made it
};

}  // namespace pd
