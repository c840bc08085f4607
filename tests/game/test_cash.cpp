// Cash and career level, the coin pool, coin pickups and cash piles, against a
// real runtime with an in-memory store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coins/coin_anim.h"
#include "coins/coin_stack_controller.h"
#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "tutorial/tut_manager.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// A cash manager whose tours last 5 s and are counted, so a tour still under
// way can be seen.
class TourCountingCash : public ResourceManager {
public:
    // Tour numbers in the order they were launched. A number appearing twice means the tour was
    // asked for again, so the tests compare the whole list.
    std::vector<int> started;

protected:
    Routine CashTour(int n) override { return LongTour(n); }

private:
    // The push comes before the wait, so a tour is on record as soon as it starts; the tests read
    // the list right after AddCash, with no frame in between.
    Routine LongTour(int n) {
        started.push_back(n);
        co_await Wait(5.f);
    }
};
PD_COMPONENT(TourCountingCash, ResourceManager) {}

// The level manager and tour manager exist before a test makes its cash manager. The tests set
// stored values first and call MakeCash afterwards, since a manager picks its balance and level up
// from the store.
class CashTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        LoadLayers();  // for the coin template
        GameObject* level = rt->CreateObject("Level");
        level->AddComponent<LevelManager>();
        level->AddComponent<TutManager>();
    }

    // A cash manager as a level holds it: label, career bar (empty), level label.
    template <class T = ResourceManager>
    T* MakeCash(int pool = 0) {
        GameObject* o = rt->CreateObject("Cash");
        T* cash = o->AddComponent<T>();
        cash->cashText = rt->CreateObject("CashText", o)->AddComponent<Text>();
        Image* bar = rt->CreateObject("CareerBar", o)->AddComponent<Image>();
        bar->fillAmount = 0.f;
        cash->CareerUIImage = bar;
        cash->CareerLevelText = rt->CreateObject("CareerText", o)->AddComponent<Text>();
        cash->initialPool = pool;
        // With no pool the coin template stays unset, so tests that deal only with the balance do
        // not load it.
        if (pool > 0) {
            std::string err;
            cash->coinPrefab = rt->content().Template("Coin", &err);
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a pointer.
            EXPECT_TRUE(cash->coinPrefab) << err;
        }
        // The texts, bar, template and pool size have to be in place before this frame. After it
        // the tests count on a loaded balance, filled labels and a complete coin pool.
        rt->Frame();
        return cash;
    }
    // A restart or death reload: the manager is rebuilt, the store keeps its values.
    ResourceManager* Restart(ResourceManager* old) {
        // The old manager is destroyed and a frame run before the new one is made. The new one is
        // a plain ResourceManager without coins, whatever the old one had, so only the store
        // carries values across.
        Destroy(old->gameObject());
        rt->Frame();
        return MakeCash();
    }
    // The fallback of -1 tells a missing key from a stored 0.
    int Stored(const char* key) { return store.GetInt(key, -1); }
    float Fill(ResourceManager* c) { return c->CareerUIImage->fillAmount; }
    int ActiveCoins(ResourceManager* c) {
        int n = 0;
        // An entry whose coin has been destroyed is skipped; otherwise the bool adds 0 or 1.
        for (auto& coin : c->coinStack) n += coin && coin->gameObject()->activeSelf();
        return n;
    }
    int CoinObjects() {
        int n = 0;
        // Counts coins in the whole scene, hidden ones included and whether or not the pool lists
        // them. Equal to the pool size, it shows that no extra coin was made.
        rt->activeScene()->ForEach([&](GameObject* o) { n += o->GetComponent<CoinAnim>() != nullptr; });
        return n;
    }
};

// ---------------------------------------------------------------- balance and career

TEST_F(CashTest, FirstLaunchStartsAtZeroWithAnEmptyBar) {
    ResourceManager* cash = MakeCash(4);
    EXPECT_EQ(ResourceManager::_instance.get(), cash);
    EXPECT_EQ(cash->startingCash, 0);
    // Both zeros have really been written at the first start, as a missing key would read -1 here.
    EXPECT_EQ(Stored("CurrentCoinCollected"), 0);
    EXPECT_EQ(Stored("CurrentCareerPP"), 0);
    EXPECT_FALSE(store.HasKey("CareerLevelCash"));  // -1/200: the bar shows empty
    EXPECT_EQ(cash->careerLevelCash(), -1);
    EXPECT_EQ(cash->careerLimit(), 200);
    EXPECT_EQ(Fill(cash), 0.f);
    EXPECT_EQ(cash->cashText->text, "0");
    EXPECT_EQ(cash->CareerLevelText->text, "0");
    ASSERT_EQ(cash->coinStack.size(), 4u);
    EXPECT_EQ(ActiveCoins(cash), 0);
}

