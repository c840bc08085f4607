// The walker customers and keepers share, the customer pool, hangers and the
// customers' visits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "customers/ai_controller.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_controller.h"
#include "customers/customer_handler.h"
#include "platform/animator.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "player/player_controller.h"
#include "player/stacking.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"

namespace pd {
namespace {

// Builds each walker in code on flat ground, with no scene file. The listener added in Walker()
// feeds the shared arrivals count, so a test reads how often the walker reported by comparing that
// running total.
class WalkerTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        rt->CreateObject("Ground")->AddComponent<NavGround>()->size = {60, 60};
        // Has to follow the ground's creation and sizing, so that the rebuilt navigation data
        // covers the 60 by 60 area the walkers cross.
        rt->EnsureSystem<NavigationSystem>().Rebuild();
    }
    // Wires the agent and animator by hand, then runs one frame so the controller's start has
    // happened before the caller sets a target. Callers get a walker whose agent is already
    // switched on.
    AIController* Walker(glm::vec3 at = {0, 0, 0}) {
        GameObject* o = rt->CreateObject("Walker");
        o->SetPosition(at);
        auto* ai = o->AddComponent<AIController>();
        ai->agent = o->AddComponent<NavMeshAgent>();
        ai->agent->SetEnabled(false);  // its start switches it on
        ai->anim = o->AddComponent<Animator>();
        std::string err;
        ai->anim->controller = static_cast<AnimatorController*>(rt->content().GetAsset("PersonWalk", &err));
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so cannot be used in a function that returns a pointer.
        EXPECT_TRUE(ai->anim->controller) << err;
        ai->OnAIReachedDestination.AddListener([this] { ++arrivals; });
        rt->Frame();
        return ai;
    }
    GameObject* Point(glm::vec3 at) {
        GameObject* p = rt->CreateObject("Point");
        p->SetPosition(at);
        return p;
    }
    // Not reset between targets: a test that sets a second target expects 2, not 1.
    int arrivals = 0;
};

// Follows one walker through two targets. The first is far enough to show walking, arrival and
// standing still in turn; the second starts inside the arrival radius, so arrival and walking
// overlap.
TEST_F(WalkerTest, ReportsArrivalOncePerTargetWithinTwoUnits) {
    AIController* ai = Walker();
    EXPECT_TRUE(ai->agent->enabled());
    GameObject* far = Point({10, 0, 0});
    ai->SetTarget(far);
    rt->Frames(10);
    EXPECT_EQ(arrivals, 0);
    EXPECT_TRUE(ai->IsMoving());
    EXPECT_GT(ai->anim->GetFloat("Velocity"), 1.f);
    // Stops on the very frame that raises the event, so the distance checked below is the distance
    // at the report. The limit of 600 frames is ten seconds at 60 frames a second.
    for (int f = 0; f < 600 && arrivals == 0; ++f) rt->Frame();
    ASSERT_EQ(arrivals, 1);
    EXPECT_TRUE(ai->HasReached());
    // The report is due within two units of the target. The lower bound of 1.5 leaves room for the
    // last step taken inside that radius, yet fails if the report waits until the walker stands on
    // the spot.
    EXPECT_GE(glm::distance(ai->gameObject()->position(), far->position()), 1.5f) << "reported before the end";
    // Five more seconds let the walker cover the remaining distance and stop, and would expose a
    // report repeated on each frame spent near the target.
    rt->Frames(300);
    EXPECT_EQ(arrivals, 1) << "once per target";
    EXPECT_FALSE(ai->IsMoving());
    EXPECT_EQ(ai->anim->GetFloat("Velocity"), 0.f);

    // A spot 1.9 units away: arrival in the next frame, while the agent still walks.
    ai->SetTarget(Point(ai->gameObject()->position() + glm::vec3(0, 0, 1.9f)));
    // Setting a target clears the reached state, and the new one is not judged until a frame runs,
    // even though 1.9 is already under two units.
    EXPECT_FALSE(ai->HasReached());
    rt->Frame();
    EXPECT_EQ(arrivals, 2);
    rt->Frame();
    // Arrival is a report, not a stop: the agent keeps walking the rest of the way after the
    // event.
    EXPECT_TRUE(ai->IsMoving());
}

