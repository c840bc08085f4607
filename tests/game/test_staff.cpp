// Staff: the registry and its point lists, the worker's record, the staff
// pad's prices and purchases, a worker's first steps, a restart with a bought
// worker, and the reception's upgrade panels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_stack_controller.h"
#include "production/building_holder.h"
#include "production/upgrade_manager.h"
#include "staff/helper_data.h"
#include "staff/staff_controller.h"
#include "staff/staff_handler.h"
#include "staff/staff_holder.h"
#include "stations/object_stack_controller.h"
#include "production/building_controller.h"
#include "tests/game/game_world.h"
#include "tests/game/level_objects.h"

namespace pd {
namespace {

// Makes one purchasable step per gain, each touching only the stack. Steps({0, 2, 3}) is three
// entries, and since the last entry can't be bought it gives two purchases, worth +0 and +2.
std::vector<TotalUpgrades> Steps(std::vector<float> stackGains) {
    std::vector<TotalUpgrades> steps;
    for (float g : stackGains) steps.push_back({{{UpgradeType::IncreaseStack, g}}});
    return steps;
}

// Shared ground for the staff tests: a live runtime from the base fixture, one cash manager and
// one registry. Tests build workers with Record, Worker and Pad in that order, since each takes
// what the one before returned.
class StaffTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        Level();
    }
    // Kept apart from SetUp so that the restart test can call it again on a new runtime; it points
    // `cash` and `registry` at that runtime's objects. The closing frame runs before a test adds
    // workers.
    void Level() {
        cash = testing::MakeLevelObjects(*rt);
        registry = rt->CreateObject("Staff")->AddComponent<StaffHandler>();
        rt->Frame();
    }
    // A fresh record, as a new app run loads it.
    HelperData* Record(const std::string& name, int price, float multiplier = 1.f,
                       std::vector<TotalUpgrades> steps = Steps({0, 2, 3})) {
        // Held through a unique_ptr so that the raw pointers handed to workers and pads stay valid
        // when the vector grows.
        records.push_back(std::make_unique<HelperData>());
        HelperData* d = records.back().get();
        d->helperName = name;
        d->baseUpgradePrice = price;
        d->upgradePriceMultiplier = multiplier;
        // The base that stack gains add to: after steps of 0 and 2 the worker carries 6.
        d->stackCapacity = 4;
        d->upgradeAffects = std::move(steps);
        return d;
    }
    // A worker as the park holds it: inactive until unlocked, its volume off.
    StaffController* Worker(HelperData* data, BuildingType floor = BuildingType::RawMaterial, bool active = false) {
        GameObject* o = rt->CreateObject(data->helperName);
        o->SetTag("Staff");
        // Set before the components are added, so a locked worker's parts join an object that is
        // already inactive. A test can then save an unlock flag first and wake the worker
        // afterwards.
        o->SetActive(active);
        auto* inv = o->AddComponent<PlayerStackController>();
        auto* staff = o->AddComponent<StaffController>();
        staff->helperData = data;
        staff->staffFloor = floor;
        staff->playerStackController = inv;
        staff->navmesh = o->AddComponent<AIController>();
        auto* body = o->AddComponent<CapsuleCollider>();
        // Starts off because the worker's first arrival is what turns it on; the arrival tests
        // would prove nothing with it already enabled.
        body->SetEnabled(false);
        staff->objectCollider = body;
        return staff;
    }
    // Builds the pad for one worker; both share the same HelperData, so a level bought on the pad
    // is seen by the worker too. The frame comes last, once the references are wired, and tests
    // read the texts straight after.
    StaffHolder* Pad(StaffController* staff) {
        GameObject* o = rt->CreateObject(staff->helperData->helperName + " Pad");
        auto* pad = o->AddComponent<StaffHolder>();
        pad->helperData = staff->helperData;
        pad->staffController = staff;
        pad->detailPopup = rt->CreateObject("Zone", o)->AddComponent<PopupDetailShower>();
        pad->upgradeText = rt->CreateObject("Price", o)->AddComponent<Text>();
        pad->levelText = rt->CreateObject("Level", o)->AddComponent<Text>();
        rt->Frame();
        return pad;
    }
    // Counts in frames at 60 to the second. Adding a half before the cast rounds to the nearest
    // frame, so a product just under a whole number loses none: Run(0.3f) is 18 frames.
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i) rt->Frame();
    }
    // Reads the store itself, not the live objects. A key that was never saved comes back as -1,
    // which the tests use to tell "not bought" from a saved 0 or 1.
    int Saved(const std::string& key) const { return LoadSavedInt(key); }

    // Neither this nor `registry` is owned here; both are replaced whenever Level runs.
    ResourceManager* cash = nullptr;
    StaffHandler* registry = nullptr;
    // Owns every record made in a test, including those from before a simulated restart, until the
    // fixture goes.
    std::vector<std::unique_ptr<HelperData>> records;
};

