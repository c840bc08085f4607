// Along the helicopter's way: the rope volumes that retract (HeliCheck) and
// extend (HeliDown) its rope as it passes, and HelicopterMovement, another
// way of flying it between a resting point and a point over the pens, for
// scene events to call.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class ObjectStackController;

class HeliCheck : public Behaviour {
public:
    void OnTriggerEnter(GameObject* other) override;

private:
    PD_REGISTRY_FRIEND(HeliCheck);
    glm::vec3 scaleDown{1.f, 0.f, 1.f};
};

class HeliDown : public Behaviour {
public:
    void OnTriggerEnter(GameObject* other) override;

private:
    PD_REGISTRY_FRIEND(HeliDown);
    glm::vec3 scaleUp{1.f, 46.f, 1.f};
};

class HelicopterMovement : public Behaviour {
public:
    std::vector<Ref<ObjectStackController>> stacks;  // the pens it watches
    Ref<GameObject> pickPos;                         // over the pens
    Ref<GameObject> startPos;                        // where it rests

    void HeliGoDown();
    void HeliGoUp();
};

}  // namespace pd
