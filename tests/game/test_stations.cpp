// Holding stations: catching a dinosaur through the lasso and the catch ring,
// unloading into a pen, the lasso drawer and the building record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/trigger_zone.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/service_startup.h"
#include "platform/app.h"
#include "platform/effects.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "production/building_holder.h"
#include "stations/line_renderer_controller.h"
#include "stations/heli_pick_obj.h"
#include "stations/object_stack_controller.h"
#include "stations/track_drop.h"
#include "stations/unload_zones.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

constexpr int kSecond = 60;  // frames

class StationTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        ResetSocialForTests();
        GameWorldTest::SetUp();
        PumpServicesEveryFrame();
        GameObject* level = rt->CreateObject("Level");
        level->AddComponent<GAEventManager>();
        levelManager = level->AddComponent<LevelManager>();
        GameObject* lassoObj = rt->CreateObject("Lasso");
        line = lassoObj->AddComponent<LineRenderer>();
        lasso = lassoObj->AddComponent<LineRendererController>();
        lasso->lr = line;
    }

    PlayerStackController* Carrier(const std::string& name, const std::string& tag, int capacity) {
        GameObject* o = rt->CreateObject(name);
        o->SetTag(tag);
        auto* inv = o->AddComponent<PlayerStackController>();
        auto* stack = o->AddComponent<Stacking>();
        inv->stack = stack;
        stack->playerStack = inv;
        inv->maxObjectsToStore = capacity;
        inv->Anchor = rt->CreateObject("Anchor", o);
        inv->Anchor->SetLocalPosition({0, 2, 0});
        inv->DropPos = rt->CreateObject("Load", o);
        inv->PlayerTuck = rt->CreateObject("Body", o);
        return inv;
    }
    PlayerStackController* Truck(int capacity = 5) { return Carrier("Truck", "Player", capacity); }

    // A catchable dinosaur carrying its own one-kind station, ring and lasso end.
    ObjectStackController* Dino(const std::string& name, glm::vec3 at, bool ringInside = true) {
        GameObject* o = rt->CreateObject(name);
        o->SetTag("Zombie");
        o->SetPosition(at);
        o->AddComponent<ZombieAIController>();
        auto* st = o->AddComponent<ObjectStackController>();
        st->ObjCollider = o->AddComponent<SphereCollider>();
        st->ObjectToModify.itemType = ItemTypes::Trex_Dino;
        st->isClothStack = true;
        st->itemMoveTime = 0.5f;
        st->lineObj = rt->CreateObject("LineEnd", o);
        GameObject* holder = rt->CreateObject("Ring", ringInside ? o : nullptr);
        st->pickUpObjectTemp = rt->CreateObject("Fill", holder)->AddComponent<Image>();
        st->pickUpObjectTempBase = rt->CreateObject("Base", holder)->AddComponent<Image>();
        return st;
    }

    // A pen whose slots each show the given kinds.
    ObjectStackController* Pen(int slots, std::vector<ItemTypes> kinds) {
        GameObject* o = rt->CreateObject("Pen");
        auto* st = o->AddComponent<ObjectStackController>();
        st->itemMoveTime = 0.5f;
        st->dropObjectTemp = rt->CreateObject("Marker", o);
        st->dropObjectTemp->SetActive(false);
        st->ObjectToModify.maxStack = 10;
        for (int i = 0; i < slots; ++i) {
            GameObject* so = rt->CreateObject("Slot" + std::to_string(i), o);
            auto* slot = so->AddComponent<StackSlot>();
            for (ItemTypes k : kinds) {
                GameObject* m = rt->CreateObject(std::string(EnumName(k)), so);
                m->SetActive(false);
                slot->item.push_back({k, m});
            }
            st->ObjectToModify.stackedRawMaterials.push_back(so);
        }
        st->OnObjectAdded.AddListener([this] { ++added; });
        return st;
    }
    static void Load(PlayerStackController* inv, std::vector<ItemTypes> kinds) {
        for (ItemTypes k : kinds) inv->AddObjects(k);
    }
    // What each pen slot shows: the first letter of its shown kind, or '.'.
    static std::string Shown(const ObjectStackController* pen) {
        std::string s;
        for (const auto& so : pen->ObjectToModify.stackedRawMaterials) {
            char c = '.';
            for (const auto& e : so->GetComponent<StackSlot>()->item)
                if (e.item->activeSelf()) c = EnumName(e.itemTypes)[0];
            s += c;
        }
        return s;
    }
    int Events(const std::string& name) const {
        const auto& all = services.RecordedEvents();
        return static_cast<int>(std::count(all.begin(), all.end(), name));
    }

    LevelManager* levelManager = nullptr;
    LineRenderer* line = nullptr;
    LineRendererController* lasso = nullptr;
    int added = 0;
};

// ---------------------------------------------------------------- catching

TEST_F(StationTest, CatchPutsTheDinosaurOnTheTruck) {
    struct Case {
        bool isTutorial, isClothStack;
        bool kept, colliderOn;
        int countAfter;
    } cases[] = {
        {false, true, false, true, 10},
        {true, true, true, true, 10},    // a cloth stack keeps its count and its volume
        {true, false, true, false, -1},  // a plain stack loses its one item and its volume
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Dino " + std::to_string(++n);
        PlayerStackController* truck = Truck();
        ObjectStackController* dino = Dino(name, {5, 0, 0});
        dino->isTutorial = c.isTutorial;
        dino->isClothStack = c.isClothStack;
        rt->Frame();                                                      // scene start
        if (!c.isClothStack) dino->ObjectToModify.currentStackCount = 0;  // one item, given another way
        Ref<GameObject> dinoObj = dino->gameObject();

        dino->OnPlayerEnter(truck->gameObject());
        rt->Frame();
        EXPECT_TRUE(dino->pickupRunning) << name;
        EXPECT_EQ(line->positionCount(), 2) << name;
        EXPECT_EQ(line->GetPosition(0), glm::vec3(0, 2, 0)) << name;
        EXPECT_EQ(line->GetPosition(1), glm::vec3(5, 0, 0)) << name;

        rt->Frames(kSecond + kSecond / 2);  // ring, jump, and the shrink's end
        EXPECT_EQ(truck->CountOf(ItemTypes::Trex_Dino), 1) << name;
        EXPECT_EQ(truck->stack->items, std::vector<ItemTypes>{ItemTypes::Trex_Dino}) << name;
        EXPECT_EQ(Events("ObjectPicked:" + name), 1) << name;
        EXPECT_FALSE(LineRendererController::collisonOff) << name;
        EXPECT_FALSE(LineRendererController::isPickable) << name;
        EXPECT_EQ(line->positionCount(), 0) << name;
        EXPECT_EQ(static_cast<bool>(dinoObj), c.kept) << name;
        if (ObjectStackController* kept = dinoObj ? dinoObj->GetComponent<ObjectStackController>() : nullptr) {
            EXPECT_NEAR(dinoObj->localScale().y, 0.1f, 1e-6f) << name;  // the end of a lerp
            EXPECT_EQ(dinoObj->position(), truck->DropPos->position()) << name;
            EXPECT_FALSE(dinoObj->GetComponent<ZombieAIController>()->enabled()) << name;
            EXPECT_EQ(kept->ObjCollider->enabled(), c.colliderOn) << name;
            EXPECT_EQ(kept->ObjectToModify.currentStackCount, c.countAfter) << name;
            EXPECT_FALSE(kept->pickUpObjectTemp->gameObject()->parent()->activeSelf()) << name;
            EXPECT_FALSE(kept->pickupRunning) << name;
            Destroy(dinoObj.get());
        }
        Destroy(truck->gameObject());
        rt->Frame();
    }
}

