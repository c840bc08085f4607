// A coin. Reward coins thrown out by stations fly to the truck's coin
// collector when it touches them and pay on arrival; pad coins fly from the
// cash display into an unlock pad and pay nothing (the pad charges the cash).
// A hidden coin is free for the cash manager's pool again.
#pragma once
#include "platform/object.h"

namespace pd {

class BoxCollider;

class CoinAnim : public Behaviour {
public:
    Ref<GameObject> target;        // pad a pad coin flies to
    Ref<GameObject> PlayerTarget;  // collector a reward coin flies to
    float speed = 1.f;             // pad flight speed factor
    float startTime = 0.f;         // seconds since start when the flight began
    float journeyLength = 0.f;     // pad flight: distance from its start to the pad
    bool canMove = false;          // a flight is under way
    int coinsEarning = 0;          // paid when a reward coin arrives
    bool canGiveCash = false;      // true: reward flight; false: pad flight
    int origin = 0;                // the CashSource of the burst that threw it

    void Start() override;
    void OnTriggerEnter(GameObject* other) override;
    void Update() override;
    void OnDisable() override;  // back in the pool

    void SetTarget(GameObject* targetTransform, int earnings);
    void SetTargetToUnlock(GameObject* targetTransform);

    // The coin's own trigger volume (looked up on first use: pool coins are
    // switched on before their scene start has run).
    BoxCollider* Trigger();

private:
    PD_REGISTRY_FRIEND(CoinAnim);
    Ref<BoxCollider> GBCol;
    void Arrive();
};

}  // namespace pd