// The size of the step list sets the top level: with three entries, levels 0 and 1 can still go
// up, while 2 and anything past it cannot.
TEST(HelperData, StepsAddWholeItemsAndTheLastEntryIsNeverBought) {
    HelperData d;
    d.stackCapacity = 3;
    // The middle entry carries two gains, so applying one step must change both the stack and the
    // speed.
    d.upgradeAffects = {{}, {{{UpgradeType::IncreaseStack, 2.9f}, {UpgradeType::IncreaseSpeed, 0.5f}}}, {}};
    struct Case {
        int level;
        bool canUpgrade;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        d.currentUpgradeLevel = c.level;
        EXPECT_EQ(d.CanUpgrade(), c.canUpgrade) << c.level;
    }
    // The loop left the level at 3. The level is the index of the entry applied, so 1 selects the
    // middle one: 3 + 2 = 5 for the stack.
    d.currentUpgradeLevel = 1;
    d.UpdateBuildingStats();
    EXPECT_EQ(d.stackCapacity, 5);  // 2.9 adds 2
    EXPECT_FLOAT_EQ(d.speed, 0.5f);
}

TEST_F(StaffTest, TheRegistryKeepsTheFirstListOfALineAndOneRegistry) {
    // Paint is listed twice on purpose, to show which entry a lookup returns and which entries a
    // new station is added to.
    StaffPosition raw{BuildingType::RawMaterial, {}}, paint{BuildingType::Paint, {}}, second{BuildingType::Paint, {}};
    // A point only the second paint entry has. It makes the two entries distinguishable and
    // explains the size of 2 expected there later.
    second.machinePoints.picknDrop.pickUp.push_back(rt->CreateObject("Elsewhere"));
    registry->staffPositions = {raw, paint, second};
    // The result points into the registry's own list rather than at a copy, so points added later
    // show through it.
    EXPECT_EQ(registry->GetPoint(BuildingType::Paint), &registry->staffPositions[1].machinePoints.picknDrop);
    // A line with no entry gives null, so a caller has to check before using the lists.
    EXPECT_EQ(registry->GetPoint(BuildingType::Cloth), nullptr);

    // One station that is both a place to fetch from and to deliver to for the same line.
    GameObject* machine = rt->CreateObject("Machine");
    auto* pos = machine->AddComponent<PicknDropPos>();
    pos->pickUpType = pos->DropType = BuildingType::Paint;
    pos->pickUp_Point = rt->CreateObject("In", machine);
    pos->drop_Point = rt->CreateObject("Out", machine);
    registry->AddPicknDropBuilding(pos, machine->AddComponent<BuildingController>());
    // This reference holds because no entry is added to staffPositions after it is taken.
    const PicknDrop& lists = registry->staffPositions[1].machinePoints.picknDrop;
    ASSERT_EQ(lists.pickUp.size(), 1u);
    EXPECT_EQ(lists.pickUp[0].get(), pos->pickUp_Point.get());
    ASSERT_EQ(lists.drop.size(), 1u);
    EXPECT_EQ(lists.drop[0].get(), pos->drop_Point.get());
    // Every entry of the line takes the points; GetPoint only ever reads the first.
    EXPECT_EQ(registry->staffPositions[2].machinePoints.picknDrop.pickUp.size(), 2u);
    // The station counts once, though it supplied two points and matched two entries.
    EXPECT_EQ(registry->activeBuilding, 1);

    // A second registry gives way: one frame later its whole object is gone and the first is still
    // the instance.
    StaffHandler* late = rt->CreateObject("Late Staff")->AddComponent<StaffHandler>();
    GameObject* lateObject = late->gameObject();
    rt->Frame();
    EXPECT_EQ(StaffHandler::_instance.get(), registry);
    EXPECT_EQ(rt->Find("Late Staff"), nullptr);
    (void)lateObject;
}

