// Tweens on game time. A tween's completion callback usually carries the next
// step of whatever started it. Tweens on the same property run side by side and
// the one started later is applied later each frame, so it wins. A tween keeps
// running while its target is hidden, and dies silently (without its completion)
// once its target is destroyed.
//
// Start values are taken when a tween first runs (after its delay, or when a
// sequence reaches it), so a tween appended to a sequence starts where the one
// before it ended.
//
// A routine can wait for a tween: `co_await DoJump(o, to, 3.f, 1, 0.3f);`. It
// resumes right where the tween completes: in the tween pass, after the
// tween's own completion callback (or inside Kill(true)), so a chain of
// completion callbacks keeps its timing when written as a routine. When the
// tween dies without completing (Kill(), KillTweens, its target destroyed),
// the routine ends, without resuming, in the next routine pass. A handle that
// no longer runs (or a tween of a sequence that already completed) does not
// wait at all.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/game_time.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(Ease, Unset, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
        InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo, InCirc, OutCirc,
        InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce)

// The easing used when a tween sets none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
float EaseValue(Ease e, float t);  // t in [0, 1]

// A handle to a tween or a sequence. Stale handles are harmless.
class Tween {
public:
    Tween() = default;
    Tween(uint32_t slot, uint32_t gen) : slot_(slot), gen_(gen) {}
    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    Tween& OnComplete(std::function<void()> fn);
    bool IsActive() const;
    // Kills without the completion callback, or jumps to the end and completes.
    void Kill(bool complete = false);

    // Sequences (from MakeSequence).
    Tween& Append(Tween t);
    Tween& Insert(float atSeconds, Tween t);
    Tween& Join(Tween t);  // alongside the last appended tween
    Tween& AppendCallback(std::function<void()> fn);
    Tween& AppendInterval(float seconds);

    bool operator==(const Tween&) const = default;
    uint32_t slot() const { return slot_; }
    uint32_t gen() const { return gen_; }

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Transform tweens (target: the object).
Tween DoMove(GameObject* o, const glm::vec3& to, float seconds);
Tween DoMoveBy(GameObject* o, const glm::vec3& offset, float seconds);
Tween DoLocalMove(GameObject* o, const glm::vec3& to, float seconds);
Tween DoMoveY(GameObject* o, float toY, float seconds);
Tween DoLocalMoveY(GameObject* o, float toY, float seconds);
Tween DoScale(GameObject* o, const glm::vec3& to, float seconds);
Tween DoScale(GameObject* o, float to, float seconds);
Tween DoScaleX(GameObject* o, float to, float seconds);
Tween DoScaleY(GameObject* o, float to, float seconds);
Tween DoScaleZ(GameObject* o, float to, float seconds);
// A jump in world space: the end point is fixed when the tween is made; the arc
// reaches `power` above the straight line `jumps` times.
Tween DoJump(GameObject* o, const glm::vec3& end, float power, int jumps, float seconds);
Tween DoPunchScale(GameObject* o, const glm::vec3& punch, float seconds, int vibrato = 10, float elasticity = 1.f);
Tween DoShakeScale(GameObject* o, float seconds, const glm::vec3& strength, int vibrato = 10, float randomness = 90.f,
                   bool fadeOut = true);
Tween DoShakeRotation(GameObject* o, float seconds, const glm::vec3& strength, int vibrato = 10,
                      float randomness = 90.f, bool fadeOut = true);
// Rotation to Euler angles the shortest way, in world or local space.
Tween DoRotate(GameObject* o, const glm::vec3& eulerDeg, float seconds);
Tween DoLocalRotate(GameObject* o, const glm::vec3& eulerDeg, float seconds);
// Rotation by angles about the object's own axes, added to where it starts.
Tween DoLocalRotateBy(GameObject* o, const glm::vec3& eulerDeg, float seconds);

// Value tweens on a field of a component or asset (UI fill amount and alpha,
// camera field of view, material colour): `target` is the field's owner and
// keeps the pointer safe.
Tween DoFloat(Entity* target, float* field, float to, float seconds);
Tween DoColor(Entity* target, glm::vec4* field, const glm::vec4& to, float seconds);

// A callback after a delay of game time, tied to an entity's life (or none).
Tween DelayedCall(float seconds, std::function<void()> fn, Entity* target = nullptr);
Tween MakeSequence(Entity* target = nullptr);

// Kills every tween on the target, without completion callbacks.
int KillTweens(const Entity* target, bool complete = false);

struct TweenAwaiter {
    Tween tween;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline TweenAwaiter operator co_await(Tween t) { return {t}; }

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;
    static TweenManager* Current();

    void SetNow(Ticks now) { now_ = now; }
    void Run();  // the tween pass of a frame
    size_t ActiveCount() const { return live_; }
    void Clear();

