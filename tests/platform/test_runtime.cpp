// The runtime's lifecycle, routine, tween, delayed-call and event semantics
// that the game's behaviours lean on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace pd {

// Every call point a behaviour gets, recorded as "name:call".
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}

class Probe : public Behaviour {
public:
    std::string id = "p";
    int updates = 0;
    int fixedUpdates = 0;
    int pings = 0;
    Ref<GameObject> other;
    Event<> onPing;
    // The calls made before this one was built: none for a scene's objects.
    int callsBeforeBuilt = -1;
    void OnBuilt() override {
        callsBeforeBuilt = static_cast<int>(Calls().size());
        Built().push_back(id);
    }
    static std::vector<std::string>& Built() {
        static std::vector<std::string> b;
        return b;
    }
    void Awake() override { Calls().push_back(id + ":Awake"); }
    void OnEnable() override { Calls().push_back(id + ":OnEnable"); }
    void Start() override { Calls().push_back(id + ":Start"); }
    void Update() override {
        if (updates++ == 0) Calls().push_back(id + ":Update");
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Calls().push_back(id + ":OnDisable"); }
    void OnDestroy() override { Calls().push_back(id + ":OnDestroy"); }
    void Ping() {
        ++pings;
        Calls().push_back(id + ":Ping");
    }
    void PingWith(int n) { pings += n; }
    // Named routine: counts frames until stopped.
    Routine Ticker() {
        for (;;) {
            Calls().push_back(id + ":tick");
            co_await NextFrame();
        }
    }
    Routine WaitThenLog(float s, std::string what) {
        Calls().push_back(id + ":" + what + ":begin");
        co_await Wait(s);
        Calls().push_back(id + ":" + what + ":end");
    }
};
PD_COMPONENT(Probe, Behaviour) {
    t.Field("id", &Probe::id);
    t.Field("other", &Probe::other);
    t.Field("onPing", &Probe::onPing);
    t.Op("Ping", &Probe::Ping);
    t.Op("PingWith", &Probe::PingWith);
    t.RoutineOp("Ticker", &Probe::Ticker);
}

// A menu that answers while the game stands.
class MenuProbe : public Probe {
public:
    bool UpdatesWhilePaused() const override { return true; }
};
PD_COMPONENT(MenuProbe, Probe) {}

// Looks things up from its creation call, as level-wide behaviours do.
class Seeker : public Behaviour {
public:
    std::string hide;  // an object its creation call hides
    void Awake() override {
        GameObject* tagged = FindWithTag("Player");
        Probe* probe = FindObjectOfType<Probe>();
        Calls().push_back("seeker:Awake:" + (tagged ? tagged->name() : std::string("none")) + ":" +
                          (probe ? probe->id : std::string("none")));
        if (GameObject* h = hide.empty() ? nullptr : Runtime::Current()->Find(hide)) h->SetActive(false);
    }
};
PD_COMPONENT(Seeker, Behaviour) { t.Field("hide", &Seeker::hide); }

class Counter : public Asset {
public:
    int value = 0;
};
PD_ASSET(Counter, Asset) { t.Field("value", &Counter::value); }

