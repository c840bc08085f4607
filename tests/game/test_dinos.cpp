// Spawners, the dinosaur registry, dinosaur patrol, chase and bite, the
// tutorial creature, and the dinosaur templates.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "dinos/enemy_ai_tutorial.h"
#include "dinos/object_to_spawn.h"
#include "dinos/spawn_manager.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/fade_scene.h"
#include "platform/animator.h"
#include "platform/app.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "player/player_controller.h"
#include "player/player_data.h"
#include "stations/object_stack_controller.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// The tests build dinosaurs, spawners and trucks in code, step a simulated runtime frame by frame,
// and read the public fields that the components change. The base fixture supplies layers, the two
// managers and builders for templates and spawners; the fixtures derived from it add a timed
// enemy, patrolling dinosaurs, a truck to bite and a creature on solid ground. Flags and tuning
// values are mostly set before the first frame, since that is when components start and first read
// them. Times are given in seconds and turned into whole frames, so each expected moment is a sum
// of the waits before it.
constexpr int kFps = 60;

class DinoTest : public testing::GameWorldTest {
protected:
    // The base set-up comes first because everything after it needs the runtime. Layers are loaded
    // here so that later NameToLayer calls find their names, and both managers exist before a test
    // builds its first spawner.
    void SetUp() override {
        GameWorldTest::SetUp();
        LoadLayers();
        rt->CreateObject("LevelManager")->AddComponent<LevelManager>();
        manager = rt->CreateObject("SpawnManager")->AddComponent<SpawnManager>();
    }
    // Adding 0.5 rounds to the nearest frame, so a float product just under a whole number does
    // not lose one: 0.75 s gives 45.5, cut to 45 frames.
    void Seconds(float s) { rt->Frames(static_cast<int>(s * kFps + 0.5f)); }

    // A catchable dinosaur template, stored inactive like the real ones.
    GameObject* Template(const std::string& name, float catchTime = 1.5f) {
        GameObject* t = rt->CreateObject(name);
        // Switched off before any component is added, so the template is never active while it
        // carries its scripts.
        t->SetActive(false);
        t->SetTag("Zombie");
        t->AddComponent<NavMeshAgent>();
        t->AddComponent<ObjectStackController>()->itemMoveTime = catchTime;
        auto* ai = t->AddComponent<ZombieAIController>();
        ai->agent = t->GetComponent<NavMeshAgent>();
        ai->CheckZombieforSpawing = true;
        GameObject* mesh = rt->CreateObject("Body", t);
        ai->dinoMesh = mesh;
        ai->enemyDinoDissaperEffect = rt->CreateObject("Vanish", t)->AddComponent<ParticleSystem>();
        return t;
    }
    // The points and the particle hang under the spawner's object, but the parent for new
    // dinosaurs is a separate root. Nothing spawns before a frame runs, so a test can still change
    // flags such as isTutDino or isEnemyDino on the returned spawner.
    ObjectToSpawn* Spawner(int total, std::vector<GameObject*> templates, std::vector<glm::vec3> points) {
        GameObject* o = rt->CreateObject("Spawner");
        auto* s = o->AddComponent<ObjectToSpawn>();
        s->TotalObjToSpawn = total;
        for (GameObject* t : templates) s->Patients.emplace_back(t);
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject* p = rt->CreateObject("Point" + std::to_string(i), o);
            p->SetPosition(points[i]);
            s->PatientWayPoint.push_back({p, false});
        }
        s->SpawnigPos = rt->CreateObject("Dinos");
        s->SpawnParticle = rt->CreateObject("Puff", o)->AddComponent<ParticleSystem>();
        // Shared with the fixture, so a test changes the upgrade amount by writing to data.
        s->playerData = &data;
        return s;
    }
    static std::vector<std::string> Names(const std::vector<Ref<GameObject>>& list) {
        std::vector<std::string> n;
        for (auto& d : list) n.push_back(d ? d->name() : "<none>");
        return n;
    }

    SpawnManager* manager = nullptr;
    PlayerData data;
};

// ---------------------------------------------------------------- spawner