TEST_F(CashTest, GainsAreStoredAndPromoteOneLevelPerGain) {
    // Each case starts from a stored balance and level and applies its gains one by one. The third
    // row goes 90 + 660 = 750, which gives level 1, then 751 gives level 2. The limit grows by 200
    // a level, from 200 at level 0 to 800 at level 3, and level 4 stays at 800. The first and last
    // rows are the two sides of the first threshold: 100 promotes, 99 does not.
    struct Case {
        int cash, level;
        std::vector<int> gains;
        int balance, newLevel, limit;
        std::string label;
    } cases[] = {
        {0, 0, {100}, 100, 1, 400, "100"},
        {90, 0, {660}, 750, 1, 400, "750"},  // past 400 and 600 too, but one step per gain
        {90, 0, {660, 1}, 751, 2, 600, "751"},
        {90, 0, {660, 1, 1}, 752, 3, 800, "752"},
        {12340, 4, {5}, 12345, 4, 800, "12,345"},  // the top level keeps the last bar size
        {50, 0, {49}, 99, 0, 200, "99"},
    };
    for (const auto& c : cases) {
        store.DeleteAll();
        store.SetInt("CurrentCoinCollected", c.cash);
        store.SetInt("CurrentCareerPP", c.level);
        // Stored explicitly because a missing key loads as -1, which would put the career cash one
        // short.
        store.SetInt("CareerLevelCash", 0);
        ResourceManager* cash = MakeCash();
        for (int g : c.gains) cash->AddCash(g);
        EXPECT_EQ(cash->startingCash, c.balance) << c.cash;
        EXPECT_EQ(Stored("CurrentCoinCollected"), c.balance) << c.cash;
        EXPECT_EQ(Stored("CurrentCareerPP"), c.newLevel) << c.cash;
        EXPECT_EQ(cash->CareerLevelText->text, std::to_string(c.newLevel)) << c.cash;
        EXPECT_EQ(cash->careerLimit(), c.limit) << c.cash;
        EXPECT_EQ(cash->cashText->text, c.label) << c.cash;
        // The manager must be gone before the next case clears the store and builds its own.
        Destroy(cash->gameObject());
        rt->Frame();
    }
}

TEST_F(CashTest, TopLevelBarKeepsTheLastLimitAfterAReload) {
    store.SetInt("CurrentCoinCollected", 2000);
    store.SetInt("CurrentCareerPP", 4);
    store.SetInt("CareerLevelCash", 400);
    ResourceManager* cash = MakeCash();
    EXPECT_EQ(cash->careerLimit(), 800);
    // 400 of 800 fills half the bar; the gain below makes it 600 of 800, and the level stays 4.
    EXPECT_FLOAT_EQ(Fill(cash), 0.5f);
    cash->AddCash(200);
    EXPECT_FLOAT_EQ(Fill(cash), 0.75f);
    EXPECT_EQ(Stored("CurrentCareerPP"), 4);
}

// The two gains bring the balance to just 20, below the 100 that promotes, so the level stays 0
// and the limit 200 throughout. That keeps the bar's arithmetic apart from promotion.
TEST_F(CashTest, FullBarResetsCareerCashInMemoryOnly) {
    store.SetInt("CurrentCoinCollected", 0);
    store.SetInt("CurrentCareerPP", 0);
    store.SetInt("CareerLevelCash", 200);
    ResourceManager* cash = MakeCash();
    ASSERT_EQ(Fill(cash), 1.f);
    cash->AddCash(10);  // career cash 210: reset, then set from 210/200
    EXPECT_EQ(cash->careerLevelCash(), 0);
    EXPECT_EQ(Stored("CareerLevelCash"), 210);
    EXPECT_EQ(Fill(cash), 1.f);
    cash->AddCash(10);  // still above 0.98: reset once more, then 10/200
    EXPECT_EQ(Stored("CareerLevelCash"), 10);
    // The store and the field differ on purpose: the gain is added to the 0 left in memory and
    // stored as 10, while the field is back at 0.
    EXPECT_EQ(cash->careerLevelCash(), 0);
    EXPECT_FLOAT_EQ(Fill(cash), 0.05f);
}