// The destination is the position read when SetTarget is called. Moving the target object from x =
// 8 to x = -8 afterwards leaves the agent heading for 8.
TEST_F(WalkerTest, WalksToWhereTheTargetStoodAndReportsOnRequest) {
    AIController* ai = Walker();
    GameObject* p = Point({8, 0, 0});
    ai->SetTarget(p);
    p->SetPosition({-8, 0, 0});
    EXPECT_EQ(ai->agent->destination().x, 8.f);
    // Calling this directly skips the distance check, so listeners must cope with an arrival
    // raised anywhere.
    ai->ReachedDestination();  // far from it: still raised
    EXPECT_EQ(arrivals, 1);
    ai->TeleportToPos({3, 0, 3});
    EXPECT_EQ(ai->gameObject()->position(), glm::vec3(3, 0, 3));
}

// The walker stands one unit from its agent's destination, well within the two-unit radius, so
// nearness alone would count as arrival. Having no target is what keeps it silent.
TEST_F(WalkerTest, WithoutATargetItStandsAndReportsNothing) {
    AIController* ai = Walker({1, 0, 0});
    // Goes straight to the agent, bypassing SetTarget, so the controller still has no target.
    ai->gameObject()->GetComponent<NavMeshAgent>()->SetDestination({0, 0, 0});
    rt->Frames(30);
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(ai->HasReached());
}

// ---------------------------------------------------------------- the pool and the hangers

constexpr ItemTypes kProduct = ItemTypes::Triceratops_Dino;  // what the hangers here hand out

// Builds a small shop in code: hangers first, then a pool that is given them and a customer
// template. Tests run a frame after Pool() before they read the pool, then drive visits by
// stocking a hanger and waiting for states to change.
class CustomerTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        testing::MakeLevelObjects(*rt);
        lm = LevelManager::instance.get();
        // Orders are drawn from 1 up to this maximum, so 1 makes every order a single item. Tests
        // that need larger orders raise it before any customer orders.
        lm->maxShirtsToOrder = 1;
        rt->CreateObject("Ground")->AddComponent<NavGround>()->size = {80, 80};
        rt->EnsureSystem<NavigationSystem>().Rebuild();
    }

    // A customer template, stored inactive like the real ones.
    GameObject* Template() {
        GameObject* t = rt->CreateObject("Customer");
        t->SetActive(false);
        t->SetTag("Customer");
        auto* ai = t->AddComponent<AIController>();
        ai->agent = t->AddComponent<NavMeshAgent>();
        auto* inv = t->AddComponent<PlayerStackController>();
        auto* stack = t->AddComponent<Stacking>();
        inv->stack = stack;
        // The inventory and its stack refer to each other, so both links have to be set.
        stack->playerStack = inv;
        GameObject* slot = rt->CreateObject("Slot", t);
        auto* s = slot->AddComponent<StackSlot>();
        GameObject* shirt = rt->CreateObject("Shirt", slot);
        shirt->SetActive(false);
        // Ties the product to the object that shows it in this slot. It starts hidden and must be
        // hidden again when a customer is reused.
        s->item.push_back({kProduct, shirt});
        stack->slots.push_back(s);
        auto* c = t->AddComponent<CustomerController>();
        c->navmesh = ai;
        c->stackController = inv;
        c->objectCollider = t->AddComponent<SphereCollider>();
        c->count = rt->CreateObject("Bubble", t);
        // The order bubble starts hidden; it is expected to show from the moment of ordering until
        // the order is complete.
        c->count->SetActive(false);
        c->textMesh = rt->CreateObject("Text", c->count.get())->AddComponent<Text>();
        return t;
    }
    ClothHanger* Hanger(glm::vec3 at, int places) {
        GameObject* o = rt->CreateObject("Hanger");
        o->SetActive(false);  // its fields set before it wakes, as a scene loads them
        o->SetPosition(at);
        auto* st = o->AddComponent<ObjectStackController>();
        st->ObjectToModify.itemType = kProduct;
        st->ObjectToModify.maxStack = 10;
        st->itemMoveTime = 0.2f;
        auto* h = o->AddComponent<ClothHanger>();
        h->totalSpaceForCustomers = places;
        h->stackController = st;
        // One waiting spot is listed whatever the number of places, so the capacity under test
        // comes from totalSpaceForCustomers and not from the length of this list.
        h->playerWaitPositions.push_back(rt->CreateObject("Spot", o));
        o->SetActive(true);
        return h;
    }
    // `size` customers are pooled and up to `perCall` of them come in at a time. Pool(3, 2, {h})
    // therefore opens with two customers in play and one idle.
    CustomerHandler* Pool(int size, int perCall, std::vector<ClothHanger*> hangers) {
        GameObject* o = rt->CreateObject("Customers");
        auto* p = o->AddComponent<CustomerHandler>();
        p->customerPrefabs.push_back(Template());
        p->customerParentForSpawning = o;
        p->initialCustToPool = size;
        p->maxCustToWait = perCall;
        GameObject* in = rt->CreateObject("Entrance");
        in->SetPosition({0, 0, -12});
        p->spawnPoints.push_back(in);
        GameObject* out = rt->CreateObject("Exit");
        out->SetPosition({12, 0, -12});
        p->exitPoints.push_back(out);
        // The order of this list matters: customers fill the first hanger's places before the next
        // one's.
        for (ClothHanger* h : hangers) p->hangers.push_back(h);
        return p;
    }
    // The station keeps the index of its top item rather than a count: one item is 0, ten are 9
    // and an empty station is -1. This overwrites the stock instead of adding to it.
    static void Stock(ClothHanger* h, int items) { h->stackController->ObjectToModify.currentStackCount = items - 1; }
    CustomerController* C(CustomerHandler* p, size_t i) { return p->pool()[i].get(); }
    // Frames until the condition holds; false after `seconds`.
    template <class F>
    bool Until(F done, float seconds = 20.f) {
        // The condition is tested before each frame, so one that already holds costs no frame and
        // the caller sees the world exactly as it was when it became true. The default of 20
        // seconds is 1200 frames.
        for (int f = 0; f < int(seconds * 60); ++f) {
            if (done()) return true;
            rt->Frame();
        }
        // Tested once more, so that a condition met by the last frame still counts.
        return done();
    }
    // One letter per customer in pool order: F for Free, W for Waiting, C for WaitingForCloth and
    // S for Served. The letters are indexed by the enum's value, so reordering or adding states
    // means changing the string too.
    static std::string States(CustomerHandler* p) {
        std::string s;
        for (auto& c : p->pool()) s += "FWCS"[int(c->GetCustomerState())];
        return s;
    }
    LevelManager* lm = nullptr;
};

