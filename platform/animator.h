// State-machine animation: a shared controller asset (parameters, layers,
// states with clips and clip events, transitions) and a per-object Animator
// that holds its own parameter values and current states. No poses are
// blended here; what the game sees is the current state, normalised time,
// layer weights and clip events calling operations on the object's behaviours.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(AnimatorParameterType, Float, Int, Bool, Trigger)
PD_ENUM(AnimatorConditionMode, If, IfNot, Greater, Less, Equals, NotEqual)

// A loose value in the controller file: true/false, a number or a text.
struct AnimatorValue {
    enum class Kind : uint8_t { None, Bool, Number, Text };
    Kind kind = Kind::None;
    bool b = false;
    float f = 0.f;
    std::string s;
    bool AsBool() const { return kind == Kind::Bool ? b : f != 0.f; }
    float AsFloat() const { return kind == Kind::Bool ? (b ? 1.f : 0.f) : f; }
};
template <>
struct Codec<AnimatorValue> {
    static bool Read(const json& j, AnimatorValue& v, LoadContext& c);
    static void Hash(const AnimatorValue& v, Hasher& h);
    static json Dump(const AnimatorValue& v);
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    AnimatorValue defaultValue;  // "default"
    static void Describe(StructBuilder<AnimatorParameter>& b);
};

struct AnimationEventDesc {
    float time = 0.f;      // seconds from the clip's start
    std::string function;  // an operation on the object's behaviours
    AnimatorValue arg;     // passed when the operation takes a value
    static void Describe(StructBuilder<AnimationEventDesc>& b);
};

struct AnimationClipDesc {
    std::string name;
    float length = 1.f;  // seconds
    bool loop = false;
    std::vector<AnimationEventDesc> events;
    static void Describe(StructBuilder<AnimationClipDesc>& b);
};

struct AnimatorStateDesc {
    std::string name;
    AnimationClipDesc clip;
    float speed = 1.f;
    static void Describe(StructBuilder<AnimatorStateDesc>& b);
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.f;
    static void Describe(StructBuilder<AnimatorCondition>& b);
};

struct AnimatorTransition {
    std::string from;  // a state, or "AnyState"
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;              // normalised: 1 is the clip's end
    float duration = 0.f;              // read, not used: switches are immediate
    bool canTransitionToSelf = false;  // AnyState transitions only
    static void Describe(StructBuilder<AnimatorTransition>& b);
};

struct AnimatorLayerDesc {
    std::string name;
    float weight = 1.f;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorStateDesc> states;
    std::vector<AnimatorTransition> transitions;
    static void Describe(StructBuilder<AnimatorLayerDesc>& b);
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayerDesc> layers;

    int ParameterIndex(std::string_view name) const;
    int LayerIndex(std::string_view name) const;
    int StateIndex(int layer, std::string_view name) const;

    // Names resolved to indices, once per app run (the asset is shared).
    struct Cond {
        int param = -1;
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        float threshold = 0.f;
        AnimatorParameterType type = AnimatorParameterType::Float;  // the parameter's, read every frame
    };
    struct Trans {
        int to = 0;
        std::vector<Cond> conds;
        bool hasExitTime = false;
        float exitTime = 1.f;
        bool canTransitionToSelf = false;
    };
    struct CompiledLayer {
        int defaultState = 0;
        std::vector<Trans> any;
        std::vector<std::vector<Trans>> from;                 // by state
        std::vector<std::vector<AnimationEventDesc>> events;  // by state, by time
    };
    const std::vector<CompiledLayer>& Compiled() const;

private:
    mutable bool compiled_ = false;
    mutable std::vector<CompiledLayer> compiledLayers_;
};

class Animator : public Component {
public:
    Ref<AnimatorController> controller;
    float speed = 1.f;
    bool keepStateOnDisable = false;  // otherwise states and parameters reset on deactivation

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    int layerCount() const;
    int GetLayerIndex(std::string_view name) const;
    void SetLayerWeight(int layer, float weight);  // layer 0 stays at 1
    float GetLayerWeight(int layer) const;

    bool IsInState(int layer, std::string_view state) const;
    std::string CurrentStateName(int layer) const;
    float CurrentNormalizedTime(int layer) const;
    void Play(std::string_view state, int layer = 0);  // jump there, from the clip's start

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Advances playback; called by the animation system every frame.
    void Advance(float dt);

    // Operation forms for scene events.
    void SetTriggerOp(std::string name) { SetTrigger(name); }
    void ResetTriggerOp(std::string name) { ResetTrigger(name); }
    void PlayOp(std::string name) { Play(name); }

protected:
    void OnAttach() override;
    void OnActiveChanged(bool active) override;

private:
    struct Param {
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    struct LayerState {
        int state = 0;
        float time = 0.f;   // seconds in the state, not wrapped
        bool fresh = true;  // time 0 not yet played: events at 0 still due
        float weight = 1.f;
    };
    // Values kept in the animator itself up to N, so the frame's step reads
    // them from the line it already has; more go to the heap.
    template <class T, size_t N>
    class InlineList {
    public:
        InlineList() = default;
        InlineList(const InlineList&) = delete;  // holds a pointer into itself
        InlineList& operator=(const InlineList&) = delete;
        void assign(size_t n, const T& v) {
            size_ = n;
            if (n <= N) {
                std::fill_n(inline_, n, v);
                data_ = inline_;
            } else {
                more_.assign(n, v);
                data_ = more_.data();
            }
        }
        size_t size() const { return size_; }
        T& operator[](size_t i) { return data_[i]; }
        const T& operator[](size_t i) const { return data_[i]; }

    private:
        T inline_[N] = {};
        T* data_ = inline_;
        size_t size_ = 0;
        std::vector<T> more_;
    };
    // Per-copy playback state: a template copy starts fresh.
    struct Live {
        bool active = false;
        const AnimatorController* boundTo = nullptr;
        // The layers first: every frame's step reads them, the parameters only
        // for a transition's conditions.
        InlineList<LayerState, 2> layers;
        InlineList<Param, 8> params;
        std::vector<std::string> warned;
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    bool Playing() const { return live_.active && enabled_; }
    const AnimatorController* Bound() const;  // binds to the controller's defaults on first use
    Param* Find(std::string_view name, AnimatorParameterType type, const char* what) const;
    void Join();
    void Leave();
    bool FireEvents(const AnimatorController* c, int layer, int state, float from, float to, bool inclusive);
    void Enter(int layer, int state);
    bool enabled_ = true;
    mutable Live live_;
};

class AnimationSystem : public System {
public:
    AnimationSystem() { animators_.reserve(256); }  // animators waking mid-play list without allocating
    void FrameStep(float dt) override;
    void SceneUnloaded() override { animators_.clear(); }
    int Order() const override { return 200; }  // after navigation moved things

private:
    friend class Animator;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace pd