TEST_F(DinoTest, RefillCreatesOnlyTheMissingDinosOnePerFrame) {
    GameObject* a = Template("Raptor");
    GameObject* b = Template("Tyrant");
    ObjectToSpawn* s = Spawner(5, {a, b}, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}});
    rt->Frames(61);  // scene start, then the refill's two half-second waits
    size_t last = s->ObjSpawned.size();
    // A frame may add one dinosaur or none. Ten frames are enough for the five that are missing.
    for (int f = 0; f < 10; ++f) {
        rt->Frame();
        EXPECT_LE(s->ObjSpawned.size(), last + 1) << "more than one per frame";
        last = s->ObjSpawned.size();
    }
    ASSERT_EQ(Names(s->ObjSpawned), (std::vector<std::string>{"Dino 0", "Dino 1", "Dino 2", "Dino 3", "Dino 4"}));
    EXPECT_EQ(Names(manager->Dinos), Names(s->ObjSpawned));
    for (auto& d : s->ObjSpawned) {
        EXPECT_TRUE(d->activeSelf());
        EXPECT_EQ(d->parent(), s->SpawnigPos.get());
        EXPECT_EQ(d->GetComponent<ZombieAIController>()->ParentSpawnObj.get(), s);
        // The waypoint is drawn at random, so a match with either of them passes.
        bool onAPoint = false;
        for (auto& w : s->PatientWayPoint) onAPoint |= d->position() == w.Waypoint->position();
        EXPECT_TRUE(onAPoint);
    }
    EXPECT_TRUE(s->SpawnParticle->isPlaying());

    // Full: a refill creates none. Someone else leaving starts nothing.
    GameObject* truck = rt->CreateObject("Truck");
    // The tag decides who counts: the same exit call from an object tagged "Staff" further down
    // starts no refill.
    truck->SetTag("Player");
    s->OnTriggerExit(truck);
    Seconds(2);
    EXPECT_EQ(s->ObjSpawned.size(), 5u);

    // Two caught side by side: one sweep takes both, the run makes both.
    Destroy(s->ObjSpawned[1].get());
    Destroy(s->ObjSpawned[2].get());
    // Lets the destruction take effect, so the references read as empty before the next exit is
    // reported.
    rt->Frame();
    GameObject* staff = rt->CreateObject("Keeper");
    staff->SetTag("Staff");
    s->OnTriggerExit(staff);
    Seconds(2);
    EXPECT_EQ(s->ObjSpawned.size(), 5u);  // tracked, dead ones included
    s->OnTriggerExit(truck);
    Seconds(2);
    // The sweep closes the gaps, leaving 0, 3 and 4, and the new run numbers its two dinosaurs
    // from 0 again. Names can therefore repeat and do not identify a dinosaur.
    EXPECT_EQ(Names(s->ObjSpawned), (std::vector<std::string>{"Dino 0", "Dino 3", "Dino 4", "Dino 0", "Dino 1"}));
    EXPECT_EQ(manager->Dinos.size(), 5u);
}

// Three dinosaurs and two points are used because one dinosaur could land on the first point by
// luck; with even draws, three would do so only once in eight runs.
TEST_F(DinoTest, TutorialSpawnerPutsEveryDinoOnItsFirstWaypoint) {
    ObjectToSpawn* s = Spawner(3, {Template("Raptor")}, {{4, 0, 4}, {10, 0, 0}});
    s->isTutDino = true;
    Seconds(1.5f);
    ASSERT_EQ(s->ObjSpawned.size(), 3u);
    for (auto& d : s->ObjSpawned) EXPECT_EQ(d->position(), glm::vec3(4, 0, 4));
}

TEST_F(DinoTest, NewDinosCatchFasterOnceTheUpgradeWasBoughtNeverBelowZero) {
    struct Case {
        int saved;  // -1: never saved
        float reduce;
        float expected;
    } cases[] = {{-1, 0.5f, 1.5f}, {0, 0.5f, 1.5f}, {1, 0.5f, 1.f}, {1, 5.f, 0.f}};
    GameObject* t = Template("Raptor", 1.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        if (c.saved >= 0) store.SetInt(keys::kReducePickRate, c.saved);
        // Set before the spawner runs, because the reduction is applied to each dinosaur as it is
        // made.
        data.NoToReducePickRate = c.reduce;
        ObjectToSpawn* s = Spawner(1, {t}, {{0, 0, 0}});
        Seconds(1.5f);
        ASSERT_EQ(s->ObjSpawned.size(), 1u);
        EXPECT_FLOAT_EQ(s->ObjSpawned[0]->GetComponent<ObjectStackController>()->itemMoveTime, c.expected);
        EXPECT_FLOAT_EQ(t->GetComponent<ObjectStackController>()->itemMoveTime, 1.5f);  // the template keeps its time
        // Removes this round's spawner so that it does not keep running beside the next one.
        Destroy(s->gameObject());
        rt->Frame();
    }
}

