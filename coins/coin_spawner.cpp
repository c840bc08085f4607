/*
 * Throws ten copies of the template coin from its object's position, 0.1 s apart, each jumping to
 * a random spot at most 5 units away along x and along z, at the starting height.
 */
#include "coins/coin_spawner.h"

#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

namespace {
constexpr int kSprayCoins = 10;
}

void CoinSpawner::Start() { StartCoroutine(SpawnCoins()); }

Routine CoinSpawner::SpawnCoins() {
    for (int i = 0; i < kSprayCoins; ++i) {
        // Resolved again for each coin, since the template may be gone after a wait.
        GameObject* prefab = coinPrefab.get();
        if (!prefab) co_return;
        const glm::vec3 p = gameObject()->position();
        GameObject* coin = RT().Instantiate(prefab, p, glm::quat(1, 0, 0, 0));
        const glm::vec3 r = GameRandom().InsideUnitSphere();
        const int power = GameRandom().Range(1, 3);
        if (coin) DoJump(coin, {p.x + 5.f * r.x, p.y, p.z + 5.f * r.z}, static_cast<float>(power), 1, 0.5f);
        co_await Wait(0.1f);
    }
}

PD_COMPONENT(CoinSpawner, Behaviour) {
    t.Field("coinPrefab", &CoinSpawner::coinPrefab);
    t.RoutineOp("SpawnCoins", &CoinSpawner::SpawnCoins);
}

}  // namespace pd
