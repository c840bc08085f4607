// Processing machines: when production starts and what it takes, the saved
// piles, the exchange with visitors at the two zones, and the conveyor movers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "platform/effects.h"
#include "platform/game_time.h"
#include "platform/path_follower.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "production/building_controller.h"
#include "production/conveyor.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

constexpr ItemTypes kPigment = ItemTypes::Pigment_Raw;
constexpr ItemTypes kPaint = ItemTypes::Paint_Product;
constexpr ItemTypes kCloth = ItemTypes::Cloth_Raw;
constexpr ItemTypes kShirt = ItemTypes::Shirt_Product;
constexpr ItemTypes kTrex = ItemTypes::Trex_Dino;
constexpr ItemTypes kSteg = ItemTypes::Stegosaurus_Dino;

// The raw path: a start, the two spray points and an end, 1 apart; at speed
// 10 the raw model is done 0.1 + 1.7 + 0.1 + 1.5 = 3.4 s after it sets off.
// The product path: a start, the dip and an end; it arrives 0.1 + 1.1 + 0.1 = 1.3 s in.
constexpr float kRawTrip = 3.4f;
constexpr float kProductTrip = 1.3f;

struct Shape {
    std::vector<ItemTypes> inputs;
    ItemTypes product = kPaint;
    int capacity = 4;
    int models = -1;  // per pile; -1: capacity + 2
    std::vector<ItemWaypoints> rawMarks{ItemWaypoints::Start, ItemWaypoints::DyePoint, ItemWaypoints::DyeComplete,
                                        ItemWaypoints::Stop};
    std::vector<ItemWaypoints> productMarks{ItemWaypoints::Start, ItemWaypoints::DipPoint, ItemWaypoints::Stop};
};

class MachineTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        Level();
    }
    void Level() {
        rt->CreateObject("Level")->AddComponent<LevelManager>();
        rt->Frame();
    }

    BuildingController* Machine(const Shape& s, const std::string& name = "Works") {
        records.push_back(std::make_unique<BuildingData>());
        BuildingData* data = records.back().get();
        data->buildingName = name;
        data->stackCapacity = s.capacity;
        data->currentUpgradeLevel = 0;
        materials.push_back(std::make_unique<Material>());
        Material* mat = materials.back().get();

        GameObject* o = rt->CreateObject(name);
        auto* bc = o->AddComponent<BuildingController>();
        bc->buildingData = data;
        bc->itemMoveTime = 0.3f;
        const int models = s.models >= 0 ? s.models : s.capacity + 2;
        auto pile = [&](ItemTypes kind, const std::string& label) {
            RequiredItems p;
            p.itemType = kind;
            GameObject* holder = rt->CreateObject(label, o);
            p.stackSize = holder->AddComponent<Text>();
            for (int i = 0; i < models; ++i) {
                GameObject* m = rt->CreateObject("M" + std::to_string(i), holder);
                m->SetLocalPosition({0, 0.3f * static_cast<float>(i), 0});
                p.stackedRawMaterials.push_back(m);
            }
            return p;
        };
        for (size_t i = 0; i < s.inputs.size(); ++i) {
            bc->itemsInInventory.push_back(pile(s.inputs[i], "In" + std::to_string(i)));
            GameObject* jump = rt->CreateObject(std::string(EnumName(s.inputs[i])), o);
            jump->SetActive(false);
            bc->dropObjectTemp.push_back(jump);
        }
        bc->completedProduct = pile(s.product, "Out");
        bc->pickUpObjectTemp = rt->CreateObject("PickJump", o);
        bc->pickUpObjectTemp->SetActive(false);
        bc->firstSprayBar.push_back(rt->CreateObject("Bar1", o));
        bc->secondSprayBar.push_back(rt->CreateObject("Bar2", o));
        bc->firstSpray.push_back(rt->CreateObject("Spray1", o)->AddComponent<ParticleSystem>());
        bc->secondSpray.push_back(rt->CreateObject("Spray2", o)->AddComponent<ParticleSystem>());

        auto follower = [&](const std::string& label, const std::vector<ItemWaypoints>& marks) {
            GameObject* m = rt->CreateObject(label, o);
            auto* f = m->AddComponent<PathFollower>();
            f->speed = 10.f;
            f->faceAlong = false;
            for (size_t i = 0; i < marks.size(); ++i) {
                GameObject* w = rt->CreateObject(label + "W" + std::to_string(i), o);
                w->SetPosition({static_cast<float>(i), 2.f, 0.f});
                w->AddComponent<MachineItemWaypoints>()->currentWaypoint = marks[i];
                f->waypoints.push_back(w);
            }
            m->SetPosition({0, 2, 0});
            return f;
        };
        bc->rawMaterialPrefab = follower("Raw", s.rawMarks);
        auto* rawMover = bc->rawMaterialPrefab->gameObject()->AddComponent<ItemMovementController>();
        rawMover->productionMachine = bc;
        rawMover->objectMat = mat;
        rawMover->startColor = {1, 1, 1, 1};
        rawMover->firstSprayColor = {1, 0, 0, 1};
        rawMover->secondSprayColor = {0, 0, 1, 1};
        rawMover->drippingEffect = rt->CreateObject("Drips", rawMover->gameObject());
        bc->rawMaterialPrefab->OnWaypointReached.AddListener([rawMover](int i) { rawMover->OnWaypointChange(i); });
        bc->productPrefab = follower("Product", s.productMarks);
        auto* productMover = bc->productPrefab->gameObject()->AddComponent<ProductMovementController>();
        productMover->productionMachine = bc;
        productMover->dipPos = 1.f;
        bc->productPrefab->OnWaypointReached.AddListener([productMover](int i) { productMover->OnWaypointChange(i); });
        bc->productPrefab->OnPathEnd.AddListener([productMover] { productMover->ProductPathComplete(); });
        bc->rawMaterialPrefab->gameObject()->SetActive(false);
        bc->productPrefab->gameObject()->SetActive(false);
        bc->OnObjectAdded.AddListener([bc] { bc->OnObjectAdd(); });
        bc->OnObjectDroped.AddListener([bc] { bc->OnObjectDrop(); });
        return bc;
    }

    PlayerStackController* Carrier(const std::string& tag, int capacity, std::vector<ItemTypes> load = {}) {
        GameObject* o = rt->CreateObject(tag == "Player" ? "Truck" : "Worker");
        o->SetTag(tag);
        auto* inv = o->AddComponent<PlayerStackController>();
        auto* stack = o->AddComponent<Stacking>();
        inv->stack = stack;
        stack->playerStack = inv;
        inv->maxObjectsToStore = capacity;
        // The machine finds the truck again through its controller.
        if (tag == "Player") o->AddComponent<PlayerController>()->playerStackController = inv;
        for (ItemTypes k : load) inv->AddObjects(k);
        return inv;
    }

    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i) rt->Frame();
    }
    static int Count(const RequiredItems& p) { return p.currentStackCount + 1; }
    static int Shown(const RequiredItems& p) {
        int n = 0;
        for (const auto& m : p.stackedRawMaterials) n += m->activeSelf() ? 1 : 0;
        return n;
    }
    static void Put(BuildingController* bc, size_t pile, int items) {
        RequiredItems& p = pile < bc->itemsInInventory.size() ? bc->itemsInInventory[pile] : bc->completedProduct;
        p.currentStackCount = items - 1;
        p.PopulateStack();
    }
    int Saved(const std::string& key) { return store.GetInt(key, -1); }

    std::vector<std::unique_ptr<BuildingData>> records;
    std::vector<std::unique_ptr<Material>> materials;
};

// ---------------------------------------------------------------- production