// The middle entry is emptied to show that the upgrade steps over it and still reaches the last
// one. Two purchases take 1.5 down to 0.5, yet the stored value is 1: it records that the upgrade
// was bought, not how often. Ten more would give -4.5, and the time stops at 0.
TEST_F(DinoTest, PickRateUpgradeLowersLiveDinosEachTimeAndSaves) {
    ObjectToSpawn* s = Spawner(3, {Template("Raptor", 1.5f)}, {{0, 0, 0}});
    Seconds(1.5f);
    ASSERT_EQ(manager->Dinos.size(), 3u);
    Destroy(manager->Dinos[1].get());  // caught, not yet swept
    rt->Frame();
    manager->DinoPickRateFaster(0.5f);
    manager->DinoPickRateFaster(0.5f);
    EXPECT_FLOAT_EQ(manager->Dinos[0]->GetComponent<ObjectStackController>()->itemMoveTime, 0.5f);
    EXPECT_EQ(store.GetInt(keys::kReducePickRate, -1), 1);
    for (int i = 0; i < 10; ++i) manager->DinoPickRateFaster(0.5f);  // bought again and again
    EXPECT_FLOAT_EQ(manager->Dinos[2]->GetComponent<ObjectStackController>()->itemMoveTime, 0.f);
    (void)s;
}