    // Internals, shared with the tween makers in tween.cpp.
    enum class Kind : uint8_t {  // the kinds that drive a transform come before Float
        Move,
        LocalMove,
        MoveBy,
        MoveY,
        LocalMoveY,
        Scale,
        ScaleAxis,
        Jump,
        PunchScale,
        ShakeScale,
        ShakeRotation,
        Rotate,
        LocalRotate,
        LocalRotateBy,
        Float,
        Color,
        Callback,
        Sequence
    };
    struct Child {
        Ticks at = 0;
        uint32_t slot = 0, gen = 0;  // 0: a callback
        std::function<void()> callback;
        bool done = false;
    };
    // What the tween pass reads every frame comes first, in one cache line; the
    // rest is read when a tween starts, completes or is built into a sequence.
    struct alignas(64) Rec {
        EntityId target;
        Ticks start = 0, delay = 0, duration = 0;
        glm::vec3 a{0.f}, b{0.f};
        uint32_t gen = 1;
        bool live : 1 = false;
        bool captured : 1 = false;
        bool inSequence : 1 = false;
        Kind kind = Kind::Callback;
        uint8_t ease = 0;        // an Ease, in a byte so the line above holds it
        bool awaited = false;    // a routine waits for it
        bool completed = false;  // a tween of a sequence that has completed
        bool fade = true;
        int axis = 0;
        int count = 0;  // jumps or vibrato
        glm::vec3 c{0.f};
        glm::quat qa{1, 0, 0, 0}, qb{1, 0, 0, 0};
        glm::vec4 ca{0.f}, cb{0.f};
        float fa = 0.f, fb = 0.f;
        float* fptr = nullptr;
        glm::vec4* cptr = nullptr;
        uint64_t seed = 0;
        std::function<void()> onComplete;
        std::vector<Child> children;  // sequences
        Ticks lastEnd = 0;            // sequences: end of the last appended entry
        Ticks lastStart = 0;
    };
private:
    friend class Tween;
    friend struct TweenAwaiter;
    friend int KillTweens(const Entity*, bool);
    friend struct TweenAccess;
    uint32_t Alloc(Kind kind, Entity* target, float seconds);
    Rec* Get(uint32_t slot, uint32_t gen);
    void Free(uint32_t slot);
    // Advances a tween to local time `local` (ticks since its own start);
    // returns true once complete. Completion callbacks run from here.
    bool Advance(uint32_t slot, Ticks local);
    void Apply(Rec& r, float t, Entity* target);
    void Capture(Rec& r, GameObject* go);
    void KillRec(uint32_t slot, bool complete);
    // A completed tween resumes the routines waiting for it.
    void Completed(uint32_t slot, uint32_t gen, bool awaited);

    // A tween in run order, with a copy of what a started plain tween needs
    // each frame, so the pass reads its record only when something happened to
    // it: edits, kills and sequences mark the slot in `touched_`. Slot 0 is a
    // hole, left by a tween gone in a pass that did not pack the list.
    struct Entry {
        uint32_t slot = 0, gen = 0;
        GameObject* object = nullptr;  // the target, looked up again only after a death
        Ticks begin = 0;
        Ticks span = 0;            // the duration; 0 while the fields below hold no copy of a running record
        glm::vec3 a{0.f}, d{0.f};  // start, and end minus start
        Kind kind = Kind::Callback;
        uint8_t ease = 0;
        int16_t jumps = 0;  // jumps: how many arcs (more go the long way), and their height
        float power = 0.f;
        bool copied() const { return span > 0; }
    };
    // How far through a copied entry is, part way through; false sends it the long way.
    bool StepCopied(const Entry& e, bool lookUp, float& u);
    // Eases copied entries `at` of `entries`, `u` through, back to back (their
    // long chains of sums overlap) and writes them after.
    static constexpr size_t kBatch = 16;
    static void EaseAndWrite(const Entry* entries, const uint32_t* at, const float* u, size_t n);
    // Copies a running plain tween's record into its entry.
    void CopyInto(Entry& e, const Rec& r, Entity* target);
    void Touch(uint32_t slot) { touched_[slot >> 6] |= uint64_t{1} << (slot & 63); }
    bool Touched(uint32_t slot) const { return (touched_[slot >> 6] >> (slot & 63)) & 1; }
    void Untouch(uint32_t slot) { touched_[slot >> 6] &= ~(uint64_t{1} << (slot & 63)); }
    // Keeps an entry of the pass at `w`, or drops it (a hole unless packing).
    void Keep(const Entry& e, bool keep, bool pack, size_t& w);

    std::vector<Rec> recs_;
    std::vector<uint32_t> free_;
    std::vector<Entry> order_;
    std::vector<uint64_t> touched_;  // a bit a slot
    size_t holes_ = 0;               // entries of order_ with slot 0
    size_t live_ = 0;
    uint64_t targetsAliveAt_ = 0;  // entity deaths when every copied target was last known alive
    bool inPass_ = false;          // Run is walking order_
    bool passCleared_ = false;     // and everything was cleared meanwhile
    Ticks now_ = 0;
};

}  // namespace pd