// The price is base times multiplier times the next level: 100 x 1.5 x 1 = 150, then x 2 = 300,
// then x 3 = 450. Each pass checks the shown price before buying and the cash taken after, so the
// two can't drift apart.
TEST_F(StaffTest, PadPricesAndTextsFollowTheLevelAndThePriceShownIsCharged) {
    StaffController* staff = Worker(Record("Ann", 100, 1.5f, Steps({0, 1, 1, 1})));
    StaffHolder* pad = Pad(staff);
    struct Case {
        int price;
        const char* level;
        const char* popup;
    } cases[] = {{150, "Unlock", "Add Ann"}, {300, "LV 2", "Upgrade Ann"}, {450, "LV 3", "Upgrade Ann"}};
    // More than the 900 that all three purchases cost, so cash never decides the outcome here.
    cash->SetCash(10000);
    for (const Case& c : cases) {
        EXPECT_EQ(pad->CurrentUpgradePrice(), c.price);
        EXPECT_EQ(pad->upgradeText->text, std::to_string(c.price));
        EXPECT_EQ(pad->levelText->text, c.level);
        EXPECT_EQ(pad->UpdateRequiredPopUpText(), c.popup);
        // Taken afresh on each pass, so only this purchase is measured.
        const int before = cash->startingCash;
        pad->UpgradeHelper();
        EXPECT_EQ(before - cash->startingCash, c.price);
    }
    // Four entries allow three purchases, the unlock included.
    EXPECT_EQ(staff->helperData->currentUpgradeLevel, 3);
    EXPECT_FALSE(pad->detailPopup->gameObject()->activeSelf());  // nothing left to buy
    // Buying at the top level is harmless: the call leaves the level where it is.
    pad->UpgradeHelper();
    EXPECT_EQ(staff->helperData->currentUpgradeLevel, 3);
}

// Goes through StartUpgrade and the pad's own ticks, where the price test calls UpgradeHelper
// directly.
TEST_F(StaffTest, StandingOnThePadBuysOnceWhenTheCashCoversItAndNeverGoesNegative) {
    StaffController* staff = Worker(Record("Ann", 100));
    StaffHolder* pad = Pad(staff);
    // One short of the price, 100 x 1 x 1.
    cash->SetCash(99);
    pad->StartUpgrade();
    Run(3.f);
    EXPECT_EQ(cash->startingCash, 99);
    EXPECT_FALSE(staff->gameObject()->activeSelf());
    // The refused stay must leave no trace in the store either, or the worker would appear
    // unlocked after a restart.
    EXPECT_EQ(Saved(keys::StaffUnlocked("Ann", BuildingType::RawMaterial)), -1);

    // StartUpgrade is not called again; the stay begun with 99 is still running. 250 - 100 leaves
    // 150.
    cash->SetCash(250);  // coins arrive during the stay: the next tick buys
    Run(0.3f);
    EXPECT_EQ(cash->startingCash, 150);
    EXPECT_TRUE(staff->gameObject()->activeSelf());
    Run(3.f);  // one purchase per stay
    EXPECT_EQ(cash->startingCash, 150);
    // The unlock flag and the level are separate keys, both built from the worker's name and its
    // line. A purchase has to write both for a restart to restore the worker.
    EXPECT_EQ(Saved(keys::StaffUnlocked("Ann", BuildingType::RawMaterial)), 1);
    EXPECT_EQ(Saved(keys::StaffLevel("Ann", BuildingType::RawMaterial)), 1);
}

// The pad shows the popup every pad shows: the offer and its price over the
// pad while the balance is short, the next step's offer for a bought worker,
// and it shrinks away with the purchase or when the truck leaves.
TEST_F(StaffTest, ThePadsPopupShowsTheOfferAndPriceUntilThePurchase) {
    UIController* ui = testing::MakePadPopup(*rt);
    GameObject* popup = ui->popup.get();
    StaffHolder* pad = Pad(Worker(Record("Ann", 100, 1.5f)));
    ASSERT_EQ(UIController::instance.get(), ui);

    // Below the first price of 100 x 1.5 = 150, so the popup has to stay through the whole stay.
    cash->SetCash(120);
    pad->StartUpgrade();
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(ui->popupText->text, "Add Ann");
    EXPECT_EQ(ui->priceText->text, "$150");
    Run(2.f);  // short: the offer stays up at its whole price
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(ui->priceText->text, "$150");
    // 3 is the popup's full size; two seconds in, it must be neither growing nor shrinking.
    EXPECT_EQ(popup->localScale(), glm::vec3(3.f));
    pad->StopPlayerUpgrade();  // the truck drives off
    Run(0.6f);
    EXPECT_FALSE(popup->activeSelf());

    // 500 covers the 150 unlock and leaves 350.
    cash->SetCash(500);
    pad->StartUpgrade();
    Run(0.6f);  // the first tick buys and the popup shrinks away
    EXPECT_EQ(cash->startingCash, 350);
    Run(0.6f);
    EXPECT_FALSE(popup->activeSelf());
    // Now at level 1, the price is 100 x 1.5 x 2 = 300 and the wording changes from "Add" to
    // "Upgrade".
    pad->StartUpgrade();  // the next stay offers the next step
    EXPECT_EQ(ui->popupText->text, "Upgrade Ann");
    EXPECT_EQ(ui->priceText->text, "$300");
}