TEST_F(CustomerTest, ACompletedOrderBringsMoreCustomersAndFreesThePlace) {
    ClothHanger* h = Hanger({0, 0, 0}, 1);
    CustomerHandler* p = Pool(3, 2, {h});
    rt->Frame();
    ASSERT_EQ(p->pool().size(), 3u);
    EXPECT_EQ(States(p), "CWF") << "the first gets the place, the second waits";
    EXPECT_EQ(p->GetActiveCustomers(), 2);
    EXPECT_EQ(p->GetWaitingCustomers(), 1);
    EXPECT_EQ(h->availableSpace(), 0);
    EXPECT_TRUE(C(p, 1)->gameObject()->activeSelf());
    EXPECT_FALSE(C(p, 2)->gameObject()->activeSelf());

    // A customer is owed something only once it has reached the hanger and ordered, so this waits
    // for both.
    ASSERT_TRUE(Until([&] { return h->OwedTo(C(p, 0)) == 1; })) << "arrives and orders";
    EXPECT_TRUE(C(p, 0)->count->activeSelf());
    EXPECT_EQ(C(p, 0)->textMesh->text, "1");
    // The hanger stays empty up to here, which holds the customer in place while the bubble and
    // its text are checked.
    Stock(h, 1);
    ASSERT_TRUE(Until([&] { return C(p, 0)->GetCustomerState() == CustomerState::Served; }));
    EXPECT_EQ(C(p, 0)->stackController->CountOf(kProduct), 1);
    EXPECT_FALSE(C(p, 0)->count->activeSelf());
    // No frame runs between the Served state and this check, so the newcomer and the handover of
    // the place must both happen in the same frame as the serving.
    EXPECT_EQ(States(p), "SCW") << "the third comes in; the second takes the place";
    // A served customer still walking out counts as active, hence three here and two once it is
    // back in the pool.
    EXPECT_EQ(p->GetActiveCustomers(), 3);
    EXPECT_EQ(h->availableSpace(), 0);
    EXPECT_EQ(C(p, 0)->navmesh->target.get(), p->exitPoints[0].get());

    ASSERT_TRUE(Until([&] { return !C(p, 0)->gameObject()->activeSelf(); })) << "back in the pool at the exit";
    EXPECT_EQ(C(p, 0)->GetCustomerState(), CustomerState::Free);
    EXPECT_EQ(p->GetActiveCustomers(), 2);
}

