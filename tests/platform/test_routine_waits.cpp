// What a routine waits for besides time: a tween (resuming where the tween
// completes, ending when it dies) and a condition (WaitUntil), frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace pd {

class WaitProbe : public Behaviour {
public:
    std::vector<std::string> said;
    float value = 0.f;
    // Says "begin", waits for the tween, says "end" with the frame it resumed in.
    Routine AwaitTween(Tween t, std::shared_ptr<int> alive) {
        said.push_back("begin");
        co_await t;
        said.push_back("end@" + std::to_string(RT().frameCount()));
        (void)alive;  // released with the routine's frame
    }
    Routine AwaitTwo(Tween first, Tween second) {
        co_await first;
        said.push_back("first@" + std::to_string(RT().frameCount()));
        co_await second;
        said.push_back("second@" + std::to_string(RT().frameCount()));
    }
    Routine AwaitUntil(std::function<bool()> condition) {
        said.push_back("begin");
        co_await WaitUntil{std::move(condition)};
        said.push_back("end@" + std::to_string(RT().frameCount()));
    }
};
PD_COMPONENT(WaitProbe, Behaviour) { t.Field("value", &WaitProbe::value); }

namespace {

class RoutineWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
        p = rt->CreateObject("probe")->AddComponent<WaitProbe>();
        rt->Frame();
    }
    void TearDown() override { rt.reset(); }
    std::string Frame(int64_t n) const { return "end@" + std::to_string(n); }
    std::unique_ptr<Runtime> rt;
    WaitProbe* p = nullptr;
};

TEST_F(RoutineWaitTest, AwaitedTweenResumesRightAfterItsCompletionCallbackInThatFrame) {
    // Six frames of tween: it completes in the tween pass of the sixth frame,
    // before the routine pass, and before a wait of the same length resumes.
    const int64_t start = rt->frameCount();
    Tween t = DoFloat(p, &p->value, 1.f, 0.1f).OnComplete([this] { p->said.push_back("callback"); });
    auto alive = std::make_shared<int>(0);
    RoutineHandle h = p->StartCoroutine(p->AwaitTween(t, alive));
    p->StartCoroutine([](WaitProbe* w) -> Routine {
        co_await Wait(0.1f);
        w->said.push_back("wait");
    }(p));
    EXPECT_EQ(p->said, std::vector<std::string>{"begin"});
    rt->Frames(5);
    EXPECT_TRUE(h.IsRunning());
    rt->Frame();
    EXPECT_EQ(p->said, (std::vector<std::string>{"begin", "callback", Frame(start + 6), "wait"}));
    EXPECT_FLOAT_EQ(p->value, 1.f);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(alive.use_count(), 1);
}

TEST_F(RoutineWaitTest, AwaitedTweenThatDiesEndsTheRoutineInTheNextRoutinePass) {
    struct Case {
        const char* name;
        void (*end)(Tween&, WaitProbe*, GameObject* target);
    } cases[] = {
        {"killed", [](Tween& t, WaitProbe*, GameObject*) { t.Kill(); }},
        {"killed with its target's tweens", [](Tween&, WaitProbe*, GameObject* target) { KillTweens(target); }},
        {"target destroyed", [](Tween&, WaitProbe*, GameObject* target) { Destroy(target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->said.clear();
        GameObject* target = rt->CreateObject("target");
        Tween t = DoMove(target, {1, 0, 0}, 1.f);
        auto alive = std::make_shared<int>(0);
        RoutineHandle h = p->StartCoroutine(p->AwaitTween(t, alive));
        rt->Frames(3);
        c.end(t, p, target);
        rt->Frames(2);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(alive.use_count(), 1);                        // its frame is gone, locals released
        EXPECT_EQ(p->said, std::vector<std::string>{"begin"});  // never resumed
        rt->Frames(60);
    }
}

TEST_F(RoutineWaitTest, CompletingATweenByKillResumesAtOnceAndAFinishedOneDoesNotWait) {
    Tween t = DoFloat(p, &p->value, 1.f, 5.f);
    RoutineHandle h = p->StartCoroutine(p->AwaitTween(t, nullptr));
    const int64_t now = rt->frameCount();
    t.Kill(true);  // jumps to the end and completes: the routine goes on inside the call
    EXPECT_EQ(p->said, (std::vector<std::string>{"begin", Frame(now)}));
    EXPECT_FALSE(h.IsRunning());

    p->said.clear();
    p->StartCoroutine(p->AwaitTween(t, nullptr));  // no longer running: nothing to wait for
    EXPECT_EQ(p->said, (std::vector<std::string>{"begin", Frame(now)}));
}

TEST_F(RoutineWaitTest, RoutinesWaitingForOneTweenResumeInTheOrderTheyBeganToWait) {
    WaitProbe* other = rt->CreateObject("other")->AddComponent<WaitProbe>();
    rt->Frame();
    Tween t = DoFloat(other, &other->value, 1.f, 1.f);
    std::vector<std::string> order;
    auto waiter = [&order](std::string name, Tween tw) -> Routine {
        co_await tw;
        order.push_back(name);
    };
    // A routine stopped while it waited leaves its slot to a later one, which
    // still comes after every routine that began to wait before it.
    RoutineHandle stopped = p->StartCoroutine(p->AwaitTween(DoFloat(p, &p->value, 1.f, 5.f), nullptr));
    other->StartCoroutine(waiter("first", t));
    stopped.Stop();
    p->StartCoroutine(waiter("second", t));
    t.Kill(true);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RoutineWaitTest, TweensInASequenceResumeAsEachCompletes) {
    GameObject* o = rt->CreateObject("o");
    Tween first = DoMove(o, {1, 0, 0}, 0.1f);
    Tween second = DoMove(o, {2, 0, 0}, 0.1f);
    Tween seq = MakeSequence(o).Append(first).Append(second);
    const int64_t start = rt->frameCount();
    p->StartCoroutine(p->AwaitTwo(first, second));
    rt->Frames(12);
    EXPECT_EQ(p->said,
              (std::vector<std::string>{"first@" + std::to_string(start + 6), "second@" + std::to_string(start + 12)}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(RoutineWaitTest, WaitUntilChecksFromTheNextFrameOncePerRoutinePass) {
    struct Case {
        const char* name;
        int trueFrom;  // frames after the start at which the condition first holds
        int resumes;   // frames after the start at which the routine resumes
    } cases[] = {{"already true", 0, 1}, {"true in the first frame", 1, 1}, {"true later", 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->said.clear();
        const int64_t start = rt->frameCount();
        int checks = 0;
        Runtime* r = rt.get();
        p->StartCoroutine(p->AwaitUntil([&checks, r, start, c] {
            ++checks;
            return r->frameCount() - start >= c.trueFrom;
        }));
        EXPECT_EQ(checks, 0);  // not even looked at in the frame it started
        rt->Frames(c.resumes + 2);
        EXPECT_EQ(p->said, (std::vector<std::string>{"begin", Frame(start + c.resumes)}));
        EXPECT_EQ(checks, c.resumes);  // once per frame until it held
    }
}

TEST_F(RoutineWaitTest, WaitUntilEndsWithItsOwnersObject) {
    int checks = 0;
    RoutineHandle h = p->StartCoroutine(p->AwaitUntil([&checks] {
        ++checks;
        return false;
    }));
    rt->Frames(3);
    p->gameObject()->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    rt->Frames(3);
    EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace pd