TEST_F(MachineTest, ProductionStartsOnlyWithEveryInputAndRoomForTheProduct) {
    struct Case {
        const char* what;
        std::vector<ItemTypes> inputs;
        std::vector<int> items;  // per input pile
        int products;            // already on the product pile
        int capacity;
        bool starts;
    } cases[] = {
        {"one input", {kPigment}, {1}, 0, 4, true},
        {"two inputs, one empty", {kPaint, kCloth}, {2, 0}, 0, 4, false},
        {"two inputs, both held", {kPaint, kCloth}, {1, 1}, 0, 4, true},
        {"product top index at capacity - 3", {kPigment}, {3}, 2, 5, true},
        {"product top index at capacity - 2", {kPigment}, {3}, 4, 5, false},  // room, yet production stops
        {"saved above the capacity", {kPigment}, {3}, 5, 3, false},
        {"no inputs at all", {}, {}, 0, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shape s;
        s.inputs = c.inputs;
        s.capacity = c.capacity;
        s.models = 8;
        BuildingController* bc = Machine(s, std::string("Works ") + c.what);
        rt->Frame();  // scene start: empty piles
        for (size_t i = 0; i < c.items.size(); ++i) Put(bc, i, c.items[i]);
        Put(bc, c.inputs.size(), c.products);
        EXPECT_EQ(bc->CanStartProduction(), c.starts);
        // The pad's nudge: an item of a kind the machine does not take.
        EXPECT_FALSE(bc->CanAddItem(kSteg));
        bc->StartCoroutine(bc->StartRawMaterialPath());
        Run(0.25f);
        EXPECT_EQ(bc->rawMaterialPrefab->IsMoving(), c.starts);
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(Count(bc->itemsInInventory[i]), c.items[i] - (c.starts ? 1 : 0)) << "pile " << i;
        bc->gameObject()->SetActive(false);
    }
}

TEST_F(MachineTest, AddingTheMissingInputStartsAProductionAtOnceThatTakesOneOfEach) {
    Shape s;
    s.inputs = {kPaint, kCloth};
    BuildingController* bc = Machine(s);
    rt->Frame();
    EXPECT_TRUE(bc->CanAddItem(kPaint));
    EXPECT_TRUE(bc->CanAddItem(kPaint));
    Run(1.f);
    EXPECT_FALSE(bc->IsBusy());
    EXPECT_TRUE(bc->CanAddItem(kCloth));
    Run(0.15f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);  // the bars are still rising
    Run(0.1f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);
    EXPECT_EQ(Count(bc->itemsInInventory[1]), 0);
    EXPECT_TRUE(bc->rawMaterialPrefab->gameObject()->activeSelf());
    // The saved counts give up the inputs only once the product has landed.
    EXPECT_EQ(Saved(keys::PileCount("Works", kPaint)), 1);
    EXPECT_EQ(Saved(keys::PileCount("Works", kCloth)), 0);
    Run(kRawTrip + kProductTrip);
    EXPECT_EQ(Count(bc->completedProduct), 1);
    EXPECT_EQ(bc->completedProduct.stackSize->text, "1");
    EXPECT_FALSE(bc->IsBusy());
    EXPECT_EQ(Saved(keys::PileCount("Works", kPaint)), 0);
    EXPECT_EQ(Saved(keys::PileCount("Works", kCloth)), -1);
    EXPECT_EQ(Saved(keys::ProductPileCount("Works", kPaint)), 0);
}

TEST_F(MachineTest, TheProductPileEndsAtCapacityWithTwoModelsUnderWay) {
    Shape s;
    s.inputs = {kPigment};
    s.capacity = 5;
    BuildingController* bc = Machine(s);
    rt->Frame();
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(bc->CanAddItem(kPigment));
    Run(60.f);
    EXPECT_EQ(Count(bc->completedProduct), 5);  // top index 4
    EXPECT_EQ(Shown(bc->completedProduct), 5);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);
    EXPECT_FALSE(bc->IsBusy());
    bc->RemoveProduct();
    EXPECT_EQ(Saved(keys::ProductPileCount("Works", kPaint)), 3);  // a taken product is saved too
}

