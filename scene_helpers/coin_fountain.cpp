/*
 * Keeps pooled coins jumping between two places. Update tops up the number in the air a batch at a
 * time, and Throw takes a coin from the pool and starts its jump. When the jump ends, its callback
 * hands the coin to Landed, which hides it and throws another. All three share inFlight: Throw
 * raises it, Landed lowers it, Update compares it with count.
 */
#include "scene_helpers/coin_fountain.h"

#include <algorithm>
#include <cmath>

#include "coins/coin_anim.h"
#include "core/resource_manager.h"
#include "platform/content.h"
#include "platform/game_time.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

void CoinFountain::Update() {
    const int frames = std::max(1, static_cast<int>(std::lround(seconds / TicksToSeconds(kFrameTicks))));
    // Rounds up: with 60 frames a flight, a count of 200 gives (200 + 59) / 60 = 4 throws a frame.
    int batch = std::max(1, (count + frames - 1) / frames);
    // A failed Throw ends this frame's batch; the next Update tries again.
    while (inFlight < count && batch-- > 0)
        if (!Throw()) break;
}

glm::vec3 CoinFountain::Near(const GameObject* o) {
    const glm::vec2 d = RT().random().InsideUnitCircle() * spread;
    return (o ? o : gameObject())->position() + glm::vec3(d.x, 0.f, d.y);
}

bool CoinFountain::Throw() {
    ResourceManager* cash = ResourceManager::_instance.get();
    CoinAnim* coin = cash ? cash->GetAvailableCoinFromPool().get() : nullptr;
    if (!coin) return false;
    GameObject* go = coin->gameObject();
    go->SetPosition(Near(from.get()));
    go->SetActive(true);
    if (BoxCollider* col = coin->Trigger()) col->SetEnabled(true);  // as a pen's burst throws it
    ++inFlight;
    // Handles are looked up again at landing, so a fountain that is gone by then still gets its
    // coin hidden.
    Ref<CoinFountain> self = this;
    Ref<CoinAnim> thrown = coin;
    // Two handles: small enough that the callback never allocates.
    DoJump(go, Near(to.get()), height, 1, seconds).SetEase(Ease::Linear).OnComplete([self, thrown] {
        if (CoinFountain* f = self.get()) f->Landed(thrown.get());
        else if (CoinAnim* c = thrown.get()) c->gameObject()->SetActive(false);
    });
    return true;
}

void CoinFountain::Landed(CoinAnim* coin) {
    if (coin) coin->gameObject()->SetActive(false);
    --inFlight;
    ++landed;
    // A disabled fountain throws no replacement, so inFlight runs down as its coins land.
    if (isActiveAndEnabled()) Throw();
}

PD_COMPONENT(CoinFountain, Behaviour) {
    t.Field("from", &CoinFountain::from);
    t.Field("to", &CoinFountain::to);
    t.Field("count", &CoinFountain::count);
    t.Field("spread", &CoinFountain::spread);
    t.Field("height", &CoinFountain::height);
    t.Field("seconds", &CoinFountain::seconds);
    t.Field("inFlight", &CoinFountain::inFlight);
    t.Field("landed", &CoinFountain::landed);
}
PD_COUNT_LIMIT(CoinFountain, count, 10000);

}  // namespace pd