namespace {

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Calls().clear();
        Probe::Built().clear();
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    }
    void TearDown() override { rt.reset(); }
    Probe* Make(const std::string& id, GameObject* parent = nullptr, bool active = true) {
        GameObject* o = rt->CreateObject(id, parent);
        if (!active) o->SetActive(false);
        auto* p = o->AddComponent<Probe>();
        p->id = id;
        return p;
    }
    bool Has(const std::string& c) const {
        for (auto& x : Calls())
            if (x == c) return true;
        return false;
    }
    int Index(const std::string& c) const {
        for (size_t i = 0; i < Calls().size(); ++i)
            if (Calls()[i] == c) return static_cast<int>(i);
        return -1;
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(RuntimeTest, FramesAndFixedStepsShareOneClock) {
    Probe* p = Make("a");
    rt->Frames(600);
    EXPECT_EQ(rt->ticks(), 600 * kFrameTicks);
    EXPECT_DOUBLE_EQ(TicksToSeconds(rt->ticks()), 10.0);
    EXPECT_EQ(p->fixedUpdates, 500);
    EXPECT_EQ(SecondsToTicks(0.1f), 300);
    EXPECT_EQ(SecondsToTicks(0.0001), 1);  // durations round up to whole ticks
}

TEST_F(RuntimeTest, LifecycleOrderAndDeferredStart) {
    // Inactive parent: nothing wakes until it becomes active in the hierarchy.
    GameObject* parent = rt->CreateObject("parent");
    parent->SetActive(false);
    Probe* child = Make("child", parent);
    EXPECT_TRUE(Calls().empty());
    parent->SetActive(true);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "child:Awake");
    EXPECT_EQ(Calls()[1], "child:OnEnable");
    EXPECT_FALSE(child->started());  // start waits for the top of the frame
    rt->Frame();
    EXPECT_LT(Index("child:Start"), Index("child:Update"));
    // Re-activation enables again but never starts twice.
    parent->SetActive(false);
    parent->SetActive(true);
    rt->Frame();
    int starts = 0, enables = 0;
    for (auto& c : Calls()) {
        starts += c == "child:Start";
        enables += c == "child:OnEnable";
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(enables, 2);
    EXPECT_TRUE(Has("child:OnDisable"));
}

TEST_F(RuntimeTest, DisabledBehaviourGetsNoUpdatesButItsRoutinesGoOn) {
    Probe* p = Make("a");
    rt->Frame();
    RoutineHandle h = p->StartCoroutine("Ticker");
    p->SetEnabled(false);
    int before = p->updates;
    rt->Frames(3);
    EXPECT_EQ(p->updates, before);
    EXPECT_TRUE(h.IsRunning());
    int ticks = 0;
    for (auto& c : Calls()) ticks += c == "a:tick";
    EXPECT_EQ(ticks, 4);  // once at start, then once per frame
}

TEST_F(RuntimeTest, RoutineRunsToFirstWaitAndEveryWaitYieldsAFrame) {
    Probe* p = Make("a");
    rt->Frame();
    RoutineHandle zero = p->StartCoroutine(p->WaitThenLog(0.f, "zero"));
    EXPECT_TRUE(Has("a:zero:begin"));  // ran at once up to its wait
    EXPECT_FALSE(Has("a:zero:end"));
    EXPECT_TRUE(zero.IsRunning());
    rt->Frame();
    EXPECT_TRUE(Has("a:zero:end"));
    EXPECT_FALSE(zero.IsRunning());

    // 0.5 s is 30 frames: resumes in the 30th frame after the start, not before.
    p->StartCoroutine(p->WaitThenLog(0.5f, "half"));
    rt->Frames(29);
    EXPECT_FALSE(Has("a:half:end"));
    rt->Frame();
    EXPECT_TRUE(Has("a:half:end"));
}

TEST_F(RuntimeTest, RoutineLifetimeFollowsTheOwnerObject) {
    Probe* owner = Make("owner");
    Probe* body = Make("body");
    rt->Frame();
    // The body belongs to `body`; `owner` started it and owns it.
    RoutineHandle h = owner->StartCoroutine(body->Ticker());
    body->gameObject()->SetActive(false);
    EXPECT_TRUE(h.IsRunning());  // the body's object does not own it
    body->gameObject()->SetActive(true);
    owner->SetEnabled(false);
    rt->Frame();
    EXPECT_TRUE(h.IsRunning());  // disabling never ends it
    owner->gameObject()->SetActive(false);
    EXPECT_FALSE(h.IsRunning());  // deactivation ends it at once

    owner->gameObject()->SetActive(true);
    owner->SetEnabled(true);
    RoutineHandle h2 = owner->StartCoroutine("Ticker");
    Destroy(owner->gameObject());
    EXPECT_TRUE(h2.IsRunning());  // usable until the end of the frame
    rt->Frame();
    EXPECT_FALSE(h2.IsRunning());
}

// Hundreds of owners coming and going in a shuffled order: deactivating one
// ends exactly its own routines, however the per-owner counts crowd together.
TEST_F(RuntimeTest, ManyOwnersEachEndOnlyTheirOwnRoutines) {
    std::vector<Probe*> owners;
    for (int i = 0; i < 500; ++i) owners.push_back(Make("o" + std::to_string(i)));
    rt->Frame();
    std::vector<RoutineHandle> handles;
    for (Probe* p : owners) handles.push_back(p->StartCoroutine(p->Ticker()));
    std::vector<bool> running(owners.size(), true);
    Random rng(3);
    for (int round = 0; round < 1500; ++round) {
        const size_t i = size_t(rng.Range(0, int(owners.size())));
        GameObject* o = owners[i]->gameObject();
        if (running[i]) {
            o->SetActive(false);
        } else {
            o->SetActive(true);
            handles[i] = owners[i]->StartCoroutine(owners[i]->Ticker());
        }
        running[i] = !running[i];
        if (round % 50 == 0) rt->Frame();
        for (size_t k = 0; k < owners.size(); ++k) ASSERT_EQ(handles[k].IsRunning(), running[k]) << round << " " << k;
    }
}

TEST_F(RuntimeTest, StartingOnAnInactiveObjectIsRefused) {
    Probe* p = Make("a");
    p->gameObject()->SetActive(false);
    LogCapture log;
    RoutineHandle h = p->StartCoroutine(p->Ticker());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains("is inactive"));
    EXPECT_FALSE(Has("a:tick"));
}

