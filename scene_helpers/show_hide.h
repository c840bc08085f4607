// Small helpers that show, hide, restore or destroy scene objects when their
// own object is enabled, disabled or entered.
#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

// Puts back the size of its first enabling whenever it is disabled, undoing
// what a pop-in tween left behind.
class ObjectDisableSetScale : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    PD_REGISTRY_FRIEND(ObjectDisableSetScale);
    glm::vec3 originalScale{0.f};
    bool assignedFirstTime = false;
};

// Destroys `TargetObject` when disabled.
class OnDisableDestroyObject : public Behaviour {
public:
    Ref<GameObject> TargetObject;
    void OnDisable() override;
};

// When enabled: shows every object of the first list, then hides every
// object of the second.
class OnEnableObjManipulation : public Behaviour {
public:
    std::vector<Ref<GameObject>> ObjectsToEnable, ObjectsToDisable;
    void OnEnable() override;
};

// When enabled: shows and hides objects each after its own delay. An object
// listed twice takes the delay of its first entry; a delay list shorter than
// its objects counts 0 s for the rest.
class ManipulateObjectOnEnable : public Behaviour {
public:
    std::vector<Ref<GameObject>> ObjectsToEnable;
    std::vector<float> timeToEnable;
    std::vector<Ref<GameObject>> ObjectsToDisable;
    std::vector<float> timeToDisable;
    void OnEnable() override;

private:
    Routine SetLater(Ref<GameObject> target, float seconds, bool active);
    void Schedule(const std::vector<Ref<GameObject>>& objects, const std::vector<float>& delays, bool active);
};

// Hides its own object when something tagged `ObjNameToIntract` enters its
// trigger volume (tags compared exactly, letter case included).
class OnEnterDisable : public Behaviour {
public:
    std::string ObjNameToIntract;
    void OnTriggerEnter(GameObject* other) override;
};

// The delay of `objects[index]`: its first entry's, 0 s past the end of `delays`.
float DelayOfFirstEntry(const std::vector<Ref<GameObject>>& objects, const std::vector<float>& delays, size_t index);

}  // namespace pd
