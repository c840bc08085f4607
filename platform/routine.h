// Timed routines: C++20 coroutines on game time.
//
//   Routine Catch(Ref<GameObject> visitor) {
//       co_await Wait(0.5f);
//       if (!visitor) co_return;   // handles only across a wait
//       ...
//   }
//   RoutineHandle h = StartCoroutine(Catch(visitor));
//
// Starting runs the body at once up to its first wait; every wait, 0 s
// included, yields at least one frame. The behaviour that starts a routine owns
// it: the routine ends when its owner's object is deactivated (at once) or
// destroyed (end of frame), never when the behaviour is only disabled.
//
// Waits: Wait(seconds), NextFrame(), WaitUntil{condition} (checked in each
// routine pass from the next frame on; resumes in the first pass it holds),
// WaitForRoutine{handle}, and a tween: `co_await DoMove(...)` resumes right
// where the tween completes (see platform/tween.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/coro.h"
#include "platform/game_time.h"
#include "platform/object.h"

namespace pd {

// Routine bodies live in recycled blocks, so starting a routine in steady
// play costs no heap allocation once a block of its size has been used.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;

class Routine {
public:
    struct promise_type {
        static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { FreeRoutineFrame(frame, size); }

        uint32_t slot = 0;
        EntityId body;  // the behaviour whose member function this is, if any

        promise_type() = default;
        template <class B, class... A>
        requires std::is_base_of_v<Behaviour, std::remove_cvref_t<B>>
        explicit promise_type(B& self, A&&...) : body(static_cast<Entity&>(self).entityId()) {}

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    Handle h_ = nullptr;
};

// A started routine. Independent of every other handle; stopping a finished or
// stale one does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(uint32_t slot, uint32_t gen) : slot_(slot), gen_(gen) {}
    // Started and neither finished nor cut short.
    bool IsRunning() const;
    bool IsFinished() const { return !IsRunning(); }
    void Stop() const;
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class RoutineScheduler;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// ---- waits
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitForFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitForRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitForSeconds Wait(float seconds) { return {seconds}; }
inline WaitForFrame NextFrame() { return {}; }

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Behaviour* owner, Routine routine, std::string_view name = {});
    void Stop(RoutineHandle h);
    void StopByName(const Behaviour* owner, std::string_view name);
    void StopOwnedBy(const Behaviour* owner);
    // Owner or body gone: neither may run again.
    void StopTouching(const Behaviour* b);
    void StopEverything();

    // The clock a wait starts from; set at the top of every frame.
    void SetClock(int64_t frame, Ticks now) {
        frame_ = frame;
        now_ = now;
    }
    // The routine pass of a frame.
    void Run();
    size_t RunningCount() const;

    static RoutineScheduler* Current() { return current_; }

private:
    friend class RoutineHandle;
    friend struct WaitForSeconds;
    friend struct WaitForFrame;
    friend struct WaitUntil;
    friend struct WaitForRoutine;
    enum class WaitKind : uint8_t { Frame, Time, Until, Routine, Tween, None };  // the pass tests the first two first
    // What the routine pass reads for every routine, two to a cache line; the
    // owner, read when one is due, lies in owners_, and the rest, read when a
    // routine starts, ends or waits on something else, in extras_.
    struct alignas(32) Slot {
        Routine::Handle coroutine = nullptr;  // none while the slot is free
        Ticks wakeTick = 0;
        int64_t minFrame = 0;
        uint32_t gen = 1;
        WaitKind wait = WaitKind::None;
        bool executing = false;
        bool stopRequested = false;
        bool tweenDied = false;  // the tween waited for ended without completing
        bool live() const { return static_cast<bool>(coroutine); }
    };
    struct Extra {
        EntityId body;
        std::function<bool()> condition;
        std::string name;
        RoutineHandle waitFor;
        uint32_t tweenSlot = 0, tweenGen = 0;  // the tween waited for
        bool inTweenList = false;              // listed in tweenWaiters_
    };
    void Suspend(uint32_t slot, WaitKind kind, Ticks wakeTick);
    bool Resume(uint32_t slot);  // whether it still runs
    bool DueSlow(uint32_t slot);
    void Finish(uint32_t slot);
    void StopIf(EntityId id, bool bodyToo, std::string_view name, bool byName);
    bool Running(uint32_t slot, uint32_t gen) const;

    friend struct TweenAwaiter;
    // A tween's end, from the tween manager: a completed tween resumes the
    // routines waiting for it at once, in the order they began to wait; one
    // that died marks them to end in the next routine pass.
    friend class TweenManager;
    void AwaitTween(uint32_t routineSlot, uint32_t tweenSlot, uint32_t tweenGen);
    void TweenEnded(uint32_t tweenSlot, uint32_t tweenGen, bool completed);

    std::vector<Slot> slots_;
    std::vector<EntityId> owners_;  // by slot, beside slots_
    std::vector<Extra> extras_;     // by slot, beside slots_
    std::vector<uint32_t> free_;
    std::vector<uint32_t> tweenWaiters_;  // slots that wait, or lately waited, for a tween
    struct Entry {
        uint32_t slot, gen;
    };
    std::vector<Entry> order_;  // started routines in start order (stale entries skipped)
    // Packs entry i at w; until a routine ends, every entry already is where it belongs.
    void Keep(size_t& w, size_t i) {
        if (w != i) order_[w] = order_[i];
        ++w;
    }
    size_t live_ = 0;
    bool inPass_ = false;       // Run is walking order_
    bool passCleared_ = false;  // and everything was stopped meanwhile
    // Live routines per owner or body (keyed by entity id, never by address),
    // so hiding or destroying an object without routines costs nothing. Open
    // addressing in one array, so counting owners in and out allocates nothing
    // once it has room for the most owners seen.
    class OwnerCounts {
    public:
        void Add(uint64_t key);
        void Drop(uint64_t key);
        bool Has(uint64_t key) const { return Find(key) != kNone; }

    private:
        static constexpr size_t kNone = SIZE_MAX;
        struct Cell {
            uint64_t key = 0;
            uint32_t count = 0;  // 0: empty
        };
        std::vector<Cell> cells_;
        size_t used_ = 0;
        int shift_ = 64;  // 64 - log2 of the cell count: the product's top bits pick the cell
        size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
        size_t Find(uint64_t key) const;
        void Grow();
    };
    OwnerCounts refs_;
    static uint64_t Key(EntityId id) { return (uint64_t{id.slot} << 32) | id.gen; }
    void AddRef(EntityId id);
    void DropRef(EntityId id);
    // Entity deaths counted when every routine's owner was last seen alive:
    // while no entity has died since, a due routine's owner needs no lookup.
    uint64_t ownersAliveAt_ = 0;
    int64_t frame_ = 0;
    Ticks now_ = 0;
    static inline RoutineScheduler* current_ = nullptr;
};

// The waits every frame's routines end on, inline: a resume is a few stores.
inline void RoutineScheduler::Suspend(uint32_t idx, WaitKind kind, Ticks wakeTick) {
    Slot& s = slots_[idx];
    s.wait = kind;
    s.wakeTick = wakeTick;
    s.minFrame = frame_ + 1;
}
inline void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto* s = RoutineScheduler::Current();
    s->Suspend(h.promise().slot, RoutineScheduler::WaitKind::Time, s->now_ + SecondsToTicks(seconds));
}
inline void WaitForFrame::await_suspend(Routine::Handle h) const {
    auto* s = RoutineScheduler::Current();
    s->Suspend(h.promise().slot, RoutineScheduler::WaitKind::Frame, 0);
}

}  // namespace pd