// An unchanged random state proves more than an empty list: a draw made for a dinosaur that never
// appears would shift every later random result.
TEST_F(DinoTest, SpawnersWithoutTemplatesOrWaypointsStayEmptyAndDrawNothing) {
    struct Case {
        const char* what;
        bool templates, points;
        bool enemy;
    } cases[] = {{"no templates", false, true, false},
                 {"no waypoints", true, false, false},
                 {"enemy without waypoints", true, false, true},
                 {"enemy without templates", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> templates;
        if (c.templates) templates.push_back(Template("Raptor"));
        std::vector<glm::vec3> points;
        if (c.points) points.push_back({0, 0, 0});
        ObjectToSpawn* s = Spawner(4, templates, points);
        s->isStart = false;  // with the refill watch too
        s->isEnemyDino = c.enemy;
        s->playerHealthBar = rt->CreateObject("Bar");
        s->playerHealthBar->SetActive(false);
        rt->Frame();
        // Taken after the first frame, so that anything drawn during start-up is not counted.
        const uint64_t before = GameRandom().state();
        // An enemy spawner first acts at 300 s, so 305 s carries it past one release; ten seconds
        // cover several refill waits for the others.
        Seconds(c.enemy ? 305.f : 10.f);
        EXPECT_TRUE(s->ObjSpawned.empty());
        EXPECT_EQ(GameRandom().state(), before);
        EXPECT_FALSE(s->playerHealthBar->activeSelf());
        EXPECT_LE(rt->routines().RunningCount(), 1u);  // the watch or the release loop, nothing piling up
        Destroy(s->gameObject());
        rt->Frame();
    }
}

class EnemySpawnerTest : public DinoTest {
protected:
    // Must be called first in each test, as the pointers below are null until then. The enemy flag
    // is set before the closing frame, in which the spawner starts its release clock, so the waits
    // in the tests count from there.
    void Build() {
        s = Spawner(1, {Template("Tyrant")}, {{3, 0, 3}});
        s->isEnemyDino = true;
        bar = rt->CreateObject("HealthBar");
        bar->SetActive(false);
        sign = rt->CreateObject("Danger");
        sign->SetActive(false);
        s->playerHealthBar = bar;
        s->dangerSign = sign;
        rt->Frame();
    }
    ObjectToSpawn* s = nullptr;
    GameObject* bar = nullptr;
    GameObject* sign = nullptr;
};

// The clock runs through the whole test: release at 300 s, sign checked at 300.75, vanishing at
// 340.25, enemy gone at 341.25, bar gone at 342, and the second release at 600. Changing one wait
// shifts all the checks after it.
TEST_F(EnemySpawnerTest, ReleasesOneEnemyEveryFiveMinutesForFortySeconds) {
    Build();
    Seconds(299.5f);
    EXPECT_TRUE(s->ObjSpawned.empty());
    Seconds(0.5f);
    ASSERT_EQ(s->ObjSpawned.size(), 1u);
    // A Ref turns empty when its object is destroyed, which is what the later checks on enemy rely
    // on.
    Ref<GameObject> enemy = s->ObjSpawned[0];
    EXPECT_TRUE(enemy->activeSelf());
    EXPECT_EQ(enemy->GetComponent<ZombieAIController>()->ParentSpawnObj.get(), s);
    EXPECT_TRUE(manager->Dinos.empty());  // enemies are not in the registry
    EXPECT_TRUE(bar->activeSelf());
    EXPECT_FALSE(sign->activeSelf());
    Seconds(0.75f);  // the 0.7 s punch is over
    EXPECT_TRUE(sign->activeSelf());
    EXPECT_EQ(bar->localScale(), glm::vec3(2.56f));

    Seconds(39.5f);  // 40 s out: it vanishes
    // Only the body is hidden at this point. The object itself stays for a moment because the
    // vanish effect is its child and has to play.
    ASSERT_TRUE(enemy);
    EXPECT_FALSE(enemy->GetComponent<ZombieAIController>()->dinoMesh->activeSelf());
    EXPECT_TRUE(enemy->GetComponent<ZombieAIController>()->enemyDinoDissaperEffect->isPlaying());
    Seconds(1.f);
    EXPECT_FALSE(enemy);
    EXPECT_FALSE(sign->activeSelf());
    // The sign goes at once, while the bar first shrinks to nothing and is switched off only after
    // that.
    Seconds(0.75f);
    EXPECT_FALSE(bar->activeSelf());
    EXPECT_EQ(bar->localScale(), glm::vec3(0.f));

    Seconds(300.f - 42.f);  // the next one, 300 s after the first; the old one is unswept
    ASSERT_EQ(s->ObjSpawned.size(), 2u);
    EXPECT_FALSE(s->ObjSpawned[0]);
    EXPECT_TRUE(s->ObjSpawned[1]);
    EXPECT_TRUE(bar->activeSelf());
}

// The waits add up to 342 s, the moment when the warnings of an uncaught enemy are gone too. Their
// removal must not depend on the enemy still existing.
TEST_F(EnemySpawnerTest, AnEnemyGoneEarlyStillTakesItsWarningsAway) {
    Build();
    Seconds(310.f);
    ASSERT_EQ(s->ObjSpawned.size(), 1u);
    Destroy(s->ObjSpawned[0].get());  // caught
    Seconds(32.f);
    EXPECT_FALSE(sign->activeSelf());
    EXPECT_FALSE(bar->activeSelf());
}

// ---------------------------------------------------------------- waypoint choice

class PatrolTest : public DinoTest {
protected:
    // Places a dinosaur directly instead of spawning it, so its position and spawner are known.
    // The spawner may be null, which stands for a dinosaur without a home.
    ZombieAIController* Dino(ObjectToSpawn* spawner, glm::vec3 at = {0, 0, 0}) {
        GameObject* o = rt->CreateObject("Dino");
        o->SetPosition(at);
        o->AddComponent<NavMeshAgent>()->stoppingDistance = 0.5f;
        auto* ai = o->AddComponent<ZombieAIController>();
        ai->agent = o->GetComponent<NavMeshAgent>();
        ai->ParentSpawnObj = spawner;
        ai->CheckZombieforSpawing = true;
        return ai;
    }
    // One character for each waypoint, in list order: "x.." means that only the first is taken.
    static std::string Marks(const ObjectToSpawn* s) {
        std::string m;
        for (auto& w : s->PatientWayPoint) m += w.isOccupied ? 'x' : '.';
        return m;
    }
};

// Each call starts from the marks the last one left, so the steps cannot be reordered. A dinosaur
// marks its new waypoint first and frees its old one afterwards, which is why choosing the same
// one again leaves it unmarked. With the opposite order the second call would give "xx." instead
// of "x..".
TEST_F(PatrolTest, DinosOfOneSpawnerShareTheLowestFreeWaypoints) {
    ObjectToSpawn* s = Spawner(0, {}, {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}});
    ZombieAIController* d[3] = {Dino(s), Dino(s), Dino(s)};
    rt->Frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d[i]->currentWayPoint(), i);
        EXPECT_EQ(d[i]->target.get(), s->PatientWayPoint[i].Waypoint.get());
        EXPECT_EQ(d[i]->agent->destination(), s->PatientWayPoint[i].Waypoint->position());
    }
    EXPECT_EQ(Marks(s), "xxx");
    d[0]->setTarget();  // none free: all freed, and it takes its own again
    EXPECT_EQ(d[0]->currentWayPoint(), 0);
    EXPECT_EQ(Marks(s), "x..");
    d[1]->setTarget();  // leaves 1 for 1 and frees it again: it stays
    EXPECT_EQ(d[1]->currentWayPoint(), 1);
    EXPECT_EQ(Marks(s), "x..");
    d[2]->setTarget();  // takes 1, frees 2
    EXPECT_EQ(d[2]->currentWayPoint(), 1);
    EXPECT_EQ(Marks(s), "xx.");
    d[0]->setTarget();  // leaving 0 leaves it marked
    EXPECT_EQ(d[0]->currentWayPoint(), 2);
    EXPECT_EQ(Marks(s), "xxx");
}