TEST_F(StationTest, OnlyTheStationHoldingTheLassoCatches) {
    PlayerStackController* truck = Truck();
    ObjectStackController* a = Dino("Dino 1", {4, 0, 0});
    ObjectStackController* b = Dino("Dino 2", {-4, 0, 0});
    rt->Frame();
    a->OnPlayerEnter(truck->gameObject());
    b->OnPlayerEnter(truck->gameObject());
    rt->Frame();
    EXPECT_TRUE(a->pickupRunning);
    EXPECT_FALSE(b->pickupRunning);  // its end is not on the line
    EXPECT_EQ(b->points.size(), 0u);

    b->OnPlayerExit(truck->gameObject());  // ends A's line too, not A's ring
    rt->Frame();
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_TRUE(a->points.empty());  // the drawer cleared A's own list
    Ref<GameObject> aObj = a->gameObject();
    rt->Frames(kSecond);
    EXPECT_FALSE(aObj);
    EXPECT_EQ(truck->totalObjectsStored, 1);
}

TEST_F(StationTest, AFullTruckTakesTheLockWithoutALine) {
    PlayerStackController* truck = Truck(1);
    Load(truck, {ItemTypes::Stegosaurus_Dino});
    ObjectStackController* a = Dino("Dino 1", {4, 0, 0});
    ObjectStackController* b = Dino("Dino 2", {-4, 0, 0});
    rt->Frame();
    a->OnPlayerEnter(truck->gameObject());
    EXPECT_TRUE(LineRendererController::collisonOff);
    EXPECT_FALSE(LineRendererController::isPickable);
    truck->maxObjectsToStore = 3;  // room now, but the lock is still held
    b->OnPlayerEnter(truck->gameObject());
    rt->Frames(kSecond);
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_EQ(truck->totalObjectsStored, 1);

    a->OnPlayerExit(truck->gameObject());
    b->OnPlayerEnter(truck->gameObject());
    rt->Frames(kSecond);
    EXPECT_EQ(truck->CountOf(ItemTypes::Trex_Dino), 1);
}

TEST_F(StationTest, LeavingOrAnEmptyZoneAbandonsTheCatch) {
    // Leaving before the ring empties: the truck, and a customer or worker being served.
    for (const char* t : {"Player", "Customer", "Staff"}) {
        const std::string tag = t;
        PlayerStackController* visitor = Carrier("Visitor", tag, 5);
        ObjectStackController* dino = Dino("Dino 1", {4, 0, 0});
        rt->Frame();
        dino->OnPlayerEnter(visitor->gameObject());
        rt->Frames(10);
        EXPECT_TRUE(dino->pickupRunning) << tag;
        dino->OnPlayerExit(visitor->gameObject());
        EXPECT_FALSE(dino->pickUpObjectTemp->gameObject()->activeSelf()) << tag;
        rt->Frames(kSecond);
        EXPECT_FALSE(dino->pickupRunning) << tag;
        EXPECT_EQ(visitor->totalObjectsStored, 0) << tag;
        EXPECT_EQ(dino->gameObject()->localScale(), glm::vec3(1.f)) << tag;
        Destroy(dino->gameObject());
        Destroy(visitor->gameObject());
        rt->Frame();
    }
}

// Customers and workers are served, not caught: the item comes off the pile
// to them as the picker, whoever else stands in the zone; the station is
// neither thrown nor destroyed, and the truck's lasso lock is left alone.
TEST_F(StationTest, CustomersAndWorkersAreServedWithoutTheLasso) {
    struct Case {
        const char* tag;
        bool pen;        // a pen's slots, else a plain pile that never runs dry
        bool truckLock;  // the truck holds the lasso at another dinosaur meanwhile
    };
    const Case cases[] = {
        {"Customer", false, false}, {"Staff", false, false},   {"Customer", true, false},
        {"Staff", true, true},      {"Customer", false, true},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.tag) + (c.pen ? " at a pen" : " at a pile") + (c.truckLock ? ", lasso up" : "");
        PlayerStackController* truck = Truck();
        ObjectStackController* other = Dino("Dino 2", {-4, 0, 0});
        ObjectStackController* station = c.pen ? Pen(2, {ItemTypes::Trex_Dino}) : Dino("Dino 1", {4, 0, 0});
        other->itemMoveTime = 5.f;  // the truck's catch runs all through the serving
        PlayerStackController* visitor = Carrier("Visitor", c.tag, 3);
        rt->Frame();
        if (c.pen) {  // one dinosaur in the first of its two slots
            StackSlot* first = station->ObjectToModify.stackedRawMaterials[0]->GetComponent<StackSlot>();
            first->item[0].item->SetActive(true);
            first->isActive = true;
            station->ObjectToModify.currentStackCount = 0;
        }
        if (c.truckLock) other->OnPlayerEnter(truck->gameObject());
        station->OnPlayerEnter(visitor->gameObject());
        EXPECT_EQ(LineRendererController::collisonOff, c.truckLock) << what;
        EXPECT_TRUE(station->pickupRunning) << what;
        rt->Frames(kSecond);
        EXPECT_EQ(visitor->CountOf(ItemTypes::Trex_Dino), 1) << what;
        EXPECT_FALSE(station->pickupRunning) << what;
        EXPECT_EQ(station->gameObject()->localScale(), glm::vec3(1.f)) << what;
        EXPECT_EQ(station->gameObject()->position(), c.pen ? glm::vec3(0.f) : glm::vec3(4, 0, 0)) << what;
        if (c.pen) {
            EXPECT_EQ(Shown(station), "..") << what;  // its slot is free for the next drop
            EXPECT_EQ(station->ObjectToModify.currentStackCount, -1) << what;
            station->OnPlayerEnter(visitor->gameObject());  // nothing left to hand out
            EXPECT_FALSE(station->pickupRunning) << what;
        }
        station->OnPlayerExit(visitor->gameObject());
        EXPECT_EQ(LineRendererController::collisonOff, c.truckLock) << what << ": its leaving frees no lock";
        rt->Frame();
        EXPECT_EQ(line->positionCount(), c.truckLock ? 2 : 0) << what << ": the truck's line stays up";
        EXPECT_TRUE(station->gameObject()) << what;
        Destroy(truck->gameObject());
        Destroy(visitor->gameObject());
        Destroy(other->gameObject());
        Destroy(station->gameObject());
        LineRendererController::collisonOff = LineRendererController::isPickable = false;
        rt->Frame();
    }
}