// The saved flag decides whether an active worker starts. One that doesn't start stays Free and
// unregistered, and an arrival means nothing to it.
TEST_F(StaffTest, AWorkerStartsOnlyWhenUnlockedAndWorksOnItsFirstArrival) {
    struct Case {
        int flag;  // -1: never saved
        bool works;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {3, true}};
    for (const Case& c : cases) {
        // A name of its own for each case, because the saved keys are built from it: flags -1, 0,
        // 1 and 3 give Bo0, Bo1, Bo2 and Bo4. With a shared name one case would read another's
        // flag.
        const std::string name = "Bo" + std::to_string(c.flag + 1);
        if (c.flag != -1) SaveSavedInt(keys::StaffUnlocked(name, BuildingType::Paint), c.flag);
        // Created active and without a pad, so the saved flag alone settles what the next frame
        // does with it.
        StaffController* staff = Worker(Record(name, 10), BuildingType::Paint, true);
        rt->Frame();
        EXPECT_EQ(registry->IsRegistered(staff), c.works) << c.flag;
        EXPECT_EQ(staff->helperState, c.works ? HelperState::WaitingForObject : HelperState::Free) << c.flag;
        // The arrival is raised by hand; no list gives this worker anywhere to walk to.
        staff->navmesh->OnAIReachedDestination.Invoke();
        EXPECT_EQ(staff->objectCollider->enabled(), c.works) << c.flag;  // Free: the volume stays off
    }

    // Bought on its pad: its volume was authored off, its first arrival turns it on.
    StaffController* staff = Worker(Record("Cy", 10));
    StaffHolder* pad = Pad(staff);
    // Exactly the price, 10 x 1 x 1: a balance equal to the price is enough.
    cash->SetCash(10);
    pad->UpgradeHelper();
    Run(0.1f);
    // The unlock applies the first entry, a gain of 0, so the stack stays at the base of 4. The
    // inventory's limit has to follow the same number.
    EXPECT_EQ(staff->stack, 4);
    EXPECT_EQ(staff->playerStackController->maxObjectsToStore, 4);
    staff->navmesh->OnAIReachedDestination.Invoke();
    EXPECT_TRUE(staff->objectCollider->enabled());
    // The two cases whose flags were 1 and 3, plus the one just bought. The later frames must not
    // register them again.
    EXPECT_EQ(registry->activeStaff, 3);  // Bo1, Bo4 and Cy, each once
}

// Everything is rebuilt from the store: the new record starts at level 0 with a stack of 4, so a
// level of 2 and a stack of 6 can only come from what was saved.
TEST_F(StaffTest, ARestartBringsABoughtWorkerBackActiveRegisteredOnceAtItsLevel) {
    cash->SetCash(1000);
    StaffController* staff = Worker(Record("Ann", 100, 1.f, Steps({0, 2, 3, 1})));
    StaffHolder* pad = Pad(staff);
    pad->UpgradeHelper();  // unlock: 100
    pad->UpgradeHelper();  // level 2, stack 6: 200
    // 4 from the record, + 0 for the unlock, + 2 for the second entry. The entry applied is the
    // one at the level held before the purchase.
    ASSERT_EQ(staff->stack, 6);
    // 1000 - 100 - 200 = 700. Compared after the restart to show that replaying bought steps
    // charges nothing.
    const int left = cash->startingCash;

    // A new app run: fresh records from the content, the same store.
    OpenRuntime();
    // Needed because `cash` and `registry` still point into the old runtime; `staff` and `pad` are
    // reassigned next for the same reason.
    Level();
    staff = Worker(Record("Ann", 100, 1.f, Steps({0, 2, 3, 1})));
    pad = Pad(staff);
    Run(0.1f);
    EXPECT_TRUE(staff->gameObject()->activeSelf());
    EXPECT_EQ(staff->helperData->currentUpgradeLevel, 2);
    EXPECT_EQ(staff->stack, 6);
    EXPECT_EQ(registry->activeStaff, 1);
    EXPECT_EQ(pad->UpdateRequiredPopUpText(), "Upgrade Ann");
    // The third purchase: 100 x 1 x 3.
    EXPECT_EQ(pad->RemainingPayment(), 300);
    EXPECT_EQ(cash->startingCash, left);
    // At level 2 of four entries one step is still for sale, so the zone stays up.
    EXPECT_TRUE(pad->detailPopup->gameObject()->activeSelf());
}

// ---------------------------------------------------------------- planning