// Covers three ways of having no goal: a spawner with an empty list, a waypoint whose object is
// missing, and no spawner at all.
TEST_F(PatrolTest, ADinoWithNowhereToGoStandsStill) {
    ObjectToSpawn* empty = Spawner(0, {}, {});
    ObjectToSpawn* pointless = Spawner(0, {}, {{0, 0, 0}});
    pointless->PatientWayPoint[0].Waypoint = nullptr;
    ZombieAIController* d[3] = {Dino(empty), Dino(pointless), Dino(nullptr)};
    rt->Frames(3);
    for (ZombieAIController* ai : d) {
        EXPECT_FALSE(ai->target);
        EXPECT_FALSE(ai->CheckAvailibity());
        ai->setTarget();  // returns: no endless search
        EXPECT_TRUE(ai->stopLoop);
    }
    // A waypoint without an object is skipped, not claimed.
    EXPECT_FALSE(pointless->PatientWayPoint[0].isOccupied);
}

TEST_F(PatrolTest, WalksToEachWaypointAndRoarsOrScratchesThere) {
    rt->CreateObject("Ground")->AddComponent<NavGround>()->size = {60, 60};
    // The ground was only just added, so the navigation data is rebuilt before anyone asks for a
    // path. Both waypoints lie well inside the 60 by 60 area.
    rt->EnsureSystem<NavigationSystem>().Rebuild();
    ObjectToSpawn* s = Spawner(0, {}, {{6, 0, 0}, {-6, 0, 0}});
    ZombieAIController* ai = Dino(s);
    ai->anim = ai->gameObject()->AddComponent<Animator>();
    std::string err;
    ai->anim->controller = static_cast<AnimatorController*>(rt->content().GetAsset("DinoPoses", &err));
    // The cast above is unchecked and the lookup can fail, so the test stops here with the
    // loader's message.
    ASSERT_TRUE(ai->anim->controller) << err;
    // Catches the animator's complaint when a script sets a pose name the controller does not
    // have.
    LogCapture log;
    std::set<std::string> poses;
    int arrivals = 0;
    bool wasReached = false;
    std::vector<int> visited;
    // One simulated minute, 3600 frames; ten arrivals allow about six seconds for each walk and
    // pose together.
    for (int f = 0; f < 60 * kFps; ++f) {
        rt->Frame();
        // Counts only the frame in which reached() turns true, because it can stay true during the
        // pose and would otherwise count one visit many times.
        if (ai->reached() && !wasReached) {
            ++arrivals;
            visited.push_back(ai->currentWayPoint());
        }
        wasReached = ai->reached();
        for (const char* p : {"Roar", "Scratch", "Hearing", "Idle", "Knocking"})
            if (ai->anim->GetBool(p)) poses.insert(p);
    }
    EXPECT_GE(arrivals, 10);
    for (size_t i = 1; i < visited.size(); ++i) EXPECT_NE(visited[i], visited[i - 1]) << "it walks on";
    EXPECT_EQ(poses, (std::set<std::string>{"Roar", "Scratch"}));
    EXPECT_FALSE(log.Contains("no parameter"));

    // Poses end at once when the truck comes near.
    ai->anim->SetBool("Scratch", true);
    // No frame runs between this call and the checks, so the pose has to end inside the call
    // itself.
    ai->PlayerEnterTrigger();
    EXPECT_FALSE(ai->anim->GetBool("Scratch"));
    EXPECT_TRUE(ai->anim->GetBool("Walking"));
}

// ---------------------------------------------------------------- enemy chase and bite

