// Trigger zones: the one way a station learns that somebody arrived or left.
// The zone filters visitors by tag, plays a small grow or shrink of its own
// object and raises events that scene data binds to the station's handlers.
#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/event.h"
#include "platform/object.h"

namespace pd {

using ObjectEnterEvent = Event<GameObject*>;  // carries the visitor
using ShowPopupEvent = Event<glm::vec3>;      // carries where a popup appears

class PopupDetailShower : public Behaviour {
public:
    std::vector<std::string> objectsToInteractWith;  // tags that may enter
    glm::vec3 offset{0.f};
    bool playAnim = true;
    glm::vec3 initialScale{1.f};
    glm::vec3 onEnterScale{1.f};
    ShowPopupEvent OnShowNotification;
    ObjectEnterEvent OnPlayerEnter;
    ObjectEnterEvent OnPlayerLeave;

    void Start() override;
    void OnTriggerEnter(GameObject* other) override;
    void OnTriggerExit(GameObject* other) override;

    void OnPlayerEnterCollider(GameObject* other);
    void OnZombieEnterCollider(GameObject* other);
    void MonsterEnterCollider(GameObject* other);
    void OnPlayerExitCollider(GameObject* other);
    void OnMonsterExitCollider(GameObject* other);

private:
    void Grow();
};

}  // namespace pd