TEST_F(StationTest, ACatchCompletesAtMostOnce) {
    // Out and back in while the ring runs: the first ring is dropped.
    PlayerStackController* truck = Truck();
    ObjectStackController* dino = Dino("Dino 1", {4, 0, 0});
    dino->isTutorial = true;
    rt->Frame();
    dino->OnPlayerEnter(truck->gameObject());
    rt->Frames(6);
    dino->OnPlayerExit(truck->gameObject());
    rt->Frames(6);
    dino->OnPlayerEnter(truck->gameObject());
    rt->Frames(2 * kSecond);
    EXPECT_EQ(truck->totalObjectsStored, 1);
    EXPECT_EQ(Events("ObjectPicked:Dino 1"), 1);

    // A station destroyed while its ring (kept on the HUD) runs never lands.
    ObjectStackController* other = Dino("Dino 2", {-4, 0, 0}, /*ringInside=*/false);
    rt->Frame();
    dino->OnPlayerExit(truck->gameObject());
    other->OnPlayerEnter(truck->gameObject());
    rt->Frames(6);
    Ref<Image> hudRing = other->pickUpObjectTemp;
    Destroy(other->gameObject());
    rt->Frames(2 * kSecond);
    EXPECT_TRUE(hudRing);
    EXPECT_EQ(truck->totalObjectsStored, 1);
    EXPECT_EQ(Events("ObjectPicked:Dino 2"), 0);
}

// ---------------------------------------------------------------- the lasso drawer

TEST_F(StationTest, LassoSurvivesItsEndsGoingAway) {
    PlayerStackController* truck = Truck();
    ObjectStackController* dino = Dino("Dino 1", {4, 0, 0});
    rt->Frame();
    dino->OnPlayerEnter(truck->gameObject());
    rt->Frame();
    ASSERT_EQ(line->positionCount(), 2);

    Destroy(truck->Anchor.get());  // one end gone: the line keeps the live one
    rt->Frames(2);
    EXPECT_EQ(line->positionCount(), 1);
    EXPECT_EQ(line->GetPosition(0), glm::vec3(4, 0, 0));

    Destroy(dino->gameObject());  // the station gone: its list reads as empty
    rt->Frames(2);
    EXPECT_TRUE(lasso->points.empty());
    EXPECT_EQ(line->positionCount(), 0);
    lasso->points.clear();  // harmless on a gone station
}

TEST_F(StationTest, ANewDrawerFreesALockHeldAtTheEndOfTheLastScene) {
    LineRendererController::collisonOff = true;  // a truck that died mid-catch
    LineRendererController::isPickable = true;
    auto* second = rt->CreateObject("Spare")->AddComponent<LineRendererController>();
    EXPECT_EQ(LineRendererController::instance.get(), lasso);  // the first is kept...
    EXPECT_TRUE(LineRendererController::collisonOff);          // ...and so is its lock
    Destroy(lasso->gameObject());
    Destroy(second->gameObject());
    rt->Frame();
    auto* fresh = rt->CreateObject("Lasso")->AddComponent<LineRendererController>();
    EXPECT_EQ(LineRendererController::instance.get(), fresh);
    EXPECT_FALSE(LineRendererController::collisonOff);
    EXPECT_FALSE(LineRendererController::isPickable);
}

// ---------------------------------------------------------------- the pen

TEST_F(StationTest, OnePassFillsEveryFreeSlotItCan) {
    const std::vector<ItemTypes> any = {ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino, ItemTypes::Apatosaurus_Dino};
    ObjectStackController* pen = Pen(3, any);
    PlayerStackController* truck = Truck(6);
    levelManager->hangerDropCount = 4;
    rt->Frame();
    Load(truck, {ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino, ItemTypes::Apatosaurus_Dino});

    pen->OnPlayerEnterDrop(truck->gameObject());
    EXPECT_TRUE(pen->isDropPlayer);
    rt->Frames(29);
    EXPECT_EQ(truck->totalObjectsStored, 4);
    rt->Frames(2);
    // Each slot takes the kind standing first on the truck when it is reached.
    EXPECT_EQ(Shown(pen), "TTS");
    EXPECT_EQ(truck->stack->items, std::vector<ItemTypes>{ItemTypes::Apatosaurus_Dino});
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 2);
    EXPECT_EQ(Events("ObjectDroped:Pen"), 3);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(levelManager->hangerDropCount, 7);
    EXPECT_FALSE(pen->dropObjectTemp->activeSelf());

    rt->Frames(2 * kSecond);  // passes go on and find no free slot
    EXPECT_EQ(truck->totalObjectsStored, 1);
    EXPECT_TRUE(pen->runningCoroutines.Find(truck->gameObject()).IsRunning());
    pen->OnPlayerExitDrop(truck->gameObject());
    EXPECT_FALSE(pen->isDropPlayer);
    EXPECT_EQ(pen->runningCoroutines.size(), 0u);
}