TEST_F(MachineTest, AnItemAddedDuringASprayPauseStartsNoSecondRawModel) {
    Shape s;
    s.inputs = {kPigment};
    BuildingController* bc = Machine(s);
    rt->Frame();
    bc->CanAddItem(kPigment);
    Run(1.f);  // paused at the first spray point
    ASSERT_TRUE(bc->rawMaterialPrefab->IsPaused());
    const float at = bc->rawMaterialPrefab->Distance();
    bc->CanAddItem(kPigment);
    Run(0.5f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);  // still waiting
    EXPECT_EQ(bc->rawMaterialPrefab->Distance(), at);
}

TEST_F(MachineTest, AProductInFlightIsNotLostWhenTheNextRawModelIsDoneFirst) {
    Shape s;
    s.inputs = {kPigment};
    // A product path far longer than the raw one: 20 units at speed 10.
    s.productMarks.assign(21, ItemWaypoints::Start);
    BuildingController* bc = Machine(s);
    rt->Frame();
    for (int i = 0; i < 3; ++i) bc->CanAddItem(kPigment);
    Run(30.f);
    EXPECT_EQ(Count(bc->completedProduct), 3);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 0);
    EXPECT_FALSE(bc->IsBusy());
}

// ---------------------------------------------------------------- saved piles

TEST_F(MachineTest, SavedCountsComeBackWholeAndAnInputAndAProductOfOneKindKeepTheirOwn) {
    // Twelve products saved into a pile of ten models: ten show, twelve are taken.
    store.SetInt(keys::ProductPileCount("Works", kPaint), 11);
    store.SetInt(keys::PileCount("Works", kPaint), 2);
    Shape s;
    s.inputs = {kPaint};  // takes in the kind it puts out
    s.models = 10;
    BuildingController* bc = Machine(s);
    rt->Frame();
    EXPECT_EQ(Count(bc->completedProduct), 12);
    EXPECT_EQ(Shown(bc->completedProduct), 10);
    EXPECT_EQ(bc->completedProduct.stackSize->text, "12");
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 3);
    EXPECT_FALSE(bc->CanStartProduction());

    PlayerStackController* truck = Carrier("Player", 20);
    bc->OnPlayerEnterAdd(truck->gameObject());
    Run(0.5f + 12 * 0.3f + 0.5f);
    EXPECT_EQ(truck->CountOf(kPaint), 12);
    EXPECT_EQ(Count(bc->completedProduct), 0);
    // Each pile under its own key: taking products made room, and production
    // took inputs, each saved where it belongs.
    EXPECT_EQ(Saved(keys::ProductPileCount("Works", kPaint)), bc->completedProduct.currentStackCount);
    EXPECT_EQ(Saved(keys::PileCount("Works", kPaint)), bc->itemsInInventory[0].currentStackCount + bc->cyclesUnderWay);
    EXPECT_LT(bc->itemsInInventory[0].currentStackCount, 2);
}

TEST_F(MachineTest, ARestartBringsBackEveryPile) {
    Shape s;
    s.inputs = {kPaint, kCloth};
    s.product = kShirt;
    BuildingController* bc = Machine(s);
    rt->Frame();
    for (ItemTypes k : {kPaint, kPaint, kPaint, kCloth, kCloth}) bc->CanAddItem(k);
    Run(kRawTrip + kProductTrip + 1.f);  // one shirt made, the second under way
    ASSERT_EQ(Count(bc->completedProduct), 1);
    ASSERT_EQ(bc->cyclesUnderWay, 1);
    ASSERT_EQ(Count(bc->itemsInInventory[1]), 0);

    OpenRuntime();  // a new app run on the same store, the second shirt's inputs on the belt
    Level();
    bc = Machine(s);
    rt->Frame();
    // The cut cycle's inputs are back in their piles: nothing lost, nothing made.
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);
    EXPECT_EQ(Count(bc->itemsInInventory[1]), 1);
    EXPECT_EQ(Count(bc->completedProduct), 1);
    EXPECT_EQ(Shown(bc->itemsInInventory[0]), 2);
    // They make the second shirt in this run, and every item is accounted for.
    Run(kRawTrip + kProductTrip + 1.f);
    EXPECT_EQ(Count(bc->completedProduct), 2);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);
    EXPECT_EQ(Count(bc->itemsInInventory[1]), 0);
    EXPECT_EQ(bc->cyclesUnderWay, 0);
    EXPECT_EQ(Saved(keys::PileCount("Works", kPaint)), 0);
    EXPECT_EQ(Saved(keys::PileCount("Works", kCloth)), -1);
}