TEST_F(RuntimeTest, StopByNameStopsEveryCopyAndHandlesAreIndependent) {
    Probe* p = Make("a");
    rt->Frame();
    RoutineHandle a = p->StartCoroutine("Ticker");
    RoutineHandle b = p->StartCoroutine("Ticker");
    RoutineHandle other = p->StartCoroutine(p->WaitThenLog(5.f, "x"));
    a.Stop();
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    a.Stop();  // stale: harmless
    RoutineHandle c = p->StartCoroutine("Ticker");
    p->StopCoroutine("Ticker");
    EXPECT_FALSE(b.IsRunning());
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(other.IsRunning());  // started by handle, not by that name
    // A stored handle replaced by a new one leaves the old routine running.
    RoutineHandle stored = p->StartCoroutine(p->WaitThenLog(1.f, "first"));
    RoutineHandle old = stored;
    stored = p->StartCoroutine(p->WaitThenLog(1.f, "second"));
    EXPECT_TRUE(old.IsRunning());
}

TEST_F(RuntimeTest, RoutinesResumeInStartOrder) {
    Probe* a = Make("a");
    Probe* b = Make("b");
    rt->Frame();
    b->StartCoroutine(b->WaitThenLog(0.1f, "w"));
    a->StartCoroutine(a->WaitThenLog(0.1f, "w"));
    rt->Frames(6);
    EXPECT_LT(Index("b:w:end"), Index("a:w:end"));
}

namespace {
// Next frame: stops one routine, says so, maybe starts another.
Routine StopInPass(RoutineHandle* victim, std::string said, Probe* starter) {
    co_await NextFrame();
    victim->Stop();
    Calls().push_back(said);
    if (starter) starter->StartCoroutine(starter->Ticker());
}
}  // namespace

// Routines that end in a pass, before or after the one ending them, leave the
// rest to run on in start order; one started meanwhile runs from the next pass, last.
TEST_F(RuntimeTest, RoutinesEndingMidPassLeaveTheRestInStartOrder) {
    std::vector<Probe*> p;
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g"}) p.push_back(Make(id));
    rt->Frame();
    RoutineHandle ha = p[0]->StartCoroutine(p[0]->Ticker());
    RoutineHandle hd;
    p[0]->StartCoroutine(StopInPass(&hd, "stop d", nullptr));
    p[1]->StartCoroutine(p[1]->Ticker());
    p[2]->StartCoroutine(p[2]->WaitThenLog(0.f, "w"));
    hd = p[3]->StartCoroutine(p[3]->Ticker());
    p[3]->StartCoroutine(StopInPass(&ha, "stop a", p[6]));
    p[4]->StartCoroutine(p[4]->Ticker());
    p[5]->StartCoroutine(p[5]->Ticker());
    Calls().clear();
    rt->Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:tick", "stop d", "b:tick", "c:w:end", "stop a", "g:tick", "e:tick",
                                                 "f:tick"}));
    for (int frame = 0; frame < 2; ++frame) {
        Calls().clear();
        rt->Frame();
        EXPECT_EQ(Calls(), (std::vector<std::string>{"b:tick", "e:tick", "f:tick", "g:tick"})) << frame;
    }
    EXPECT_EQ(rt->routines().RunningCount(), 4u);
}

// Routine bodies come from recycled blocks sized by class: every size, at and
// around each class's edge, gets a block of its own that holds it whole and is
// aligned for anything a body keeps.
TEST(RoutineFrames, EverySizeGetsAWholeAlignedBlockOfItsOwn) {
    struct Block {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (std::size_t size : {1, 15, 16, 17, 40, 48, 49, 63, 64, 65, 100, 128, 129, 200, 4095, 4096, 4097})
        for (int copy = 0; copy < 3; ++copy) {
            auto* at = static_cast<unsigned char*>(AllocateRoutineFrame(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignof(std::max_align_t), 0u) << size;
            std::memset(at, int(blocks.size() & 0xff), size);
            blocks.push_back({at, size});
        }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].size; ++k) ASSERT_EQ(blocks[i].at[k], i & 0xff) << blocks[i].size;
    for (const Block& b : blocks) FreeRoutineFrame(b.at, b.size);
}

TEST_F(RuntimeTest, TweenBeatsAWaitOfTheSameLength) {
    Probe* p = Make("a");
    rt->Frame();
    GameObject* o = p->gameObject();
    DoScale(o, 2.f, 0.5f).OnComplete([] { Calls().push_back("tween:done"); });
    p->StartCoroutine(p->WaitThenLog(0.5f, "wait"));
    rt->Frames(29);
    EXPECT_FALSE(Has("tween:done"));
    rt->Frame();
    ASSERT_TRUE(Has("tween:done"));
    EXPECT_LT(Index("tween:done"), Index("a:wait:end"));
    EXPECT_EQ(o->localScale(), glm::vec3(2.f));
}