TEST_F(StationTest, KindsNoSlotShowsStayOnTheTruck) {
    ObjectStackController* pen = Pen(4, {ItemTypes::Trex_Dino});
    PlayerStackController* truck = Truck();
    rt->Frame();
    Load(truck, {ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino});
    pen->OnPlayerEnterDrop(truck->gameObject());
    rt->Frames(2 * kSecond);
    EXPECT_EQ(Shown(pen), "T...");
    EXPECT_EQ(truck->CountOf(ItemTypes::Stegosaurus_Dino), 2);
    EXPECT_EQ(truck->totalObjectsStored, 2);
}

TEST_F(StationTest, ARoutineStoredTwiceForOneVisitorIsStoppedFirst) {
    ObjectStackController* pen = Pen(3, {ItemTypes::Trex_Dino});
    PlayerStackController* truck = Truck();
    rt->Frame();
    Load(truck, {ItemTypes::Trex_Dino, ItemTypes::Trex_Dino});
    pen->OnPlayerEnterDrop(truck->gameObject());
    pen->OnPlayerEnterDrop(truck->gameObject());  // a second enter without a leave
    EXPECT_EQ(pen->runningCoroutines.size(), 1u);
    pen->OnPlayerExitDrop(truck->gameObject());
    rt->Frames(2 * kSecond);
    EXPECT_EQ(truck->totalObjectsStored, 2);  // nothing unloads a truck that left
    EXPECT_EQ(Shown(pen), "...");
}

TEST_F(StationTest, ARoamingDinosaurWalksInOnlyWhileASlotIsLeft) {
    struct Case {
        int count, maxStack;
        bool taken;
    } cases[] = {
        {-1, 10, true},  // empty pen: the first slot shows it
        {1, 2, true},    // at capacity, but a slot object is left: no capacity test
        {2, 10, false},  // on the last slot: nothing to show it in, it roams on
        {5, 10, false},  // a count past the slots never indexes outside them
    };
    for (const auto& c : cases) {
        ObjectStackController* pen = Pen(3, {ItemTypes::Trex_Dino});
        rt->Frame();
        pen->ObjectToModify.currentStackCount = c.count;
        pen->ObjectToModify.maxStack = c.maxStack;
        GameObject* dino = rt->CreateObject("Dino 9");
        dino->SetTag("Zombie");
        pen->OnPlayerEnterDrop(dino);
        EXPECT_EQ(dino->activeSelf(), !c.taken) << c.count;
        EXPECT_EQ(pen->ObjectToModify.currentStackCount, c.taken ? c.count + 1 : c.count) << c.count;
        if (c.taken) {
            EXPECT_TRUE(pen->ObjectToModify.stackedRawMaterials[c.count + 1]->activeSelf());
        }
        EXPECT_EQ(Events("ObjectDroped:Pen"), 0);
        Destroy(pen->gameObject());
        Destroy(dino);
        rt->Frame();
    }
}

// ---------------------------------------------------------------- scene start and the building record

TEST_F(StationTest, PensStartEmptyWithTheirBuildingsCapacity) {
    auto data = std::make_unique<BuildingData>();
    data->stackCapacity = 4;
    ObjectStackController* pen = Pen(2, {ItemTypes::Trex_Dino});
    pen->buildingData = data.get();
    pen->ObjectToModify.currentStackCount = 1;
    ObjectStackController* cloth = Dino("Dino 1", {4, 0, 0});
    for (int i = 0; i < 3; ++i) {
        GameObject* m = rt->CreateObject("m", cloth->gameObject());
        m->SetActive(false);
        cloth->ObjectToModify.stackedRawMaterials.push_back(m);
    }
    rt->Frame();
    EXPECT_EQ(pen->ObjectToModify.maxStack, 4);
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, -1);
    EXPECT_EQ(cloth->ObjectToModify.currentStackCount, 10);
    for (auto& m : cloth->ObjectToModify.stackedRawMaterials) EXPECT_TRUE(m->activeSelf());

    data->stackCapacity = 6;  // an upgrade
    pen->ObjectToModify.currentStackCount = 1;
    pen->UpdateStack(data.get());
    EXPECT_EQ(pen->ObjectToModify.maxStack, 6);
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, -1);
    pen->UpdateStack(nullptr);  // no record: the capacity stays
    EXPECT_EQ(pen->ObjectToModify.maxStack, 6);
}

TEST_F(StationTest, UpgradeStepsAddTheirAmounts) {
    BuildingData d;
    d.stackCapacity = 3;
    d.seatingCapacity = 1;
    d.processingSpeed = 1.f;
    d.upgradeAffects = {
        {{{UpgradeType::IncreaseStack, 2.9f}, {UpgradeType::IncreaseSpeed, 0.5f}}},
        {{{UpgradeType::IncreaseCapacity, 1.f}, {UpgradeType::IncreaseStack, -1.5f}}},
    };
    struct Case {
        int level;
        int stack, seats;
        float speed;
        bool canUpgrade, full;
    } cases[] = {
        {-1, 3, 1, 1.f, true, false},  // locked: nothing to apply
        {0, 5, 1, 1.5f, true, false},  // 2.9 adds 2
        {1, 4, 2, 1.5f, true, false},  // -1.5 takes 1
        {2, 4, 2, 1.5f, false, true},  // past the last step: nothing
    };
    for (const auto& c : cases) {
        d.currentUpgradeLevel = c.level;
        d.UpdateBuildingStats();
        EXPECT_EQ(d.stackCapacity, c.stack) << c.level;
        EXPECT_EQ(d.seatingCapacity, c.seats) << c.level;
        EXPECT_FLOAT_EQ(d.processingSpeed, c.speed) << c.level;
        EXPECT_EQ(d.CanUpgrade(), c.canUpgrade) << c.level;
        EXPECT_EQ(d.IsFullyUpgraded(), c.full) << c.level;
    }
    BuildingData none;
    none.currentUpgradeLevel = 0;
    EXPECT_FALSE(none.CanUpgrade());
    EXPECT_TRUE(none.IsFullyUpgraded());  // no steps: full once unlocked
}

