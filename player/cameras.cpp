/*
 * Drives two kinds of camera. GameplayCamera trails its target at a fixed offset without turning,
 * and a takeover count switches it off while other code drives the view. CameraFollow stays behind
 * its target, easing yaw and height each frame from the pose its object already has.
 */
#include "player/cameras.h"

#include <cmath>

#include "platform/runtime.h"

namespace pd {

Ref<GameplayCamera> GameplayCamera::instance;

void GameplayCamera::Awake() {
    if (!instance) instance = this;
    target = FindWithTag("Player");
}

void GameplayCamera::LateUpdate() {
    if (!follow) return;
    if (GameObject* t = target.get()) gameObject()->SetPosition(t->position() + offset);
}

// Takeovers nest: after two TakeOver calls the first HandBack leaves the camera off and the second
// turns it on.
void GameplayCamera::TakeOver() {
    if (takeovers_++ == 0) SetEnabled(false);
}

void GameplayCamera::HandBack() {
    if (takeovers_ == 0) return;  // a hand-back without a takeover changes nothing
    if (--takeovers_ == 0) SetEnabled(true);
}

namespace {
float LerpAngle(float a, float b, float t) {
    // Turns the short way: from 350 to 10, -340 becomes 20, so t = 0.5 gives 360.
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    return a + d * t;
}
}  // namespace

void CameraFollow::LateUpdate() {
    GameObject* t = m_target.get();
    if (!t) return;
    GameObject* self = gameObject();
    const float dt = Time::deltaTime();
    float wantedYaw = t->eulerAngles().y;
    float wantedHeight = t->position().y + m_height;
    float yaw = LerpAngle(self->eulerAngles().y, wantedYaw, m_rotationDamping * dt);
    float height = self->position().y;
    // The share is capped at 1, so a long frame can't overshoot the wanted height.
    height = height + (wantedHeight - height) * std::fmin(1.f, std::fmax(0.f, m_heightDamping * dt));
    glm::vec3 back = EulerToQuat(glm::vec3(0.f, yaw, 0.f)) * glm::vec3(0, 0, 1);
    glm::vec3 p = t->position() - back * m_distance;
    p.y = height;
    self->SetPosition(p);
    // Aimed after the move, since the direction depends on the new position.
    self->LookAt(t->position());
}

PD_COMPONENT(GameplayCamera, Behaviour) {
    t.Field("offset", &GameplayCamera::offset);
    t.Field("follow", &GameplayCamera::follow);
    t.State("target", &GameplayCamera::target);
    t.State("takeovers", &GameplayCamera::takeovers_);
    t.Static("instance", &GameplayCamera::instance);
}
PD_COMPONENT(CameraFollow, Behaviour) {
    t.Field("m_target", &CameraFollow::m_target);
    t.Field("m_distance", &CameraFollow::m_distance);
    t.Field("m_height", &CameraFollow::m_height);
    t.Field("m_heightDamping", &CameraFollow::m_heightDamping);
    t.Field("m_rotationDamping", &CameraFollow::m_rotationDamping);
}

}  // namespace pd