class PlanTest : public StaffTest {
protected:
    // A machine with one input pile per kind (count, capacity) and a product pile, its points as children.
    struct Pile {
        // The count is the index of the last item: -1 is an empty pile and 2 means three items.
        // The full piles in these tests hold a count one above their maximum, such as 5 with a
        // maximum of 4.
        ItemTypes kind;
        int count;
        int max;
    };
    BuildingController* Machine(const std::string& name, std::vector<Pile> inputs,
                                Pile product = {ItemTypes::None, -1, 4}) {
        GameObject* o = rt->CreateObject(name);
        auto* m = o->AddComponent<BuildingController>();
        for (const Pile& p : inputs) {
            RequiredItems r;
            r.itemType = p.kind;
            r.currentStackCount = p.count;
            r.maxStack = p.max;
            m->itemsInInventory.push_back(r);
        }
        m->completedProduct.itemType = product.kind;
        m->completedProduct.currentStackCount = product.count;
        m->completedProduct.maxStack = product.max;
        // The order matters: In() and Out() find these points by child index, 0 and 1. Add other
        // children only after Machine returns.
        rt->CreateObject("In", o);
        rt->CreateObject("Out", o);
        return m;
    }
    static GameObject* In(Component* c) { return c->gameObject()->children()[0]; }
    static GameObject* Out(Component* c) { return c->gameObject()->children()[1]; }
    // Adds one line to the registry. The reference returned is into a growing list, so another
    // call may leave it dangling. Lay out the line before hiring, because a hired worker plans its
    // first trip in the frame that Hired runs.
    PicknDrop& Line(BuildingType floor, std::vector<GameObject*> pickUp, std::vector<GameObject*> drop) {
        StaffPosition p;
        p.staffFloor = floor;
        for (GameObject* o : pickUp) p.machinePoints.picknDrop.pickUp.emplace_back(o);
        for (GameObject* o : drop) p.machinePoints.picknDrop.drop.emplace_back(o);
        registry->staffPositions.push_back(p);
        return registry->staffPositions.back().machinePoints.picknDrop;
    }
    // A bought worker, active and registered.
    StaffController* Hired(BuildingType floor, int stack = 3) {
        // The name comes from the line alone, so two workers hired for one line would share their
        // saved keys. A test that needs a second one builds it with its own name.
        StaffController* staff = Worker(Record(std::string(EnumName(floor)) + "Keeper", 10), floor);
        staff->helperData->stackCapacity = stack;
        // Must be saved before the worker wakes: it looks at the flag when it starts and would
        // otherwise stay Free.
        SaveSavedInt(keys::StaffUnlocked(staff->helperData->helperName, floor), 1);
        staff->gameObject()->SetActive(true);
        rt->Frame();
        return staff;
    }
    // Adds items one at a time through the inventory, as real pick-ups do, so the item that fills
    // the stack sends the worker off to deliver.
    void Carry(StaffController* staff, ItemTypes kind, int n) {
        for (int i = 0; i < n; ++i) staff->playerStackController->AddObjects(kind);
    }
};

TEST_F(PlanTest, APaintKeeperDeliversOnlyWhereItsKindIsTakenAndAsOftenToEither) {
    BuildingController* source = Machine("Source", {}, {ItemTypes::Paint_Product, 2, 4});
    BuildingController* a = Machine("A", {{ItemTypes::Paint_Product, -1, 4}});
    BuildingController* full = Machine("Full", {{ItemTypes::Paint_Product, 5, 4}});
    // Takes paint only in its second slot, so the search must look through all of a machine's
    // inputs and not just the first.
    BuildingController* b = Machine("B", {{ItemTypes::Cloth_Raw, -1, 4}, {ItemTypes::Paint_Product, 0, 4}});
    Line(BuildingType::Paint, {Out(source)}, {In(a), In(full), In(b)});
    StaffController* staff = Hired(BuildingType::Paint);
    // Hired has already run a frame, so the first trip is planned: to the source, with the kind to
    // carry taken from its product.
    EXPECT_EQ(staff->target.get(), Out(source));
    EXPECT_TRUE(staff->canUpdate);
    EXPECT_EQ(staff->itemTypes, ItemTypes::Paint_Product);

    int toA = 0, toB = 0;
    for (int i = 0; i < 400; ++i) {
        // Cleared on each pass so that a target left from the pass before can't be counted as a
        // new choice.
        staff->target = nullptr;
        staff->DropRequiredItem();
        toA += staff->target.get() == In(a);
        toB += staff->target.get() == In(b);
    }
    EXPECT_EQ(toA + toB, 400);  // never the full one
    // An even choice gives about 200 each with a spread of 10, so 150 is five spreads below and
    // chance alone will hardly ever fail it.
    EXPECT_GT(toA, 150);
    EXPECT_GT(toB, 150);

    // Unloading at a machine that still takes the kind, it stays until empty.
    Carry(staff, ItemTypes::Paint_Product, 3);
    // The third item filled a stack of 3, which turned the worker from fetching to delivering.
    ASSERT_EQ(staff->helperState, HelperState::Placed);
    GameObject* at = staff->target.get();
    // Two items are left and the machine has room, so there is no reason to choose again; choosing
    // anew could send it to the other machine half unloaded.
    staff->playerStackController->RemoveObjects(ItemTypes::Paint_Product);
    EXPECT_EQ(staff->target.get(), at);
    staff->playerStackController->RemoveObjects(ItemTypes::Paint_Product);
    staff->playerStackController->RemoveObjects(ItemTypes::Paint_Product);
    EXPECT_EQ(staff->target.get(), Out(source));  // empty: back to the source

    // The latch: a planned pick-up is not planned again until a drop clears it.
    staff->target = nullptr;
    staff->PickUpMove();
    EXPECT_EQ(staff->target.get(), nullptr);
    Carry(staff, ItemTypes::Paint_Product, 1);
    staff->playerStackController->RemoveObjects(ItemTypes::Paint_Product);  // empty again: it sets out anew
    EXPECT_EQ(staff->helperState, HelperState::WaitingForObject);
    EXPECT_EQ(staff->target.get(), Out(source));
}

