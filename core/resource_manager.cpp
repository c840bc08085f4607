/*
 * Keeps the cash balance, the career level and the pool of reusable coins. A gain enters through
 * AddCashFrom, which stores it, refreshes the label and career bar, tells the listeners and then
 * starts any cash tour now due; a charge goes through SetCash and touches neither career nor
 * tours. Coin bursts take hidden coins from the pool one by one, and a coin becomes available
 * again once it is inactive and CoinHidden has been told. Tours and thrown coins are announced
 * through signals, so this code needs no knowledge of who handles them.
 */
#include "core/resource_manager.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "platform/app.h"
#include "platform/content.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/text_format.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "platform/ui.h"

namespace pd {

Ref<ResourceManager> ResourceManager::_instance;

namespace {

int LoadInt(const std::string& key) { return LoadSavedInt(key); }
void SaveInt(const std::string& key, int value) { SaveSavedInt(key, value); }

// Cash tours: the balance each needs, and the value its key holds once it has run.
struct CashTourKey {
    int threshold;
    const char* key;
    int done;
};
// Must stay sorted by threshold, because StartCashTours stops at the first one the balance does
// not reach.
constexpr CashTourKey kCashTours[] = {
    {100, keys::kTutorial1, 1},
    {400, keys::kTutorial2, 2},
    {600, keys::kTutorial3, 3},
    {800, keys::kTutorial4, 4},
};

}  // namespace

const char* CashSourceName(CashSource from) {
    switch (from) {
        case CashSource::Pens: return "pens";
        case CashSource::UnloadZone: return "unload_zone";
        case CashSource::Customers: return "customers";
        case CashSource::CashPiles: return "cash_piles";
        case CashSource::Rewards: return "rewards";
        case CashSource::Other: break;
    }
    return "other";
}

void ResourceManager::Awake() {
    if (!_instance) _instance = this;
}

void ResourceManager::Start() {
    // A key never saved reads as -1, so both are set to 0 before the balance is loaded from one of
    // them.
    if (LoadInt(CurrentCareerPP) <= 0) SaveInt(CurrentCareerPP, 0);
    if (LoadInt(CurrentCoinCollected) <= 0) SaveInt(CurrentCoinCollected, 0);
    startingCash = LoadInt(CurrentCoinCollected);
    storedCash_ = startingCash;
    CareerLevelCash = LoadInt(CareerLevelCashPP);
    // The level has to be settled before the check, which reads it back to choose the bar's size.
    // A balance of 450 at level 1 first becomes level 2, and the bar then runs to 600.
    CareerLevelUpdate();
    CareerLevelCheck(CareerLevelCash);
    UpdateText(startingCash);
    SpawnCoins(initialPool);
}

// Catches changes made to startingCash directly, without the methods below, and writes them at
// most once a frame.
void ResourceManager::LateUpdate() {
    if (startingCash != storedCash_) StoreBalance();
}

void ResourceManager::StoreBalance() {
    SaveInt(CurrentCoinCollected, startingCash);
    storedCash_ = startingCash;
}

void ResourceManager::AddCashFrom(int amount, CashSource from) {
    // The source's number is the index, so each CashSource value needs its own slot in earnedBy_.
    earnedBy_[static_cast<size_t>(from)] += amount;
    startingCash += amount;
    CareerLevelCash += amount;
    StoreBalance();
    SaveInt(CareerLevelCashPP, CareerLevelCash);
    UpdateText(startingCash);
    CareerLevelUpdate();
    CareerLevelCheck(CareerLevelCash);
    // Raised after balance and career are updated, so listeners read the new values.
    OnResourceAdded.Invoke();
    StartCashTours();
}

// The amount is not compared with the balance; that test is left to the caller. CareerLevelCash
// stays as it was, since it follows gains and not spending.
void ResourceManager::ChargeCash(int amount) {
    spent_ += amount;
    SetCash(startingCash - amount);
}

void ResourceManager::SetCash(int balance) {
    startingCash = balance;
    StoreBalance();
    UpdateText(startingCash);
}

// Considers every tour the balance has reached, not just the highest: at 450 both the 100 and the
// 400 tour are started unless they are done or running.
void ResourceManager::StartCashTours() {
    for (size_t n = 0; n < std::size(kCashTours); ++n) {
        const CashTourKey& t = kCashTours[n];
        if (startingCash < t.threshold) break;
        if (LoadInt(t.key) == t.done) continue;
        // A tour already under way is not started twice; it stores its key when done.
        if (tours_[n].IsRunning()) continue;
        Routine tour = CashTour(static_cast<int>(n));
        if (!tour) continue;  // no tour manager
        // The handle is kept so that the next gain can see that this tour is still running.
        tours_[n] = StartCoroutine(std::move(tour));
    }
}

// Built on first use, so a handler connected during another source file's static initialisation
// finds the signal ready. CashTourWanted works the same way.
Signal<Component*, CashSource>& ResourceManager::CoinThrown() {
    static Signal<Component*, CashSource> s;
    return s;
}

Signal<int, Routine&>& ResourceManager::CashTourWanted() {
    static Signal<int, Routine&> signal;
    return signal;
}

// A handler fills in the routine through the reference. If none does, it stays empty and
// StartCashTours skips the tour.
Routine ResourceManager::CashTour(int n) {
    Routine tour;
    CashTourWanted().Raise(n, tour);
    return tour;
}

void ResourceManager::UpdateText(int newValue) {
    // "N0" is the only format the game uses.
    if (Text* t = cashText.get()) t->text = FormatN0(static_cast<long long>(newValue));
}

// Judged by the current balance, not by the total earned, and the level never goes down here. A
// balance of 650 at level 0 stores 1, and two more calls at that balance are needed to reach 3.
void ResourceManager::CareerLevelUpdate() {
    const int level = LoadInt(CurrentCareerPP);
    const int cash = startingCash;
    // One step per call: a big gain climbs one level now and one at the next gain.
    if (cash >= 100 && level <= 0) SaveInt(CurrentCareerPP, 1);
    else if (cash >= 400 && level == 1) SaveInt(CurrentCareerPP, 2);
    else if (cash >= 600 && level == 2) SaveInt(CurrentCareerPP, 3);
    else if (cash >= 800 && level == 3) SaveInt(CurrentCareerPP, 4);
    // Read back from the store because one of the branches above may just have changed it.
    if (Text* t = CareerLevelText.get()) t->text = std::to_string(LoadInt(CurrentCareerPP));
}

void ResourceManager::CareerLevelCheck(int cash) {
    const int level = LoadInt(CurrentCareerPP);
    if (level <= 0) CareerLimit = 200;
    else if (level == 1) CareerLimit = 400;
    else if (level == 2) CareerLimit = 600;
    else CareerLimit = 800;  // the top level keeps the last bar size
    Image* bar = CareerUIImage.get();
    if (!bar) return;
    // This is the fill left by an earlier call, so a full bar is reset one call late. With a limit
    // of 200, a cash value of 197 fills it to 0.985, and the next call finds that and zeroes
    // CareerLevelCash. Without a bar the total is never reset.
    if (bar->fillAmount > 0.98f) {
        bar->SetFillAmount(0.f);
        CareerLevelCash = 0;  // stored with the next gain
    }
    // The value passed in, so the call that resets the bar still shows it full.
    bar->SetFillAmount(static_cast<float>(cash) / static_cast<float>(CareerLimit));
}

// The argument is ignored: initialPool alone sets the size, and a call on a full pool adds
// nothing.
void ResourceManager::SpawnCoins(int /*amount*/) {
    GameObject* prefab = coinPrefab.get();
    if (!prefab) return;
    // The pool only ever grows to initialPool; its coins are reused, never destroyed.
    while (static_cast<int>(coinStack.size()) < initialPool) {
        GameObject* coin = RT().Instantiate(prefab, gameObject()->position(), glm::quat(1, 0, 0, 0));
        // Has to leave the loop, as the missing CoinAnim below does: the list has not grown, so
        // trying on could repeat forever.
        if (!coin) return;
        coin->SetActive(false);
        ForwardRef<CoinAnim> anim = ForwardRef<CoinAnim>::On(coin);
        if (!anim) {
            log::Error("coinPrefab has no CoinAnim");
            return;
        }
        coinStack.push_back(anim);
    }
}

// A coin is free when its object is inactive. The search starts at freeFrom_, which relies on no
// free coin lying below that index; CoinHidden keeps this true by lowering it. If coins 0 to 2 are
// out and coin 0 is hidden again, the index drops to 0 and coin 0 is handed out next.
Ref<CoinAnim> ResourceManager::GetAvailableCoinFromPool() {
    for (size_t i = std::min(freeFrom_, coinStack.size()); i < coinStack.size(); ++i) {
        Component* coin = coinStack[i].component();
        if (!coin || coin->gameObject()->activeSelf()) continue;
        freeFrom_ = i;  // the caller may leave it hidden: it is found again
        coin->gameObject()->SetLocalScale(glm::vec3(1.f));
        return coinStack[i].ref();
    }
    // With the index at the end, further requests return at once until CoinHidden lowers it.
    freeFrom_ = coinStack.size();
    return nullptr;
}

void ResourceManager::CoinHidden(const Component* coin) {
    if (!coin) return;
    const EntityId id = coin->entityId();
    // Only the part below freeFrom_ needs looking at, since the search covers the rest anyway.
    for (size_t i = 0; i < std::min(freeFrom_, coinStack.size()); ++i)
        if (coinStack[i].id() == id) {
            freeFrom_ = i;
            return;
        }
}

void ResourceManager::StartCoinEffect(GameObject* targetTransform, int count, int /*earnings*/, CashSource from) {
    if (log::Enabled(LogLevel::Info)) log::Info("Coin===================" + std::to_string(count));
    if (!targetTransform) return;
    // The position is copied now, so the burst neither follows the target nor needs it to stay
    // alive.
    StartCoroutine(CoinBurst(targetTransform->position(), count, from));
}

// Throws up to count coins 0.1 s apart, waits another 0.5 s and then gives one light pulse per
// coin thrown. Three coins leave at 0, 0.1 and 0.2 s, and the pulses come at about 0.8 s.
Routine ResourceManager::CoinBurst(glm::vec3 around, int count, CashSource from) {
    size_t launched = 0;  // a count, not a list: a burst allocates nothing
    for (int i = 0; i < count; ++i) {
        const ForwardRef<CoinAnim> coin = GetAvailableCoinFromPool();
        // Every coin is out: the burst is cut short, without the closing pulses.
        if (!coin) co_return;
        GameObject* go = coin.component()->gameObject();
        // Listeners receive the coin while it is still hidden and not yet placed.
        CoinThrown().Raise(coin.component(), from);
        if (log::Enabled(LogLevel::Info)) log::Info(go->name() + "======================= " + std::to_string(i));
        // The pool hands coins out at scale 1, so the larger size has to be set for every throw.
        go->SetLocalScale(glm::vec3(5.f));
        go->SetPosition(around + glm::vec3(1.f));
        go->SetLocalEulerAngles({20.f, 40.f, 0.f});
        // Being active is what marks the coin as taken; the next request to the pool passes over
        // it.
        go->SetActive(true);
        const glm::vec3 r = GameRandom().InsideUnitSphere();
        const float power = GameRandom().Range(2.f, 3.f);
        DoJump(go, {around.x + 1.f + 3.f * r.x, around.y + 1.f, around.z + 1.f + 3.f * r.z}, power, 2, 0.5f);
        // The coin's own trigger volume: the collector picks it up from now on.
        if (BoxCollider* col = go->GetComponent<BoxCollider>()) col->SetEnabled(true);
        ++launched;
        co_await Wait(0.1f);
    }
    co_await Wait(0.5f);
    const bool say = log::Enabled(LogLevel::Info);
    // Built once, and only when it will be logged, to spare the loop a string per coin.
    const std::string size = say ? std::to_string(launched) : std::string();
    for (size_t k = 0; k < launched; ++k) {
        if (say) log::Info("Coins" + size);
        haptics::Light();
    }
    if (say) log::Info("After Coins" + size);
}

PD_COMPONENT(ResourceManager, Behaviour) {
    t.Field("startingCash", &ResourceManager::startingCash);
    t.Field("cashText", &ResourceManager::cashText);
    t.Field("CareerUIImage", &ResourceManager::CareerUIImage);
    t.Field("CareerLevelText", &ResourceManager::CareerLevelText);
    t.Field("coinStack", &ResourceManager::coinStack);
    t.Field("coinPrefab", &ResourceManager::coinPrefab);
    t.Field("initialPool", &ResourceManager::initialPool);
    t.Field("NumberFormat", &ResourceManager::NumberFormat);
    t.Field("OnResourceAdded", &ResourceManager::OnResourceAdded);
    t.Field("coinimage", &ResourceManager::coinimage);
    t.Field("infoPanel", &ResourceManager::infoPanel);
    t.Op("AddCash", &ResourceManager::AddCash);
    t.Op("ChargeCash", &ResourceManager::ChargeCash);
    t.Op("SetCash", &ResourceManager::SetCash);
    t.Op("UpdateText", &ResourceManager::UpdateText);
    t.Op("CareerLevelUpdate", &ResourceManager::CareerLevelUpdate);
    t.Op("CareerLevelCheck", &ResourceManager::CareerLevelCheck);
    t.Op("SpawnCoins", &ResourceManager::SpawnCoins);
    t.State("CareerLevelCash", &ResourceManager::CareerLevelCash);
    t.State("CareerLimit", &ResourceManager::CareerLimit);
    t.State("storedCash", &ResourceManager::storedCash_);
    t.Static("_instance", &ResourceManager::_instance);
}
PD_COUNT_LIMIT(ResourceManager, initialPool, 10000);

}  // namespace pd
