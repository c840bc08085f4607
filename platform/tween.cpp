/*
 * Animates object transforms, floats and colours over game time, and runs delayed callbacks and
 * sequences on the same clock. Makers such as DoMove take a slot in the manager's record table and
 * return a handle of slot and generation; later calls on the handle find the record through that
 * pair, so they do nothing once the tween is gone. With the time set by SetNow, Run walks the
 * tweens in starting order, easing plain running ones in batches from copied data and sending the
 * rest through Advance and Apply. Callbacks may start, kill or clear tweens, so records are looked
 * up again by slot after one has run.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gmath.h"
#include "platform/random.h"

namespace pd {

namespace {
// The manager that handles and makers reach through Current(): the one constructed last, or null
// once that one is destroyed.
TweenManager* g_tweens = nullptr;
constexpr float kPi = 3.14159265358979323846f;

// Four parabolas of equal curvature. As 7.5625 is 2.75 squared, the first reaches 1 at t = 1/2.75;
// the others dip to 0.75, 0.9375 and 0.984375 and come back to 1. For t = 0.5 the second applies:
// the shifted t is -0.04545, giving 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
    const float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.f / d1) return n1 * t * t;
    if (t < 2.f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}
}  // namespace

float EaseValue(Ease e, float t) {
    // The ends are returned exactly, because some curves miss them: OutExpo at t = 1 would give 1
    // - 2^-10, about 0.999. In between, the Back and Elastic curves leave the range 0 to 1, so
    // callers must cope with overshoot.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.f;
    // Angular steps for the elastic sines: with t * 10, c4 gives a period of 0.3 in t; with t *
    // 20, c5 gives 0.225.
    const float c4 = 2.f * kPi / 3.f, c5 = 2.f * kPi / 4.5f;
    switch (e) {
        // Recurses once, since kDefaultEase is a real curve; were it Unset, this would never end.
        case Ease::Unset: return EaseValue(kDefaultEase, t);
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - gm::Cos(t * kPi / 2.f);
        case Ease::OutSine: return gm::Sin(t * kPi / 2.f);
        case Ease::InOutSine: return -(gm::Cos(kPi * t) - 1.f) / 2.f;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - gm::Pow(-2.f * t + 2.f, 2.f) / 2.f;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.f - gm::Pow(1.f - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - gm::Pow(-2.f * t + 2.f, 3.f) / 2.f;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.f - gm::Pow(1.f - t, 4.f);
        case Ease::InOutQuart: return t < 0.5f ? 8.f * t * t * t * t : 1.f - gm::Pow(-2.f * t + 2.f, 4.f) / 2.f;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1.f - gm::Pow(1.f - t, 5.f);
        case Ease::InOutQuint: return t < 0.5f ? 16.f * t * t * t * t * t : 1.f - gm::Pow(-2.f * t + 2.f, 5.f) / 2.f;
        case Ease::InExpo: return gm::Pow(2.f, 10.f * t - 10.f);
        case Ease::OutExpo: return 1.f - gm::Pow(2.f, -10.f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? gm::Pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - gm::Pow(2.f, -20.f * t + 10.f)) / 2.f;
        case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
        case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                            : (std::sqrt(1.f - gm::Pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
        case Ease::InElastic: return -gm::Pow(2.f, 10.f * t - 10.f) * gm::Sin((t * 10.f - 10.75f) * c4);
        case Ease::OutElastic: return gm::Pow(2.f, -10.f * t) * gm::Sin((t * 10.f - 0.75f) * c4) + 1.f;
        case Ease::InOutElastic:
            return t < 0.5f ? -(gm::Pow(2.f, 20.f * t - 10.f) * gm::Sin((20.f * t - 11.125f) * c5)) / 2.f
                            : (gm::Pow(2.f, -20.f * t + 10.f) * gm::Sin((20.f * t - 11.125f) * c5)) / 2.f + 1.f;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1.f + c3 * gm::Pow(t - 1.f, 3.f) + c1 * gm::Pow(t - 1.f, 2.f);
        case Ease::InOutBack:
            return t < 0.5f ? (gm::Pow(2.f * t, 2.f) * ((c2 + 1.f) * 2.f * t - c2)) / 2.f
                            : (gm::Pow(2.f * t - 2.f, 2.f) * ((c2 + 1.f) * (t * 2.f - 2.f) + c2) + 2.f) / 2.f;
        // An In curve is the Out curve turned around, and InOut squeezes both into half the time
        // and height: at t = 0.25 InOutBounce gives (1 - OutBounce(0.5)) / 2 = 0.1171875.
        case Ease::InBounce: return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    return t;
}

TweenManager* TweenManager::Current() { return g_tweens; }

TweenManager::TweenManager() {
    // Slot 0 is never handed out. A default handle, a callback child and a hole in order_ all use
    // 0 to mean no tween.
    recs_.resize(1);
    recs_.reserve(1024);
    order_.reserve(1024);
    free_.reserve(1024);  // a tween ending in play frees its slot without allocating
    // One bit for each slot, 64 to a word, so 16 words cover slots 0 to 1023. Alloc adds words
    // beyond that.
    touched_.resize(1024 / 64);
    g_tweens = this;
}
TweenManager::~TweenManager() {
    // A newer manager may have taken the pointer over; it must not be cleared then.
    if (g_tweens == this) g_tweens = nullptr;
}

// Frees the tweens without completing them, so their callbacks do not run. It may be called from a
// callback inside Run; passCleared_ then tells Run that its indices into order_ no longer mean
// anything.
void TweenManager::Clear() {
    for (size_t i = 1; i < recs_.size(); ++i)
        if (recs_[i].live) Free(static_cast<uint32_t>(i));
    order_.clear();
    holes_ = 0;
    if (inPass_) passCleared_ = true;
}

// Takes a freed slot, or else grows the table, and queues the tween at the end of order_. Growing
// can move the records, so no Rec pointer or reference may be held across this call.
uint32_t TweenManager::Alloc(Kind kind, Entity* target, float seconds) {
    uint32_t idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = static_cast<uint32_t>(recs_.size());
        recs_.emplace_back();
        // Slots grow by one at a time, so one new word is enough: slot 1024 is the first to need
        // word 16.
        if ((idx >> 6) >= touched_.size()) touched_.push_back(0);
    }
    Rec& r = recs_[idx];
    // The generation must survive the reset below. Starting again at 1 could make an old handle to
    // this slot match the new tween.
    uint32_t gen = r.gen;
    std::vector<Child> keep;
    // The child list is set aside and put back empty, so a reused slot keeps the memory it already
    // has.
    keep.swap(r.children);
    r = Rec{};
    r.gen = gen;
    r.children.swap(keep);
    r.children.clear();
    r.live = true;
    r.kind = kind;
    r.target = target ? target->entityId() : EntityId{};
    r.start = now_;
    r.duration = SecondsToTicks(seconds);
    // Appending at the end is what makes a later tween apply later and win. A tween meant for a
    // sequence gets an entry too; the pass drops it when it finds inSequence set.
    Entry& e = order_.emplace_back();
    e.slot = idx;
    e.gen = gen;
    ++live_;
    return idx;
}

// Finds a record only while it is live and of the same generation. A handle (5, 3) stops matching
// once slot 5 is freed, since its generation is then 4.
TweenManager::Rec* TweenManager::Get(uint32_t slot, uint32_t gen) {
    if (slot == 0 || slot >= recs_.size()) return nullptr;
    Rec& r = recs_[slot];
    return r.live && r.gen == gen ? &r : nullptr;
}

// Ends a tween without running its callback. The entry in order_ stays behind; the next pass finds
// that its generation no longer matches and drops it.
void TweenManager::Free(uint32_t slot) {
    Rec& r = recs_[slot];
    // A slot freed twice would stand twice in free_ and be handed to two tweens.
    if (!r.live) return;
    // Children of a sequence die with it.
    for (auto& c : r.children)
        if (c.slot && Get(c.slot, c.gen)) Free(c.slot);
    const bool awaited = r.awaited;
    // Read before the increment below, because the scheduler is told of the tween by the
    // generation its waiters registered.
    const uint32_t gen = r.gen;
    // Without the mark, the pass would go on moving the object from the entry's copy and never
    // look at the dead record.
    Touch(slot);
    r.live = false;
    r.awaited = false;
    r.onComplete = nullptr;
    // Releases whatever the callbacks hold now, not when the slot is next used, while the list
    // keeps its memory.
    for (auto& c : r.children) c.callback = nullptr;
    ++r.gen;
    --live_;
    free_.push_back(slot);
    // Gone without completing: whoever waited for it ends (marked only; no code runs here).
    if (awaited)
        if (auto* s = RoutineScheduler::Current()) s->TweenEnded(slot, gen, false);
}

// Takes the generation and flag as values because the record may already be freed, or reused by a
// tween the callback started.
void TweenManager::Completed(uint32_t slot, uint32_t gen, bool awaited) {
    if (awaited)
        if (auto* s = RoutineScheduler::Current()) s->TweenEnded(slot, gen, true);
}

// Reads the start value at the first Apply. Kinds before Float need a non-null object here, which
// Apply has checked.
void TweenManager::Capture(Rec& r, GameObject* go) {
    r.captured = true;
    switch (r.kind) {
        case Kind::Move: r.a = go->position(); break;
        case Kind::MoveBy:
            r.a = go->position();
            // The offset becomes an end point only now: from x = 2 with an offset of 3 the tween
            // heads for x = 5, wherever the object stood when the tween was made.
            r.b = r.a + r.c;
            break;
        case Kind::LocalMove: r.a = go->localPosition(); break;
        case Kind::MoveY: r.fa = go->position().y; break;
        case Kind::LocalMoveY: r.fa = go->localPosition().y; break;
        case Kind::Scale: r.a = go->localScale(); break;
        case Kind::ScaleAxis: r.fa = go->localScale()[r.axis]; break;
        case Kind::Jump: r.a = go->position(); break;
        case Kind::PunchScale:
        case Kind::ShakeScale:
            r.a = go->localScale();
            // One draw from the shared game generator for the whole shake; each offset is derived
            // from this seed.
            r.seed = GameRandom().NextU32();
            break;
        case Kind::ShakeRotation:
            r.qa = go->localRotation();
            r.seed = GameRandom().NextU32();
            break;
        case Kind::Rotate: r.qa = go->rotation(); break;
        case Kind::LocalRotate: r.qa = go->localRotation(); break;
        case Kind::LocalRotateBy: r.qa = go->localRotation(); break;
        case Kind::Float:
            if (r.fptr) r.fa = *r.fptr;
            break;
        case Kind::Color:
            if (r.cptr) r.ca = *r.cptr;
            break;
        case Kind::Callback:
        case Kind::Sequence: break;
    }
}

namespace {
// Shake offsets: one random direction per vibration, fading to zero at the end.
glm::vec3 ShakeOffset(uint64_t seed, int k, int n, const glm::vec3& strength, bool fade) {
    // Both end points are zero, so a shake starts from the captured value and returns to it.
    if (k <= 0 || k >= n) return glm::vec3(0.f);
    // Seeding from k gives the same direction whenever point k is asked for, so frames blend
    // towards a steady point without storing the points.
    Random r(seed * 31u + static_cast<uint64_t>(k));
    glm::vec3 d = r.InsideUnitSphere();
    // With n = 4, point 1 has 0.75 of the strength, point 2 has 0.5 and point 3 has 0.25.
    float f = fade ? 1.f - static_cast<float>(k) / static_cast<float>(n) : 1.f;
    return d * strength * f;
}
}  // namespace

// Writes the value for progress t, from 0 to 1, capturing the start first if needed. Most kinds
// follow the eased e; punches and shakes use t itself, so SetEase does not change them.
void TweenManager::Apply(Rec& r, float t, Entity* target) {
    GameObject* go = nullptr;
    // Relies on the order of Kind: a new transform kind must stand before Float, or it would get a
    // null object.
    if (r.kind < Kind::Float) {  // a transform tween
        go = static_cast<GameObject*>(target);
        if (!go) return;
    }
    if (!r.captured) Capture(r, go);
    const float e = EaseValue(static_cast<Ease>(r.ease), t);
    switch (r.kind) {
        case Kind::Move:
        case Kind::MoveBy: go->SetPosition(r.a + (r.b - r.a) * e); break;
        case Kind::LocalMove: go->SetLocalPosition(r.a + (r.b - r.a) * e); break;
        case Kind::MoveY: {
            // The position is read again each time and only y replaced, so other tweens can move x
            // and z meanwhile.
            glm::vec3 p = go->position();
            p.y = r.fa + (r.fb - r.fa) * e;
            go->SetPosition(p);
            break;
        }
        case Kind::LocalMoveY: {
            glm::vec3 p = go->localPosition();
            p.y = r.fa + (r.fb - r.fa) * e;
            go->SetLocalPosition(p);
            break;
        }
        case Kind::Scale: go->SetLocalScale(r.a + (r.b - r.a) * e); break;
        case Kind::ScaleAxis: {
            glm::vec3 s = go->localScale();
            s[r.axis] = r.fa + (r.fb - r.fa) * e;
            go->SetLocalScale(s);
            break;
        }
        case Kind::Jump: {
            glm::vec3 p = r.a + (r.b - r.a) * e;
            if (t < 1.f && r.count > 0) {
                // Each arc is the parabola 4f(1 - f), which peaks at 1 halfway. With two jumps and
                // e = 0.25, phase and frac are 0.5, so the object is the full r.fb above the line.
                float phase = e * static_cast<float>(r.count);
                float frac = phase - std::floor(phase);
                p.y += r.fb * 4.f * frac * (1.f - frac);
            }
            go->SetPosition(p);
            break;
        }
        case Kind::PunchScale: {
            // A damped oscillation around the start value that ends exactly on it.
            float damp = (1.f - t) * std::clamp(r.fa, 0.f, 1.f) + (1.f - std::clamp(r.fa, 0.f, 1.f)) * (1.f - t * t);
            // The count is in half swings: 10 gives sin(10 * pi * t), out and back ten times on
            // alternating sides. The elasticity in r.fa picks the fading: at t = 0.5, damp is 0.5
            // for elasticity 1 and 0.75 for 0.
            float osc = gm::Sin(t * static_cast<float>(std::max(1, r.count)) * kPi);
            go->SetLocalScale(t >= 1.f ? r.a : r.a + r.c * osc * damp);
            break;
        }
        case Kind::ShakeScale:
        case Kind::ShakeRotation: {
            // The count is per second: 10 over 0.25 s gives ceil(2.5) + 1 = 4 steps. At least two
            // are needed, so that one point between the zero ends can move the object.
            int n =
                std::max(2, static_cast<int>(std::ceil(static_cast<float>(r.count) * TicksToSeconds(r.duration))) + 1);
            // Blends neighbouring points: with n = 4 and t = 0.3, pos is 1.2, so the offset is 80%
            // of point 1 and 20% of point 2.
            float pos = t * static_cast<float>(n);
            int k = static_cast<int>(std::floor(pos));
            float f = pos - static_cast<float>(k);
            glm::vec3 off =
                ShakeOffset(r.seed, k, n, r.c, r.fade) * (1.f - f) + ShakeOffset(r.seed, k + 1, n, r.c, r.fade) * f;
            if (t >= 1.f) off = glm::vec3(0.f);
            if (r.kind == Kind::ShakeScale) go->SetLocalScale(r.a + off);
            else go->SetLocalRotation(r.qa * EulerToQuat(off));
            break;
        }
        case Kind::Rotate: go->SetRotation(gm::Slerp(r.qa, r.qb, e)); break;
        case Kind::LocalRotate: go->SetLocalRotation(gm::Slerp(r.qa, r.qb, e)); break;
        // The angles are scaled before they become a quaternion, so a turn of 720 degrees really
        // goes round twice. A slerp between two orientations could not show that.
        case Kind::LocalRotateBy: go->SetLocalRotation(r.qa * EulerToQuat(r.c * e)); break;
        case Kind::Float:
            if (r.fptr) *r.fptr = r.fa + (r.fb - r.fa) * e;
            break;
        case Kind::Color:
            if (r.cptr) *r.cptr = r.ca + (r.cb - r.ca) * e;
            break;
        case Kind::Callback:
        case Kind::Sequence: break;
    }
}

bool TweenManager::Advance(uint32_t slot, Ticks local) {
    // This pointer holds only until a callback runs; after that the code indexes recs_ afresh, as
    // a new tween may have moved the table.
    Rec* r = &recs_[slot];
    const uint32_t gen = r->gen;
    Entity* target = nullptr;
    if (r->target) {
        target = Entity::Lookup(r->target);
        // A target that is gone takes its tweens with it, silently.
        if (!target) {
            // Returns false although the tween is gone, so callers must ask Get whether it still
            // exists.
            Free(slot);
            return false;
        }
    }
    Ticks t = local - r->delay;
    // Still in its delay. Nothing is captured yet, so the start value is the one found when the
    // delay ends.
    if (t < 0) return false;
    if (r->kind == Kind::Sequence) {
        // Children run in the order they were added, not by time. After a long frame, several due
        // children run in one call, each at its own local time.
        for (size_t i = 0; i < recs_[slot].children.size(); ++i) {
            Rec& seq = recs_[slot];
            Child& c = seq.children[i];
            if (c.done || t < c.at) continue;
            if (c.slot == 0) {
                c.done = true;
                // Copied, not referenced: killing the sequence clears the stored function, which
                // must not happen to the one running.
                auto fn = c.callback;  // the callback may kill the sequence
                if (fn) fn();
                if (!Get(slot, gen)) return false;
                continue;
            }
            uint32_t cs = c.slot, cg = c.gen;
            // The child was killed on its own, or lost its target. It counts as done so that the
            // sequence can still finish.
            if (!Get(cs, cg)) {
                c.done = true;
                continue;
            }
            // The child subtracts its own delay from this time. Added at 1 s with a delay of 0.5
            // s, it starts moving 1.5 s into the sequence.
            bool done = Advance(cs, t - c.at);
            if (!Get(slot, gen)) return false;
            if (done || !Get(cs, cg)) recs_[slot].children[i].done = true;
        }
        Rec& seq = recs_[slot];
        bool all = true;
        for (auto& c : seq.children) all = all && c.done;
        // Waiting for the duration as well as the children lets a trailing interval hold the
        // sequence open. An empty sequence has duration 0 and completes the first time it is
        // advanced.
        if (!all || t < seq.duration) return false;
    } else {
        // A duration of zero goes straight to the end value, which also avoids dividing by zero.
        float u = r->duration > 0 ? std::min(1.f, static_cast<float>(t) / static_cast<float>(r->duration)) : 1.f;
        Apply(*r, u, target);  // runs no game code: the record stays put
        if (t < r->duration) return false;
    }
    // Complete: the slot is freed before the callback, which may start new
    // tweens; routines waiting for it resume after the callback.
    auto fn = std::move(recs_[slot].onComplete);
    bool inSequence = recs_[slot].inSequence;
    // Cleared before Free, which would otherwise tell the scheduler that the tween ended without
    // completing.
    const bool awaited = std::exchange(recs_[slot].awaited, false);
    recs_[slot].completed = true;
    // A child keeps its slot until its sequence is freed, with `completed` set so that a routine
    // awaiting it does not wait. Its callback is dropped so it cannot run twice.
    if (!inSequence) Free(slot);
    else recs_[slot].onComplete = nullptr;
    if (fn) fn();
    Completed(slot, gen, awaited);
    return true;
}

// Refreshes an entry after its record took the long way. Clearing the mark here is sound because a
// stale entry of a reused slot stands earlier in order_, so the pass has already dropped it.
void TweenManager::CopyInto(Entry& e, const Rec& r, Entity* target) {
    Untouch(e.slot);
    e.span = 0;
    switch (r.kind) {
        case Kind::Move:
        case Kind::MoveBy:
        case Kind::LocalMove:
        case Kind::Scale:
        case Kind::Jump: break;
        default: return;
    }
    // An uncaptured tween has no start value yet, and a jump count beyond 16 bits does not fit the
    // entry; both stay on the long way.
    if (!r.captured || !target || r.duration <= 0 || r.count > INT16_MAX || r.count < INT16_MIN) return;
    e.object = static_cast<GameObject*>(target);
    // The delay is folded in, so StepCopied needs a single subtraction.
    e.begin = r.start + r.delay;
    e.span = r.duration;
    e.kind = r.kind;
    e.ease = r.ease;
    e.a = r.a;
    e.d = r.b - r.a;
    e.power = r.fb;
    e.jumps = static_cast<int16_t>(r.count);
}

// The same sums as Advance and Apply, in the same order, so the same bits.
void TweenManager::EaseAndWrite(const Entry* entries, const uint32_t* at, const float* u, size_t n) {
    // The caller must pass at most kBatch entries; zero is fine and does nothing.
    float eased[kBatch];
    for (size_t k = 0; k < n; ++k) eased[k] = EaseValue(static_cast<Ease>(entries[at[k]].ease), u[k]);
    // Writes go out in entry order, so of two tweens on one property the later still wins.
    for (size_t k = 0; k < n; ++k) {
        const Entry& e = entries[at[k]];
        glm::vec3 v = e.a + e.d * eased[k];
        switch (e.kind) {
            case Kind::Scale: e.object->SetLocalScale(v); break;
            case Kind::LocalMove: e.object->SetLocalPosition(v); break;
            case Kind::Jump:
                if (u[k] < 1.f && e.jumps > 0) {
                    float phase = eased[k] * static_cast<float>(e.jumps);
                    float frac = phase - std::floor(phase);
                    v.y += e.power * 4.f * frac * (1.f - frac);
                }
                e.object->SetPosition(v);
                break;
            default: e.object->SetPosition(v);
        }
    }
}

// Covers only progress strictly before the end. At t equal to the span it returns false, so that
// Advance applies the final value and completes the tween.
bool TweenManager::StepCopied(const Entry& e, bool lookUp, float& u) {
    const Ticks t = now_ - e.begin;
    if (t < 0 || t >= e.span) return false;
    if (lookUp && !Entity::Lookup(recs_[e.slot].target)) return false;  // the long way frees it
    u = std::min(1.f, static_cast<float>(t) / static_cast<float>(e.span));
    return true;
}

void TweenManager::Run() {
    // One walk advances the tweens and drops the ones gone; a tween a later
    // callback kills in this pass leaves a stale entry that the next pass
    // drops. Tweens started during the pass run from the next frame. Packing
    // moves every entry after the first gap, so gaps are left as holes until
    // they are many.
    const size_t n = order_.size();
    // With 100 entries, packing starts at 26 holes. When not packing, w stays equal to i and no
    // entry moves.
    const bool pack = holes_ * 4 > n;
    size_t w = 0;
    inPass_ = true;
    passCleared_ = false;
    // While nothing dies, a target known alive stays alive: only a pass after a death looks them up.
    const uint64_t deaths = g_entityDeaths;
    // Deaths are compared with the count at which all copied targets were last known alive; equal
    // counts save a lookup for each tween.
    const bool lookUp = deaths != targetsAliveAt_;
    // Copied tweens wait here, by where they stay in order_, to be eased together.
    uint32_t at[kBatch];
    float u[kBatch];
    size_t batched = 0;
    for (size_t i = 0; i < n; ++i) {
        if (order_[i].slot == 0) {
            if (!pack) ++w;
            continue;
        }
        // A marked slot means that the record was edited, freed or put in a sequence since it was
        // copied, so the copy cannot be used.
        if (order_[i].copied() && !Touched(order_[i].slot) && StepCopied(order_[i], lookUp, u[batched])) {
            if (w != i) order_[w] = order_[i];
            at[batched] = static_cast<uint32_t>(w++);
            if (++batched == kBatch) {
                EaseAndWrite(order_.data(), at, u, batched);
                batched = 0;
            }
            continue;
        }
        // What runs the long way may run game code: it sees every tween before it applied.
        EaseAndWrite(order_.data(), at, u, batched);
        batched = 0;
        // A copy, because callbacks inside Advance can start tweens and make order_ move.
        Entry e = order_[i];
        Rec* r = Get(e.slot, e.gen);
        bool keep = false;
        if (r && !r->inSequence) {
            Advance(e.slot, now_ - r->start);
            // Everything was cleared meanwhile: order_ holds only what started since.
            if (passCleared_) {
                inPass_ = false;
                return;
            }
            // Looked up again, as the tween may have completed, been killed or joined a sequence.
            // In the last case its sequence advances it from now on, so the entry goes.
            r = Get(e.slot, e.gen);
            keep = r && !r->inSequence;
            if (keep) CopyInto(e, *r, Entity::Lookup(r->target));
        }
        Keep(e, keep, pack, w);
    }
    // Up to kBatch - 1 entries can still be waiting here, not yet written.
    EaseAndWrite(order_.data(), at, u, batched);
    inPass_ = false;
    // Every copied target was alive when the pass began or was looked up since; one that died meanwhile counts.
    if (g_entityDeaths == deaths) targetsAliveAt_ = deaths;
    // Moves the entries added during this pass down behind the kept ones, dropping those already
    // killed or taken into a sequence.
    for (size_t i = n; i < order_.size(); ++i) {
        const Entry e = order_[i];
        Rec* r = Get(e.slot, e.gen);
        Keep(e, r && !r->inSequence, pack, w);
    }
    order_.resize(w);
    if (pack) holes_ = 0;
}

// Files an entry at w. When packing, a dropped one leaves w where it is, so the next kept entry
// takes its place.
void TweenManager::Keep(const Entry& e, bool keep, bool pack, size_t& w) {
    if (keep) {
        order_[w++] = e;
    } else if (!pack) {
        order_[w++].slot = 0;
        ++holes_;
    }
}

// Ends a tween from outside the pass's own timing. The generation and the awaited flag are taken
// before Free changes them, and the record is not used after the callback.
void TweenManager::KillRec(uint32_t slot, bool complete) {
    Rec& r = recs_[slot];
    if (complete) {
        // Jump to the end: apply the final value and complete.
        if (r.kind != Kind::Sequence && r.kind != Kind::Callback) Apply(r, 1.f, Entity::Lookup(r.target));
        auto fn = std::move(recs_[slot].onComplete);
        const uint32_t gen = recs_[slot].gen;
        const bool awaited = std::exchange(recs_[slot].awaited, false);
        Free(slot);
        if (fn) fn();
        Completed(slot, gen, awaited);
    } else {
        Free(slot);
    }
}

int KillTweens(const Entity* target, bool complete) {
    auto* m = TweenManager::Current();
    if (!m || !target) return 0;
    // The id is read once, so the loop does not touch the target after a completion callback.
    EntityId id = target->entityId();
    int n = 0;
    for (size_t i = 1; i < m->recs_.size(); ++i) {
        auto& r = m->recs_[i];
        // Tweens inside a sequence are left to it and are not counted.
        if (r.live && r.target == id && !r.inSequence) {
            m->KillRec(static_cast<uint32_t>(i), complete);
            ++n;
        }
    }
    return n;
}

// ---------------------------------------------------------------- handle
struct TweenAccess {
    // Null for a stale handle or when there is no manager, so every setter on a handle tests the
    // result. The pointer is good only until the next Alloc or callback.
    static TweenManager::Rec* Rec(uint32_t slot, uint32_t gen) {
        auto* m = TweenManager::Current();
        return m ? m->Get(slot, gen) : nullptr;
    }
    // The record, for a change the pass must see.
    static TweenManager::Rec* Edit(uint32_t slot, uint32_t gen) {
        auto* m = TweenManager::Current();
        auto* r = m ? m->Get(slot, gen) : nullptr;
        if (r) m->Touch(slot);
        return r;
    }
    // Without a manager the handle is empty, and the makers' record lookups then find nothing to
    // fill in.
    static Tween Make(TweenManager::Kind kind, Entity* target, float seconds) {
        auto* m = TweenManager::Current();
        if (!m) return {};
        uint32_t s = m->Alloc(kind, target, seconds);
        return Tween(s, m->recs_[s].gen);
    }
};
using K = TweenManager::Kind;

Tween& Tween::SetEase(Ease e) {
    // Uses Edit because the ease is also held in the copied entry; the mark makes the pass read
    // the record again.
    if (auto* r = TweenAccess::Edit(slot_, gen_)) r->ease = static_cast<uint8_t>(e);
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (auto* r = TweenAccess::Edit(slot_, gen_)) r->delay = SecondsToTicks(seconds);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    // Needs no mark: the callback is not copied into the entry, and completion reads it from the
    // record.
    if (auto* r = TweenAccess::Rec(slot_, gen_)) r->onComplete = std::move(fn);
    return *this;
}
// Stays true for a completed child as long as its sequence lives, since its slot is still held.
bool Tween::IsActive() const { return TweenAccess::Rec(slot_, gen_) != nullptr; }

bool TweenAwaiter::await_ready() const noexcept {
    auto* r = TweenAccess::Rec(tween.slot(), tween.gen());
    return !r || r->completed;
}
void TweenAwaiter::await_suspend(Routine::Handle h) const {
    // Needs a live record and a scheduler. The record is there because await_ready has just found
    // it and returned false.
    TweenAccess::Rec(tween.slot(), tween.gen())->awaited = true;
    RoutineScheduler::Current()->AwaitTween(h.promise().slot, tween.slot(), tween.gen());
}
void Tween::Kill(bool complete) {
    auto* m = TweenManager::Current();
    if (m && TweenAccess::Rec(slot_, gen_)) m->KillRec(slot_, complete);
}

namespace {
// Adds `t` to the sequence at `at` ticks and stretches the sequence to cover it.
void AddToSequence(TweenManager::Rec* seq, Tween t, Ticks at) {
    // The mark makes the pass look at the child's entry, see inSequence and drop it, so that the
    // child is not advanced twice.
    auto* r = TweenAccess::Edit(t.slot(), t.gen());
    // A sequence added to itself would recurse without end in Advance and Free.
    if (!seq || !r || seq == r) return;
    r->inSequence = true;
    seq->children.push_back({at, t.slot(), t.gen(), nullptr, false});
    // Includes the delay as it is now, so the delay should be set before the tween is added.
    Ticks end = at + r->delay + r->duration;
    seq->duration = std::max(seq->duration, end);
    seq->lastStart = at;
    // The append point follows the longest neighbour: after an Append of 0.5 s and a Join of 0.8
    // s, the next Append starts at 0.8 s.
    seq->lastEnd = std::max(seq->lastEnd, end);
}
}  // namespace

Tween& Tween::Append(Tween t) {
    // The sequence itself needs no mark, because CopyInto never copies one and each pass reads its
    // record.
    auto* seq = TweenAccess::Rec(slot_, gen_);
    if (seq) AddToSequence(seq, t, seq->lastEnd);
    return *this;
}
Tween& Tween::Insert(float atSeconds, Tween t) {
    auto* seq = TweenAccess::Rec(slot_, gen_);
    if (seq) {
        Ticks keepEnd = seq->lastEnd, keepStart = seq->lastStart;
        AddToSequence(seq, t, SecondsToTicks(atSeconds));
        // An insert does not move the append point.
        seq->lastStart = keepStart;
        // A later Join still pairs with the last appended tween, while lastEnd keeps the larger
        // end: inserting a tween that ends at 2 s into a 1 s sequence puts the next Append at 2 s.
        seq->lastEnd = std::max(keepEnd, seq->lastEnd);
    }
    return *this;
}
Tween& Tween::Join(Tween t) {
    auto* seq = TweenAccess::Rec(slot_, gen_);
    if (seq) AddToSequence(seq, t, seq->lastStart);
    return *this;
}
Tween& Tween::AppendCallback(std::function<void()> fn) {
    auto* seq = TweenAccess::Rec(slot_, gen_);
    // Takes no time and leaves lastStart and lastEnd alone, so a tween appended next starts at the
    // same tick, after the callback.
    if (seq) seq->children.push_back({seq->lastEnd, 0, 0, std::move(fn), false});
    return *this;
}
Tween& Tween::AppendInterval(float seconds) {
    auto* seq = TweenAccess::Rec(slot_, gen_);
    if (seq) {
        // A Join after an interval starts together with the interval, not after it.
        seq->lastStart = seq->lastEnd;
        seq->lastEnd += SecondsToTicks(seconds);
        seq->duration = std::max(seq->duration, seq->lastEnd);
    }
    return *this;
}

// ---------------------------------------------------------------- makers
namespace {
Tween Vec(K kind, GameObject* o, const glm::vec3& v, float s) {
    Tween t = TweenAccess::Make(kind, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        // Offsets, punches and strengths go into c and end points into b; Apply and Capture read
        // them from there by kind.
        if (kind == K::MoveBy || kind == K::LocalRotateBy || kind == K::PunchScale || kind == K::ShakeScale ||
            kind == K::ShakeRotation)
            r->c = v;
        else r->b = v;
    }
    return t;
}
}  // namespace

Tween DoMove(GameObject* o, const glm::vec3& to, float s) { return Vec(K::Move, o, to, s); }
Tween DoMoveBy(GameObject* o, const glm::vec3& off, float s) { return Vec(K::MoveBy, o, off, s); }
Tween DoLocalMove(GameObject* o, const glm::vec3& to, float s) { return Vec(K::LocalMove, o, to, s); }
Tween DoMoveY(GameObject* o, float y, float s) {
    Tween t = TweenAccess::Make(K::MoveY, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) r->fb = y;
    return t;
}
Tween DoLocalMoveY(GameObject* o, float y, float s) {
    Tween t = TweenAccess::Make(K::LocalMoveY, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) r->fb = y;
    return t;
}
Tween DoScale(GameObject* o, const glm::vec3& to, float s) { return Vec(K::Scale, o, to, s); }
Tween DoScale(GameObject* o, float to, float s) { return Vec(K::Scale, o, glm::vec3(to), s); }
namespace {
Tween Axis(GameObject* o, int axis, float to, float s) {
    Tween t = TweenAccess::Make(K::ScaleAxis, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->axis = axis;
        r->fb = to;
    }
    return t;
}
}  // namespace
Tween DoScaleX(GameObject* o, float to, float s) { return Axis(o, 0, to, s); }
Tween DoScaleY(GameObject* o, float to, float s) { return Axis(o, 1, to, s); }
Tween DoScaleZ(GameObject* o, float to, float s) { return Axis(o, 2, to, s); }
Tween DoJump(GameObject* o, const glm::vec3& end, float power, int jumps, float s) {
    Tween t = TweenAccess::Make(K::Jump, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->b = end;
        r->fb = power;
        r->count = jumps;
        // Left unset, the ease would fall back to OutQuad and bend the timing of the arcs.
        r->ease = static_cast<uint8_t>(Ease::Linear);  // the arc itself gives the motion its shape
    }
    return t;
}
Tween DoPunchScale(GameObject* o, const glm::vec3& punch, float s, int vibrato, float elasticity) {
    Tween t = Vec(K::PunchScale, o, punch, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->count = vibrato;
        r->fa = elasticity;
        r->ease = static_cast<uint8_t>(Ease::Linear);
    }
    return t;
}
Tween DoShakeScale(GameObject* o, float s, const glm::vec3& strength, int vibrato, float, bool fadeOut) {
    Tween t = Vec(K::ShakeScale, o, strength, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->count = vibrato;
        r->fade = fadeOut;
        r->ease = static_cast<uint8_t>(Ease::Linear);
    }
    return t;
}
Tween DoShakeRotation(GameObject* o, float s, const glm::vec3& strength, int vibrato, float, bool fadeOut) {
    Tween t = Vec(K::ShakeRotation, o, strength, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->count = vibrato;
        r->fade = fadeOut;
        r->ease = static_cast<uint8_t>(Ease::Linear);
    }
    return t;
}
Tween DoRotate(GameObject* o, const glm::vec3& e, float s) {
    Tween t = TweenAccess::Make(K::Rotate, o, s);
    // The goal is kept as an orientation, so whole turns in the angles are lost; DoLocalRotateBy
    // keeps them.
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) r->qb = EulerToQuat(e);
    return t;
}
Tween DoLocalRotate(GameObject* o, const glm::vec3& e, float s) {
    Tween t = TweenAccess::Make(K::LocalRotate, o, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) r->qb = EulerToQuat(e);
    return t;
}
Tween DoLocalRotateBy(GameObject* o, const glm::vec3& e, float s) { return Vec(K::LocalRotateBy, o, e, s); }
Tween DoFloat(Entity* target, float* field, float to, float s) {
    Tween t = TweenAccess::Make(K::Float, target, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        // Advance looks the target up before each write and frees the tween once it is gone. With
        // a null target there is no such check, so the field must outlive the tween.
        r->fptr = field;
        r->fb = to;
    }
    return t;
}
Tween DoColor(Entity* target, glm::vec4* field, const glm::vec4& to, float s) {
    Tween t = TweenAccess::Make(K::Color, target, s);
    if (auto* r = TweenAccess::Rec(t.slot(), t.gen())) {
        r->cptr = field;
        r->cb = to;
    }
    return t;
}
Tween DelayedCall(float s, std::function<void()> fn, Entity* target) {
    Tween t = TweenAccess::Make(K::Callback, target, s);
    // The function is simply the completion callback of a tween that applies nothing, so Kill()
    // drops it and Kill(true) runs it at once.
    t.OnComplete(std::move(fn));
    return t;
}
// Starts with no length; each tween or interval added stretches it.
Tween MakeSequence(Entity* target) { return TweenAccess::Make(K::Sequence, target, 0.f); }

}  // namespace pd
