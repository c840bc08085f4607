// The level camera keeps a fixed offset from the truck after every frame's
// movement; tours take it over by disabling it. CameraFollow is a damped
// chase camera for scenes that want one.
#pragma once
#include <glm/vec3.hpp>

#include "platform/object.h"

namespace pd {

class GameplayCamera : public Behaviour {
public:
    static Ref<GameplayCamera> instance;
    static GameplayCamera* Instance() { return instance.get(); }
    Ref<GameObject> target;
    glm::vec3 offset{0.f};
    bool follow = true;

    void Awake() override;
    void LateUpdate() override;

    // Tours take the camera over by count: the follow behaviour is off while
    // any tour holds it and comes back (snapping behind the truck) only when
    // the last one hands it back, however the tours overlap.
    void TakeOver();
    void HandBack();
    bool taken() const { return takeovers_ > 0; }

private:
    PD_REGISTRY_FRIEND(GameplayCamera);
    int takeovers_ = 0;
};

class CameraFollow : public Behaviour {
public:
    Ref<GameObject> m_target;
    float m_distance = 10.f;
    float m_height = 5.f;
    float m_heightDamping = 2.f;
    float m_rotationDamping = 3.f;

    void LateUpdate() override;
};

}  // namespace pd
