/*
 * Flies a coin to a target and hides it on arrival, in one of two modes chosen by canGiveCash. A
 * coin touched by the collector, or sent through SetTarget, chases PlayerTarget and credits its
 * earnings. One sent through SetTargetToUnlock starts at the cash icon and flies to a pad without
 * crediting anything. Both setters arm canMove, Update moves the coin each frame, and Arrive ends
 * the flight.
 */
#include "coins/coin_anim.h"

#include <algorithm>

#include "core/resource_manager.h"
#include "platform/camera.h"
#include "platform/game_time.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/types.h"
#include "platform/ui.h"

namespace pd {

namespace {
constexpr float kArriveDistance = 1.5f;
// The remaining way shrinks to 0.7 of itself per frame: from 10 units off a still target it goes
// 7, 4.9, 3.43, 2.4, 1.68, 1.18, so the sixth frame falls under kArriveDistance.
constexpr float kRewardApproach = 0.3f;  // share of the remaining way per frame
constexpr float kPadStartDepth = 20.f;   // in front of the camera

void KeepSource(Component* coin, CashSource from) {
    if (auto* anim = dynamic_cast<CoinAnim*>(coin)) anim->origin = static_cast<int>(from);
}
// The comma expression exists for its side effect: it connects KeepSource during static
// initialisation, and the bool only gives that call a place to run.
const bool kConnected = (ResourceManager::CoinThrown().Connect(KeepSource), true);
}  // namespace

void CoinAnim::Start() { GBCol = GetComponent<BoxCollider>(); }

void CoinAnim::OnDisable() {
    if (ResourceManager* cash = ResourceManager::_instance.get()) cash->CoinHidden(this);
}

// Looks the collider up on demand, so the setters also work before Start has filled GBCol.
BoxCollider* CoinAnim::Trigger() {
    if (!GBCol) GBCol = GetComponent<BoxCollider>();
    return GBCol.get();
}

void CoinAnim::OnTriggerEnter(GameObject* other) {
    if (!other || !other->CompareTag("coincollector")) return;
    SetTarget(other, 1);
    // Off at once, so the same coin is never picked twice.
    if (BoxCollider* col = Trigger()) col->SetEnabled(false);
}

void CoinAnim::SetTarget(GameObject* targetTransform, int earnings) {
    log::Info("SetTarget");
    PlayerTarget = targetTransform;
    coinsEarning = earnings;
    canGiveCash = true;
    gameObject()->SetActive(true);
    startTime = Time::time();
    canMove = true;
}

void CoinAnim::SetTargetToUnlock(GameObject* targetTransform) {
    log::Info("SetTarget");
    target = targetTransform;
    // A coin paid into a pad is leaving the wallet: the collector never picks it up.
    if (BoxCollider* col = Trigger()) col->SetEnabled(false);
    GameObject* go = gameObject();
    go->SetActive(true);
    startTime = Time::time();
    // Starts under the cash display's coin icon, as if it left the wallet.
    ResourceManager* cash = ResourceManager::_instance.get();
    GameObject* icon = cash ? cash->coinimage.get() : nullptr;
    Camera* cam = Camera::main();
    if (icon && cam)
        if (auto rect = UISystem::Get().ScreenRect(icon)) {
            glm::vec2 c = rect->center();
            go->SetPosition(cam->ScreenToWorldPoint({c.x, c.y, kPadStartDepth}));
        }
    // Measured after the jump to the icon, since Update divides by it. A null target gives 0, and
    // Update then hides the coin.
    journeyLength = targetTransform ? glm::distance(go->position(), targetTransform->position()) : 0.f;
    canMove = true;
    canGiveCash = false;
}

void CoinAnim::Update() {
    if (!canMove) return;
    GameObject* go = gameObject();
    // The other mode's target may linger from an earlier flight, so the flag decides, not which
    // pointer is set.
    GameObject* to = (canGiveCash ? PlayerTarget : target).get();
    if (!to) {
        // Whatever it flew to is gone: the coin goes back to the pool unpaid.
        go->SetLocalScale(glm::vec3(1.f));
        go->SetActive(false);
        canMove = false;
        return;
    }
    const glm::vec3 here = go->position();
    const glm::vec3 there = to->position();
    if (canGiveCash) {
        go->SetPosition(here + kRewardApproach * (there - here));
    } else {
        // Elapsed time over the full flight time; a zero length counts as finished, which avoids
        // dividing by zero.
        float f = journeyLength > 0.f ? (Time::time() - startTime) * speed / journeyLength : 1.f;
        f = std::clamp(f, 0.f, 1.f);
        go->SetPosition(here + f * (there - here));
    }
    if (glm::distance(go->position(), there) < kArriveDistance) Arrive();
}

void CoinAnim::Arrive() {
    GameObject* go = gameObject();
    if (canGiveCash) {
        // origin, noted by KeepSource when the coin was thrown, tells the manager which source the
        // cash came from.
        if (ResourceManager* cash = ResourceManager::_instance.get())
            cash->AddCashFrom(coinsEarning, static_cast<CashSource>(origin));
        haptics::Light();
        go->SetLocalScale(glm::vec3(1.f));
    }
    go->SetActive(false);
    canMove = false;
}

PD_COMPONENT(CoinAnim, Behaviour) {
    t.Field("target", &CoinAnim::target);
    t.Field("PlayerTarget", &CoinAnim::PlayerTarget);
    t.Field("speed", &CoinAnim::speed);
    t.Field("startTime", &CoinAnim::startTime);
    t.Field("journeyLength", &CoinAnim::journeyLength);
    t.Field("canMove", &CoinAnim::canMove);
    t.Field("coinsEarning", &CoinAnim::coinsEarning);
    t.Field("canGiveCash", &CoinAnim::canGiveCash);
    t.State("origin", &CoinAnim::origin);
    t.Op("SetTargetToUnlock", &CoinAnim::SetTargetToUnlock);
    t.State("GBCol", &CoinAnim::GBCol);
}

}  // namespace pd
