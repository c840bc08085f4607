#include "platform/routine.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/sanitizer.h"

namespace pd {

// Blocks come in classes, 16 bytes apart up to 64 and 64 apart up to 4 KiB,
// each class a free list threaded through its blocks; larger frames, and every
// frame under a sanitizer (so it still sees a use after free), go straight to
// the heap. The lists grow 4 KiB at a time and only to the most routines of a
// size that were ever alive at once; their blocks are never given back.
#define PD_ROUTINE_POOL (!PD_ADDRESS_SANITIZER)

namespace {
// The smallest frames, the one-loop routines that come by the thousand, lie
// densely, as the routine pass touches every frame it resumes; larger sizes
// share coarser classes, so fewer first uses grow a list in play.
constexpr std::size_t kSmallStep = 16, kSmallMax = 64, kStep = 64, kLargest = 4096;
constexpr std::size_t kSmallClasses = kSmallMax / kSmallStep;
constexpr std::size_t kFrameClasses = kSmallClasses + (kLargest - kSmallMax) / kStep;
constexpr std::size_t kNoClass = SIZE_MAX;
constexpr std::size_t kChunkBytes = 4096;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) {
    if (!PD_ROUTINE_POOL || size == 0 || size > kLargest) return kNoClass;
    if (size <= kSmallMax) return (size - 1) / kSmallStep;
    return kSmallClasses + (size - kSmallMax - 1) / kStep;
}
std::size_t ClassBytes(std::size_t cls) {
    return cls < kSmallClasses ? (cls + 1) * kSmallStep : kSmallMax + (cls - kSmallClasses + 1) * kStep;
}
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    const std::size_t cls = FrameClass(size);
    if (cls == kNoClass) return ::operator new(size);
    if (FreeFrame* f = t_freeFrames[cls]) {
        t_freeFrames[cls] = f->next;
        return f;
    }
    // A field's spawners waking at once start several routines of a size: one allocation.
    const std::size_t block = ClassBytes(cls);
    const std::size_t count = std::max<std::size_t>(1, kChunkBytes / block);
    auto* chunk = static_cast<unsigned char*>(::operator new(block* count));
    for (std::size_t i = count - 1; i > 0; --i) {
        auto* f = reinterpret_cast<FreeFrame*>(chunk + i * block);
        f->next = t_freeFrames[cls];
        t_freeFrames[cls] = f;
    }
    return chunk;
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t cls = FrameClass(size);
    if (cls == kNoClass) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_freeFrames[cls];
    t_freeFrames[cls] = f;
}

RoutineScheduler::RoutineScheduler() {
    slots_.resize(1);  // slot 0 is "no routine"
    owners_.resize(1);
    extras_.resize(1);
    slots_.reserve(1024);
    owners_.reserve(1024);
    extras_.reserve(1024);
    order_.reserve(1024);
    tweenWaiters_.reserve(256);  // the first routines to wait for a tween must not grow it mid-frame
    current_ = this;
}

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
    if (current_ == this) current_ = nullptr;
}

bool RoutineScheduler::Running(uint32_t slot, uint32_t gen) const {
    return slot != 0 && slot < slots_.size() && slots_[slot].live() && slots_[slot].gen == gen &&
           !slots_[slot].stopRequested;
}

bool RoutineHandle::IsRunning() const {
    auto* s = RoutineScheduler::Current();
    return s && s->Running(slot_, gen_);
}

void RoutineHandle::Stop() const {
    if (auto* s = RoutineScheduler::Current()) s->Stop(*this);
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine, std::string_view name) {
    if (!routine) return {};
    GameObject* go = owner ? owner->gameObject() : nullptr;
    if (!go || !go->activeInHierarchy()) {
        log::Error("Coroutine couldn't be started because the game object '" + (go ? go->name() : std::string("?")) +
                   "' is inactive!");
        return {};  // the routine object destroys the unstarted body
    }
    uint32_t idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        owners_.emplace_back();
        extras_.emplace_back();
    }
    Routine::Handle h = routine.Release();
    h.promise().slot = idx;
    Slot& s = slots_[idx];
    Extra& x = extras_[idx];
    s.coroutine = h;
    owners_[idx] = owner->entityId();
    x.body = h.promise().body;
    s.executing = false;
    s.stopRequested = false;
    s.wait = WaitKind::None;
    x.name.assign(name.data(), name.size());
    uint32_t gen = s.gen;
    order_.push_back({idx, s.gen});
    ++live_;
    AddRef(owners_[idx]);
    if (x.body && !(x.body == owners_[idx])) AddRef(x.body);
    Resume(idx);  // runs up to the first wait
    return {idx, gen};
}

bool RoutineScheduler::Resume(uint32_t idx) {
    slots_[idx].executing = true;
    slots_[idx].wait = WaitKind::None;
    Routine::Handle h = slots_[idx].coroutine;
    h.resume();
    // The body may have started routines: slots_ can have moved. Nothing ends
    // a routine while it runs, only asks it to stop.
    Slot& s = slots_[idx];
    s.executing = false;
    if (!h.done() && !s.stopRequested) return true;
    Finish(idx);
    return false;
}