TEST_F(RuntimeTest, TweensCompleteOnHiddenTargetsAndDieWithDestroyedOnes) {
    GameObject* hidden = rt->CreateObject("hidden");
    GameObject* doomed = rt->CreateObject("doomed");
    int done = 0;
    DoMove(hidden, {1, 2, 3}, 0.2f).OnComplete([&] { ++done; });
    DoMove(doomed, {1, 2, 3}, 0.2f).OnComplete([&] { done += 100; });
    hidden->SetActive(false);
    rt->Frame();
    Destroy(doomed);
    rt->Frames(20);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(hidden->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(rt->tweens().ActiveCount(), 0u);
}

TEST_F(RuntimeTest, ATweenWhoseTargetDiedNeverMovesWhatTakesItsPlace) {
    // Objects made right after others died may reuse their memory; the dead
    // ones' tweens, running for a while already, must not reach them.
    std::vector<GameObject*> doomed;
    for (int i = 0; i < 64; ++i) {
        doomed.push_back(rt->CreateObject("doomed"));
        DoMove(doomed.back(), {9, 9, 9}, 10.f);
    }
    GameObject* keeper = rt->CreateObject("keeper");
    DoMove(keeper, {4, 0, 0}, 1.f).SetEase(Ease::Linear);
    rt->Frames(3);
    for (GameObject* o : doomed) Destroy(o);
    rt->Frame();
    std::vector<GameObject*> fresh;
    for (int i = 0; i < 64; ++i) fresh.push_back(rt->CreateObject("fresh"));
    rt->Frames(60);
    for (GameObject* o : fresh) ASSERT_EQ(o->position(), glm::vec3(0.f));
    EXPECT_EQ(keeper->position(), glm::vec3(4, 0, 0));
    EXPECT_EQ(rt->tweens().ActiveCount(), 0u);
}

TEST_F(RuntimeTest, LaterTweenOnTheSamePropertyWins) {
    GameObject* o = rt->CreateObject("o");
    DoScale(o, 3.f, 0.5f);
    DoScale(o, 2.f, 0.25f);
    rt->Frames(10);
    // Both run; the later one is applied after the earlier one every frame.
    float later = o->localScale().x;
    rt->Frames(20);
    EXPECT_EQ(o->localScale().x, 3.f);  // the longer one finishes last
    EXPECT_GT(later, 1.f);
}

TEST_F(RuntimeTest, ARunningTweenFollowsEditsFromTheNextFrame) {
    // A tween that has run for a while is changed; the next frame shows the
    // change, as if the tween had been made that way (`twin`), or stops it.
    struct Case {
        const char* name;
        void (*edit)(Tween& t, GameObject* o);
        Ease twinEase;  // Unset: the object holds still after the edit
    };
    const Case cases[] = {
        {"ease changed", [](Tween& t, GameObject*) { t.SetEase(Ease::InQuad); }, Ease::InQuad},
        {"delayed", [](Tween& t, GameObject*) { t.SetDelay(0.5f); }, Ease::Unset},
        {"killed", [](Tween& t, GameObject*) { t.Kill(); }, Ease::Unset},
        {"completed by a kill", [](Tween& t, GameObject*) { t.Kill(true); }, Ease::Unset},
        {"killed with its target's tweens", [](Tween&, GameObject* o) { KillTweens(o); }, Ease::Unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = rt->CreateObject("o");
        GameObject* twin = rt->CreateObject("twin");
        Tween t = DoMove(o, {6, 0, 0}, 1.f).SetEase(Ease::Linear);
        if (c.twinEase != Ease::Unset) DoMove(twin, {6, 0, 0}, 1.f).SetEase(c.twinEase);
        rt->Frames(20);
        c.edit(t, o);
        const glm::vec3 before = o->position();
        // A tween made now takes a slot the edit may have freed.
        GameObject* next = rt->CreateObject("next");
        DoMove(next, {0, 3, 0}, 0.1f);
        rt->Frame();
        if (c.twinEase != Ease::Unset) EXPECT_EQ(o->position(), twin->position());
        else EXPECT_EQ(o->position(), before);
        rt->Frames(10);
        EXPECT_EQ(next->position(), glm::vec3(0, 3, 0));
        KillTweens(o);
        KillTweens(twin);
    }
}

TEST_F(RuntimeTest, TweensKeepTheirOrderWhileManyAroundThemEnd) {
    // Two tweens on one object with many short ones started between them move
    // it as the same two started side by side do (`pair`), also once the
    // short ones have ended.
    GameObject* pair = rt->CreateObject("pair");
    GameObject* o = rt->CreateObject("o");
    DoMove(pair, {-4, 0, 0}, 2.f).SetEase(Ease::InOutSine);
    DoMove(pair, {4, 1, 0}, 1.f).SetEase(Ease::OutQuad);
    DoMove(o, {-4, 0, 0}, 2.f).SetEase(Ease::InOutSine);
    for (int i = 0; i < 300; ++i) DoScale(rt->CreateObject("short"), 2.f, 0.02f * static_cast<float>(1 + i % 40));
    DoMove(o, {4, 1, 0}, 1.f).SetEase(Ease::OutQuad);
    for (int f = 0; f < 130; ++f) {
        rt->Frame();
        ASSERT_EQ(o->position(), pair->position()) << "frame " << f;
    }
    EXPECT_EQ(o->position(), glm::vec3(-4, 0, 0));
}

TEST_F(RuntimeTest, SequenceAppendsStartWhereThePreviousEnded) {
    GameObject* o = rt->CreateObject("o");
    std::vector<std::string> order;
    Tween seq = MakeSequence(o);
    seq.Append(DoMoveBy(o, {0, 2, 0}, 0.1f).SetEase(Ease::Linear));
    seq.Insert(0.f, DoLocalRotate(o, {0, 90, 0}, 0.1f));
    seq.AppendCallback([&] { order.push_back("mid"); });
    seq.Append(DoMove(o, {5, 0, 0}, 0.1f).OnComplete([&] { order.push_back("moved"); }));
    seq.OnComplete([&] { order.push_back("seq"); });
    rt->Frames(6);
    EXPECT_NEAR(o->position().y, 2.f, 1e-5f);
    EXPECT_NEAR(o->eulerAngles().y, 90.f, 1e-3f);
    rt->Frames(7);
    EXPECT_EQ(o->position(), glm::vec3(5, 0, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"mid", "moved", "seq"}));
}

TEST_F(RuntimeTest, JumpEndsOnTheFixedEndPoint) {
    GameObject* o = rt->CreateObject("o");
    glm::vec3 peak(0.f);
    DoJump(o, {4, 0, 0}, 2.f, 1, 0.5f);
    for (int i = 0; i < 30; ++i) {
        rt->Frame();
        if (o->position().y > peak.y) peak = o->position();
    }
    EXPECT_EQ(o->position(), glm::vec3(4, 0, 0));
    EXPECT_NEAR(peak.y, 2.f, 0.05f);
}

TEST_F(RuntimeTest, ATweenLeftAloneMovesAsOneEditedEveryFrame) {
    // The pass runs a tween nobody touches from a copy of its record; one
    // edited every frame runs from the record itself. Both land on the same bits.
    struct Case {
        const char* name;
        Tween (*make)(GameObject* o);
        Ease ease;
    };
    const Case cases[] = {
        {"move",
         [](GameObject* o) {
             return DoMove(o, {3, -1, 2}, 0.7f);
         },
         Ease::InOutSine},
        {"local move",
         [](GameObject* o) {
             return DoLocalMove(o, {-2, 5, 1}, 0.6f);
         },
         Ease::OutBack},
        {"scale", [](GameObject* o) { return DoScale(o, 1.7f, 0.5f); }, Ease::InOutQuad},
        {"jump",
         [](GameObject* o) {
             return DoJump(o, {4, 1, -3}, 2.5f, 3, 0.9f);
         },
         Ease::Linear},
        {"eased jump",
         [](GameObject* o) {
             return DoJump(o, {-1, 0, 6}, 1.5f, 1, 0.8f);
         },
         Ease::OutCubic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* alone = rt->CreateObject("alone");
        GameObject* edited = rt->CreateObject("edited");
        for (GameObject* o : {alone, edited}) o->SetPosition({0.5f, 0.25f, -1.f});
        c.make(alone).SetEase(c.ease);
        Tween t = c.make(edited).SetEase(c.ease);
        for (int f = 0; f < 60; ++f) {
            t.SetEase(c.ease);
            rt->Frame();
            ASSERT_EQ(alone->position(), edited->position()) << "frame " << f;
            ASSERT_EQ(alone->localScale(), edited->localScale()) << "frame " << f;
        }
    }
}

TEST_F(RuntimeTest, DelayedCallsSurviveHidingFireDuplicatesAndDieWithTheObject) {
    Probe* p = Make("a");
    Probe* q = Make("b");
    rt->Frame();
    p->Invoke("Ping", 0.5f);
    p->Invoke("Ping", 0.5f);
    p->gameObject()->SetActive(false);
    q->Invoke("Ping", 0.5f);
    Destroy(q->gameObject());
    rt->Frames(29);
    EXPECT_EQ(p->pings, 0);
    rt->Frame();
    EXPECT_EQ(p->pings, 2);
    EXPECT_FALSE(Has("b:Ping"));
    LogCapture log;
    p->Invoke("NoSuchOperation", 0.1f);
    EXPECT_TRUE(log.Contains("couldn't be called"));
}

TEST_F(RuntimeTest, APausedFrameCountsAndTakesInputWhileTheGameClockStands) {
    Probe* p = Make("a");
    GameObject* m = rt->CreateObject("menu");
    auto* menu = m->AddComponent<MenuProbe>();
    GameObject* gone = rt->CreateObject("gone");
    int hooks = 0;
    rt->AddFrameHook([&hooks] { ++hooks; });
    rt->Frame();
    p->StartCoroutine("Ticker");
    p->Invoke("Ping", 0.1f);
    const uint64_t running = rt->StateHash();
    rt->SetPaused(true);
    EXPECT_NE(rt->StateHash(), running) << "whether the game stands is game state";
    const Ticks at = rt->ticks();
    const int updates = p->updates, fixed = p->fixedUpdates, menuUpdates = menu->updates;
    Destroy(gone);
    rt->Frames(30);
    EXPECT_EQ(rt->ticks(), at);
    EXPECT_EQ(rt->frameCount(), 31);
    EXPECT_EQ(hooks, 31);
    EXPECT_EQ(menu->updates, menuUpdates + 30);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(p->fixedUpdates, fixed);
    EXPECT_EQ(p->pings, 0);
    int ticks = 0;
    for (auto& c : Calls()) ticks += c == "a:tick";
    EXPECT_EQ(ticks, 1) << "a routine waits out the pause";
    EXPECT_EQ(rt->Find("gone"), nullptr) << "destroys still happen";
    rt->SetPaused(false);
    rt->Frames(6);
    EXPECT_EQ(rt->ticks(), at + 6 * kFrameTicks);
    EXPECT_EQ(p->pings, 1) << "a delayed call counts game time, not the paused frames";
    EXPECT_EQ(p->updates, updates + 6);
}

TEST_F(RuntimeTest, DestroyedObjectsReadAsNoneEvenThroughStatics) {
    static Ref<Probe> instance;  // like a level-wide single instance
    Probe* p = Make("a");
    instance = p;
    Ref<GameObject> go = p->gameObject();
    Destroy(p->gameObject());
    EXPECT_TRUE(instance);  // usable until the end of the frame
    rt->Frame();
    EXPECT_FALSE(instance);
    EXPECT_FALSE(go);
    EXPECT_TRUE(Has("a:OnDisable"));
    EXPECT_LT(Index("a:OnDisable"), Index("a:OnDestroy"));
    // A new object in the freed slot is not the old one.
    Probe* n = Make("n");
    EXPECT_FALSE(instance);
    EXPECT_TRUE(Ref<Probe>(n));
}

TEST_F(RuntimeTest, CopiesRemapInternalReferencesAndBindings) {
    GameObject* tmpl = rt->CreateObject("tmpl");
    GameObject* child = rt->CreateObject("child", tmpl);
    auto* p = tmpl->AddComponent<Probe>();
    auto* c = child->AddComponent<Probe>();
    c->id = "childprobe";
    p->other = child;
    GameObject* outside = rt->CreateObject("outside");
    c->other = outside;
    PersistentCall call;
    call.target = c->entityId();
    call.method = "Ping";
    call.op = c->type()->FindOp("Ping");
    p->onPing.persistent().push_back(call);
    tmpl->SetActive(false);

    GameObject* copy = rt->Instantiate(tmpl, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(copy->activeSelf());  // copies keep the inactive flag
    auto* cp = copy->GetComponent<Probe>();
    GameObject* cchild = copy->GetChild(0);
    auto* cc = cchild->GetComponent<Probe>();
    EXPECT_EQ(cp->other.get(), cchild);
    EXPECT_EQ(cc->other.get(), outside);  // outside references stay shared
    cp->onPing.Invoke();
    EXPECT_EQ(cc->pings, 1);
    EXPECT_EQ(c->pings, 0);
    EXPECT_FALSE(Has("childprobe:Awake"));  // woken only when shown
    copy->SetActive(true);
    EXPECT_TRUE(Has("childprobe:Awake"));
}

TEST_F(RuntimeTest, EventsRaiseOnASnapshotAndRemoveAllSparesSceneBindings) {
    Probe* target = Make("t");
    Event<int> e;
    PersistentCall call;
    call.target = target->entityId();
    call.method = "PingWith";
    call.op = target->type()->FindOp("PingWith");
    call.pass = PersistentCall::Pass::EventArg;
    e.persistent().push_back(call);
    std::vector<std::string> seen;
    ListenerId second = 0;
    e.AddListener([&](int) {
        seen.push_back("first");
        e.RemoveListener(second);                             // still called in this raise
        e.AddListener([&](int) { seen.push_back("late"); });  // not in this raise
    });
    second = e.AddListener([&](int) { seen.push_back("second"); });
    e.Invoke(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(target->pings, 3);
    seen.clear();
    e.RemoveAllListeners();
    e.Invoke(2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(target->pings, 5);  // the scene-bound listener stays
    // A gone target is skipped.
    Destroy(target->gameObject());
    rt->Frame();
    e.Invoke(1);
}

TEST_F(RuntimeTest, FindByTagAndTypeAndParentKeepsWorldPose) {
    GameObject* a = rt->CreateObject("a");
    GameObject* b = rt->CreateObject("b");
    b->SetTag("Player");
    a->SetPosition({10, 0, 0});
    b->SetPosition({3, 1, 0});
    b->SetParent(a);
    EXPECT_NEAR(b->localPosition().x, -7.f, 1e-5f);
    EXPECT_NEAR(b->position().x, 3.f, 1e-5f);
    EXPECT_EQ(rt->FindWithTag("Player"), b);
    EXPECT_EQ(rt->FindWithTag("player"), nullptr);  // tags compare exactly
    b->SetActive(false);
    EXPECT_EQ(rt->FindWithTag("Player"), nullptr);
    auto* p = a->AddComponent<Probe>();
    EXPECT_EQ(rt->FindObjectOfType<Probe>(), p);
    a->SetLocalEulerAngles({0, 90, 0});
    EXPECT_NEAR(a->forward().x, 1.f, 1e-5f);
    EXPECT_NEAR(a->localEulerAngles().y, 90.f, 1e-4f);
}

// World poses are kept between reads: every way an ancestor's transform or the
// chain itself changes must show in the next read, bit for bit what the chain
// of local matrices gives.
TEST_F(RuntimeTest, WorldPosesFollowEveryChangeUpTheChain) {
    GameObject* top = rt->CreateObject("top");
    GameObject* mid = rt->CreateObject("mid", top);
    GameObject* leaf = rt->CreateObject("leaf", mid);
    GameObject* other = rt->CreateObject("other");
    other->SetLocalPosition({-4, 2, 8});
    other->SetLocalEulerAngles({0, 30, 0});
    top->SetLocalPosition({1, 2, 3});
    mid->SetLocalPosition({0, 1, 0});
    mid->SetLocalEulerAngles({0, 45, 0});
    leaf->SetLocalPosition({2, 0, 0});
    auto local = [](const GameObject* o) {
        glm::mat4 m = glm::mat4_cast(o->localRotation());
        m[0] *= o->localScale().x;
        m[1] *= o->localScale().y;
        m[2] *= o->localScale().z;
        m[3] = glm::vec4(o->localPosition(), 1.f);
        return m;
    };
    std::function<glm::mat4(const GameObject*)> world = [&](const GameObject* o) {
        return o->parent() ? world(o->parent()) * local(o) : local(o);
    };
    auto expected = [&](const GameObject* o) {
        return glm::vec3(world(o->parent()) * glm::vec4(o->localPosition(), 1.f));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"top moves",
         [&] {
             top->SetLocalPosition({5, -1, 2});
         }},
        {"top turns",
         [&] {
             top->SetLocalEulerAngles({10, 20, 30});
         }},
        {"top grows",
         [&] {
             top->SetLocalScale({2, 2, 2});
         }},
        {"mid moves to another parent", [&] { mid->SetParent(other, false); }},
        {"the new parent moves",
         [&] {
             other->SetLocalPosition({7, 0, 0});
         }},
        {"mid goes to the root", [&] { mid->SetParent(nullptr, false); }},
        {"leaf is placed by world position",
         [&] {
             leaf->SetPosition({9, 9, 9});
         }},
    };
    for (const Case& c : cases) {
        (void)leaf->position();  // read, so the kept pose is the old one
        (void)leaf->TransformPoint({0, 0, 1});
        c.change();
        const glm::vec3 want = expected(leaf), got = leaf->position();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.what << ": " << got.x << " against " << want.x;
        const glm::vec3 back = mid->InverseTransformPoint(got);
        EXPECT_NEAR(glm::distance(back, leaf->localPosition()), 0.f, 1e-4f) << c.what;
    }
}
// Scene loading: build index, reloads, held background loads, data assets.
class SceneTest : public RuntimeTest {};

TEST_F(SceneTest, ReloadRebuildsObjectsButKeepsDataAssets) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
    Probe* first = rt->FindObjectOfType<Probe>();
    ASSERT_NE(first, nullptr);
    Ref<Probe> old = first;
    Asset* asset = rt->content().GetAsset("counter", &err);
    ASSERT_NE(asset, nullptr) << err;
    rt->Frame();
    rt->LoadScene(0);
    rt->Frame();
    EXPECT_FALSE(old);  // every old object was destroyed
    EXPECT_TRUE(Has("probe:OnDestroy"));
    EXPECT_LT(Index("probe:OnDestroy"), static_cast<int>(Calls().size()) - 1);
    EXPECT_EQ(rt->reloads(), 1);
    EXPECT_EQ(rt->content().GetAsset("counter", &err), asset);  // same in-memory asset
}

TEST_F(SceneTest, BackgroundLoadCompletesAtTheDataFrameAndHoldsActivation) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
    AsyncLoad* op = rt->LoadSceneAsync(1);
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    bool completed = false;
    op->OnCompleted([&] { completed = true; });
    rt->Frames(10);
    EXPECT_FALSE(completed);
    EXPECT_EQ(rt->activeScene()->buildIndex(), 0);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    op->allowSceneActivation = true;
    rt->Frame();
    EXPECT_TRUE(completed);
    EXPECT_EQ(rt->activeScene()->buildIndex(), 1);
    EXPECT_EQ(rt->reloads(), 0);
}

}  // namespace
}  // namespace pd