class ChaseTest : public PatrolTest {
protected:
    // The enemy stands at the origin with its waypoints on the negative z side and the truck on
    // the positive side, so its destination shows whether it patrols or chases. Sight reaches 10
    // and the bite 3, and the truck starts at 40, out of both.
    void Build() {
        s = Spawner(0, {}, {{0, 0, -20}, {0, 0, -30}});
        enemy = Dino(s);
        enemy->isEnemyDino = true;
        enemy->sightRange = 10;
        enemy->attackRange = 3;
        enemy->attackPointAttackRange = 3;
        enemy->damage = 7;
        enemy->whatIsPlayer = {"Player"};
        enemy->enemyLayers = {"Player"};
        enemy->attackPoint = enemy->gameObject();
        enemy->anim = enemy->gameObject()->AddComponent<Animator>();
        std::string err;
        enemy->anim->controller = static_cast<AnimatorController*>(rt->content().GetAsset("DinoPoses", &err));

        truckObj = rt->CreateObject("Truck");
        truckObj->SetTag("Player");
        // The enemy searches by layer, and the collider added next gives that search something to
        // find.
        truckObj->SetLayer(LayerMask::NameToLayer("Player"));
        truckObj->AddComponent<SphereCollider>()->isTrigger = true;
        truck = truckObj->AddComponent<PlayerController>();
        truck->currentHealth = 100;
        rt->CreateObject("Fader")->AddComponent<FadeScene>()->player = truck;
        manager->player = truckObj;
        Place(40);
        rt->Frame();
    }
    // As x and y stay 0, z is the distance from the enemy's starting point. The frame inside means
    // the enemy has already reacted when this returns.
    void Place(float z) {
        truckObj->SetPosition({0, 0, z});
        rt->Frame();
    }
    ObjectToSpawn* s = nullptr;
    ZombieAIController* enemy = nullptr;
    GameObject* truckObj = nullptr;
    PlayerController* truck = nullptr;
};

// At 5 the truck is inside sight but outside the bite, so only the chase values change. At 2 the
// bites come at once and then after about 2 and 4 s: the checks at 1.9, 2.1 and 4.1 s read 93, 86
// and 79.
TEST_F(ChaseTest, ChasesInSightBitesInRangeEveryTwoSecondsAndGoesBackToPatrol) {
    Build();
    EXPECT_FLOAT_EQ(enemy->agent->speed, 3.f);
    Place(5);
    EXPECT_TRUE(enemy->playerInSightRange);
    EXPECT_FALSE(enemy->playerInAttackRange);
    EXPECT_FLOAT_EQ(enemy->agent->speed, 30.f);
    EXPECT_FLOAT_EQ(enemy->anim->speed, 2.f);
    EXPECT_EQ(enemy->agent->destination(), glm::vec3(0, 0, 5));
    EXPECT_FALSE(enemy->stopLoop);
    EXPECT_EQ(truck->currentHealth, 100);

    Place(2);  // first bite at once
    EXPECT_EQ(truck->currentHealth, 93);
    Seconds(1.9f);
    EXPECT_EQ(truck->currentHealth, 93);
    Seconds(0.2f);
    EXPECT_EQ(truck->currentHealth, 86);
    Seconds(2.f);
    EXPECT_EQ(truck->currentHealth, 79);

    Place(40);  // lost: the lowest free waypoint at patrol speeds
    EXPECT_TRUE(enemy->stopLoop);
    EXPECT_FLOAT_EQ(enemy->agent->speed, 3.f);
    EXPECT_FLOAT_EQ(enemy->anim->speed, 1.f);
    // Waypoint 0 is still marked from the first patrol, so 1 is the lowest free one.
    EXPECT_EQ(enemy->currentWayPoint(), 1);
    EXPECT_EQ(enemy->agent->destination(), glm::vec3(0, 0, -30));
}

TEST_F(ChaseTest, ATruckAtZeroHealthIsStillBittenBelowZeroNot) {
    Build();
    // The limit lies just below zero: 0 still loses 7, -1 is left alone, and 7 shows a bite that
    // lands exactly on 0.
    const struct { int health, after; } cases[] = {{0, -7}, {-1, -1}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        Place(40);
        // Longer than the 2 s between bites, so the next approach is bitten in its first frame.
        // Health is set after this wait, while the truck is still far off.
        Seconds(2.5f);
        truck->currentHealth = c.health;
        Place(1);
        EXPECT_EQ(truck->currentHealth, c.after);
    }
}