TEST_F(CashTest, SpendingIsStoredSoARestartNeverRefundsIt) {
    // Three ways to take the same 300 off a balance of 500. All must end with 200 on the label and
    // in the store.
    enum class Path { Charge, Set, Direct };
    for (Path path : {Path::Charge, Path::Set, Path::Direct}) {
        store.DeleteAll();
        store.SetInt("CurrentCoinCollected", 500);
        store.SetInt("CurrentCareerPP", 2);
        store.SetInt("CareerLevelCash", 30);
        ResourceManager* cash = MakeCash();
        int events = 0;
        // Counts the announcements of a gain; a payment must not raise one.
        cash->OnResourceAdded.AddListener([&] { ++events; });
        ASSERT_TRUE(cash->HasRequiredCash(300));
        switch (path) {
            case Path::Charge: cash->ChargeCash(300); break;
            case Path::Set: cash->SetCash(200); break;
            case Path::Direct:  // how an upgrade panel pays: straight off the balance
                cash->startingCash -= 300;
                cash->UpdateText(cash->startingCash);
                // Only this path gets a frame before the checks. ChargeCash and SetCash must have
                // stored the new balance by the time they return.
                rt->Frame();
                break;
        }
        EXPECT_EQ(cash->cashText->text, "200");
        EXPECT_EQ(Stored("CurrentCoinCollected"), 200);
        EXPECT_EQ(events, 0);                     // spending is no gain
        EXPECT_EQ(Stored("CurrentCareerPP"), 2);  // and never demotes
        EXPECT_EQ(Stored("CareerLevelCash"), 30);
        cash = Restart(cash);
        EXPECT_EQ(cash->startingCash, 200);
        // The limit is exact: the restored 200 does not cover 201.
        EXPECT_FALSE(cash->HasRequiredCash(201));
        Destroy(cash->gameObject());
        rt->Frame();
    }
}

TEST_F(CashTest, CashToursStartInOrderAndNeverTwiceAtOnce) {
    auto* cash = MakeCash<TourCountingCash>();
    cash->AddCash(90);
    EXPECT_TRUE(cash->started.empty());
    cash->AddCash(20);  // 110: the first tour
    EXPECT_EQ(cash->started, std::vector<int>{0});
    EXPECT_TRUE(cash->tourRoutine(0).IsRunning());
    cash->AddCash(5);  // still under way: not started again
    EXPECT_EQ(cash->started, std::vector<int>{0});
    // Five seconds at 60 frames each, and two frames to spare, so the tour is over.
    rt->Frames(5 * 60 + 2);
    EXPECT_FALSE(cash->tourRoutine(0).IsRunning());
    cash->AddCash(1);  // ended without its key: asked for again
    EXPECT_EQ(cash->started, (std::vector<int>{0, 0}));
    // The key marks tour 0 as done: tour n goes with the key numbered n + 1, holding that same
    // number. Without it the next gain would ask for tour 0 again.
    store.SetInt("tutorial1", 1);
    rt->Frames(5 * 60 + 2);
    cash->started.clear();
    cash->AddCash(700);  // 826: past three more thresholds at once
    EXPECT_EQ(cash->started, (std::vector<int>{1, 2, 3}));
    store.SetInt("tutorial2", 2);
    store.SetInt("tutorial3", 3);
    store.SetInt("tutorial4", 4);
    // Lets the three tours run out, so that the empty list below is owed to their keys and not to
    // tours still under way.
    rt->Frames(5 * 60 + 2);
    cash->started.clear();
    cash->AddCash(1);
    EXPECT_TRUE(cash->started.empty());
}

