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
#include "stations/object_stack_controller.h"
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
        {true, true, true, true, 10},   // a cloth stack keeps its count and its volume
        {true, false, true, false, -1}, // a plain stack loses its one item and its volume
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Dino " + std::to_string(++n);
        PlayerStackController* truck = Truck();
        ObjectStackController* dino = Dino(name, {5, 0, 0});
        dino->isTutorial = c.isTutorial;
        dino->isClothStack = c.isClothStack;
        rt->Frame();  // scene start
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
    // Leaving before the ring empties; a customer, who sets no picker flag.
    for (const char* t : {"Player", "Customer"}) {
        const std::string tag = t;
        PlayerStackController* visitor = Carrier("Visitor", tag, 5);
        ObjectStackController* dino = Dino("Dino 1", {4, 0, 0});
        rt->Frame();
        dino->OnPlayerEnter(visitor->gameObject());
        rt->Frames(10);
        EXPECT_TRUE(dino->pickupRunning) << tag;
        if (tag == "Player") {
            dino->OnPlayerExit(visitor->gameObject());
            EXPECT_FALSE(dino->pickUpObjectTemp->gameObject()->activeSelf());
        }
        rt->Frames(kSecond);
        EXPECT_FALSE(dino->pickupRunning) << tag;  // also when nobody left the zone
        EXPECT_EQ(visitor->totalObjectsStored, 0) << tag;
        EXPECT_EQ(dino->gameObject()->localScale(), glm::vec3(1.f)) << tag;
        if (tag != "Player") dino->OnPlayerExit(visitor->gameObject());  // leaving frees the lasso for the next round
        Destroy(dino->gameObject());
        Destroy(visitor->gameObject());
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

}  // namespace
}  // namespace pd
