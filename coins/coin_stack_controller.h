// A cash pile: a heap of coin models that drops into place whenever the pile
// is switched on. When the truck reaches it (the scene binds PlayerCollided,
// usually to a trigger zone's enter event) its coins float up, fly to the
// truck and each pays a random 20 to 99.
#pragma once
#include <vector>

#include "platform/object.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

// One heap variant: objects whose direct children are the coin models.
struct StackObjects {
    std::vector<Ref<GameObject>> stacks;
    static void Describe(StructBuilder<StackObjects>& f) { f.Field("stacks", &StackObjects::stacks); }
};

class CoinStackController : public Behaviour {
public:
    std::vector<StackObjects> lowCash, midCash, highCash;  // heap variants by size
    Ease animEase = Ease::OutQuad;                         // every pile tween
    bool isAnimating = false;                              // being collected
    std::vector<Ref<GameObject>> activeCoins;              // coins of the heap shown now

    void OnEnable() override;

    // 1 low, 2 mid, 3 high; anything else shows nothing.
    void ShowCash(int amount);
    void SpawnCashStack(const StackObjects& stack);
    void PlayerCollided();
    void StartFloatAnimation();
    void AnimationComplete();
    // Flies the coins to the truck without paying (not used by the game).
    void MoveTowardsPlayerAnim();
};

}  // namespace pd