TEST_F(CashTest, CashToursRunOnTheTourManagersTours) {
    ResourceManager* cash = MakeCash();
    // Exactly 100 reaches the first threshold and not the second, so the second handle is still
    // the default one of a tour never started.
    cash->AddCash(100);
    EXPECT_NE(cash->tourRoutine(0), RoutineHandle{});  // started (the tour itself is still a stub)
    EXPECT_EQ(cash->tourRoutine(1), RoutineHandle{});
}

// ---------------------------------------------------------------- coin pool and pickups

TEST_F(CashTest, BurstLargerThanTheFreePoolStopsWithoutPulsesOrNewCoins) {
    LogCapture logs;
    ResourceManager* cash = MakeCash(3);
    GameObject* pen = rt->CreateObject("Pen");
    pen->SetPosition({40, 0, 40});
    // Five coins are asked of a pool of three. The three go out and the burst ends there, before
    // the pulses and the log line that close a full one.
    cash->StartCoinEffect(pen, 5, 10);
    rt->Frames(90);
    EXPECT_EQ(ActiveCoins(cash), 3);
    EXPECT_EQ(app.hapticsLight, 0);
    EXPECT_FALSE(logs.Contains("After Coins"));
    EXPECT_TRUE(logs.Contains("Coin===================5"));
    for (auto& coin : cash->coinStack) {
        GameObject* go = coin->gameObject();
        // A coin lying out is five times its pooled size; it goes back to 1 once collected.
        EXPECT_EQ(go->localScale(), glm::vec3(5.f));
        EXPECT_TRUE(coin->Trigger()->enabled());
        EXPECT_NEAR(go->position().y, 1.f, 1e-4f);  // landed from its jump
    }
    cash->StartCoinEffect(pen, 2, 0);  // nothing free at all: ends at once
    cash->StartCoinEffect(nullptr, 2, 0);
    rt->Frames(60);
    EXPECT_EQ(cash->coinStack.size(), 3u);
    EXPECT_EQ(CoinObjects(), 3);
    EXPECT_EQ(cash->GetAvailableCoinFromPool(), nullptr);
}

// The pool always hands out its first hidden coin, however the coins came back.
TEST_F(CashTest, ThePoolHandsOutItsFirstHiddenCoin) {
    ResourceManager* cash = MakeCash(4);
    // The pool only finds a coin and leaves it hidden. Showing it is what marks it as taken, so
    // without SetActive the same coin would come back each time.
    auto take = [&] {
        CoinAnim* coin = cash->GetAvailableCoinFromPool().get();
        if (coin) coin->gameObject()->SetActive(true);
        return coin;
    };
    std::vector<CoinAnim*> pool;
    for (auto& coin : cash->coinStack) pool.push_back(coin.get());
    for (CoinAnim* coin : pool) EXPECT_EQ(take(), coin);
    EXPECT_EQ(take(), nullptr);
    // Coin 3 is hidden before coin 1, yet coin 1 must come out first: the place in the list
    // decides, not the order of return. Coin 0, hidden later still, then goes ahead of coin 3.
    pool[3]->gameObject()->SetActive(false);
    pool[1]->gameObject()->SetActive(false);
    EXPECT_EQ(cash->GetAvailableCoinFromPool().get(), pool[1]);  // left hidden: found again
    EXPECT_EQ(take(), pool[1]);
    pool[0]->gameObject()->SetActive(false);
    EXPECT_EQ(take(), pool[0]);
    EXPECT_EQ(take(), pool[3]);
    EXPECT_EQ(take(), nullptr);
    Destroy(pool[2]->gameObject());  // a coin gone for good is passed over
    rt->Frame();
    pool[0]->gameObject()->SetActive(false);
    EXPECT_EQ(take(), pool[0]);
}