TEST_F(StationTest, PenTemplateUnloadsThroughItsDropZone) {
    std::string error;
    ASSERT_TRUE(rt->content().LoadBuild(&error)) << error;  // the layers
    const GameObject* tpl = rt->content().Template("Pen", &error);
    ASSERT_TRUE(tpl) << error;
    GameObject* penObj = Instantiate(tpl, glm::vec3(0.f), glm::quat(1, 0, 0, 0));
    auto* pen = penObj->GetComponent<ObjectStackController>();
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen->ObjectToModify.stackedRawMaterials.size(), 0u);  // a level adds the pen's places
    EXPECT_EQ(penObj->Find("DropZone")->layer(), LayerMask::NameToLayer("PenZone"));
    for (int i = 0; i < 6; ++i) {
        GameObject* so = rt->CreateObject("Slot" + std::to_string(i), penObj);
        auto* slot = so->AddComponent<StackSlot>();
        for (ItemTypes k : {ItemTypes::Trex_Dino, ItemTypes::VelociRapters_Dino}) {
            GameObject* m = rt->CreateObject(std::string(EnumName(k)), so);
            m->SetActive(false);
            slot->item.push_back({k, m});
        }
        pen->ObjectToModify.stackedRawMaterials.push_back(so);
    }
    PlayerStackController* truck = Truck();
    rt->Frame();
    Load(truck, {ItemTypes::Trex_Dino, ItemTypes::VelociRapters_Dino});
    auto* zone = penObj->Find("DropZone")->GetComponent<PopupDetailShower>();
    zone->OnTriggerEnter(truck->gameObject());
    rt->Frames(kSecond);
    EXPECT_EQ(Shown(pen), "TV....");
    EXPECT_EQ(truck->totalObjectsStored, 0);
    zone->OnTriggerExit(truck->gameObject());
    EXPECT_EQ(pen->runningCoroutines.size(), 0u);
}

// ---------------------------------------------------------------- unload zones

class UnloadTest : public StationTest {
protected:
    // A zone with a display copy for each kind given, each placed where it lands.
    template <class Zone>
    Zone* MakeZone(std::vector<ItemTypes> copies) {
        GameObject* o = rt->CreateObject("Unload");
        o->SetPosition({0, 0, -10});
        auto* zone = o->AddComponent<Zone>();
        zone->itemMoveTime = 0.5f;
        int n = 0;
        for (ItemTypes k : copies) {
            GameObject* c = rt->CreateObject(std::string(EnumName(k)), o);
            c->SetPosition({float(n++), 0.f, -10.f});
            c->SetActive(false);
            zone->dropObjectTemp.push_back(c);
        }
        return zone;
    }
};

