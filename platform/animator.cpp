/*
 * Plays animator controllers: named states with clip clocks and events, switched by conditions on
 * parameters. An AnimatorController holds the authored data, whose names Compiled turns into
 * indices; each Animator keeps its own parameters, states and clocks in live_, which Bound fills
 * on first use and again when the controller changes. AnimationSystem::FrameStep calls Advance on
 * the joined animators, and Advance takes each layer in turn through clock, clip events and
 * transitions. An event may call back into the same animator, so state is written before the calls
 * and checked after them.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace pd {

// ---------------------------------------------------------------- records
bool Codec<AnimatorValue>::Read(const json& j, AnimatorValue& v, LoadContext& c) {
    // Cleared first, so a null in the content gives kind None and no member keeps an earlier
    // value.
    v = AnimatorValue{};
    if (j.is_boolean()) {
        v.kind = AnimatorValue::Kind::Bool;
        v.b = j.get<bool>();
    } else if (j.is_number()) {
        v.kind = AnimatorValue::Kind::Number;
        v.f = j.get<float>();
    } else if (j.is_string()) {
        v.kind = AnimatorValue::Kind::Text;
        v.s = j.get<std::string>();
    } else if (!j.is_null()) {
        return ReadFailType(c, "true, false, a number or a text", j);
    }
    return true;
}
void Codec<AnimatorValue>::Hash(const AnimatorValue& v, Hasher& h) {
    h.I32(static_cast<int>(v.kind));
    h.I32(v.b ? 1 : 0);
    h.F32(v.f);
    h.Str(v.s);
}
json Codec<AnimatorValue>::Dump(const AnimatorValue& v) {
    switch (v.kind) {
        case AnimatorValue::Kind::Bool: return v.b;
        case AnimatorValue::Kind::Number: return v.f;
        case AnimatorValue::Kind::Text: return v.s;
        case AnimatorValue::Kind::None: break;
    }
    return nullptr;
}

// The strings here and in the records below are the keys that content files use: renaming one
// orphans the authored data, while a member can be renamed freely.
void AnimatorParameter::Describe(StructBuilder<AnimatorParameter>& b) {
    b.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("default", &AnimatorParameter::defaultValue);
}
void AnimationEventDesc::Describe(StructBuilder<AnimationEventDesc>& b) {
    b.Field("time", &AnimationEventDesc::time)
        .Field("function", &AnimationEventDesc::function)
        .Field("arg", &AnimationEventDesc::arg);
}
void AnimationClipDesc::Describe(StructBuilder<AnimationClipDesc>& b) {
    b.Field("name", &AnimationClipDesc::name)
        .Field("length", &AnimationClipDesc::length)
        .Field("loop", &AnimationClipDesc::loop)
        .Field("events", &AnimationClipDesc::events);
}
void AnimatorStateDesc::Describe(StructBuilder<AnimatorStateDesc>& b) {
    b.Field("name", &AnimatorStateDesc::name)
        .Field("clip", &AnimatorStateDesc::clip)
        .Field("speed", &AnimatorStateDesc::speed);
}
void AnimatorCondition::Describe(StructBuilder<AnimatorCondition>& b) {
    b.Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
}
void AnimatorTransition::Describe(StructBuilder<AnimatorTransition>& b) {
    b.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("hasExitTime", &AnimatorTransition::hasExitTime)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
}
void AnimatorLayerDesc::Describe(StructBuilder<AnimatorLayerDesc>& b) {
    b.Field("name", &AnimatorLayerDesc::name)
        .Field("weight", &AnimatorLayerDesc::weight)
        .Field("defaultState", &AnimatorLayerDesc::defaultState)
        .Field("states", &AnimatorLayerDesc::states)
        .Field("transitions", &AnimatorLayerDesc::transitions);
}

PD_ASSET(AnimatorController, Asset) {
    t.Field("parameters", &AnimatorController::parameters);
    t.Field("layers", &AnimatorController::layers);
}

PD_COMPONENT(Animator, Component) {
    t.Field("controller", &Animator::controller);
    t.Field("speed", &Animator::speed);
    t.Field("keepStateOnDisable", &Animator::keepStateOnDisable);
    t.Op("SetTrigger", &Animator::SetTriggerOp);
    t.Op("ResetTrigger", &Animator::ResetTriggerOp);
    t.Op("Play", &Animator::PlayOp);
    t.Op("SetEnabled", &Animator::SetEnabled);
}

// ---------------------------------------------------------------- controller
int AnimatorController::ParameterIndex(std::string_view name) const {
    // With duplicate names the first wins; -1 stands for not found, as in the two lookups below.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}
int AnimatorController::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}
int AnimatorController::StateIndex(int layer, std::string_view name) const {
    if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
    const auto& st = layers[layer].states;
    for (size_t i = 0; i < st.size(); ++i)
        if (st[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
// True when both sides are flags or neither is: If suits a Trigger and Greater suits an Int, but
// Greater on a Trigger compares true with false and is refused.
bool ModeFits(AnimatorConditionMode m, AnimatorParameterType t) {
    bool flag = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    bool ifMode = m == AnimatorConditionMode::If || m == AnimatorConditionMode::IfNot;
    return flag == ifMode;
}
}  // namespace

// Resolves the names in the layers to indices on the first call and returns the cached lists
// afterwards, so playback finds its transitions without comparing strings. Faults in the content
// are logged while the lists are built: an unknown default state falls back to the first one, and
// a broken transition is left out.
const std::vector<AnimatorController::CompiledLayer>& AnimatorController::Compiled() const {
    if (compiled_) return compiledLayers_;
    compiled_ = true;
    const std::string file = "content/assets/" + assetName() + ".json";
    compiledLayers_.resize(layers.size());
    for (size_t li = 0; li < layers.size(); ++li) {
        const AnimatorLayerDesc& L = layers[li];
        CompiledLayer& C = compiledLayers_[li];
        const std::string where = file + ": layer \"" + L.name + "\"";
        C.from.resize(L.states.size());
        C.events.resize(L.states.size());
        if (L.states.empty()) log::Error(where + ": no states");
        if (!L.defaultState.empty()) {
            C.defaultState = StateIndex(static_cast<int>(li), L.defaultState);
            if (C.defaultState < 0) {
                log::Error(where + ": no state \"" + L.defaultState + "\" for defaultState");
                C.defaultState = 0;
            }
        }
        for (size_t si = 0; si < L.states.size(); ++si) {
            auto& ev = C.events[si];
            ev = L.states[si].clip.events;
            // Stable, so events set at the same time are called in their authored order.
            std::stable_sort(ev.begin(), ev.end(), [](auto& a, auto& b) { return a.time < b.time; });
        }
        for (const AnimatorTransition& T : L.transitions) {
            const std::string tw = where + ", transition " + T.from + " -> " + T.to;
            Trans out;
            out.to = StateIndex(static_cast<int>(li), T.to);
            out.hasExitTime = T.hasExitTime;
            out.exitTime = T.exitTime;
            out.canTransitionToSelf = T.canTransitionToSelf;
            bool any = T.from == "AnyState";
            int from = any ? -1 : StateIndex(static_cast<int>(li), T.from);
            bool ok = true;
            // The checks go on after a fault, so one pass logs all that is wrong with a
            // transition.
            if (out.to < 0) ok = false, log::Error(tw + ": no state \"" + T.to + "\"");
            if (!any && from < 0) ok = false, log::Error(tw + ": no state \"" + T.from + "\"");
            for (const AnimatorCondition& k : T.conditions) {
                Cond c{ParameterIndex(k.parameter), k.mode, k.threshold};
                if (c.param >= 0) c.type = parameters[c.param].type;
                if (c.param < 0) {
                    ok = false;
                    log::Error(tw + ": no parameter \"" + k.parameter + "\"");
                } else if (!ModeFits(k.mode, c.type)) {
                    ok = false;
                    log::Error(tw + ": mode " + std::string(EnumName(k.mode)) + " does not suit the " +
                               std::string(EnumName(parameters[c.param].type)) + " parameter \"" + k.parameter + "\"");
                }
                out.conds.push_back(c);
            }
            if (!ok) continue;  // a broken transition never fires
            (any ? C.any : C.from[from]).push_back(std::move(out));
        }
    }
    return compiledLayers_;
}

// ---------------------------------------------------------------- animator
// A copy made while the scene plays (a pooled dinosaur) binds now, so its
// first frame awake allocates nothing; binding again later reuses the room.
void Animator::OnAttach() { (void)Bound(); }

// Records the object's state even while the component is disabled, because SetEnabled needs it to
// know whether to join. An animator joins the system only when both are on.
void Animator::OnActiveChanged(bool active) {
    awoken_ = true;  // also when added to a live object, so deactivation reaches us
    if (active == live_.active) return;
    live_.active = active;
    if (!enabled_) return;
    if (active) Join();
    else Leave();
}

void Animator::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!live_.active) return;
    if (on) Join();
    else Leave();
}

// A second entry would advance the animator twice a frame, hence the search. During FrameStep a
// new entry lands behind the count taken at its start, so it waits for the next frame.
void Animator::Join() {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    AnimationSystem& sys = rt->EnsureSystem<AnimationSystem>();
    for (auto& r : sys.animators_)
        if (r == this) return;
    sys.animators_.push_back(this);
}

void Animator::Leave() {
    if (!keepStateOnDisable) live_.boundTo = nullptr;  // back to the defaults when next used
    // The slot is emptied rather than erased, since an event call can bring us here while
    // FrameStep walks the list; FrameStep closes the gaps when its walk ends.
    if (Runtime* rt = Runtime::Current())
        if (AnimationSystem* sys = rt->GetSystem<AnimationSystem>())
            for (auto& r : sys->animators_)
                if (r == this) r.reset();
}

// Returns the controller with live_ made to match it, or null when none is set. When they already
// match this costs one comparison; otherwise parameters go back to their defaults and layers to
// their default states. It is const yet rewrites live_, so references into its parameters or
// layers may be stale after a rebind.
const AnimatorController* Animator::Bound() const {
    const AnimatorController* c = controller.get();
    if (!c) return nullptr;
    if (live_.boundTo == c) return c;
    live_.boundTo = c;
    const auto& compiled = c->Compiled();
    live_.params.assign(c->parameters.size(), Param{});
    for (size_t i = 0; i < c->parameters.size(); ++i) {
        const AnimatorValue& d = c->parameters[i].defaultValue;
        Param& p = live_.params[i];
        p.b = d.AsBool();
        p.f = d.AsFloat();
        // A default of 2.6 gives an Int parameter 3: lround takes the nearest whole number.
        p.i = static_cast<int>(std::lround(d.AsFloat()));
    }
    live_.layers.assign(c->layers.size(), LayerState{});
    for (size_t i = 0; i < c->layers.size(); ++i) {
        live_.layers[i].state = compiled[i].defaultState;
        // The base layer counts in full whatever weight was authored; SetLayerWeight refuses layer
        // 0 to keep it so.
        live_.layers[i].weight = i == 0 ? 1.f : c->layers[i].weight;
    }
    return c;
}

// The shared gate of the setters and getters: a wrong name or type gives null, which a setter
// ignores and a getter turns into false or 0. The pointer holds only until the next rebind, so it
// is used at once.
Animator::Param* Animator::Find(std::string_view name, AnimatorParameterType type, const char* what) const {
    const AnimatorController* c = Bound();
    if (!c) return nullptr;
    int i = c->ParameterIndex(name);
    if (i >= 0 && c->parameters[i].type == type) return &live_.params[i];
    std::string key(name);
    // Reported once per name, so a call made every frame does not flood the log. The name alone is
    // the key: after SetBool has complained about a name, SetFloat with the same one stays quiet.
    if (std::find(live_.warned.begin(), live_.warned.end(), key) == live_.warned.end()) {
        live_.warned.push_back(key);
        log::Error(std::string(what) + ": " +
                   (i < 0 ? "no parameter \"" : "not a " + std::string(EnumName(type)) + " parameter: \"") + key +
                   "\" in " + c->assetName() + (gameObject() ? " on '" + gameObject()->name() + "'" : std::string()));
    }
    return nullptr;
}

void Animator::SetBool(std::string_view n, bool v) {
    if (Param* p = Find(n, AnimatorParameterType::Bool, "SetBool")) p->b = v;
}
bool Animator::GetBool(std::string_view n) const {
    // A trigger reads as a bool too: set until a transition consumes it.
    if (const AnimatorController* c = Bound()) {
        int i = c->ParameterIndex(n);
        if (i >= 0 && c->parameters[i].type == AnimatorParameterType::Trigger) return live_.params[i].b;
    }
    Param* p = Find(n, AnimatorParameterType::Bool, "GetBool");
    return p && p->b;
}
void Animator::SetFloat(std::string_view n, float v) {
    if (Param* p = Find(n, AnimatorParameterType::Float, "SetFloat")) p->f = v;
}
float Animator::GetFloat(std::string_view n) const {
    Param* p = Find(n, AnimatorParameterType::Float, "GetFloat");
    return p ? p->f : 0.f;
}
void Animator::SetInteger(std::string_view n, int v) {
    if (Param* p = Find(n, AnimatorParameterType::Int, "SetInteger")) p->i = v;
}
int Animator::GetInteger(std::string_view n) const {
    Param* p = Find(n, AnimatorParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}
// Stays set until a transition that tests it fires, ResetTrigger clears it or a rebind restores
// the default; setting it twice before that still fires once.
void Animator::SetTrigger(std::string_view n) {
    if (Param* p = Find(n, AnimatorParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(std::string_view n) {
    if (Param* p = Find(n, AnimatorParameterType::Trigger, "ResetTrigger")) p->b = false;
}

int Animator::layerCount() const {
    const AnimatorController* c = controller.get();
    return c ? static_cast<int>(c->layers.size()) : 0;
}
int Animator::GetLayerIndex(std::string_view name) const {
    const AnimatorController* c = controller.get();
    return c ? c->LayerIndex(name) : -1;
}
// Layer 0 and layers out of range are ignored. The weight is stored unclamped; at 0 or below, the
// layer's clip events are skipped while its clock and transitions go on.
void Animator::SetLayerWeight(int layer, float weight) {
    if (!Bound() || layer <= 0 || layer >= static_cast<int>(live_.layers.size())) return;
    live_.layers[layer].weight = weight;
}
float Animator::GetLayerWeight(int layer) const {
    if (!Bound() || layer < 0 || layer >= static_cast<int>(live_.layers.size())) return 0.f;
    return live_.layers[layer].weight;
}

bool Animator::IsInState(int layer, std::string_view state) const {
    const AnimatorController* c = Bound();
    if (!c || layer < 0 || layer >= static_cast<int>(live_.layers.size())) return false;
    const auto& states = c->layers[layer].states;
    int s = live_.layers[layer].state;
    return s >= 0 && s < static_cast<int>(states.size()) && states[s].name == state;
}

std::string Animator::CurrentStateName(int layer) const {
    const AnimatorController* c = Bound();
    if (!c || layer < 0 || layer >= static_cast<int>(live_.layers.size())) return {};
    const auto& states = c->layers[layer].states;
    int s = live_.layers[layer].state;
    return s >= 0 && s < static_cast<int>(states.size()) ? states[s].name : std::string();
}

namespace {
float Normalised(float time, float length) { return length > 0.f ? time / length : 1.f; }

// Exit points: exitTime and, below 1, the same point of every later loop.
int PointsUpTo(float x, float e, bool inclusive) {
    // Counts the exit points passed at x; a rise between two frames means one was crossed. For e =
    // 0.75, x = 1.75 gives floor(1) + 1 = 2 when inclusive (0.75 and 1.75) and ceil(1) = 1 when
    // not. From e = 1 up there is a single point, so the answer is 0 or 1.
    if (e < 1.f) {
        if (inclusive ? x < e : x <= e) return 0;
        float n = x - e;
        return static_cast<int>(inclusive ? std::floor(n) + 1.f : std::ceil(n));
    }
    return (inclusive ? x >= e : x > e) ? 1 : 0;
}
}  // namespace

float Animator::CurrentNormalizedTime(int layer) const {
    const AnimatorController* c = Bound();
    if (!c || layer < 0 || layer >= static_cast<int>(live_.layers.size())) return 0.f;
    const LayerState& ls = live_.layers[layer];
    if (c->layers[layer].states.empty()) return 0.f;
    // Not wrapped: 2.5 s into a looping 1 s clip reads 2.5. A clip without length reads 1.
    return Normalised(ls.time, c->layers[layer].states[ls.state].clip.length);
}

// Switches at once, with the clock at zero. The fresh flag makes the next step include its
// starting point, so events at time 0 are called.
void Animator::Enter(int layer, int state) {
    LayerState& ls = live_.layers[layer];
    ls.state = state;
    ls.time = 0.f;
    ls.fresh = true;
}

// Restarts the state even when it is already playing. An unknown state or layer is logged and
// playback stays as it was.
void Animator::Play(std::string_view state, int layer) {
    const AnimatorController* c = Bound();
    if (!c) return;
    int s = c->StateIndex(layer, state);
    if (s < 0) {
        log::Error("Play: no state \"" + std::string(state) + "\" in layer " + std::to_string(layer) + " of " +
                   c->assetName());
        return;
    }
    Enter(layer, s);
}

// Calls every event whose time playback crossed in (from, to] (from included
// when inclusive). False when a call stopped this animator.
bool Animator::FireEvents(const AnimatorController* c, int layer, int state, float from, float to, bool inclusive) {
    const auto& events = c->Compiled()[layer].events[state];
    if (events.empty()) return true;
    const AnimationClipDesc& clip = c->layers[layer].states[state].clip;
    const float L = clip.length;
    // A clip without length shrinks to the point 0: its events are called on the fresh step, and
    // later steps return at the empty-range check below.
    if (!(L > 0.f)) {
        from = 0.f;
        to = 0.f;
    } else if (!clip.loop) {
        // Past the end both limits stick at L. With a length of 0.5, a step from 0.4 to 0.6
        // becomes 0.4 to 0.5 and calls an event at 0.5; the next is 0.5 to 0.5 and calls nothing.
        from = std::min(from, L);
        to = std::min(to, L);
    }
    // An empty range still counts when inclusive, so a fresh step of zero length calls the events
    // at time 0.
    if (to < from || (to == from && !inclusive)) return true;
    int k0 = 0, k1 = 0;
    if (clip.loop && L > 0.f) {
        // k numbers the clip's loops. For L = 1, a step from 0.9 to 2.2 gives k from 0 to 2; an
        // event at 0.5 is tried at 0.5, 1.5 and 2.5, and only 1.5 lies in range. The cap bounds
        // the work when a huge step meets a tiny clip.
        k0 = static_cast<int>(std::floor(from / L));
        k1 = std::min(static_cast<int>(std::floor(to / L)), k0 + 1000);
    }
    for (int k = k0; k <= k1; ++k) {
        for (size_t e = 0; e < events.size(); ++e) {
            // An event authored beyond the clip is pulled to its end, so it is still called.
            const float t = std::clamp(events[e].time, 0.f, L > 0.f ? L : 0.f) + static_cast<float>(k) * L;
            if (t > to || t < from || (t == from && !inclusive)) continue;
            // Gather first: a call may add components or change this animator.
            GameObject* o = gameObject();
            std::vector<std::pair<Ref<Component>, const OpInfo*>> targets;
            for (const auto& comp : o->components())
                if (comp->IsBehaviour() && comp->type())
                    if (const OpInfo* op = comp->type()->FindOp(events[e].function))
                        targets.emplace_back(comp.get(), op);
            if (targets.empty()) {
                log::Error("Animation event '" + events[e].function + "' on '" + o->name() + "' (state " +
                           c->layers[layer].states[state].name + ") has no receiver");
                continue;
            }
            const AnimatorValue& a = events[e].arg;
            for (auto& [ref, op] : targets) {
                // An earlier receiver may have destroyed this one; its handle then reads null.
                Component* target = ref.get();
                if (!target) continue;
                Value v;
                switch (op->param) {
                    case ParamKind::Bool:
                        v.kind = Value::Kind::Bool;
                        v.b = a.AsBool();
                        break;
                    case ParamKind::Int:
                    case ParamKind::Enum:
                        v.kind = Value::Kind::Int;
                        v.i = static_cast<int>(std::lround(a.AsFloat()));
                        break;
                    case ParamKind::Float:
                        v.kind = Value::Kind::Float;
                        v.f = a.AsFloat();
                        break;
                    case ParamKind::String:
                        v.kind = Value::Kind::String;
                        v.s = a.s;
                        break;
                    default: break;
                }
                // The check for a stop comes after the last receiver, so one that switches state
                // does not keep the event from the others.
                op->call(target, v);
            }
            // The call may have stopped us, switched state or swapped the controller.
            if (!Playing() || controller.get() != c || live_.boundTo != c || live_.layers[layer].state != state)
                return false;
        }
    }
    return true;
}

// One frame for each layer: move the clock, call the events passed, then take at most one
// transition. A state entered here starts from 0 on the next frame, and time left over from the
// old state is dropped.
void Animator::Advance(float dt) {
    if (!Playing()) return;
    const AnimatorController* c = Bound();
    if (!c) return;
    const auto& compiled = c->Compiled();
    for (size_t li = 0; li < live_.layers.size(); ++li) {
        const int layer = static_cast<int>(li);
        const int state = live_.layers[li].state;
        if (state < 0 || state >= static_cast<int>(c->layers[li].states.size())) continue;
        const AnimatorStateDesc& st = c->layers[li].states[state];
        const float prev = live_.layers[li].time;
        const bool fresh = live_.layers[li].fresh;
        // A negative product holds the clock still rather than playing backwards. Otherwise 0.02 s
        // at speed 2 and state speed 1.5 moves it by 0.06 s.
        const float step = std::max(0.f, dt * speed * st.speed);
        const float now = prev + step;
        live_.layers[li].time = now;
        // Cleared before the events run: a call to Play sets it again for the new state, and
        // clearing it later would lose that state's opening events.
        live_.layers[li].fresh = false;
        // Layers faded out make no calls; base layer always does.
        if (li == 0 || live_.layers[li].weight > 0.f)
            if (!FireEvents(c, layer, state, prev, now, fresh)) {
                // Stopped or rebound: c may no longer match live_, so the remaining layers are
                // left alone.
                if (!Playing() || live_.boundTo != c) return;
                continue;  // state changed by the call: its own clock now
            }

        // Transitions: from any state first, then from this one; the first that holds wins.
        const float pn = Normalised(prev, st.clip.length), cn = Normalised(now, st.clip.length);
        const AnimatorController::Trans* fired = nullptr;
        auto holds = [&](const AnimatorController::Trans& t) {
            // The exit point has to be crossed in this very step. With exitTime 0.75, going from
            // 0.7 to 0.8 raises the count from 0 to 1 and passes; 0.8 to 0.9 stays at 1 and has to
            // wait for 1.75, even in a clip that does not loop, as its clock runs on. On a fresh
            // step the starting point is not yet counted, so exitTime 0 can pass.
            if (t.hasExitTime && PointsUpTo(cn, t.exitTime, true) <= PointsUpTo(pn, t.exitTime, !fresh)) return false;
            for (const auto& k : t.conds) {
                const Param& p = live_.params[k.param];
                // Ints are compared as floats. Flags do not use v, since ModeFits allows them just
                // If and IfNot.
                float v = k.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
                bool ok = true;
                switch (k.mode) {
                    case AnimatorConditionMode::If: ok = p.b; break;
                    case AnimatorConditionMode::IfNot: ok = !p.b; break;
                    case AnimatorConditionMode::Greater: ok = v > k.threshold; break;
                    case AnimatorConditionMode::Less: ok = v < k.threshold; break;
                    case AnimatorConditionMode::Equals: ok = v == k.threshold; break;
                    case AnimatorConditionMode::NotEqual: ok = v != k.threshold; break;
                }
                if (!ok) return false;
            }
            return true;
        };
        // The self check matters for conditions that stay true: without it they would restart the
        // state every frame.
        for (const auto& t : compiled[li].any)
            if ((t.to != state || t.canTransitionToSelf) && holds(t)) {
                fired = &t;
                break;
            }
        if (!fired)
            for (const auto& t : compiled[li].from[state])
                if (holds(t)) {
                    fired = &t;
                    break;
                }
        if (!fired) continue;
        // Triggers are spent only by the transition taken, and at once, so a later layer in the
        // same frame finds them clear.
        for (const auto& k : fired->conds)
            if (k.type == AnimatorParameterType::Trigger) live_.params[k.param].b = false;
        Enter(layer, fired->to);
    }
}

// ---------------------------------------------------------------- system
void AnimationSystem::FrameStep(float dt) {
    // Animators woken by a clip event join next frame.
    // Each animator's slot in the entity table is fetched eight ahead, the
    // animator itself four ahead, so their loads overlap.
    const size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) {
            const EntityId id = animators_[i + 8].id();
            if (id.slot < g_entityTable.size()) __builtin_prefetch(&g_entityTable[id.slot]);
        }
        if (i + 4 < n)
            if (const Animator* ahead = animators_[i + 4].get())
                for (size_t at = 0; at < sizeof(Animator); at += 64)  // its layers and parameters included
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + at);
        // Null for an animator that has left or been destroyed. The plain pointer stays good when
        // a call makes the list grow and move.
        if (Animator* a = animators_[i].get()) a->Advance(dt);
    }
    // Closes the gaps in place and in order, entries added during the walk included; w cannot pass
    // i, so nothing unread is overwritten.
    size_t w = 0;
    for (size_t i = 0; i < animators_.size(); ++i)
        if (animators_[i]) animators_[w++] = animators_[i];
    animators_.resize(w);
}

}  // namespace pd