TEST_F(CustomerTest, AFreedPlaceGoesToAWaitingCustomerWhenThePoolIsEmpty) {
    ClothHanger* h = Hanger({0, 0, 0}, 1);
    CustomerHandler* p = Pool(2, 2, {h});
    rt->Frame();
    EXPECT_EQ(States(p), "CW");
    ASSERT_TRUE(Until([&] { return h->OwedTo(C(p, 0)) == 1; }));
    Stock(h, 1);
    ASSERT_TRUE(Until([&] { return C(p, 0)->GetCustomerState() == CustomerState::Served; }));
    EXPECT_EQ(States(p), "SC") << "nobody idle to bring in, but the one waiting is sent";
    // The waiting customer has moved on to the hanger, so the count falls from one to zero
    // although nobody new came in.
    EXPECT_EQ(p->GetWaitingCustomers(), 0);
}

TEST_F(CustomerTest, HangersFillInListOrderAndANewOneTakesTheWaiting) {
    ClothHanger* first = Hanger({-6, 0, 0}, 2);
    ClothHanger* second = Hanger({6, 0, 0}, 2);
    // Switched off before the pool's first frame, so the customers are handed out while this
    // hanger is out of play.
    second->gameObject()->SetActive(false);  // still behind its pad
    CustomerHandler* p = Pool(5, 5, {first, second});
    rt->Frame();
    EXPECT_EQ(States(p), "CCWWW");
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(C(p, i)->targetHanger(), first);
    EXPECT_EQ(second->availableSpace(), 2) << "a hanger not in play takes nobody";
    second->gameObject()->SetActive(true);  // bought: it joins by itself
    // Checked without running a frame: activating the hanger must itself send two of the three
    // waiting customers, leaving one.
    EXPECT_EQ(States(p), "CCCCW");
    for (size_t i = 2; i < 4; ++i) EXPECT_EQ(C(p, i)->targetHanger(), second);
    // The hanger was already in the list given to the pool, so joining on activation must not add
    // it again.
    EXPECT_EQ(p->hangers.size(), 2u) << "listed once";
}

// Repeats visits until an order of two turns up, then serves it one item at a time to show that
// the place stays taken halfway through.
TEST_F(CustomerTest, AnOrderOfTwoFreesThePlaceWithItsSecondItem) {
    lm->maxShirtsToOrder = 3;
    ClothHanger* h = Hanger({0, 0, 0}, 1);
    CustomerHandler* p = Pool(1, 1, {h});
    CustomerController* c = nullptr;
    std::set<int> orders;
    // Orders fall in 1..3; wait for a customer who orders two.
    for (int visit = 0; visit < 40 && !c; ++visit) {
        // The first frame fills the pool, which the next line reads; later visits find it filled.
        if (visit == 0) rt->Frame();
        CustomerController* cur = C(p, 0);
        ASSERT_TRUE(Until([&] { return h->OwedTo(cur) > 0; }));
        orders.insert(cur->GetOrder());
        // The carrying limit is set to the order, so the customer cannot take more than it asked
        // for.
        EXPECT_EQ(cur->stackController->maxObjectsToStore, cur->GetOrder());
        if (cur->GetOrder() == 2) {
            c = cur;
            break;
        }
        // Stocks exactly the order, so nothing is left over. A leftover item could start serving
        // the next customer before its order has been looked at.
        Stock(h, cur->GetOrder());
        ASSERT_TRUE(Until([&] { return cur->GetCustomerState() == CustomerState::Served; }));
        // With a pool of one, the same customer walks out, is reused and is sent to the hanger
        // again. Waiting for that state keeps the next round from looking at the old visit.
        ASSERT_TRUE(Until([&] { return cur->GetCustomerState() == CustomerState::WaitingForCloth; }));
    }
    ASSERT_TRUE(c) << "an order of two within 40 visits";
    for (int o : orders) EXPECT_TRUE(o >= 1 && o <= 3) << o;
    // One item against an order of two: one is stored, one is still owed, the bubble counts down
    // to 1 and the place is not released.
    Stock(h, 1);
    ASSERT_TRUE(Until([&] { return c->stackController->totalObjectsStored == 1; }));
    EXPECT_EQ(h->OwedTo(c), 1);
    EXPECT_EQ(h->availableSpace(), 0);
    EXPECT_EQ(c->textMesh->text, "1");
    Stock(h, 1);
    ASSERT_TRUE(Until([&] { return c->GetCustomerState() == CustomerState::Served; }));
    // A customer with no order at this hanger is reported as -1, not 0.
    EXPECT_EQ(h->OwedTo(c), -1);
    EXPECT_EQ(h->availableSpace(), 1) << "free while the only customer walks out";
}