TEST_F(PlanTest, ARawKeeperFetchesOnlyWhenEmptyAndGoesOnToAMachineWithRoom) {
    GameObject* pile = rt->CreateObject("Berries");
    auto* station = pile->AddComponent<ObjectStackController>();
    // The source here is a station's pile, not a machine's product. The worker learns its kind
    // from the object that holds the pick-up point.
    station->ObjectToModify.itemType = ItemTypes::Pigment_Raw;
    GameObject* pickPoint = rt->CreateObject("Pick", pile);
    // Full from the start, with a count of 3 against a maximum of 2, so the first choice in the
    // list is closed.
    BuildingController* first = Machine("First", {{ItemTypes::Pigment_Raw, 3, 2}});
    BuildingController* second = Machine("Second", {{ItemTypes::Pigment_Raw, -1, 4}});
    Line(BuildingType::RawMaterial, {pickPoint}, {In(first), In(second)});
    StaffController* staff = Hired(BuildingType::RawMaterial, 3);
    EXPECT_EQ(staff->target.get(), pickPoint);

    struct Case {
        int carried;
        GameObject* target;  // where GetRequiredItem sends it (none: stays)
    } cases[] = {{0, pickPoint}, {1, nullptr}, {2, nullptr}};
    for (const Case& c : cases) {
        // Written straight into the field, so none of the reactions to adding an item run and only
        // GetRequiredItem can set the target.
        staff->playerStackController->totalObjectsStored = c.carried;
        staff->target = nullptr;
        staff->GetRequiredItem();
        EXPECT_EQ(staff->target.get(), c.target) << c.carried;
        EXPECT_EQ(staff->itemTypes, ItemTypes::Pigment_Raw) << c.carried;
    }
    // Puts the hand-written count back to the true one; otherwise the next Carry would start from
    // 2.
    staff->playerStackController->totalObjectsStored = 0;

    Carry(staff, ItemTypes::Pigment_Raw, 3);  // loaded: the first machine is full, so the second
    EXPECT_EQ(staff->helperState, HelperState::Placed);
    EXPECT_EQ(staff->target.get(), In(second));

    // Unloading: the pile it delivers to fills up; with no other room it keeps its target.
    second->itemsInInventory[0].currentStackCount = 5;
    staff->playerStackController->RemoveObjects(ItemTypes::Pigment_Raw);
    EXPECT_EQ(staff->target.get(), In(second));
    first->itemsInInventory[0].currentStackCount = -1;  // room again at the first
    // One item is still carried after this, so the change of target comes from the new room and
    // not from an empty stack.
    staff->playerStackController->RemoveObjects(ItemTypes::Pigment_Raw);
    EXPECT_EQ(staff->target.get(), In(first));
}