// Damage is dealt for each collider found, not for each truck: two volumes take 100 - 2 * 7 = 86.
// The crate sits at the enemy's own position and is found as well, but has no PlayerController to
// hurt.
TEST_F(ChaseTest, TwoTruckVolumesInTheBiteTakeTwoBitesAndOthersNone) {
    Build();
    truckObj->AddComponent<BoxCollider>()->isTrigger = true;
    GameObject* crate = rt->CreateObject("Crate");  // on the bitten layer, not a truck
    crate->SetLayer(LayerMask::NameToLayer("Player"));
    crate->AddComponent<SphereCollider>()->isTrigger = true;
    Place(1);
    EXPECT_EQ(truck->currentHealth, 86);
}

TEST_F(ChaseTest, TheTruckItChasesIsTheTruckItBites) {
    Build();
    // The fader holding another truck, or no fader at all, changes nothing.
    PlayerController* decoy = rt->CreateObject("Decoy")->AddComponent<PlayerController>();
    decoy->currentHealth = 100;
    // Points the fader at a truck that is not there to be bitten; if damage went through the
    // fader, the decoy would lose the health.
    FadeScene::instance->player = decoy;
    Place(1);
    EXPECT_EQ(truck->currentHealth, 93);
    EXPECT_EQ(decoy->currentHealth, 100);
    // The frames that follow remove the fader before the second approach, so that bite has to work
    // without one.
    Destroy(FadeScene::instance->gameObject());
    Place(40);
    Seconds(2.5f);
    Place(1);
    EXPECT_EQ(truck->currentHealth, 86);
}

// ---------------------------------------------------------------- tutorial creature

class TutorialCreatureTest : public DinoTest {
protected:
    // The ground box is 1 high and centred at -0.5, so its top is at y = 0, and it reaches 10 to
    // each side. The agent field is left unset on purpose, because the creature has to find its
    // own.
    EnemyAiTutorial* Creature(glm::vec3 at, float range) {
        GameObject* ground = rt->CreateObject("Ground");
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        ground->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
        GameObject* o = rt->CreateObject("Creature");
        o->SetPosition(at);
        o->AddComponent<NavMeshAgent>();
        auto* c = o->AddComponent<EnemyAiTutorial>();
        c->whatIsGround = {"Ground"};
        c->whatIsPlayer = {"Player"};
        c->walkPointRange = range;
        c->sightRange = 5;
        c->attackRange = 2;
        return c;
    }
};

TEST_F(TutorialCreatureTest, AcceptsOnlyWalkPointsOverGround) {
    // A range of 0 pins the random point to the creature's own position, so the outcome does not
    // depend on the draw.
    EnemyAiTutorial* c = Creature({0, 0.5f, 0}, 0.f);
    EXPECT_EQ(c->agent.get(), c->GetComponent<NavMeshAgent>());
    rt->Frame();
    c->SearchWalkPoint();
    EXPECT_TRUE(c->walkPointSet);
    EXPECT_EQ(c->walkPoint, c->gameObject()->position());
    c->Patroling();  // reached at once: searched again next step
    EXPECT_FALSE(c->walkPointSet);

    // x = 50 is far beyond the ground's edge at 10, so the downward look finds nothing and the
    // point is refused.
    c->gameObject()->SetPosition({50, 0.5f, 0});  // over a hole
    c->walkPointSet = false;
    c->SearchWalkPoint();
    EXPECT_FALSE(c->walkPointSet);
}

TEST_F(TutorialCreatureTest, SeesThePlayerButNeverChasesOrAttacks) {
    EnemyAiTutorial* c = Creature({0, 0.5f, 0}, 3.f);
    GameObject* player = rt->CreateObject("Player");
    player->SetLayer(LayerMask::NameToLayer("Player"));
    player->AddComponent<SphereCollider>()->isTrigger = true;
    // 4 away: inside the sight range of 5 and outside the attack range of 2.
    player->SetPosition({0, 0.5f, 4});
    LogCapture log;
    rt->Frame();
    EXPECT_TRUE(c->playerInSightRange);
    EXPECT_TRUE(log.Contains("in CHase"));

    // Attack range beyond sight: nothing happens, not even a patrol step.
    c->sightRange = 1;
    c->attackRange = 6;
    c->walkPointSet = false;
    // A patrol step would draw a random point, so an unchanged state shows that none was tried,
    // even one that was refused.
    const uint64_t before = GameRandom().state();
    rt->Frames(5);
    EXPECT_FALSE(c->walkPointSet);
    EXPECT_EQ(GameRandom().state(), before);

    c->AttackPlayer();
    EXPECT_TRUE(log.Contains("in attack"));
    // The attack sets the destination to the creature's own position, which makes it stand still.
    EXPECT_EQ(c->agent->destination(), c->gameObject()->position());
}