// An upgrade reads the piles back from their saved counts while a model is on
// the belt: the inputs it carries are not counted into the piles a second time.
TEST_F(MachineTest, AnUpgradeMidCycleMakesNoInputFromNothing) {
    Shape s;
    s.inputs = {kPaint, kCloth};
    s.product = kShirt;
    BuildingController* bc = Machine(s);
    rt->Frame();
    for (ItemTypes k : {kPaint, kPaint, kCloth}) bc->CanAddItem(k);
    Run(1.f);
    ASSERT_EQ(bc->cyclesUnderWay, 1);
    bc->UpdateStack(bc->buildingData);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);
    EXPECT_EQ(Count(bc->itemsInInventory[1]), 0);
    Run(kRawTrip + kProductTrip);
    EXPECT_EQ(Count(bc->completedProduct), 1);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);
    EXPECT_FALSE(bc->IsBusy());
}

TEST_F(MachineTest, RemovingRawMaterialLowersThePilesThatHaveSomeAndSavesEach) {
    Shape s;
    s.inputs = {kPaint, kCloth};
    BuildingController* bc = Machine(s);
    rt->Frame();
    bc->rawMaterialPrefab->gameObject()->SetActive(true);
    bc->rawMaterialPrefab->StartMoving();  // busy: nothing else takes from the piles
    Put(bc, 0, 2);
    bc->RemoveRawMaterial();
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 1);
    EXPECT_EQ(Count(bc->itemsInInventory[1]), 0);
    EXPECT_EQ(Saved(keys::PileCount("Works", kPaint)), 0);
    EXPECT_EQ(store.HasKey(keys::PileCount("Works", kCloth)), true);
    // Staff plan with the first pile only.
    Put(bc, 0, 6);
    EXPECT_FALSE(bc->NeedItem());
    EXPECT_EQ(bc->GetRequiredItemsArray(), &bc->itemsInInventory[1]);
}

// ---------------------------------------------------------------- the exchange

TEST_F(MachineTest, TheTruckTakesProductsUntilItIsFull) {
    Shape s;
    s.inputs = {kPigment};
    BuildingController* bc = Machine(s);
    rt->Frame();
    Put(bc, 1, 5);
    PlayerStackController* truck = Carrier("Player", 3);
    bc->OnPlayerEnterAdd(truck->gameObject());
    EXPECT_TRUE(bc->isPickUpPlayer);
    struct Step {
        float after;
        int carried;
    } steps[] = {{0.45f, 0}, {0.4f, 1}, {0.3f, 2}, {0.3f, 3}, {1.f, 3}};
    for (const auto& step : steps) {
        Run(step.after);
        EXPECT_EQ(truck->totalObjectsStored, step.carried) << "at " << Time::time();
    }
    EXPECT_EQ(Count(bc->completedProduct), 2);
    EXPECT_FALSE(bc->pickupRunning);
    EXPECT_EQ(truck->CountOf(kPaint), 3);
}