TEST_F(PlanTest, MachinesGetTheLastRegisteredKeeperOfTheirLinesAndNudgeThem) {
    BuildingController* machine =
        Machine("Machine", {{ItemTypes::Paint_Product, -1, 4}}, {ItemTypes::Shirt_Product, -1, 4});
    auto* pos = machine->gameObject()->AddComponent<PicknDropPos>();
    pos->pickUpType = BuildingType::Paint;
    pos->DropType = BuildingType::Paint;
    // The machine is registered before either worker, and each worker that registers afterwards is
    // matched to it by line.
    registry->AddBuilding(machine);
    Line(BuildingType::Paint, {}, {In(machine)});
    StaffController* first = Hired(BuildingType::Paint);
    // Built by hand because Hired would give it the first worker's name and saved keys.
    StaffController* second = Worker(Record("Second", 10), BuildingType::Paint);
    SaveSavedInt(keys::StaffUnlocked("Second", BuildingType::Paint), 1);
    second->gameObject()->SetActive(true);
    rt->Frame();
    // The later worker replaces the earlier one in both roles, as the machine's pick-up and drop
    // types are both Paint.
    EXPECT_EQ(machine->pickupStaffController.get(), second);
    EXPECT_EQ(machine->dropStaffController.get(), second);
    (void)first;

    // State, kind and target are set by hand to put the worker in the middle of a delivery with
    // nowhere to go, which is when a nudge should give it a target.
    second->helperState = HelperState::Placed;
    second->itemTypes = ItemTypes::Paint_Product;
    second->target = nullptr;
    BuildingController::DropStaffNudged().Raise(*machine);
    EXPECT_EQ(second->target.get(), In(machine));
    second->helperState = HelperState::Waiting;  // neither placed nor waiting for items: no nudge moves it
    second->target = nullptr;
    BuildingController::DropStaffNudged().Raise(*machine);
    BuildingController::PickStaffNudged().Raise(*machine);
    EXPECT_EQ(second->target.get(), nullptr);
}

TEST_F(PlanTest, AMachineServesOnlyItsOwnKeeperAndOnePassingByTakesNothing) {
    BuildingController* machine =
        Machine("Machine", {{ItemTypes::Pigment_Raw, -1, 4}}, {ItemTypes::Paint_Product, 2, 4});
    // Added after Machine, so it becomes the third child and In() and Out() still find their
    // points.
    machine->pickUpObjectTemp = rt->CreateObject("Jump", machine->gameObject());
    Line(BuildingType::Paint, {Out(machine)}, {});
    StaffController* own = Hired(BuildingType::Paint);
    // Active but never saved as unlocked, so it is not a registered keeper.
    StaffController* passing = Worker(Record("Passer", 10), BuildingType::RawMaterial, true);
    // Gives it room for all three products, so that taking nothing can't be put down to a full
    // stack.
    passing->playerStackController->maxObjectsToStore = 3;
    machine->pickupStaffController = own;
    machine->dropStaffController = own;
    // The passer goes first, while the products are still there; after the keeper's turn there
    // would be nothing left to refuse it.
    for (StaffController* k : {passing, own}) {
        machine->OnPlayerEnterAdd(k->gameObject());
        Run(2.f);
    }
    EXPECT_EQ(passing->Carried(), 0);
    // A product count of 2 is three items, which just fills a stack of 3.
    EXPECT_EQ(own->Carried(), 3);
    // The keeper is still standing there, so the machine has to check who left before it clears
    // its pick-up flag.
    machine->OnPlayerExit(passing->gameObject());  // its leaving is not the keeper's
    EXPECT_TRUE(machine->isPickUpStaff);
}

// ---------------------------------------------------------------- the panels

class PanelTest : public StaffTest {
protected:
    // A panel with its texts, button and markers.
    template <class P>
    P* Panel() {
        GameObject* o = rt->CreateObject("Panel");
        // Starts inactive so that a test can set the cash first and then open the panel, which is
        // when the button's state is decided.
        o->SetActive(false);
        auto* p = o->AddComponent<P>();
        p->upgradeNameTxt = rt->CreateObject("Name", o)->AddComponent<Text>();
        p->upgradePriceTxt = rt->CreateObject("Price", o)->AddComponent<Text>();
        p->currentLvlTxt = rt->CreateObject("Now", o)->AddComponent<Text>();
        p->nextLvlTxt = rt->CreateObject("Next", o)->AddComponent<Text>();
        p->upgradeImage = rt->CreateObject("Image", o)->AddComponent<Image>();
        p->upgradeBtnsObject = rt->CreateObject("Buttons", o);
        // The button sits on the same object that is hidden at the top level, so hiding it takes
        // the button away too.
        p->upgradeBtn = p->upgradeBtnsObject->template AddComponent<Button>();
        p->levelTextObject = rt->CreateObject("Levels", o);
        p->fullyUpgradedObject = rt->CreateObject("Max", o);
        p->fullyUpgradedObject->SetActive(false);
        return p;
    }
    // Joins current level, next level and price, so one comparison catches any of the three being
    // out of step.
    std::string Texts(const UpgradePanel* p) {
        return p->currentLvlTxt->text + "|" + p->nextLvlTxt->text + "|" + p->upgradePriceTxt->text;
    }
};

