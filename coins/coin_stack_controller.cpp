/*
 * Fills a cash pile when it is enabled and empties it into the truck. Enabling picks a size and
 * then a variant at random, and the variant's coins are gathered in activeCoins with their physics
 * on. PlayerCollided later takes the same list, turns the physics off and gives each coin its own
 * tween sequence. Each sequence ends in AnimationComplete, which resets the pile and pays through
 * the ResourceManager.
 */
#include "coins/coin_stack_controller.h"

#include "core/resource_manager.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"

namespace pd {

namespace {
constexpr int kMinPayment = 20;
constexpr int kMaxPayment = 100;  // excluded
}  // namespace

// The upper bound is left out of the draw, so this gives 1, 2 or 3, the sizes ShowCash knows.
void CoinStackController::OnEnable() { ShowCash(GameRandom().Range(1, 4)); }

void CoinStackController::ShowCash(int amount) {
    const std::vector<StackObjects>* variants = amount == 3   ? &highCash
                                                : amount == 2 ? &midCash
                                                : amount == 1 ? &lowCash
                                                              : nullptr;
    // An empty variant list must stop here, because the draw below needs at least one entry to
    // index.
    if (!variants || variants->empty()) return;
    const int pick = GameRandom().Range(0, static_cast<int>(variants->size()));
    SpawnCashStack((*variants)[static_cast<size_t>(pick)]);
}

// Coins are appended to activeCoins, not put in place of what it holds; AnimationComplete is what
// empties the list.
void CoinStackController::SpawnCashStack(const StackObjects& stack) {
    for (const auto& ref : stack.stacks) {
        GameObject* heap = ref.get();
        if (!heap) continue;
        heap->SetActive(true);
        for (GameObject* coin : heap->children()) activeCoins.push_back(coin);
    }
    // Solid and loose, so the coins tumble into a heap.
    for (const auto& ref : activeCoins) {
        GameObject* coin = ref.get();
        if (!coin) continue;
        if (Collider* c = coin->GetComponent<Collider>()) c->SetEnabled(true);
        if (Rigidbody* b = coin->GetComponent<Rigidbody>()) b->isKinematic = false;
        coin->SetActive(true);
    }
}

void CoinStackController::PlayerCollided() {
    log::Info("PlayerCollided");
    // A second contact during the flight would give the same coins a second set of sequences, and
    // so a second round of payments.
    if (isAnimating) return;
    log::Info("isAnimating");
    isAnimating = true;
    StartFloatAnimation();
}

void CoinStackController::StartFloatAnimation() {
    GameObject* player = FindWithTag("Player");
    if (!player) {
        // Cleared so that a later contact can try again.
        isAnimating = false;
        return;
    }
    // Taken now: the coins fly to where the truck was when it arrived.
    const glm::vec3 to = player->position() + glm::vec3(0.f, 2.f, 0.f);
    Random& rnd = GameRandom();
    for (const auto& ref : activeCoins) {
        GameObject* coin = ref.get();
        if (!coin) continue;
        // Physics is taken off the coin before the tweens move it; otherwise gravity and contacts
        // would work against them.
        if (Collider* c = coin->GetComponent<Collider>()) c->SetEnabled(false);
        if (Rigidbody* b = coin->GetComponent<Rigidbody>()) b->isKinematic = true;
        const glm::vec3 lift{rnd.Range(0.f, 1.f), rnd.Range(2.f, 4.f), rnd.Range(0.f, 1.f)};
        const glm::vec3 spin{rnd.Range(0.f, 360.f), rnd.Range(0.f, 360.f), rnd.Range(0.f, 360.f)};
        Ref<GameObject> coinRef = coin;
        Ref<CoinStackController> self = this;
        // Insert at 0 runs the spin alongside the 0.3 s lift, and the 0.5 s flight follows, so the
        // closing callback comes 0.8 s after the start. The callbacks hold Refs and test them,
        // since the coin or the pile may be gone by then.
        MakeSequence(coin)
            .Append(DoMoveBy(coin, lift, 0.3f).SetEase(animEase))
            .Insert(0.f, DoLocalRotate(coin, coin->localEulerAngles() + spin, 0.3f).SetEase(animEase))
            .Append(DoMove(coin, to, 0.5f).SetEase(animEase).OnComplete([coinRef] {
                if (GameObject* c = coinRef.get()) c->SetActive(false);
            }))
            .AppendCallback([self] {
                // Every coin pays on its own.
                if (CoinStackController* pile = self.get()) pile->AnimationComplete();
            });
    }
}

// Runs once for each coin that finishes. The first call empties the list and hides the pile; later
// calls repeat that without effect and just pay. Five finished coins therefore bring between 100
// and 495 in total.
void CoinStackController::AnimationComplete() {
    activeCoins.clear();
    gameObject()->SetActive(false);
    isAnimating = false;
    if (ResourceManager* cash = ResourceManager::_instance.get())
        cash->AddCashFrom(GameRandom().Range(kMinPayment, kMaxPayment), CashSource::CashPiles);
}

// Never reaches AnimationComplete, so the pile stays active and activeCoins keeps its entries.
void CoinStackController::MoveTowardsPlayerAnim() {
    GameObject* player = FindWithTag("Player");
    if (!player) return;
    const glm::vec3 to = player->position() + glm::vec3(0.f, 1.f, 0.f);
    for (const auto& ref : activeCoins) {
        GameObject* coin = ref.get();
        if (!coin) continue;
        Ref<GameObject> coinRef = coin;
        DoMove(coin, to, 0.5f).SetEase(animEase).SetDelay(0.1f).OnComplete([coinRef] {
            if (GameObject* c = coinRef.get()) c->SetActive(false);
        });
    }
}

PD_COMPONENT(CoinStackController, Behaviour) {
    t.Field("lowCash", &CoinStackController::lowCash);
    t.Field("midCash", &CoinStackController::midCash);
    t.Field("highCash", &CoinStackController::highCash);
    t.Field("animEase", &CoinStackController::animEase);
    t.Field("isAnimating", &CoinStackController::isAnimating);
    t.Field("activeCoins", &CoinStackController::activeCoins);
    t.Op("ShowCash", &CoinStackController::ShowCash);
    t.Op("PlayerCollided", &CoinStackController::PlayerCollided);
    t.Op("StartFloatAnimation", &CoinStackController::StartFloatAnimation);
    t.Op("AnimationComplete", &CoinStackController::AnimationComplete);
    t.Op("MoveTowardsPlayerAnim", &CoinStackController::MoveTowardsPlayerAnim);
}

}  // namespace pd