// Faults a hanger must not have: places counted twice, a hanger that stops
// serving, a customer coming back with last visit's counts.
TEST_F(CustomerTest, ServingStaysSoundThroughLateItemsAbandonsAndReuse) {
    ClothHanger* h = Hanger({0, 0, 0}, 1);
    CustomerHandler* p = Pool(1, 1, {h});
    rt->Frame();
    CustomerController* c = C(p, 0);
    ASSERT_TRUE(Until([&] { return h->OwedTo(c) == 1; }));

    // Abandoned: the customer leaves the pick zone while its item is under way.
    ObjectStackController* station = h->stackController.get();
    Stock(h, 1);
    rt->Frame();
    // The item takes 0.2 seconds to move, about twelve frames, so one frame after stocking it is
    // still under way.
    ASSERT_TRUE(station->pickupRunning);
    // The exit is raised by calling the handler; the customer does not walk off. The pickup must
    // be dropped with nothing stored.
    station->OnPlayerExit(c->gameObject());
    EXPECT_FALSE(station->pickupRunning);
    EXPECT_EQ(c->stackController->totalObjectsStored, 0);
    ASSERT_TRUE(Until([&] { return c->GetCustomerState() == CustomerState::Served; }, 2.f))
        << "the hanger serves on after an abandoned item";

    // A late item for a customer the hanger no longer owes frees no second place.
    const int free = h->availableSpace();
    // The place is already free, one of one. Releasing it again for the same customer would give
    // two, more than the hanger has.
    h->ClothGivenToCustomer(c);
    // Adds an item after the order is complete, so the checks for empty hands after reuse also
    // cover something gained outside the order.
    c->stackController->AddObjects(kProduct);
    EXPECT_EQ(h->availableSpace(), free);
    EXPECT_LE(h->availableSpace(), h->totalSpaceForCustomers);
    EXPECT_EQ(c->GetCustomerState(), CustomerState::Served) << "and it pays once";

    // Back from the pool it carries nothing, of any kind.
    // The free place calls it back from the pool once it is there.
    ASSERT_TRUE(Until([&] { return c->GetCustomerState() == CustomerState::Free; }));
    EXPECT_FALSE(c->gameObject()->activeSelf());
    // A tenth of a second is six frames, so the free place has to call the customer back almost at
    // once.
    ASSERT_TRUE(Until([&] { return c->GetCustomerState() == CustomerState::WaitingForCloth; }, 0.1f));
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_EQ(c->stackController->totalObjectsStored, 0);
    EXPECT_EQ(c->stackController->CountOf(kProduct), 0);
    EXPECT_TRUE(c->stackController->stack->items.empty());
    // Clearing the counts is not enough: the shirt object in the slot must be hidden too, or the
    // customer would return visibly carrying one.
    EXPECT_FALSE(c->stackController->stack->slots[0]->item[0].item->activeSelf());
}

TEST_F(CustomerTest, AServedCustomerPaysSixToTenCoinsOnce) {
    ClothHanger* h = Hanger({0, 0, 0}, 1);
    CustomerHandler* p = Pool(1, 1, {h});
    // The coins are read from the log, one matching line per payment, so this test depends on the
    // text of that line.
    LogCapture log;
    std::set<int> counts;
    for (int visit = 0; visit < 12; ++visit) {
        rt->Frame();
        CustomerController* c = C(p, 0);
        ASSERT_TRUE(Until([&] { return h->OwedTo(c) == 1; }));
        // Dropped before serving, so the lines counted below belong to this visit alone.
        log.lines.clear();
        Stock(h, 1);
        ASSERT_TRUE(Until([&] { return c->GetCustomerState() == CustomerState::Served; }));
        // One more frame after the serving, so that a payment logged a frame later, or a second
        // one, is counted too.
        rt->Frame();
        int bursts = 0;
        for (const auto& l : log.lines)
            if (l.text.rfind("Coin===================", 0) == 0) {
                ++bursts;
                // The amount follows the last equals sign: a line ending in "===8" gives 8.
                counts.insert(std::stoi(l.text.substr(l.text.find_last_of('=') + 1)));
            }
        EXPECT_EQ(bursts, 1);
        // Waits for the customer to leave the Served state, or the next round would take this
        // visit's state for its own.
        ASSERT_TRUE(Until([&] { return c->GetCustomerState() != CustomerState::Served; }));
    }
    for (int n : counts) EXPECT_TRUE(n >= 6 && n <= 10) << n;
    EXPECT_GT(counts.size(), 1u) << "drawn, not fixed";
}