TEST_F(PanelTest, AStaffPanelShowsAndSellsItsWorkersSteps) {
    StaffController* staff = Worker(Record("Ann", 100, 1.5f, Steps({0, 1, 1})));
    StaffHolder* pad = Pad(staff);
    auto* panel = Panel<UpgradeSaffPanelUI>();
    panel->PopulateDate(pad);
    EXPECT_EQ(panel->upgradeNameTxt->text, "Ann");
    EXPECT_EQ(Texts(panel), "Level 0|Level 1|$150");

    // One short of 100 x 1.5 = 150, so the panel opens with its button disabled.
    cash->SetCash(149);
    panel->gameObject()->SetActive(true);
    EXPECT_FALSE(panel->upgradeBtn->interactable);
    cash->SetCash(1000);  // coins while the screen is open leave the button as it was
    EXPECT_FALSE(panel->upgradeBtn->interactable);
    // Called directly, past the disabled button: the sale depends on the balance at this moment,
    // and 1000 - 150 = 850.
    panel->UpgradeBuilding();
    EXPECT_EQ(cash->startingCash, 850);
    EXPECT_TRUE(staff->gameObject()->activeSelf());
    EXPECT_EQ(Saved(keys::StaffLevel("Ann", BuildingType::RawMaterial)), 1);
    EXPECT_EQ(Texts(panel), "Level 2|Level 3|$300");

    panel->UpgradeBuilding();  // level 2 of 3 entries: the top
    EXPECT_FALSE(panel->upgradeBtnsObject->activeSelf());
    EXPECT_FALSE(panel->levelTextObject->activeSelf());
    EXPECT_TRUE(panel->fullyUpgradedObject->activeSelf());
    // At the top a further call must not charge, whatever the balance.
    cash->SetCash(100);
    panel->UpgradeBuilding();
    EXPECT_EQ(cash->startingCash, 100);
}

// A building starts locked at level -1 and unlocking brings it to 0, where a worker goes from 0 to
// 1. The unlock costs the plain base price of 100; the multiplier first counts for the next step,
// 100 x 1.5 = 150.
TEST_F(PanelTest, ABuildingPanelSellsALockedBuildingAtItsUnlockPriceAndSavesIt) {
    BuildingData data;
    data.buildingName = "Paint Shop";
    data.baseUpgradePrice = 100;
    data.upgradePriceMultiplier = 1.5f;
    data.upgradeAffects = {{}, {}};
    GameObject* o = rt->CreateObject("Shop Pad");
    auto* pad = o->AddComponent<BuildingHolder>();
    pad->buildingData = &data;
    rt->Frame();
    auto* panel = Panel<UpgradePanelUI>();
    panel->PopulateDate(pad);
    EXPECT_EQ(Texts(panel), "Level 0|Level 1|$100");
    // One short: the call must leave the building locked.
    cash->SetCash(99);
    panel->UpgradeBuilding();
    EXPECT_EQ(data.currentUpgradeLevel, -1);
    cash->SetCash(100);
    panel->UpgradeBuilding();
    EXPECT_EQ(cash->startingCash, 0);
    EXPECT_EQ(data.currentUpgradeLevel, 0);
    // The unlocked level is 0, so a saved 0 means bought; only a missing key, read as -1, means
    // locked.
    EXPECT_EQ(Saved(keys::BuildingLevel("Paint Shop")), 0);
    EXPECT_EQ(Texts(panel), "Level 1|Level 2|$150");
}

TEST_F(PanelTest, TheScreenListsItsPadsInOrder) {
    std::vector<ForwardRef<StaffHolder>> pads;
    for (const char* name : {"Ann", "Bo"}) pads.emplace_back(Pad(Worker(Record(name, 10))));
    GameObject* screen = rt->CreateObject("Screen");
    auto* manager = screen->AddComponent<UpgradeManager>();
    // Serves as the pattern for the rows; the manager makes one for each holder under the list
    // object.
    manager->staffUpgrade = Panel<UpgradeSaffPanelUI>()->gameObject();
    manager->staffUpgradePanel = rt->CreateObject("Staff List", screen);
    manager->staffHolders = pads;
    // The list is filled during this frame, so the references above have to be set before it.
    rt->Frame();
    std::vector<std::string> names;
    for (GameObject* child : manager->staffUpgradePanel->children())
        if (auto* p = child->GetComponent<UpgradeSaffPanelUI>()) names.push_back(p->upgradeNameTxt->text);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bo"}));
}

}  // namespace
}  // namespace pd