TEST_F(MachineTest, LeavingMidJumpStillLandsThatItemAndSendsNoMore) {
    struct Case {
        bool pick;  // the pick zone, else the drop zone
        int truckAfter, pileAfter;
    } cases[] = {
        {true, 1, 3},   // the product in the air reaches the truck that left
        {false, 2, 1},  // the item in the air leaves the truck and lands in the pile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick ? "pick" : "drop");
        Shape s;
        s.inputs = {kTrex};
        s.product = kShirt;
        s.rawMarks.assign(2, ItemWaypoints::Start);  // no treatment: the raw model never finishes
        BuildingController* bc = Machine(s, c.pick ? "Pick" : "Drop");
        rt->Frame();
        if (c.pick) Put(bc, 1, 4);
        PlayerStackController* truck =
            Carrier("Player", 5, c.pick ? std::vector<ItemTypes>{} : std::vector{kTrex, kTrex, kTrex});
        GameObject* t = truck->gameObject();
        if (c.pick) bc->OnPlayerEnterAdd(t);
        else bc->OnPlayerEnterDrop(t);
        Run(0.55f);  // the first jump is in the air
        if (c.pick) bc->OnPlayerExit(t);
        else bc->OnPlayerExitDrop(t);
        Run(2.f);
        EXPECT_EQ(truck->totalObjectsStored, c.truckAfter);
        RequiredItems& pile = c.pick ? bc->completedProduct : bc->itemsInInventory[0];
        // The drop's item started a production, which took it from the pile.
        EXPECT_EQ(Count(pile) + (c.pick ? 0 : bc->IsBusy() ? 1 : 0), c.pileAfter);
        EXPECT_EQ(truck->totalObjectsStored + Count(pile) + (bc->IsBusy() ? 1 : 0),
                  c.pick ? 4 : 3);  // none lost or made
        bc->gameObject()->SetActive(false);
        t->SetActive(false);
    }
}

TEST_F(MachineTest, ALandingMovesAnItemOnlyWhenBothSidesStillCan) {
    Shape s;
    s.inputs = {kTrex};
    s.capacity = 0;  // an input pile with room for two
    s.rawMarks.assign(2, ItemWaypoints::Start);
    BuildingController* bc = Machine(s);
    bc->rawMaterialPrefab = nullptr;  // no production takes from the piles here
    rt->Frame();
    // Two visitors send to the last free place at once: the second item stays.
    Put(bc, 0, 1);
    PlayerStackController* truck = Carrier("Player", 5, {kTrex});
    PlayerStackController* worker = Carrier("Staff", 5, {kTrex});
    bc->OnPlayerEnterDrop(truck->gameObject());
    bc->OnPlayerEnterDrop(worker->gameObject());
    Run(1.f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);
    EXPECT_EQ(truck->totalObjectsStored + worker->totalObjectsStored, 1);

    // Two visitors take the last product at once: the second gets nothing.
    Put(bc, 1, 1);
    PlayerStackController* a = Carrier("Player", 5);
    PlayerStackController* b = Carrier("Staff", 5);
    bc->OnPlayerEnterAdd(a->gameObject());
    bc->OnPlayerEnterAdd(b->gameObject());
    Run(1.f);
    EXPECT_EQ(a->totalObjectsStored + b->totalObjectsStored, 1);
    EXPECT_EQ(Count(bc->completedProduct), 0);

    // An item the visitor no longer carries when its jump lands is not made.
    PlayerStackController* c = Carrier("Player", 5, {kTrex});
    Put(bc, 0, 0);
    bc->OnPlayerEnterDrop(c->gameObject());
    Run(0.55f);
    c->RemoveObjects(kTrex);  // dropped elsewhere meanwhile
    Run(0.5f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 0);
}

TEST_F(MachineTest, ADropPassSkipsKindsWithoutRoomAndNeverWaitsForThem) {
    Shape s;
    s.inputs = {kTrex};
    s.capacity = 0;
    BuildingController* bc = Machine(s);
    bc->rawMaterialPrefab = nullptr;
    rt->Frame();
    Put(bc, 0, 1);  // room for one
    PlayerStackController* truck = Carrier("Player", 5, {kTrex, kSteg, kTrex});
    bc->OnPlayerEnterDrop(truck->gameObject());
    Run(0.55f);
    EXPECT_TRUE(bc->dropRunning);
    Run(0.3f);
    EXPECT_FALSE(bc->dropRunning);  // over as soon as the first item's wait is
    EXPECT_EQ(truck->stack->items, (std::vector<ItemTypes>{kTrex, kSteg}));
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);
}