void RoutineScheduler::Finish(uint32_t idx) {
    Slot& s = slots_[idx];
    if (!s.live()) return;
    Extra& x = extras_[idx];
    Routine::Handle h = s.coroutine;
    DropRef(owners_[idx]);
    if (x.body && !(x.body == owners_[idx])) DropRef(x.body);
    s.coroutine = nullptr;
    s.stopRequested = false;
    x.condition = nullptr;
    x.name.clear();
    ++s.gen;
    --live_;
    free_.push_back(idx);
    // Destroying the frame runs the body's destructors, which may touch the
    // scheduler; the slot is already released.
    if (h) h.destroy();
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto* s = RoutineScheduler::Current();
    s->Suspend(h.promise().slot, RoutineScheduler::WaitKind::Until, 0);
    s->extras_[h.promise().slot].condition = condition;
}
void WaitForRoutine::await_suspend(Routine::Handle h) const {
    auto* s = RoutineScheduler::Current();
    s->Suspend(h.promise().slot, RoutineScheduler::WaitKind::Routine, 0);
    s->extras_[h.promise().slot].waitFor = routine;
}

void RoutineScheduler::AwaitTween(uint32_t idx, uint32_t tweenSlot, uint32_t tweenGen) {
    Suspend(idx, WaitKind::Tween, 0);
    Slot& s = slots_[idx];
    Extra& x = extras_[idx];
    x.tweenSlot = tweenSlot;
    x.tweenGen = tweenGen;
    s.tweenDied = false;
    // Last in the list: routines waiting for one tween resume in the order they began to wait.
    if (x.inTweenList) tweenWaiters_.erase(std::find(tweenWaiters_.begin(), tweenWaiters_.end(), idx));
    x.inTweenList = true;
    tweenWaiters_.push_back(idx);
}

void RoutineScheduler::TweenEnded(uint32_t tweenSlot, uint32_t tweenGen, bool completed) {
    // By index: a resumed routine may wait for another tween and join the list.
    for (size_t i = 0; i < tweenWaiters_.size();) {
        const uint32_t idx = tweenWaiters_[i];
        Slot& s = slots_[idx];
        Extra& x = extras_[idx];
        const bool waiting = s.live() && s.wait == WaitKind::Tween && !s.tweenDied;
        if (waiting && (x.tweenSlot != tweenSlot || x.tweenGen != tweenGen)) {
            ++i;
            continue;
        }
        tweenWaiters_.erase(tweenWaiters_.begin() + static_cast<std::ptrdiff_t>(i));
        x.inTweenList = false;
        if (!waiting) continue;  // ended or waiting for something else: only listed
        if (!completed) {
            s.tweenDied = true;  // ends in the routine pass, away from the tween's internals
            continue;
        }
        if (s.executing || s.stopRequested || !Entity::Lookup(owners_[idx])) continue;
        Resume(idx);
        i = 0;  // the resumed body may have changed the list; its matches are gone already
    }
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!Running(h.slot_, h.gen_)) return;
    Slot& s = slots_[h.slot_];
    if (s.executing) s.stopRequested = true;  // ends at its next wait
    else Finish(h.slot_);
}

void RoutineScheduler::AddRef(EntityId id) { refs_.Add(Key(id)); }
void RoutineScheduler::DropRef(EntityId id) { refs_.Drop(Key(id)); }

size_t RoutineScheduler::OwnerCounts::Find(uint64_t key) const {
    if (cells_.empty()) return kNone;
    const size_t mask = cells_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        if (cells_[i].count == 0) return kNone;
        if (cells_[i].key == key) return i;
    }
}

void RoutineScheduler::OwnerCounts::Grow() {
    std::vector<Cell> old;
    old.swap(cells_);
    cells_.resize(std::max<size_t>(64, old.size() * 2));
    shift_ = 64;
    for (size_t n = cells_.size(); n > 1; n >>= 1) --shift_;
    used_ = 0;
    for (const Cell& c : old)
        if (c.count) {
            Add(c.key);
            cells_[Find(c.key)].count = c.count;
        }
}

void RoutineScheduler::OwnerCounts::Add(uint64_t key) {
    if ((used_ + 1) * 2 > cells_.size()) Grow();
    const size_t mask = cells_.size() - 1;
    size_t i = Home(key);
    while (cells_[i].count != 0 && cells_[i].key != key) i = (i + 1) & mask;
    if (cells_[i].count == 0) {
        cells_[i].key = key;
        ++used_;
    }
    ++cells_[i].count;
}

