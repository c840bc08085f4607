// A decorative spray of coins thrown once at scene start. They are copies of
// the coin template, not pool coins.
#pragma once
#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

class CoinSpawner : public Behaviour {
public:
    Ref<GameObject> coinPrefab;  // template of a coin

    void Start() override;
    Routine SpawnCoins();
};

}  // namespace pd