TEST_F(MachineTest, LeavingOneZoneLeavesTheOtherZonesRoutineAndFlags) {
    Shape s;
    s.inputs = {kTrex};
    s.rawMarks.assign(2, ItemWaypoints::Start);
    BuildingController* bc = Machine(s);
    bc->rawMaterialPrefab = nullptr;
    rt->Frame();
    Put(bc, 1, 3);
    PlayerStackController* truck = Carrier("Player", 6, {kTrex, kTrex});
    GameObject* t = truck->gameObject();
    bc->OnPlayerEnterDrop(t);
    bc->OnPlayerEnterAdd(t);
    bc->OnPlayerExit(t);  // the pick zone only
    EXPECT_TRUE(bc->isDropPlayer);
    EXPECT_FALSE(bc->isPickUpPlayer);
    Run(1.5f);
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 2);  // the drop routine ran on
    EXPECT_EQ(truck->totalObjectsStored, 0);

    // A visitor without an inventory changes nothing.
    GameObject* stranger = rt->CreateObject("Stranger");
    stranger->SetTag("Player");
    bc->OnPlayerExitDrop(t);
    bc->OnPlayerEnterDrop(stranger);
    bc->OnPlayerEnterAdd(stranger);
    EXPECT_FALSE(bc->isDropPlayer);
    EXPECT_FALSE(bc->isPickUpPlayer);
}

TEST_F(MachineTest, ProductionTakingInputCallsTheTruckStillAtTheDropZoneAgain) {
    Shape s;
    s.inputs = {kTrex};
    s.capacity = 3;  // an input pile holds five
    BuildingController* bc = Machine(s);
    rt->Frame();
    bc->CanAddItem(kTrex);  // a production under way: the raw model is busy for a while
    Run(0.3f);
    ASSERT_TRUE(bc->IsBusy());
    Put(bc, 0, 4);  // room for one more
    PlayerStackController* truck = Carrier("Player", 6, {kTrex, kTrex, kTrex});
    bc->OnPlayerEnterDrop(truck->gameObject());
    // The pass fills the last place and skips the rest; when the raw model is
    // done the next production takes an item and calls the truck again: after
    // 0.5 s one more jumps in.
    struct Step {
        float at;
        int carried;
    } steps[] = {{2.f, 2}, {0.2f + kRawTrip + 0.2f + 0.45f, 2}, {0.2f + kRawTrip + 0.2f + 0.5f + 0.35f, 1}};
    for (const auto& step : steps) {
        while (Time::time() < step.at) rt->Frame();
        EXPECT_EQ(truck->totalObjectsStored, step.carried) << "at " << step.at;
    }
    EXPECT_EQ(Count(bc->itemsInInventory[0]), 5);
}

// ---------------------------------------------------------------- the movers

