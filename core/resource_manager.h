// The cash manager: the balance and its label, the career level that rises
// with the balance, the career bar, and the pool of coins that stations throw
// out for the truck to collect. One per level scene.
//
// Every change of the balance is stored at once, spending included, so a
// death reload or a restart never gives back what a purchase took.
#pragma once
#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/later_types.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/signal.h"

namespace pd {

class Image;
class Text;

// Where a gain came from, for the balance trace. Coins remember the source of
// the burst that threw them until they pay.
enum class CashSource : int { Other, Pens, UnloadZone, Customers, CashPiles, Rewards };
inline constexpr int kCashSources = 6;
// Its name in the trace ("pens", "unload_zone", ...).
const char* CashSourceName(CashSource from);

class ResourceManager : public Behaviour {
public:
    static Ref<ResourceManager> _instance;  // the first one created while none is live

    int startingCash = 0;                         // the balance (loaded at scene start)
    Ref<Text> cashText;                           // shows the balance
    Ref<Image> CareerUIImage;                     // career bar, fill 0..1
    Ref<Text> CareerLevelText;                    // the career level number
    std::vector<ForwardRef<CoinAnim>> coinStack;  // the coin pool, built at scene start
    Ref<GameObject> coinPrefab;                   // template of a pool coin
    int initialPool = 0;                          // coins in the pool
    std::string NumberFormat = "N0";              // balance label format
    Event<> OnResourceAdded;                      // after every gain
    Ref<GameObject> coinimage;                    // coin icon of the cash display (pad coins start there)
    Ref<GameObject> infoPanel;                    // first child holds a Text
    const std::string CurrentCareerPP = "CurrentCareerPP";
    const std::string CurrentCoinCollected = "CurrentCoinCollected";
    const std::string CareerLevelCashPP = "CareerLevelCash";

    void Awake() override;
    void Start() override;
    // A balance written straight into startingCash is stored by the end of the frame.
    void LateUpdate() override;

    // A gain: stored, label, career, OnResourceAdded, cash tours.
    void AddCash(int amount) { AddCashFrom(amount, CashSource::Other); }
    // The same, tallied under where it came from.
    void AddCashFrom(int amount, CashSource from);
    // Spending: the balance drops (it may go below zero), is stored and shown.
    void ChargeCash(int amount);
    // Sets the balance outright, stores and shows it; no career change, no event.
    void SetCash(int balance);
    bool HasRequiredCash(int amount) const { return startingCash >= amount; }
    void UpdateText(int newValue);
    void CareerLevelUpdate();
    void CareerLevelCheck(int cash);

    // Fills the pool up to initialPool coins; `amount` is not used.
    void SpawnCoins(int amount);
    // The first hidden pool coin, its scale reset; none when all are out.
    Ref<CoinAnim> GetAvailableCoinFromPool();
    // A pool coin went out of play; the pool's next search starts no later than it.
    void CoinHidden(const Component* coin);
    // Throws `count` coins around the target; each pays 1 when collected
    // (`earnings` is not used), tallied under `from`.
    void StartCoinEffect(GameObject* targetTransform, int count, int earnings, CashSource from = CashSource::Other);

    // For the HUD and tests.
    int careerLevelCash() const { return CareerLevelCash; }
    int careerLimit() const { return CareerLimit; }
    // Every gain and every charge since scene start, for the balance trace.
    long long earnedTotal() const {
        long long total = 0;
        for (long long e : earnedBy_) total += e;
        return total;
    }
    long long spentTotal() const { return spent_; }
    long long earnedFrom(CashSource from) const { return earnedBy_[static_cast<size_t>(from)]; }
    // The cash tour routine started for threshold n (0..3), if any.
    RoutineHandle tourRoutine(int n) const { return tours_[static_cast<size_t>(n)]; }

    // The tours live with the tutorials, which connect here: the handler puts
    // the tour for threshold n (0..3) into the routine, or leaves it empty when
    // the level has no tour manager.
    static Signal<int, Routine&>& CashTourWanted();
    // A burst threw this pool coin for `from`: the coin, which lives in a later
    // folder, keeps the source until it pays.
    static Signal<Component*, CashSource>& CoinThrown();

protected:
    // The cash tour for threshold n (0..3); empty without a tour manager.
    virtual Routine CashTour(int n);

private:
    PD_REGISTRY_FRIEND(ResourceManager);
    Routine CoinBurst(glm::vec3 around, int count, CashSource from);
    void StoreBalance();
    void StartCashTours();

    int CareerLevelCash = 0;
    int CareerLimit = 0;
    int storedCash_ = 0;  // the balance as last stored
    long long spent_ = 0;
    std::array<long long, kCashSources> earnedBy_{};
    std::array<RoutineHandle, 4> tours_{};
    // Every pool coin before this one is in play: with a thousand coins out, a
    // search from the start would read each of them for every coin thrown.
    size_t freeFrom_ = 0;
};

}  // namespace pd