void RoutineScheduler::OwnerCounts::Drop(uint64_t key) {
    size_t i = Find(key);
    if (i == kNone || --cells_[i].count != 0) return;
    --used_;
    // Close the gap: pull back every later entry of the run that may not sit past it.
    const size_t mask = cells_.size() - 1;
    for (size_t j = (i + 1) & mask; cells_[j].count != 0; j = (j + 1) & mask) {
        const size_t home = Home(cells_[j].key);
        const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        cells_[i] = cells_[j];
        cells_[j].count = 0;
        i = j;
    }
    cells_[i].count = 0;
}

void RoutineScheduler::StopIf(EntityId id, bool bodyToo, std::string_view name, bool byName) {
    if (live_ == 0 || !refs_.Has(Key(id))) return;
    for (size_t i = 0; i < order_.size(); ++i) {
        auto [idx, gen] = order_[i];
        Slot& s = slots_[idx];
        if (!s.live() || s.gen != gen) continue;
        if (!(owners_[idx] == id || (bodyToo && extras_[idx].body == id))) continue;
        if (byName && extras_[idx].name != name) continue;
        if (s.executing) s.stopRequested = true;
        else Finish(idx);
    }
}

void RoutineScheduler::StopByName(const Behaviour* owner, std::string_view name) {
    if (owner) StopIf(owner->entityId(), false, name, true);
}
void RoutineScheduler::StopOwnedBy(const Behaviour* owner) {
    if (owner) StopIf(owner->entityId(), false, {}, false);
}
void RoutineScheduler::StopTouching(const Behaviour* b) {
    if (b) StopIf(b->entityId(), true, {}, false);
}

void RoutineScheduler::StopEverything() {
    for (size_t i = 0; i < order_.size(); ++i) {
        auto [idx, gen] = order_[i];
        Slot& s = slots_[idx];
        if (!s.live() || s.gen != gen) continue;
        if (s.executing) s.stopRequested = true;
        else Finish(idx);
    }
    if (live_ == 0) {
        order_.clear();
        if (inPass_) passCleared_ = true;
    }
}

void RoutineScheduler::Run() {
    // One walk resumes what is due and packs the routines still running, in
    // start order; one that a later routine stops in this pass leaves a stale
    // entry for the next pass to drop. Routines started meanwhile are appended
    // after n and run from the next pass.
    const size_t n = order_.size();
    size_t w = 0;
    inPass_ = true;
    passCleared_ = false;
    // Something died since the owners were last seen alive: look at every one in this pass.
    const uint64_t deaths = g_entityDeaths;
    const bool lookAtOwners = deaths != ownersAliveAt_;
    bool ownersAlive = true;
    for (size_t i = 0; i < n; ++i) {
        const Entry e = order_[i];
        const Slot& s = slots_[e.slot];
        if (s.gen != e.gen) continue;  // ended: its slot's generation moved on
        if (lookAtOwners && !Entity::Lookup(owners_[e.slot])) ownersAlive = false;
        // The waits nearly every routine is on: a frame and a time, both due from the frame's clock.
        if (s.wait <= WaitKind::Time && !s.executing && !s.stopRequested) {
            if (frame_ < s.minFrame || now_ < s.wakeTick) {
                Keep(w, i);
                continue;
            }
        } else if (!DueSlow(e.slot)) {
            if (passCleared_) break;
            if (slots_[e.slot].gen == e.gen) Keep(w, i);
            continue;
        }
        // Due. A condition may have started routines: slots_ can have moved.
        bool running = false;
        if (g_entityDeaths != ownersAliveAt_ && !Entity::Lookup(owners_[e.slot]))
            Finish(e.slot);  // owner gone without telling us
        else running = Resume(e.slot);
        if (passCleared_) break;
        if (running) Keep(w, i);
    }
    inPass_ = false;
    // Everything was stopped (the scene went): order_ holds only what started since.
    if (passCleared_) return;
    // Routines started meanwhile had live owners then; one that died since counts as a death.
    if (lookAtOwners && ownersAlive && g_entityDeaths == deaths) ownersAliveAt_ = deaths;
    for (size_t i = n; i < order_.size(); ++i) {
        const Entry e = order_[i];
        if (slots_[e.slot].gen == e.gen) order_[w++] = e;
    }
    order_.resize(w);
}

bool RoutineScheduler::DueSlow(uint32_t idx) {
    Slot& s = slots_[idx];
    // One running further up the stack, or stopped while it ran, waits as it is.
    if (s.executing || s.stopRequested) return false;
    switch (s.wait) {
        case WaitKind::Frame:
        case WaitKind::Time: return frame_ >= s.minFrame && now_ >= s.wakeTick;
        case WaitKind::Until: return frame_ >= s.minFrame && (!extras_[idx].condition || extras_[idx].condition());
        case WaitKind::Routine: return !extras_[idx].waitFor.IsRunning();
        case WaitKind::Tween:
            // Resumed by the tween's completion; here only to end when it died.
            if (s.tweenDied) Finish(idx);
            return false;
        case WaitKind::None: return false;
    }
    return false;
}

size_t RoutineScheduler::RunningCount() const { return live_; }

}  // namespace pd