namespace pd {
namespace {

TEST_F(SceneTest, CreationCallsFindObjectsLaterInTheTreeButStillRunInTreeOrder) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(std::string("content/levels/lookups.json"), &err)) << err;
    // By tag and by type: the truck, nested later in the tree and not woken yet;
    // the inactive decoy before it is passed over.
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0], "seeker:Awake:Truck:truck");
    EXPECT_LT(Index("seeker:Awake:Truck:truck"), Index("truck:Awake"));
    EXPECT_LT(Index("truck:Awake"), Index("truck:OnEnable"));
    EXPECT_FALSE(Has("decoy:Awake"));
    // An object a creation call hides wakes only when shown.
    GameObject* shed = rt->Find("Shed");
    ASSERT_NE(shed, nullptr);
    EXPECT_FALSE(shed->activeInHierarchy());
    EXPECT_FALSE(Has("shed:Awake"));
    shed->SetActive(true);
    EXPECT_TRUE(Has("shed:Awake"));
    rt->Frame();
    EXPECT_TRUE(Has("truck:Start"));
}

// Every behaviour of a new scene is built once, before anything in it wakes,
// shown or not; a copy made in play is built at once, though hidden.
TEST_F(SceneTest, EveryBehaviourIsBuiltBeforeAnyWakesHiddenOnesAndCopiesToo) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(std::string("content/levels/lookups.json"), &err)) << err;
    EXPECT_EQ(Probe::Built(), (std::vector<std::string>{"decoy", "truck", "shed"}));
    Probe* decoy = nullptr;
    rt->activeScene()->ForEach([&](GameObject* o) {
        if (Probe* p = o->GetComponent<Probe>()) {
            EXPECT_EQ(p->callsBeforeBuilt, 0) << p->id;
            if (p->id == "decoy") decoy = p;
        }
    });
    ASSERT_NE(decoy, nullptr);
    GameObject* copy = rt->Instantiate(decoy->gameObject(), glm::vec3(0.f), glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeInHierarchy());
    EXPECT_EQ(Probe::Built().size(), 4u);
    EXPECT_FALSE(Has("decoy:Awake"));
}

TEST_F(SceneTest, PlacedTemplatesResolveInsideThemselves) {
    std::string err;
    ASSERT_TRUE(rt->LoadSceneNow(std::string("content/levels/placed.json"), &err)) << err;
    GameObject* lamp = rt->Find("Lamp");
    ASSERT_NE(lamp, nullptr);  // named after its template
    auto* probe = lamp->GetComponent<Probe>();
    EXPECT_EQ(probe->other.get(), lamp->Find("Lid"));
    probe->onPing.Invoke();  // no "component": the first one with the method
    EXPECT_EQ(lamp->Find("Lid")->GetComponent<Probe>()->pings, 1);
    GameObject* tall = rt->Find("Tall");
    ASSERT_NE(tall, nullptr);  // a template that places a template
    EXPECT_EQ(tall->localScale(), glm::vec3(2.f));
    EXPECT_FALSE(rt->LoadSceneNow(std::string("content/levels/loop.json"), &err));
    EXPECT_NE(err.find("places itself"), std::string::npos) << err;
    EXPECT_NE(rt->Find("Tall"), nullptr);  // the previous scene stays
}

}  // namespace
}  // namespace pd