TEST_F(UnloadTest, ACarrierUnloadsOneItemAHopTopKindWithACopyFirst) {
    using K = ItemTypes;
    struct Case {
        const char* name;
        std::vector<K> carried;
        std::vector<K> copies;
        std::vector<K> removed;  // in order
    } cases[] = {
        {"by stack position",
         {K::VelociRapters_Dino, K::Trex_Dino, K::VelociRapters_Dino},
         {K::Trex_Dino, K::VelociRapters_Dino},
         {K::VelociRapters_Dino, K::Trex_Dino, K::VelociRapters_Dino}},
        {"a kind without a copy waits for the others",
         {K::Stegosaurus_Dino, K::Trex_Dino, K::Stegosaurus_Dino},
         {K::Trex_Dino},
         {K::Trex_Dino, K::Stegosaurus_Dino, K::Stegosaurus_Dino}},
        // No copy for any of them: the top kind goes each time, never a None that
        // would leave the item listed and pay for it again.
        {"no copy at all",
         {K::Stegosaurus_Dino, K::Apatosaurus_Dino},
         {K::Trex_Dino},
         {K::Apatosaurus_Dino, K::Stegosaurus_Dino}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* zone = MakeZone<GetAllitems>(c.copies);
        PlayerStackController* truck = Truck(6);
        rt->Frame();
        Load(truck, c.carried);
        std::vector<K> removed;
        truck->OnObjectDrop.AddListener([&removed](K k) { removed.push_back(k); });
        zone->OnPlayerEnterDrop(truck->gameObject());
        rt->Frames(kSecond / 2 - 1);
        EXPECT_TRUE(removed.empty());  // the first hop starts after 0.5 s
        rt->Frames(int(c.carried.size()) * kSecond / 2 + 2);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(truck->totalObjectsStored, 0);
        EXPECT_TRUE(truck->stack->items.empty());
        EXPECT_EQ(zone->unloaded, int(c.carried.size()));
        for (const auto& copy : zone->dropObjectTemp) EXPECT_FALSE(copy->activeSelf());
        Destroy(zone->gameObject());
        Destroy(truck->gameObject());
        rt->Frame();
    }
}

TEST_F(UnloadTest, LeavingStopsTheStepsButTheHopInFlightLandsIfItsKindIsStillCarried) {
    struct Case {
        const char* name;
        bool droppedElsewhere;  // the kind in the air goes into a pen meanwhile
        int left;               // carried at the end
        int paid;
    } cases[] = {{"leaves halfway", false, 2, 2}, {"the kind went to a pen meanwhile", true, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* zone = MakeZone<GetAllitems>({ItemTypes::Trex_Dino, ItemTypes::Stegosaurus_Dino});
        PlayerStackController* truck = Truck(6);
        rt->Frame();
        Load(truck,
             {ItemTypes::Stegosaurus_Dino, ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino, ItemTypes::Trex_Dino});
        zone->OnPlayerEnterDrop(truck->gameObject());
        zone->OnPlayerEnterDrop(truck->gameObject());  // again without a leave: still one routine
        EXPECT_EQ(zone->runningCoroutines.size(), 1u);
        rt->Frames(kSecond / 2 + kSecond / 2 + 5);  // one landed, the second T-rex in the air
        ASSERT_EQ(truck->totalObjectsStored, 3);
        zone->OnPlayerExitDrop(truck->gameObject());
        EXPECT_EQ(zone->runningCoroutines.size(), 0u);
        if (c.droppedElsewhere) truck->RemoveObjects(ItemTypes::Trex_Dino);
        rt->Frames(3 * kSecond);
        EXPECT_EQ(truck->totalObjectsStored, c.left);
        EXPECT_EQ(truck->CountOf(ItemTypes::Stegosaurus_Dino), 2);
        EXPECT_EQ(zone->unloaded, c.paid);
        Destroy(zone->gameObject());
        Destroy(truck->gameObject());
        rt->Frame();
    }
}

TEST_F(UnloadTest, EachItemPaysZeroToFourCoins) {
    auto* zone = MakeZone<GetAllitems>({ItemTypes::Trex_Dino});
    PlayerStackController* truck = Truck(400);
    rt->Frame();
    std::vector<int> seen(6, 0);
    for (int round = 0; round < 40; ++round) {
        Load(truck, std::vector<ItemTypes>(5, ItemTypes::Trex_Dino));
        const int before = zone->coinsThrown;
        zone->OnPlayerEnterDrop(truck->gameObject());
        int last = before;
        for (int f = 0; f < 4 * kSecond && truck->totalObjectsStored > 0; ++f) {
            rt->Frame();
            if (zone->coinsThrown != last || zone->unloaded % 5 == 0) {
                const int paid = zone->coinsThrown - last;
                ASSERT_GE(paid, 0);
                ASSERT_LE(paid, 4);
                last = zone->coinsThrown;
            }
        }
        ASSERT_EQ(truck->totalObjectsStored, 0);
    }
    EXPECT_EQ(zone->unloaded, 200);
    // 200 draws from 0..4: the mean lies near 2 and never outside the range.
    EXPECT_GT(zone->coinsThrown, 200 * 3 / 2);
    EXPECT_LT(zone->coinsThrown, 200 * 5 / 2);
    EXPECT_LE(zone->coinsThrown, 200 * 4);
}

TEST_F(UnloadTest, TheHelicoptersStationEmptiesByHopsInPlace) {
    struct Case {
        const char* name;
        ItemTypes kind;
        int count;
        size_t copy;  // the copy that hops
    } cases[] = {{"count 2", ItemTypes::Trex_Dino, 2, 1}, {"no copy for the kind", ItemTypes::Apatosaurus_Dino, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* zone = MakeZone<GetItemsHelicopter>({ItemTypes::Stegosaurus_Dino, ItemTypes::Trex_Dino});
        GameObject* heli = rt->CreateObject("Helicopter");
        heli->SetTag("Helicopter");
        auto* station = heli->AddComponent<ObjectStackController>();
        station->isClothStack = true;  // keeps the count it is given
        station->ObjectToModify.itemType = c.kind;
        rt->Frame();
        station->ObjectToModify.currentStackCount = c.count;
        GameObject* copy = zone->dropObjectTemp[c.copy].get();
        const glm::vec3 home = copy->position();
        zone->OnHelicopterEnterDrop(heli);
        // Steps start at 0.5 s and every 0.5 s after: the last lands at 0.5 + (count + 1) x 0.5 s.
        const int lastLands = kSecond / 2 + (c.count + 1) * kSecond / 2;
        rt->Frames(kSecond / 2 + 1);
        EXPECT_TRUE(copy->activeSelf());
        rt->Frames(lastLands - kSecond / 2 - 3);
        EXPECT_EQ(station->ObjectToModify.currentStackCount, 0);
        rt->Frames(3);
        EXPECT_EQ(station->ObjectToModify.currentStackCount, -1);
        EXPECT_EQ(zone->unloaded, c.count + 1);
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_NEAR(glm::length(copy->position() - home), 0.f, 1e-4f);
        rt->Frames(2 * kSecond);
        EXPECT_EQ(station->ObjectToModify.currentStackCount, -1);  // never below empty
        Destroy(zone->gameObject());
        Destroy(heli);
        rt->Frame();
    }
}

// ---------------------------------------------------------------- the pen loads the helicopter

class HeliLoadTest : public StationTest {
protected:
    // A helicopter with six cargo slots, each able to show the given kinds.
    HeliPickObj* Heli(std::vector<ItemTypes> kinds) {
        GameObject* o = rt->CreateObject("Helicopter");
        o->SetTag("Helicopter");
        auto* heli = o->AddComponent<HeliPickObj>();
        for (int i = 0; i < 6; ++i) {
            GameObject* so = rt->CreateObject("Cargo" + std::to_string(i), o);
            auto* slot = so->AddComponent<StackSlot>();
            for (ItemTypes k : kinds) {
                GameObject* m = rt->CreateObject(std::string(EnumName(k)), so);
                m->SetActive(false);
                slot->item.push_back({k, m});
            }
            heli->pickObjs.push_back(so);
        }
        return heli;
    }
    // Shows `kind` in the pen's slots named by the string ('x': taken).
    static void Fill(ObjectStackController* pen, const std::string& taken, ItemTypes kind) {
        int count = -1;
        for (size_t j = 0; j < taken.size(); ++j) {
            if (taken[j] != 'x') continue;
            auto* slot = pen->ObjectToModify.stackedRawMaterials[j]->GetComponent<StackSlot>();
            slot->isActive = true;
            for (auto& e : slot->item)
                if (e.itemTypes == kind) e.item->SetActive(true);
            ++count;
        }
        pen->ObjectToModify.currentStackCount = count;
    }
    static std::string Cargo(const HeliPickObj* heli) {
        std::string s;
        for (const auto& so : heli->pickObjs) {
            char c = '.';
            for (const auto& e : so->GetComponent<StackSlot>()->item)
                if (e.item->activeSelf()) c = EnumName(e.itemTypes)[0];
            s += c;
        }
        return s;
    }
    static std::string Taken(const ObjectStackController* pen) {
        std::string s;
        for (const auto& so : pen->ObjectToModify.stackedRawMaterials)
            s += so->GetComponent<StackSlot>()->isActive ? 'x' : '.';
        return s;
    }
};

TEST_F(HeliLoadTest, ThePenMovesWhatTheCargoCanShowAndCountsOnlyThat) {
    using K = ItemTypes;
    struct Case {
        const char* name;
        std::string pen;            // taken slots, each showing a T-rex
        std::vector<K> cargoKinds;  // entries of every cargo slot
        std::string cargoBusy;      // cargo slots holding a dinosaur already
        std::string shownAfter, takenAfter, cargoAfter;
        int countAfter, counter;
    } cases[] = {
        {"slots 0, 2 and 5", "x.x..x", {K::Trex_Dino}, "......", "......", "......", "T.T..T", -1, 3},
        // The dinosaur stays shown, its slot taken and counted.
        {"no cargo entry for the kind", "xx....", {K::Stegosaurus_Dino}, "......", "TT....", "xx....", "......", 1, 0},
        // A cargo slot already loaded (by another pen) takes none.
        {"a cargo slot already loaded", "xxx...", {K::Trex_Dino}, ".x....", ".T....", ".x....", "TTT...", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectStackController* pen = Pen(6, {K::Trex_Dino});
        HeliPickObj* heli = Heli(c.cargoKinds);
        rt->Frame();
        Fill(pen, c.pen, K::Trex_Dino);
        for (size_t j = 0; j < 6; ++j)
            if (c.cargoBusy[j] == 'x') {
                auto* slot = heli->pickObjs[j]->GetComponent<StackSlot>();
                slot->isActive = true;
                slot->item[0].item->SetActive(true);
            }
        pen->OnHelicopterEnterDrop(heli->gameObject());
        rt->Frames(kSecond + kSecond / 2 - 2);
        std::string before = c.pen;
        std::replace(before.begin(), before.end(), 'x', 'T');
        EXPECT_EQ(Shown(pen), before);  // nothing moves during the 1.5 s wait
        rt->Frames(3);
        EXPECT_EQ(Shown(pen), c.shownAfter);
        EXPECT_EQ(Taken(pen), c.takenAfter);
        EXPECT_EQ(Cargo(heli), c.cargoAfter);
        EXPECT_EQ(pen->ObjectToModify.currentStackCount, c.countAfter);
        EXPECT_EQ(pen->counter, c.counter);
        // Slots are taken last first: the pass ends on the lowest shown one.
        EXPECT_EQ(
            pen->dropPointActiveObj.get(),
            pen->ObjectToModify.stackedRawMaterials[c.pen.find('x')]->GetComponent<StackSlot>()->item[0].item.get());
        rt->Frames(kSecond);
        EXPECT_GE(pen->ObjectToModify.currentStackCount, -1);  // later passes never count below empty
        pen->OnHeliExitDrop(heli->gameObject());
        EXPECT_EQ(pen->counter, 0);
        EXPECT_EQ(pen->runningCoroutines.size(), 0u);
        Destroy(pen->gameObject());
        Destroy(heli->gameObject());
        rt->Frame();
    }
}

TEST_F(HeliLoadTest, LeavingDuringTheWaitLoadsNothing) {
    ObjectStackController* pen = Pen(6, {ItemTypes::Trex_Dino});
    HeliPickObj* heli = Heli({ItemTypes::Trex_Dino});
    rt->Frame();
    Fill(pen, "xx....", ItemTypes::Trex_Dino);
    pen->OnHelicopterEnterDrop(heli->gameObject());
    pen->OnHelicopterEnterDrop(heli->gameObject());  // again without a leave: one routine
    EXPECT_EQ(pen->runningCoroutines.size(), 1u);
    rt->Frames(kSecond);
    pen->OnHeliExitDrop(heli->gameObject());
    rt->Frames(2 * kSecond);
    EXPECT_EQ(Shown(pen), "TT....");
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 1);
    EXPECT_EQ(Cargo(heli), "......");
    // A visitor without the helicopter starts nothing.
    PlayerStackController* truck = Truck();
    pen->OnHelicopterEnterDrop(truck->gameObject());
    EXPECT_EQ(pen->runningCoroutines.size(), 0u);
}

TEST_F(HeliLoadTest, APenLeftFullCallsTheHelicopterWhateverTheCount) {
    // Two places and two dinosaurs: full after two placements, far short of six.
    struct Case {
        const char* name;
        float heliAway;         // seconds into a descent when the pen fills; < 0: it is up
        int newSoon, newLater;  // descents started by the full pen, 0.5 s and 4.5 s after it filled
    } cases[] = {{"up: down at once", -1.f, 1, 1}, {"rising: down again once up", 7.f, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectStackController* pen = Pen(2, {ItemTypes::Trex_Dino});
        HeliPickObj* heli = Heli({ItemTypes::Trex_Dino});
        heli->heliUpObj = rt->CreateObject("Up");
        heli->heliUpObj->SetPosition({0, 20, 0});
        heli->heliDownObj = rt->CreateObject("Down");
        PlayerStackController* truck = Truck();
        rt->Frames(4 * kSecond);  // risen to its upper point
        ASSERT_EQ(heli->state, HeliState::Up);
        if (c.heliAway >= 0) {
            heli->CallDown();
            rt->Frames(int(c.heliAway * kSecond));
            ASSERT_EQ(heli->state, HeliState::Rising);
        }
        const int before = heli->descents;
        levelManager->hangerDropCount = 0;
        Load(truck, {ItemTypes::Trex_Dino, ItemTypes::Trex_Dino});
        pen->OnPlayerEnterDrop(truck->gameObject());
        rt->Frames(kSecond / 2 + 2);
        EXPECT_EQ(Shown(pen), "TT");
        EXPECT_EQ(heli->descents - before, c.newSoon);
        rt->Frames(4 * kSecond);
        EXPECT_EQ(heli->descents - before, c.newLater);
        Destroy(pen->gameObject());
        Destroy(heli->gameObject());
        Destroy(truck->gameObject());
        rt->Frame();
    }
}

// ---------------------------------------------------------------- the delivery truck

class DeliveryTest : public StationTest {
protected:
    TrackDrop* Delivery(int load, ItemTypes kind) {
        PlayerStackController* inv = Carrier("Delivery", "Staff", 6);
        GameObject* o = inv->gameObject();
        auto* truck = o->AddComponent<TrackDrop>();
        truck->playerStackController = inv;
        truck->waitPoint = rt->CreateObject("Wait");
        truck->waitPoint->SetPosition({0, 0, 30});
        truck->dropPoint = rt->CreateObject("Drop");
        truck->dropPoint->SetPosition({0, 0, 2});
        truck->door = rt->CreateObject("Door", o);
        truck->collider = o->AddComponent<SphereCollider>();
        truck->collider->isTrigger = true;
        truck->collider->SetEnabled(false);
        truck->truckTimer = 4.f;
        truck->loadKind = kind;
        truck->loadSize = load;
        o->SetPosition({0, 0, 30});
        return truck;
    }
};

TEST_F(DeliveryTest, ATripDrivesOpensUnloadsClosesReturnsAndLoadsAgain) {
    using S = DeliveryState;
    struct Case {
        const char* name;
        int load;
        std::vector<ItemTypes> slotKinds;  // what the pen's slots show
        int placedFirstTrip;
        int stayFrames;  // frames at the pen with the volume on before the door closes
    } cases[] = {
        {"delivers its load", 2, {ItemTypes::Trex_Dino}, 2, kSecond + 1},
        {"arrives empty and turns at once", 0, {ItemTypes::Trex_Dino}, 0, 0},
        {"a load no slot shows goes back", 2, {ItemTypes::Stegosaurus_Dino}, 0, kSecond / 2 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectStackController* pen = Pen(6, c.slotKinds);
        TrackDrop* truck = Delivery(c.load, ItemTypes::Trex_Dino);
        Ref<GameObject> truckObj = truck->gameObject();
        rt->Frame();  // scene start: off it goes, loaded
        EXPECT_EQ(truck->state, S::Driving);
        EXPECT_EQ(truck->playerStackController->totalObjectsStored, c.load);
        rt->Frames(5 * kSecond);
        EXPECT_EQ(truck->state, S::Opening);
        EXPECT_NEAR(glm::length(truckObj->position() - glm::vec3(0, 0, 2)), 0.f, 1e-4f);
        rt->Frames(3 * kSecond);
        EXPECT_EQ(truck->state, S::Unloading);
        EXPECT_TRUE(truck->collider->enabled());
        EXPECT_NEAR(std::abs(glm::dot(truck->door->localRotation(), EulerToQuat({120, 0, 0}))), 1.f, 1e-4f);
        pen->OnPlayerEnterDrop(truckObj.get());
        rt->Frames(c.stayFrames);
        EXPECT_EQ(truck->state, S::Closing);
        EXPECT_EQ(pen->ObjectToModify.currentStackCount + 1, c.placedFirstTrip);
        truck->MoveToPick();  // once more during the return: ignored
        truck->MoveToPick();
        rt->Frames(3 * kSecond + 1);
        EXPECT_EQ(truck->state, S::Returning);
        EXPECT_NEAR(truck->door->localEulerAngles().x, 0.16f, 0.01f);  // not quite shut
        rt->Frames(5 * kSecond);
        EXPECT_EQ(truck->state, S::Waiting);
        EXPECT_FALSE(truck->collider->enabled());
        EXPECT_EQ(truck->playerStackController->totalObjectsStored, c.load);  // loaded again
        rt->Frames(4 * kSecond);
        EXPECT_EQ(truck->state, S::Driving);
        EXPECT_EQ(truck->trips, 1);
        rt->Frames(8 * kSecond);
        EXPECT_EQ(truck->state, S::Unloading);
        EXPECT_EQ(truck->trips, 2);  // one chain only: the ignored calls started no second trip
        Destroy(pen->gameObject());
        Destroy(truckObj.get());
        rt->Frame();
    }
}

// ---------------------------------------------------------------- the helicopter cycle, in a level

class HeliLevelTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        LoadLayers();
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow(std::string("tests/fixtures/heli/heli.json"), &err)) << err;
        heli = rt->FindObjectOfType<HeliPickObj>();
        pen = rt->FindObjectOfType<ObjectStackController>();
        lm = rt->FindObjectOfType<LevelManager>();
        carrier = rt->activeScene()->roots()[2];
        ASSERT_TRUE(heli && pen && lm);
        ASSERT_EQ(carrier->name(), "Carrier");
    }
    HeliPickObj* heli = nullptr;
    ObjectStackController* pen = nullptr;
    LevelManager* lm = nullptr;
    GameObject* carrier = nullptr;
};

TEST_F(HeliLevelTest, SixPlacementsBringTheHelicopterDownOnceItEmptiesThePenAndFliesTheCargoOut) {
    auto* inv = carrier->GetComponent<PlayerStackController>();
    GameObject* rope = heli->heliRope.get();
    rt->Frames(4 * kSecond);
    ASSERT_EQ(heli->state, HeliState::Up);
    ASSERT_EQ(heli->descents, 0);

    // The 6th, 7th and 8th placements since it last came, all in one pass: one descent.
    lm->hangerDropCount = 2;
    Load(inv, std::vector<ItemTypes>(8, ItemTypes::Trex_Dino));
    carrier->SetPosition({0, 0, 1.5});
    for (int f = 0; f < kSecond && heli->descents == 0; ++f) rt->Frame();  // the pass, 0.5 s after entering
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 5);
    EXPECT_EQ(inv->totalObjectsStored, 2);  // the pen is full
    EXPECT_EQ(heli->descents, 1);
    EXPECT_EQ(lm->hangerDropCount, 2);  // counted from the descent's start
    EXPECT_EQ(heli->state, HeliState::Descending);
    carrier->SetPosition({0, 0, 20});

    rt->Frames(3 * kSecond);  // down 3 s after the call
    EXPECT_EQ(heli->state, HeliState::Down);
    EXPECT_NEAR(heli->gameObject()->position().y, 4.f, 1e-4f);
    EXPECT_NEAR(rope->localScale().y, 46.f, 1e-3f);  // let out on the way down
    rt->Frames(kSecond + 30);  // the pen loads 1.5 s after the helicopter reached its zone, near the bottom
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, -1);
    EXPECT_EQ(heli->CargoShown(), 6);
    for (const auto& so : pen->ObjectToModify.stackedRawMaterials)
        EXPECT_FALSE(so->GetComponent<StackSlot>()->isActive);

    rt->Frames(kSecond + 31);  // 6 s after the call it rises, 3 s
    EXPECT_EQ(heli->state, HeliState::Rising);
    rt->Frames(3 * kSecond);
    EXPECT_EQ(heli->state, HeliState::Up);
    EXPECT_EQ(heli->CargoShown(), 0);  // flown out
    EXPECT_NEAR(rope->localScale().y, 0.f, 1e-3f);
    EXPECT_EQ(heli->descents, 1);

    // The pen takes new ones; they count toward the next call.
    carrier->SetPosition({0, 0, 1.5});
    rt->Frames(kSecond);
    EXPECT_EQ(pen->ObjectToModify.currentStackCount, 1);
    EXPECT_EQ(inv->totalObjectsStored, 0);
    EXPECT_EQ(lm->hangerDropCount, 4);
    EXPECT_EQ(heli->state, HeliState::Up);
}

TEST_F(HeliLevelTest, CallsWhileTheHelicopterIsAwayBringItBackDownOnceItIsUp) {
    rt->Frames(4 * kSecond);
    lm->hangerDropCount = 6;
    pen->StartCoroutine(heli->HeliMov());  // as a drop pass calls it
    EXPECT_EQ(heli->state, HeliState::Descending);
    EXPECT_EQ(lm->hangerDropCount, 0);
    rt->Frames(4 * kSecond);
    lm->hangerDropCount = 7;  // placed while it hangs there
    pen->StartCoroutine(heli->HeliMov());
    EXPECT_EQ(heli->descents, 1);
    EXPECT_EQ(lm->hangerDropCount, 7);
    rt->Frames(5 * kSecond + 1);  // back up 9 s after the first call: down again at once
    EXPECT_EQ(heli->descents, 2);
    EXPECT_EQ(heli->state, HeliState::Descending);
    EXPECT_EQ(lm->hangerDropCount, 0);
}

}  // namespace
}  // namespace pd
