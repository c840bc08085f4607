/*
 * Drives the truck from the joystick in the fixed step and keeps its live speed, load and catching
 * range beside the PlayerData record. Start copies the restored record into the live fields, the
 * health bar, the stack controller and the range collider, and movement then reads the live
 * fields. Some later changes are written to both sides and others to the live side alone. Bites
 * lower the health until a single Death routine starts.
 */
#include "player/player_controller.h"

#include <cmath>

#include "flow/fade_scene.h"
#include "player/player_stack_controller.h"
#include "platform/gmath.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/text_format.h"
#include "platform/tween.h"

namespace pd {

// Fills the bar completely, as at the start of a life. The maximum goes in first so that the new
// value does not meet the old limit.
void HealthBar::SetMaxHealth(int health) {
    if (Slider* s = slider.get()) {
        s->maxValue = static_cast<float>(health);
        s->SetValue(static_cast<float>(health));
    }
}

void HealthBar::SetHealth(int health) {
    if (Slider* s = slider.get()) s->SetValue(static_cast<float>(health));
}

Ref<Hit> Hit::instance;

// The first Hit to wake becomes the one TakeDamage reaches; a later one leaves a set instance
// alone.
void Hit::Awake() {
    if (!instance) instance = this;
}

void Hit::HitFade() {
    log::Error("in HitFade");
    if (Animator* a = anim.get()) a->SetTrigger("hit");
}

void PlayerController::Awake() {
    // What earlier runs bought comes back before the truck copies its record.
    if (PlayerData* data = playerData.get()) data->RestoreSaved();
}

void PlayerController::Start() {
    if (truck) truck->SetActive(true);
    PlayerData* data = playerData.get();
    if (data) {
        data->RestoreSaved();  // a truck made in code gets its record after its creation
        maxHealth = currentHealth = data->playerHealth;
        if (healthBar) healthBar->SetMaxHealth(data->playerHealth);
        forwardSpeed = data->speed;
        stack = data->stack;
        if (playerStackController) playerStackController->maxObjectsToStore = stack;
        if (RangeCollider) RangeCollider->SetRadius(data->Range);
        if (RangeSprite) RangeSprite->SetLocalScale(glm::vec3(data->Range));
    }
    // Remembered as the resting view, to which FixedUpdate eases back when the stick is released.
    if (GPCamera) FOV = GPCamera->fieldOfView;
}

void PlayerController::FixedUpdate() {
    Rigidbody* body = rb.get();
    Joystick* stick = joystick.get();
    if (!stick) {
        if (body) {
            body->SetVelocity(glm::vec3(0.f));
            body->SetAngularVelocity(glm::vec3(0.f));
        }
        return;
    }
    const float h = stick->Horizontal();
    const float v = stick->Vertical();
    // Squared deflection, which spares a square root: h 0.06 and v 0.08 give 0.01, the edge that
    // still rests.
    const float m = h * h + v * v;
    // A deflection of exactly 0.1 rests; the slack absorbs float rounding of 0.1 squared.
    if (m > 0.01f * (1.f + 1e-5f)) {
        if (body) {
            // Vertical speed is kept so that steering does not cancel a fall; the resting branch
            // zeroes it with the rest.
            glm::vec3 vel = body->velocity();
            body->SetVelocity(glm::vec3(h * forwardSpeed, vel.y, v * forwardSpeed));
        }
        // Stick up faces world +Z, stick right faces +X.
        gameObject()->SetRotation(EulerToQuat(glm::vec3(0.f, gm::Atan2(h, v) * 57.29578f, 0.f)));
        // check marks that the moving view is in force, so a tween starts once per change between
        // rest and motion, not on every fixed step.
        if (!check) {
            if (Camera* cam = GPCamera.get()) DoFloat(cam, &cam->fieldOfView, PanFOV, 0.7f);
            check = true;
        }
    } else {
        if (body) {
            body->SetVelocity(glm::vec3(0.f));
            body->SetAngularVelocity(glm::vec3(0.f));
        }
        if (check) {
            if (Camera* cam = GPCamera.get()) DoFloat(cam, &cam->fieldOfView, FOV, 0.7f);
            check = false;
        }
    }
    // Spin follows the squared deflection: with a fixed step of 0.02 s, full deflection gives 20
    // and half gives 5.
    const float spin = Time::fixedDeltaTime() * m * 1000.f;
    for (auto& w : rotationObjects)
        if (GameObject* o = w.get()) o->RotateAround(glm::vec3(1, 0, 0), spin);
}

// Adds differences, not totals, so speed gained through SpeedUp survives an upgrade. The record is
// not written here because PlayerHolder::Complete passes on what it has already gained. A range
// change builds on the collider's present radius: 4 plus 0.5 gives 4.5 for collider and sprite.
void PlayerController::TakeRecordChange(float speedBy, int stackBy, float rangeBy) {
    forwardSpeed += speedBy;
    stack += stackBy;
    if (playerStackController) playerStackController->maxObjectsToStore = stack;
    if (rangeBy != 0.f && RangeCollider) {
        const float r = RangeCollider->radius() + rangeBy;
        RangeCollider->SetRadius(r);
        if (RangeSprite) RangeSprite->SetLocalScale(glm::vec3(r));
    }
}

void PlayerController::StopMovement() {
    if (Rigidbody* body = rb.get()) {
        body->SetVelocity(glm::vec3(0.f));
        body->SetAngularVelocity(glm::vec3(0.f));
    }
}

// The record receives the live total, not just the step: a truck at 6 after SpeedUp from 5 stores
// 8 when given 2.
void PlayerController::UpdateSpeed(int Speed) {
    forwardSpeed += static_cast<float>(Speed);
    if (playerData) playerData->speed = forwardSpeed;
}

void PlayerController::UpdateStack(int Stack) {
    stack += Stack;
    if (playerStackController) playerStackController->maxObjectsToStore = stack;
    if (playerData) playerData->stack = stack;
}

// The collider holds the live range, so without one nothing changes, the record included.
void PlayerController::UpdateRange(float Range) {
    if (!RangeCollider) return;
    float r = RangeCollider->radius() + Range;
    RangeCollider->SetRadius(r);
    if (RangeSprite) RangeSprite->SetLocalScale(glm::vec3(r));
    if (playerData) playerData->Range = r;
}

void PlayerController::TakeDamage(int damage) {
    if (Hit* h = Hit::instance.get()) h->HitFade();
    // Not clamped: a bite of 15 on health 10 leaves -5, which counts as dead and goes to the bar
    // as it is.
    currentHealth -= damage;
    haptics::Medium();
    if (Camera* main = Camera::main()) DoShakeRotation(main->gameObject(), 0.3f, glm::vec3(5.f), 1, 90.f, true);
    // The truck dies once: later bites still flash, vibrate and shake.
    if (currentHealth <= 0 && !deathStarted_) {
        // Set before the routine starts, so no later call can start a second one.
        deathStarted_ = true;
        StartCoroutine(Death());
    }
    if (healthBar) healthBar->SetHealth(currentHealth);
}

Routine PlayerController::Death() {
    if (explosion) explosion->Play();
    if (truck) truck->SetActive(false);
    if (FadeScene* f = FadeScene::instance.get()) f->FadeToLevel(0);
    co_await Wait(1.f);
}

// Changes the live speed only, as SpeedDown does; the next Start reads the record again and drops
// the step unless UpdateSpeed has stored the total.
void PlayerController::SpeedUp() {
    forwardSpeed += 1.f;
    if (speedText) speedText->text = ShortestFloat(forwardSpeed);
}

void PlayerController::SpeedDown() {
    forwardSpeed -= 1.f;
    if (speedText) speedText->text = ShortestFloat(forwardSpeed);
}

PD_COMPONENT(HealthBar, Behaviour) {
    t.Field("slider", &HealthBar::slider);
    t.Field("fill", &HealthBar::fill);
    t.Op("SetMaxHealth", &HealthBar::SetMaxHealth);
    t.Op("SetHealth", &HealthBar::SetHealth);
}
PD_COMPONENT(Hit, Behaviour) {
    t.Field("anim", &Hit::anim);
    t.Op("HitFade", &Hit::HitFade);
    t.Static("instance", &Hit::instance);
}
PD_COMPONENT(PlayerController, Behaviour) {
    t.Field("joystick", &PlayerController::joystick);
    t.Field("rb", &PlayerController::rb);
    t.Field("forwardSpeed", &PlayerController::forwardSpeed);
    t.Field("stack", &PlayerController::stack);
    t.Field("rotationObjects", &PlayerController::rotationObjects);
    t.Field("RangeCollider", &PlayerController::RangeCollider);
    t.Field("RangeSprite", &PlayerController::RangeSprite);
    t.Field("PlayerData", &PlayerController::playerData);
    t.Field("GPCamera", &PlayerController::GPCamera);
    t.Field("maxHealth", &PlayerController::maxHealth);
    t.Field("currentHealth", &PlayerController::currentHealth);
    t.Field("healthBar", &PlayerController::healthBar);
    t.Field("explosion", &PlayerController::explosion);
    t.Field("hit", &PlayerController::hit);
    t.Field("truck", &PlayerController::truck);
    t.Field("speedText", &PlayerController::speedText);
    t.Field("playerStackController", &PlayerController::playerStackController);
    t.Field("FOV", &PlayerController::FOV);
    t.Field("PanFOV", &PlayerController::PanFOV);
    t.Field("check", &PlayerController::check);
    t.Op("StopMovement", &PlayerController::StopMovement);
    t.Op("UpdateSpeed", &PlayerController::UpdateSpeed);
    t.Op("UpdateStack", &PlayerController::UpdateStack);
    t.Op("UpdateRange", &PlayerController::UpdateRange);
    t.Op("TakeDamage", &PlayerController::TakeDamage);
    t.Op("SpeedUp", &PlayerController::SpeedUp);
    t.Op("SpeedDown", &PlayerController::SpeedDown);
    t.State("deathStarted", &PlayerController::deathStarted_);
}

}  // namespace pd
