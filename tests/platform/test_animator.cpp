// Animator state machines: parameters per animator over a shared controller,
// transitions, layer weights and clip events calling behaviour operations.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/animator.h"
#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/runtime.h"

namespace pd {

// Counts the operations clip events call on it.
class AnimProbe : public Behaviour {
public:
    // Counts are kept by operation name. Reading a name that was never called inserts it with 0,
    // so a test can expect 0 calls without looking the entry up first.
    std::map<std::string, int> calls;
    // Holds just the argument of the latest OnFlash call; earlier ones are overwritten.
    int lastArg = 0;
    void FadeOnComplete() { ++calls["FadeOnComplete"]; }
    void Step() { ++calls["Step"]; }
    void OnBite() { ++calls["OnBite"]; }
    void Grip() { ++calls["Grip"]; }
    void OnFlash(int n) {
        ++calls["OnFlash"];
        lastArg = n;
    }
};
// Clip events name their operation as text, and this table ties that text to a method. The names
// must match those in the fixture clips; the keys in calls repeat them so that a test reads counts
// by the same name.
PD_COMPONENT(AnimProbe, Behaviour) {
    t.Op("FadeOnComplete", &AnimProbe::FadeOnComplete);
    t.Op("Step", &AnimProbe::Step);
    t.Op("OnBite", &AnimProbe::OnBite);
    t.Op("Grip", &AnimProbe::Grip);
    t.Op("OnFlash", &AnimProbe::OnFlash);
}

namespace {

// gtest builds a new fixture for each test, so every test gets its own runtime and no object,
// parameter or count carries over to the next.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/navanim", 1});
    }
    AnimatorController* Controller(const std::string& name) {
        // The cast gives null both for an asset that fails to load and for one of another type.
        // The expectation records the failure but does not stop the test, so null still reaches
        // the caller.
        std::string err;
        auto* c = dynamic_cast<AnimatorController*>(rt->content().GetAsset(name, &err));
        EXPECT_NE(c, nullptr) << err;
        return c;
    }
    // An object with a probe and an animator on the named controller.
    Animator* Make(const std::string& controller, AnimProbe** probe = nullptr) {
        // Probe and animator sit on the same object, and each call makes a new pair. Counts from
        // two animators on one controller therefore never mix.
        GameObject* o = rt->CreateObject(controller);
        auto* p = o->AddComponent<AnimProbe>();
        if (probe) *probe = p;
        auto* a = o->AddComponent<Animator>();
        a->controller = Controller(controller);
        return a;
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(AnimatorTest, DocumentedControllersLoadCleanly) {
    // The capture has to exist before the first controller is fetched, or errors logged while
    // loading would be missed.
    LogCapture capture;
    struct Case {
        const char* name;
        size_t parameters;
        size_t layers;
        const char* defaultState;
    };
    const Case cases[] = {{"Raptor", 4, 2, "Idle"}, {"FadePanel", 2, 1, "Clear"}, {"Staff", 2, 4, "Idle"}};
    for (const Case& c : cases) {
        AnimatorController* ctrl = Controller(c.name);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->parameters.size(), c.parameters) << c.name;
        EXPECT_EQ(ctrl->layers.size(), c.layers) << c.name;
        Animator* a = Make(c.name);
        // No frame has run yet: an animator reports its default state as soon as it has a
        // controller.
        EXPECT_EQ(a->CurrentStateName(0), c.defaultState);
    }
    AnimatorController* raptor = Controller("Raptor");
    EXPECT_EQ(raptor->parameters[0].type, AnimatorParameterType::Bool);
    EXPECT_TRUE(raptor->parameters[0].defaultValue.AsBool());
    EXPECT_EQ(raptor->layers[0].transitions[0].from, "AnyState");
    EXPECT_EQ(raptor->layers[0].states[1].clip.events.size(), 2u);
    for (auto& line : capture.lines) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(AnimatorTest, BoolsDrivePoses) {
    Animator* a = Make("Raptor");
    struct Step {
        const char* param;
        bool value;
        const char* state;
    };
    // The steps build on each other, since parameters keep their values. Clearing isIdle alone
    // leaves Idle in place, and clearing isWalking leaves Walk in place until isIdle is set again.
    // The last step attacks with isIdle still true. Reordering the rows changes the expected
    // states.
    const Step steps[] = {
        {"isIdle", false, "Idle"}, {"isWalking", true, "Walk"},     {"isWalking", false, "Walk"},
        {"isIdle", true, "Idle"},  {"isAttacking", true, "Attack"},
    };
    for (const Step& s : steps) {
        a->SetBool(s.param, s.value);
        // The parameter changes at once, while the state follows only when a frame runs.
        EXPECT_EQ(a->GetBool(s.param), s.value);
        rt->Frame();
        EXPECT_EQ(a->CurrentStateName(0), s.state) << s.param << " = " << s.value;
    }
    EXPECT_TRUE(a->IsInState(0, "Attack"));
    EXPECT_FALSE(a->IsInState(0, "Idle"));
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
    AnimProbe* probe = nullptr;
    Animator* a = Make("Raptor", &probe);
    a->SetTrigger("hit");
    EXPECT_TRUE(a->GetBool("hit"));
    rt->Frame();
    EXPECT_EQ(a->CurrentStateName(1), "Hit");
    EXPECT_FALSE(a->GetBool("hit"));
    rt->Frames(30);  // the flash ends by exit time and is not fired again
    EXPECT_EQ(a->CurrentStateName(1), "None");
    EXPECT_EQ(probe->calls["OnFlash"], 1);
    EXPECT_EQ(probe->lastArg, 1);  // the event's "arg"
    // A reset trigger fires nothing.
    a->SetTrigger("hit");
    // Transitions are tested during a frame, so a trigger set and reset before the next one is
    // never seen.
    a->ResetTrigger("hit");
    rt->Frame();
    EXPECT_EQ(a->CurrentStateName(1), "None");
}

TEST_F(AnimatorTest, AnyStateTransitionLeavesEveryStateButNotItself) {
    const char* from[] = {"Idle", "Walk"};
    for (const char* start : from) {
        AnimProbe* probe = nullptr;
        Animator* a = Make("Raptor", &probe);
        a->Play(start);
        ASSERT_EQ(a->CurrentStateName(0), start);
        a->SetBool("isAttacking", true);
        rt->Frame();
        EXPECT_EQ(a->CurrentStateName(0), "Attack") << start;
        rt->Frames(60);  // still attacking: the bite played once, no restart
        EXPECT_EQ(a->CurrentStateName(0), "Attack");
        EXPECT_EQ(probe->calls["OnBite"], 1);
        // Sixty frames are one second against a 0.6 s clip, so the time passes 1 and is not held
        // there or wrapped.
        EXPECT_GT(a->CurrentNormalizedTime(0), 1.f);
    }
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipToEnd) {
    Animator* a = Make("Raptor");
    a->SetBool("isAttacking", true);
    rt->Frame();
    ASSERT_EQ(a->CurrentStateName(0), "Attack");
    // Leaving Attack takes both the cleared flag and the end of the clip. After 30 more frames
    // about 0.5 s have played and the state holds; after 40, about 0.67 s, it has gone back to
    // Idle, as isIdle is true by default.
    a->SetBool("isAttacking", false);
    rt->Frames(30);  // half a second of a 0.6 s clip
    EXPECT_EQ(a->CurrentStateName(0), "Attack");
    rt->Frames(10);
    EXPECT_EQ(a->CurrentStateName(0), "Idle");
}

TEST_F(AnimatorTest, ClipEventsFireOncePerCrossingAndEveryLoop) {
    struct Case {
        float speed;
        int frames;
        int steps;
    };
    // Walk loops every 0.8 s with steps at 0.2 and 0.6.
    const Case cases[] = {{1.f, 9, 0}, {1.f, 15, 1}, {1.f, 42, 2}, {1.f, 96, 4}, {2.f, 96, 8}, {0.f, 96, 0}};
    for (const Case& c : cases) {
        AnimProbe* probe = nullptr;
        Animator* a = Make("Raptor", &probe);
        a->SetBool("isIdle", false);  // else Walk leaves at once
        a->Play("Walk");
        a->speed = c.speed;
        rt->Frames(c.frames);
        EXPECT_EQ(probe->calls["Step"], c.steps) << c.speed << " x " << c.frames;
    }
}

TEST_F(AnimatorTest, FadePanelCompletesOnce) {
    AnimProbe* probe = nullptr;
    Animator* a = Make("FadePanel", &probe);
    rt->Frames(5);
    EXPECT_EQ(probe->calls["FadeOnComplete"], 0);
    a->SetTrigger("Fade_OUT");
    rt->Frame();
    EXPECT_TRUE(a->IsInState(0, "FadeOut"));
    EXPECT_FALSE(a->GetBool("Fade_OUT"));
    // The completing event lies beyond these frames but, as the second fade below shows, within
    // 40.
    rt->Frames(29);
    EXPECT_EQ(probe->calls["FadeOnComplete"], 0);
    rt->Frames(60);
    EXPECT_EQ(probe->calls["FadeOnComplete"], 1);
    // The state neither loops nor leaves after its clip ends, which is why the count stays at 1.
    EXPECT_TRUE(a->IsInState(0, "FadeOut"));
    // Deactivated and shown again: back at the start, ready to fade again.
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_TRUE(a->IsInState(0, "Clear"));
    a->SetTrigger("Fade_OUT");
    rt->Frames(40);
    // The probe is the same one, so this total includes the first fade.
    EXPECT_EQ(probe->calls["FadeOnComplete"], 2);
}

TEST_F(AnimatorTest, CarryLayersFollowTheirWeights) {
    AnimProbe* probe = nullptr;
    Animator* a = Make("Staff", &probe);
    EXPECT_EQ(a->layerCount(), 4);
    EXPECT_EQ(a->GetLayerIndex("CarryTwo"), 2);
    EXPECT_EQ(a->GetLayerWeight(0), 1.f);
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(a->GetLayerWeight(l), 0.f) << l;
    rt->Frames(60);
    EXPECT_EQ(probe->calls["Grip"], 0);  // a layer at weight 0 makes no calls
    a->SetLayerWeight(1, 1.f);
    a->SetLayerWeight(0, 0.f);  // the base layer stays whole
    EXPECT_EQ(a->GetLayerWeight(1), 1.f);
    EXPECT_EQ(a->GetLayerWeight(0), 1.f);
    rt->Frames(60);
    EXPECT_EQ(probe->calls["Grip"], 2);
    // Layers run their own machines; numbers and floats drive them.
    a->SetInteger("carried", 2);
    a->SetFloat("speed", 1.5f);
    rt->Frame();
    EXPECT_EQ(a->CurrentStateName(2), "Stack");
    EXPECT_EQ(a->CurrentStateName(0), "Walk");
    EXPECT_EQ(a->GetInteger("carried"), 2);
    EXPECT_EQ(a->GetFloat("speed"), 1.5f);
}

TEST_F(AnimatorTest, ParametersArePerAnimatorOverASharedController) {
    Animator* one = Make("Raptor");
    Animator* two = Make("Raptor");
    // Both animators point at one controller object, so a parameter value stored there would show
    // up in both.
    EXPECT_EQ(one->controller.get(), two->controller.get());
    one->SetBool("isWalking", true);
    rt->Frame();
    EXPECT_EQ(one->CurrentStateName(0), "Walk");
    EXPECT_EQ(two->CurrentStateName(0), "Idle");
    EXPECT_FALSE(two->GetBool("isWalking"));
    // Copies of a template animate on their own too.
    std::string err;
    GameObject* raptor = rt->content().Template("Raptor", &err);
    ASSERT_NE(raptor, nullptr) << err;
    auto* a = Instantiate(raptor, {0, 0, 0}, glm::quat(1, 0, 0, 0))->GetComponent<Animator>();
    auto* b = Instantiate(raptor, {1, 0, 0}, glm::quat(1, 0, 0, 0))->GetComponent<Animator>();
    a->SetBool("isAttacking", true);
    rt->Frame();
    EXPECT_EQ(a->CurrentStateName(0), "Attack");
    EXPECT_EQ(b->CurrentStateName(0), "Idle");
    // Unknown names are reported, once.
    LogCapture capture;
    // Three bad calls give two errors: the repeated unknown name counts once, and setting a Bool
    // parameter as a float counts as the other.
    two->SetBool("isFlying", true);
    two->SetBool("isFlying", true);
    two->SetFloat("isWalking", 1.f);
    int errors = 0;
    for (auto& line : capture.lines) errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(capture.Contains("isFlying"));
}

TEST_F(AnimatorTest, BrokenTransitionsAreReportedAndNeverFire) {
    LogCapture capture;
    AnimatorController c;
    // The parameter exists, so the third transition below is refused for its comparison and not
    // for its name.
    c.parameters.push_back({"on", AnimatorParameterType::Bool, {}});
    AnimatorLayerDesc layer;
    layer.name = "Base";
    layer.states.push_back({"A", {}, 1.f});
    layer.states.push_back({"B", {}, 1.f});
    layer.transitions.push_back({"A", "Nowhere", {}, false, 1.f, 0.f, false});
    layer.transitions.push_back({"A", "B", {{"off", AnimatorConditionMode::If, 0.f}}, false, 1.f, 0.f, false});
    layer.transitions.push_back({"A", "B", {{"on", AnimatorConditionMode::Greater, 0.f}}, false, 1.f, 0.f, false});
    // The layer is copied in, so its states and transitions must be complete by now.
    c.layers.push_back(layer);
    // Index 0 is the base layer, then state A. All three transitions start from A, and an empty
    // list shows that each was dropped.
    EXPECT_TRUE(c.Compiled()[0].from[0].empty());
    EXPECT_TRUE(capture.Contains("no state \"Nowhere\""));
    EXPECT_TRUE(capture.Contains("no parameter \"off\""));
    EXPECT_TRUE(capture.Contains("does not suit the Bool parameter \"on\""));
}

TEST_F(AnimatorTest, AnimationRunsAfterNavigation) {
    // Only the two order numbers are compared; no frame runs.
    EXPECT_LT(rt->EnsureSystem<NavigationSystem>().Order(), rt->EnsureSystem<AnimationSystem>().Order());
}

}  // namespace
}  // namespace pd