// ---------------------------------------------------------------- templates

TEST_F(DinoTest, DinosaurTemplatesAreInactiveCatchableAndSpawnable) {
    struct Case {
        const char* name;
        const char* mesh;
        bool enemy;
    } cases[] = {{"Raptor", "raptor", false},       {"Sauropod", "sauropod", false}, {"DuckBill", "duckbill", false},
                 {"Stegosaur", "stegosaur", false}, {"Tyrant", "tyrant", false},     {"ThreeHorn", "threehorn", false},
                 {"EnemyTyrant", "tyrant", true}};
    std::vector<GameObject*> templates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // This asks the content for the real template; the fixture's helper of the same name is
        // not used here.
        GameObject* t = rt->content().Template(c.name, &err);
        ASSERT_NE(t, nullptr) << err;
        templates.push_back(t);
        EXPECT_FALSE(t->activeSelf());
        EXPECT_EQ(t->tag(), "Zombie");
        EXPECT_EQ(t->layer(), LayerMask::NameToLayer("Dino"));
        auto* ai = t->GetComponent<ZombieAIController>();
        ASSERT_NE(ai, nullptr);
        EXPECT_TRUE(ai->CheckZombieforSpawing);
        EXPECT_EQ(ai->isEnemyDino, c.enemy);
        EXPECT_EQ(ai->agent.get(), t->GetComponent<NavMeshAgent>());
        ASSERT_TRUE(ai->anim);
        ASSERT_TRUE(ai->anim->controller);
        // These are the names the scripts set. A missing one gives a negative index and would
        // otherwise show only as a logged complaint during play.
        for (const char* p : {"Walking", "Idle", "Knocking", "Roar", "Scratch", "Hearing", "attack"})
            EXPECT_GE(ai->anim->controller->ParameterIndex(p), 0) << p;
        ASSERT_TRUE(ai->dinoMesh);
        EXPECT_EQ(ai->dinoMesh->GetComponent<MeshRenderer>()->mesh, c.mesh);
        EXPECT_NE(t->GetComponent<ObjectStackController>(), nullptr);
        GameObject* zone = t->Find("PickZone");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->layer(), LayerMask::NameToLayer("PickZone"));
        EXPECT_EQ(zone->GetComponent<PopupDetailShower>()->objectsToInteractWith, std::vector<std::string>{"Player"});
        ASSERT_NE(zone->GetComponent<Collider>(), nullptr);
        EXPECT_TRUE(zone->GetComponent<Collider>()->isTrigger);
        if (c.enemy) {
            EXPECT_TRUE(ai->attackPoint);
            EXPECT_TRUE(ai->enemyDinoDissaperEffect);
            EXPECT_GT(ai->damage, 0);
            // Without a gap between the two ranges there would be no distance at which the enemy
            // chases without biting.
            EXPECT_GT(ai->sightRange, ai->attackRange);
        }
    }
    // Drops the enemy, which is not for ordinary spawners. It has to remain the last row of the
    // table for this to remove the right one.
    templates.pop_back();
    LogCapture log;
    // Twelve dinosaurs from six templates, so at least one template must be copied more than once.
    ObjectToSpawn* s = Spawner(12, templates, {{0, 0, 0}, {5, 0, 5}});
    // The refill needs 61 frames to begin and then one for each dinosaur, about 73 of these 120.
    Seconds(2.f);
    ASSERT_EQ(s->ObjSpawned.size(), 12u);
    for (auto& d : s->ObjSpawned) {
        EXPECT_EQ(d->GetComponent<ZombieAIController>()->ParentSpawnObj.get(), s);
        // The copy's dinoMesh must point at the copy's own child. If it still pointed into the
        // template, hiding one dinosaur's body would hide the template's instead.
        EXPECT_EQ(d->GetComponent<ZombieAIController>()->dinoMesh->parent(), d.get());  // its own body
    }
    EXPECT_FALSE(log.Contains("no parameter"));
}

}  // namespace
}  // namespace pd