// The customer is in play but has no hanger, so an arrival raised by hand must not start an order,
// show the bubble or switch on its collider.
TEST_F(CustomerTest, ArrivalsOutsideAVisitChangeNothing) {
    ClothHanger* h = Hanger({0, 0, 0}, 0);  // no places: the customer waits
    CustomerHandler* p = Pool(1, 1, {h});
    rt->Frame();
    CustomerController* c = C(p, 0);
    EXPECT_EQ(c->GetCustomerState(), CustomerState::Waiting);
    c->navmesh->ReachedDestination();
    EXPECT_EQ(c->GetCustomerState(), CustomerState::Waiting);
    EXPECT_FALSE(c->count->activeSelf());
    EXPECT_FALSE(c->objectCollider->enabled());
    EXPECT_EQ(h->availableSpace(), 0);
}

// Half an hour of customers at two hangers that never run dry: every visit,
// from coming in to leaving at the exit, ends within a bound; the pool keeps
// its size, the counts never go negative and the places add up.
TEST_F(CustomerTest, HalfAnHourOfVisitsEachEndsInTime) {
    lm->maxShirtsToOrder = 3;
    ClothHanger* a = Hanger({-6, 0, 0}, 3);
    ClothHanger* b = Hanger({6, 0, 0}, 3);
    for (ClothHanger* h : {a, b}) h->stackController->isClothStack = true;
    CustomerHandler* p = Pool(12, 2, {a, b});
    rt->Frame();
    // Stocked once, up to the station's maximum of ten, while the test expects more than 300
    // visits. The stations are therefore set up as cloth stacks, which are expected not to run
    // down.
    for (ClothHanger* h : {a, b}) Stock(h, 10);
    constexpr double kBound = 120.0;  // seconds: walk in, wait for the others' shirts, walk out
    // The time each customer's current visit began, or -1 while it is in the pool.
    std::vector<double> since(p->pool().size(), -1.0);
    int visits = 0;
    double longest = 0;
    // 108000 frames, which is 1800 seconds at 60 frames a second.
    for (int f = 0; f < 30 * 60 * 60; ++f) {
        rt->Frame();
        const double now = f / 60.0;
        int active = 0;
        for (size_t i = 0; i < p->pool().size(); ++i) {
            CustomerController* c = C(p, i);
            const bool in = c->gameObject()->activeSelf();
            active += in;
            if (in && since[i] < 0) since[i] = now;
            // Restarts the clock on each frame spent waiting, so the bound covers the time from
            // being sent to a hanger until leaving. A customer that waits 30 seconds and then
            // needs 50 is measured at 50.
            if (in && c->GetCustomerState() == CustomerState::Waiting) since[i] = now;  // not yet sent anywhere
            if (!in && since[i] >= 0) {
                ++visits;
                longest = std::max(longest, now - since[i]);
                since[i] = -1;
            }
            if (since[i] >= 0 && now - since[i] > kBound) {
                ADD_FAILURE() << c->gameObject()->name() << " still on its visit after " << kBound << " s, in state "
                              << EnumName(c->GetCustomerState());
                // ADD_FAILURE does not end the test, so it returns here; otherwise the same stuck
                // customer would be reported on every later frame.
                return;
            }
            ASSERT_GE(c->stackController->totalObjectsStored, 0);
            ASSERT_LE(c->stackController->totalObjectsStored, 3);
        }
        // Compares the handler's own count with the objects really active, frame by frame, so any
        // drift shows up where it starts.
        ASSERT_EQ(active, p->GetActiveCustomers());
        for (ClothHanger* h : {a, b}) {
            ASSERT_GE(h->availableSpace(), 0);
            ASSERT_LE(h->availableSpace(), h->totalSpaceForCustomers);
        }
    }
    EXPECT_EQ(p->pool().size(), 12u);
    EXPECT_GT(visits, 300) << "the longest visit took " << longest << " s";
}