TEST_F(MachineTest, TheRawModelIsTreatedAtItsMarkedWaypointsAndReportsOncePerTrip) {
    using W = ItemWaypoints;
    struct Case {
        const char* what;
        std::vector<W> marks;
        float reportAt;  // seconds after it sets off; 0: never
        bool firstSpray;
    } cases[] = {
        {"both sprays", {W::Start, W::DyePoint, W::DyeComplete, W::Stop}, 0.1f + 1.7f + 0.1f + 1.5f, true},
        {"second before the first", {W::Start, W::DyeComplete, W::DyePoint, W::Stop}, 0.1f + 1.5f, false},
        {"unmarked roles only", {W::Start, W::Pause, W::DipPoint, W::Stop}, 0.f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shape s;
        s.inputs = {kPigment};
        s.rawMarks = c.marks;
        BuildingController* bc = Machine(s, c.what);
        auto* mover = bc->rawMaterialPrefab->gameObject()->GetComponent<ItemMovementController>();
        int reports = 0;
        bool dripped = false;
        bc->productPrefab->OnWaypointReached.AddListener([&](int i) { reports += i == 0 ? 1 : 0; });
        rt->Frame();
        bc->CanAddItem(kPigment);
        Run(0.2f);
        const float start = Time::time();
        float reportedAt = 0.f;
        for (int f = 0; f < 6 * 60; ++f) {
            rt->Frame();
            dripped = dripped || mover->drippingEffect->activeSelf();
            if (reports == 1 && reportedAt == 0.f) reportedAt = Time::time() - start;
        }
        EXPECT_EQ(reports, c.reportAt > 0.f ? 1 : 0);
        if (c.reportAt > 0.f) EXPECT_NEAR(reportedAt, c.reportAt, 1.5f / 60.f);
        EXPECT_EQ(dripped, c.firstSpray);
        EXPECT_EQ(bc->firstSpray[0]->gameObject()->activeSelf() && bc->firstSpray[0]->isPlaying(), false);
        if (c.reportAt > 0.f) EXPECT_EQ(mover->objectMat->color, mover->startColor);  // ready for the next trip
        bc->gameObject()->SetActive(false);
    }
}

TEST_F(MachineTest, TheSpraysTintTurnAndLowerTheBars) {
    Shape s;
    s.inputs = {kPigment};
    BuildingController* bc = Machine(s);
    auto* mover = bc->rawMaterialPrefab->gameObject()->GetComponent<ItemMovementController>();
    mover->firstSprayRotation = {0, 90, 0};
    rt->Frame();
    EXPECT_FLOAT_EQ(bc->firstSprayBar[0]->localScale().y, 0.2f);
    bc->CanAddItem(kPigment);
    Run(0.2f);
    EXPECT_NEAR(bc->firstSprayBar[0]->localScale().y, 1.1f, 1e-4f);
    Run(0.1f + 1.6f);  // the first spray is over
    EXPECT_EQ(mover->objectMat->color, mover->firstSprayColor);
    EXPECT_NEAR(bc->firstSprayBar[0]->localScale().y, 0.2f, 1e-4f);
    EXPECT_NEAR(bc->secondSprayBar[0]->localScale().y, 1.1f, 1e-4f);
    EXPECT_TRUE(mover->drippingEffect->activeSelf());
    const glm::vec3 fwd = mover->gameObject()->rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(fwd.x, 1.f, 1e-3f);
}

TEST_F(MachineTest, TheProductDipsToItsDepthAndBackWithinItsPause) {
    Shape s;
    s.inputs = {};
    BuildingController* bc = Machine(s);
    rt->Frame();  // no inputs: it produces at once
    float lowest = 10.f;
    float at1s = 0.f;
    const float start = Time::time();
    for (int f = 0; f < 5 * 60 && !bc->HaveCompletedItems(); ++f) {
        rt->Frame();
        if (bc->productPrefab->gameObject()->activeSelf()) {
            lowest = std::min(lowest, bc->productPrefab->gameObject()->position().y);
            if (bc->productPrefab->IsPaused()) at1s = bc->productPrefab->gameObject()->position().y;
        }
    }
    (void)start;
    EXPECT_NEAR(lowest, 1.f, 1e-4f);
    EXPECT_NEAR(at1s, 2.f, 1e-4f);  // back up before the pause ends
    EXPECT_TRUE(bc->HaveCompletedItems());
}

TEST_F(MachineTest, ABeltScrollsHalfARepeatASecond) {
    materials.push_back(std::make_unique<Material>());
    GameObject* o = rt->CreateObject("Belt");
    o->AddComponent<MeshRenderer>()->material = materials.back().get();
    o->AddComponent<ConveyerBelt>();
    while (Time::ticks() < SecondsToTicks(10.f)) rt->Frame();
    EXPECT_NEAR(materials.back()->textureOffset.y, 5.f, 1e-4f);
    EXPECT_EQ(materials.back()->textureOffset.x, 0.f);
}

}  // namespace
}  // namespace pd