TEST_F(CashTest, CollectedBurstPaysOnePerCoinAndReturnsCoinsToThePool) {
    ResourceManager* cash = MakeCash(5);
    GameObject* pen = rt->CreateObject("Pen");
    pen->SetPosition({40, 0, 40});
    GameObject* collector = rt->CreateObject("Collector");
    collector->SetTag("coincollector");
    collector->SetLayer(LayerMask::NameToLayer("CoinCollector"));  // the only layer pool coins meet
    collector->SetPosition({44, 1, 44});                           // the coins land inside it, then fly to it
    auto* box = collector->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(12.f);
    rt->Frame();
    // The earnings of 99 are deliberately far from the five coins, so a payout by earnings could
    // not pass for one by coin count.
    cash->StartCoinEffect(pen, 5, 99, CashSource::Pens);
    rt->Frames(120);
    EXPECT_EQ(cash->startingCash, 5);  // one unit per coin, whatever the earnings
    EXPECT_EQ(cash->earnedFrom(CashSource::Pens), 5);
    EXPECT_EQ(Stored("CurrentCoinCollected"), 5);
    EXPECT_EQ(app.hapticsLight, 10);  // one per arrival, one per coin at the burst's end
    EXPECT_EQ(ActiveCoins(cash), 0);
    EXPECT_EQ(CoinObjects(), 5);
    for (auto& coin : cash->coinStack) {
        EXPECT_FALSE(coin->canMove);
        // The trigger stays off while the coin is in the pool; the next burst has to switch it on
        // again for the coin to be collected.
        EXPECT_FALSE(coin->Trigger()->enabled());  // picked once only
        EXPECT_EQ(coin->gameObject()->localScale(), glm::vec3(1.f));
    }
    cash->StartCoinEffect(pen, 5, 0, CashSource::UnloadZone);  // the same coins go out again, for a sale
    rt->Frames(120);
    EXPECT_EQ(cash->startingCash, 10);
    // A pooled coin pays to the source that threw it last.
    EXPECT_EQ(cash->earnedFrom(CashSource::Pens), 5);
    EXPECT_EQ(cash->earnedFrom(CashSource::UnloadZone), 5);
    // The total is the sum over the sources, 5 from the pens and 5 from the unload zone.
    EXPECT_EQ(cash->earnedTotal(), 10);
    EXPECT_EQ(CoinObjects(), 5);
}

TEST_F(CashTest, OnlyTheCoinCollectorPicksUpACoin) {
    ResourceManager* cash = MakeCash(1);
    CoinAnim* coin = cash->GetAvailableCoinFromPool().get();
    ASSERT_NE(coin, nullptr);
    for (const char* tag : {"Player", "Staff", "Untagged", "Zombie"}) {
        GameObject* other = rt->CreateObject("other");
        other->SetTag(tag);
        // Called directly, without physics, so the layers filter nothing and the tag alone
        // decides. A refused touch must leave the coin as it was, which lets one coin serve all
        // the tags.
        coin->OnTriggerEnter(other);
        EXPECT_FALSE(coin->canMove) << tag;
        EXPECT_TRUE(coin->Trigger()->enabled()) << tag;
    }
    GameObject* collector = rt->CreateObject("collector");
    collector->SetTag("coincollector");
    coin->OnTriggerEnter(collector);
    EXPECT_TRUE(coin->canMove);
    EXPECT_TRUE(coin->canGiveCash);
    EXPECT_EQ(coin->coinsEarning, 1);
    EXPECT_FALSE(coin->Trigger()->enabled());
}

TEST_F(CashTest, PadCoinFliesInWithoutPaying) {
    ResourceManager* cash = MakeCash(1);
    // Written straight to the field, then given a frame to settle, so the check at the end would
    // notice even one unit paid.
    cash->startingCash = 50;
    rt->Frame();
    GameObject* pad = rt->CreateObject("Pad");
    pad->SetPosition({10, 0, 0});
    CoinAnim* coin = cash->GetAvailableCoinFromPool().get();
    coin->SetTargetToUnlock(pad);  // no camera here: it starts where it lies
    EXPECT_TRUE(coin->gameObject()->activeSelf());
    EXPECT_FALSE(coin->canGiveCash);
    EXPECT_FALSE(coin->Trigger()->enabled());  // payment going out is never picked up
    EXPECT_FLOAT_EQ(coin->journeyLength, 10.f);
    rt->Frames(60);
    EXPECT_FALSE(coin->canMove);
    // After one second the coin has arrived and is free for the pool again, with no payment and no
    // pulse, unlike a collected coin.
    EXPECT_FALSE(coin->gameObject()->activeSelf());
    EXPECT_EQ(cash->startingCash, 50);
    EXPECT_EQ(app.hapticsLight, 0);
}

// ---------------------------------------------------------------- cash piles

