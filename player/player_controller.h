// The catching truck: a physics body steered by the joystick in the fixed
// step, wheels that spin, a field-of-view change while moving, a catching
// range, and health that biting dinosaurs take away.
#pragma once
#include <vector>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "player/player_data.h"

namespace pd {

class PlayerStackController;

class HealthBar : public Behaviour {
public:
    Ref<Slider> slider;
    Ref<Image> fill;
    void SetMaxHealth(int health);
    void SetHealth(int health);
};

// The hit indicator that flashes on every bite.
class Hit : public Behaviour {
public:
    static Ref<Hit> instance;
    Ref<Animator> anim;
    void Awake() override;
    void HitFade();
};

class PlayerController : public Behaviour {
public:
    Ref<Joystick> joystick;
    Ref<Rigidbody> rb;
    float forwardSpeed = 0.f;
    int stack = 0;
    std::vector<Ref<GameObject>> rotationObjects;
    Ref<CapsuleCollider> RangeCollider;
    Ref<GameObject> RangeSprite;
    Ref<PlayerData> playerData;
    Ref<Camera> GPCamera;
    int maxHealth = 0;
    int currentHealth = 0;
    Ref<HealthBar> healthBar;
    Ref<ParticleSystem> explosion;
    Ref<ParticleSystem> hit;
    Ref<GameObject> truck;
    Ref<Text> speedText;
    Ref<PlayerStackController> playerStackController;
    float FOV = 0.f;
    float PanFOV = 0.f;
    bool check = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // The record gained a pad step: the live truck takes the same amounts at once.
    void TakeRecordChange(float speedBy, int stackBy, float rangeBy);
    void StopMovement();
    void UpdateSpeed(int Speed);
    void UpdateStack(int Stack);
    void UpdateRange(float Range);
    float GetStack() const { return static_cast<float>(stack); }
    void TakeDamage(int damage);
    void SpeedUp();
    void SpeedDown();
    bool dead() const { return deathStarted_; }

private:
    Routine Death();
    PD_REGISTRY_FRIEND(PlayerController);
    bool deathStarted_ = false;  // one death per life, however many bites follow
};

}  // namespace pd