// ---------------------------------------------------------------- the park

// Both hangers bought: customers come in at the visitor gate, take the
// shirts the truck hangs up, pay where they stand and leave; the pool keeps
// its size and every customer finishes its visit.
TEST(ParkCustomers, ShirtsHungUpAtAHangerAreBoughtAndTheVisitorsMoveOn) {
    MemoryStore store;
    Services services = MakeMemoryServices([] { return 0.0; });
    AppServices app;
    app.store = &store;
    app.services = &services;
    SetApp(&app);
    // A stored level of 0 already counts as bought. Both are set before the scene loads, so the
    // hangers are in play from the start.
    store.SetInt("Hanger1CurrentUpgradeLevel", 0);
    store.SetInt("Hanger2CurrentUpgradeLevel", 0);
    {
        // The runtime lives in an inner block, so it is destroyed while the store, the services
        // and the app that it works with still exist.
        Runtime rt(RuntimeOptions{PADDOCK_SOURCE_DIR, 1});
        rt.AddFrameHook([&] { services.Pump(); });
        std::string err;
        ASSERT_TRUE(rt.LoadSceneNow("content/levels/park.json", &err)) << err;
        rt.Frames(60);
        CustomerHandler* pool = CustomerHandler::_instance.get();
        ASSERT_TRUE(pool);
        ASSERT_EQ(pool->pool().size(), 8u);
        ClothHanger* first = nullptr;
        // Looks the hanger up by name because the park has two, and a search by type could return
        // either.
        rt.activeScene()->ForEach([&](GameObject* o) {
            if (o->name() == "Hanger 1") first = o->GetComponent<ClothHanger>();
        });
        ASSERT_TRUE(first && first->gameObject()->activeInHierarchy());
        EXPECT_EQ(pool->hangers.size(), 2u);
        EXPECT_EQ(pool->GetActiveCustomers(), 2);

        PlayerStackController* truck = rt.FindObjectOfType<PlayerController>()->playerStackController.get();
        ObjectStackController* station = first->stackController.get();
        int served = 0;
        // Holds the customers that are in the Served state now. Inserting counts a customer on the
        // first frame of that state, and erasing it afterwards lets the same pooled customer count
        // again on its next visit.
        std::set<const CustomerController*> paid;
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5; ++i) truck->AddObjects(ItemTypes::Shirt_Product);
            // The drop zone is entered and left by calling its handlers, so the truck does not
            // have to drive. The second in between is enough for five shirts.
            station->OnPlayerEnterDrop(truck->gameObject());
            rt.Frames(60);
            station->OnPlayerExitDrop(truck->gameObject());
            EXPECT_EQ(truck->CountOf(ItemTypes::Shirt_Product), 0) << "all five hung up";
            for (int f = 0; f < 40 * 60; ++f) {
                rt.Frame();
                for (const auto& ref : pool->pool()) {
                    CustomerController* c = ref.get();
                    if (c->GetCustomerState() == CustomerState::Served && paid.insert(c).second) ++served;
                    if (c->GetCustomerState() != CustomerState::Served) paid.erase(c);
                    EXPECT_GE(c->stackController->totalObjectsStored, 0);
                }
                EXPECT_GE(first->availableSpace(), 0);
                EXPECT_LE(first->availableSpace(), first->totalSpaceForCustomers);
            }
            // -1 is an empty station. The 40 seconds of each round must be enough for customers to
            // take all five shirts.
            EXPECT_EQ(station->ObjectToModify.currentStackCount, -1) << "round " << round << ": every shirt bought";
        }
        // Six orders of three use 18 of the 20 shirts, and the last two may sit with an order not
        // yet complete.
        EXPECT_GE(served, 6) << "twenty shirts, orders of one to three";
        EXPECT_EQ(pool->pool().size(), 8u);
        EXPECT_LE(pool->GetActiveCustomers(), 8);
        EXPECT_GE(pool->GetActiveCustomers(), 2);
    }
    // The app, store and services are locals of this test, so the global pointer has to be cleared
    // before they go out of scope.
    SetApp(nullptr);
}

}  // namespace
}  // namespace pd