class CashPileTest : public CashTest {
protected:
    // A pile whose every size shows one heap of `coins` loose coins.
    CoinStackController* MakePile(int coins) {
        GameObject* pileObj = rt->CreateObject("Pile");
        // Kept inactive while it is built. Activating the pile is what picks a heap and fills
        // activeCoins, so the heaps must be assigned before a test does that.
        pileObj->SetActive(false);
        pile = pileObj->AddComponent<CoinStackController>();
        GameObject* heap = rt->CreateObject("Heap", pileObj);
        heap->SetActive(false);
        for (int i = 0; i < coins; ++i) {
            std::string name = std::to_string(i);
            name.insert(0, 1, 'c');  // not "c" + ...: GCC 12's -Wrestrict misfires on it at -O3
            GameObject* c = rt->CreateObject(name, heap);
            c->SetActive(false);
            // Coins start without collision and held still, so a test can see the pile switch both
            // when it shows them.
            c->AddComponent<BoxCollider>()->SetEnabled(false);
            c->AddComponent<Rigidbody>()->isKinematic = true;
        }
        StackObjects variant;
        variant.stacks = {heap};
        // All three sizes share the one heap, so the coin count is the same whichever size the
        // pile picks.
        pile->lowCash = pile->midCash = pile->highCash = {variant};
        return pile;
    }
    CoinStackController* pile = nullptr;
};

TEST_F(CashPileTest, ShowCashPicksBySizeOnly) {
    MakeCash();
    MakePile(6);
    // None of these sizes selects a heap, so the list must stay empty.
    for (int size : {0, 4, -1}) {
        pile->ShowCash(size);
        EXPECT_TRUE(pile->activeCoins.empty()) << size;
    }
    pile->gameObject()->SetActive(true);  // every size has the 6-coin heap
    ASSERT_EQ(pile->activeCoins.size(), 6u);
    for (auto& c : pile->activeCoins) {
        EXPECT_TRUE(c->activeSelf());
        EXPECT_TRUE(c->GetComponent<Collider>()->enabled());
        EXPECT_FALSE(c->GetComponent<Rigidbody>()->isKinematic);
    }
}

TEST_F(CashPileTest, CollectedPilePaysEachCoinOnceAfterItsFlight) {
    ResourceManager* cash = MakeCash();
    GameObject* truck = rt->CreateObject("Truck");
    truck->SetTag("Player");
    truck->SetPosition({5, 0, 5});
    MakePile(6);
    pile->gameObject()->SetActive(true);
    rt->Frame();
    std::vector<int> payments;
    int before = cash->startingCash;
    // Each payment is measured as the change since the previous event. This works only if the
    // event follows each coin's own gain: six gains announced together would show as one large sum
    // and zeros.
    cash->OnResourceAdded.AddListener([&] {
        payments.push_back(cash->startingCash - before);
        before = cash->startingCash;
    });
    LogCapture logs;
    pile->PlayerCollided();
    pile->PlayerCollided();  // ignored while collecting
    EXPECT_TRUE(pile->isAnimating);
    rt->Frames(45);  // 0.75 s: still flying
    EXPECT_TRUE(payments.empty());
    // Now 50 frames, about 0.83 s: the flights end between the two checks, and all six coins have
    // paid.
    rt->Frames(5);
    ASSERT_EQ(payments.size(), 6u);
    for (int p : payments) {
        EXPECT_GE(p, 20);
        EXPECT_LE(p, 99);
    }
    EXPECT_FALSE(pile->isAnimating);
    EXPECT_FALSE(pile->gameObject()->activeSelf());
    EXPECT_TRUE(pile->activeCoins.empty());
    size_t collided = 0, animating = 0;
    for (auto& l : logs.lines) {
        collided += l.text == "PlayerCollided";
        animating += l.text == "isAnimating";
    }
    // Both calls log the collision, but the isAnimating line appears once, and the six payments
    // above show that the second call collected nothing.
    EXPECT_EQ(collided, 2u);
    EXPECT_EQ(animating, 1u);
    for (GameObject* c : pile->gameObject()->GetChild(0)->children()) {
        EXPECT_FALSE(c->activeSelf());
        // The coins end hidden at the truck's place, two units above its origin.
        EXPECT_NEAR(glm::distance(c->position(), glm::vec3(5, 2, 5)), 0.f, 1e-3f);
    }
}

}  // namespace
}  // namespace pd
