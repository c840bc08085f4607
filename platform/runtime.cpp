/*
 * Drives the game frame by frame: it advances the clock, runs behaviour callbacks, systems,
 * tweens, delayed calls and routines in a fixed order, then frees destroyed objects and changes
 * scenes at the end. Objects are owned by the scene's flat list, while parents, children and roots
 * are bare pointers beside it. Waking an object files its behaviours in the update lists, which
 * hold them in wake order and skip those not yet started. Destroy and LoadScene only record a
 * request that the end of the frame carries out. The same state can be walked in a set order to
 * hash it.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>

#include "platform/log.h"

namespace pd {

namespace {
// The latest Runtime constructed. Time falls back to fixed answers while this is null, so game
// code may ask for the time before a runtime exists or after it is gone.
Runtime* g_runtime = nullptr;
}

Runtime* Runtime::Current() { return g_runtime; }

// ---------------------------------------------------------------- time
Ticks Time::ticks() { return g_runtime ? g_runtime->ticks() : 0; }
// Converted from the whole tick count instead of being summed frame by frame, so rounding errors
// do not build up over a long run.
float Time::time() { return static_cast<float>(TicksToSeconds(ticks())); }
float Time::deltaTime() { return g_runtime ? g_runtime->deltaTime() : static_cast<float>(TicksToSeconds(kFrameTicks)); }
float Time::fixedDeltaTime() { return static_cast<float>(TicksToSeconds(kFixedStepTicks)); }
int64_t Time::frameCount() { return g_runtime ? g_runtime->frameCount() : 0; }

// Stops at 0.9 until the scene is built. With 4 frames in total and 1 left, f is 0.75 and the
// result 0.675; with none left but activation held back it stays at 0.9, and jumps to 1 once done_
// is set.
float AsyncLoad::progress() const {
    if (done_) return 1.f;
    float f = framesTotal_ > 0 ? 1.f - static_cast<float>(framesLeft_) / static_cast<float>(framesTotal_) : 1.f;
    return 0.9f * f;
}

// ---------------------------------------------------------------- scene ownership
void Scene::Adopt(std::unique_ptr<GameObject> o) {
    // The object remembers its place in owned_, which lets Release find it without a search. The
    // index is taken before the push, so it is the place the object is about to get.
    o->scene_ = this;
    o->ownedIndex_ = owned_.size();
    owned_.push_back(std::move(o));
}

// Takes the object out by moving the last one into its place, so the order of owned_ is not kept.
// Releasing index 1 of 4 moves the object at 3 to 1 and rewrites its ownedIndex_ to 1. An object
// that is not at its recorded place yields null and changes nothing.
std::unique_ptr<GameObject> Scene::Release(GameObject* o) {
    size_t i = o->ownedIndex_;
    if (i >= owned_.size() || owned_[i].get() != o) return nullptr;
    std::unique_ptr<GameObject> out = std::move(owned_[i]);
    // When the object is itself the last, its entry has just been emptied, and writing ownedIndex_
    // through it would go through a null pointer.
    if (i + 1 != owned_.size()) {
        owned_[i] = std::move(owned_.back());
        owned_[i]->ownedIndex_ = i;
    }
    owned_.pop_back();
    return out;
}

// ---------------------------------------------------------------- runtime
Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    // Runtime::Current() and Time answer from this runtime from here on, though the rest of it is
    // still being set up.
    g_runtime = this;
    TypeRegistry::Get().Resolve();
    for (const TypeInfo* t : TypeRegistry::Get().All())
        for (const StaticInfo& st : t->statics) statics_.push_back(&st);
    // WalkState visits the statics in this order, so sorting by name keeps the state hash
    // independent of the order in which types were registered.
    std::sort(statics_.begin(), statics_.end(),
              [](const StaticInfo* a, const StaticInfo* b) { return a->name < b->name; });
    ResetStatics();
    content_ = std::make_unique<Content>(options_.root);
    GameRandom().Seed(options_.seed);
    // A generator of its own, started from a different seed: draws made for looks do not move
    // GameRandom, whose state is part of the state hash.
    VisualRandom().Seed(options_.seed ^ 0x9e3779b97f4a7c15ULL);
    behaviours_.reserve(1024);
    pendingStarts_.reserve(256);
    invokes_.reserve(64);
}

Runtime::~Runtime() {
    // The scene goes first, while systems, tweens and content still exist, because unloading runs
    // OnDestroy calls and tells every system about it.
    UnloadScene();
    routines_.StopEverything();
    tweens_.Clear();
    systems_.clear();
    ownedSystems_.clear();
    content_.reset();
    // A runtime constructed later has taken over the pointer and must keep it.
    if (g_runtime == this) g_runtime = nullptr;
}

void Runtime::AddSystem(System* s) {
    systems_.push_back(s);
    // A system made while the list is being walked joins at the end and
    // takes its place in the order once the walk is over.
    if (walkingSystems_ > 0) systemsUnsorted_ = true;
    else SortSystems();
}
void Runtime::SortSystems() {
    // Stable, so systems with equal Order() run in the order they were added.
    std::stable_sort(systems_.begin(), systems_.end(), [](System* a, System* b) { return a->Order() < b->Order(); });
    systemsUnsorted_ = false;
}

template <class F>
void Runtime::ForEachSystem(F&& f) {
    // A count and not a flag, since a system may start another walk from inside this one. Only the
    // outermost walk sorts at its end; sorting earlier would shift entries under an index still in
    // use, skipping some systems and repeating others.
    ++walkingSystems_;
    for (size_t i = 0; i < systems_.size(); ++i) f(systems_[i]);  // by index: the list may grow
    if (--walkingSystems_ == 0 && systemsUnsorted_) SortSystems();
}

void Runtime::RemoveSystem(System* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

void Runtime::Frame() {
    // Counts paused frames too, while now_ stands still during them. Timed waits and delayed calls
    // therefore do not come due because of time spent paused.
    ++frame_;
    if (paused_) {
        PausedFrame();
        return;
    }
    now_ += kFrameTicks;
    // The clocks are set before hooks and callbacks run, so a wait or tween begun anywhere in this
    // frame is measured from this frame's time.
    routines_.SetClock(frame_, now_);
    tweens_.SetNow(now_);
    for (size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i]();  // a hook may add hooks

    // Starts what was woken since the last frame, so that it takes part in this frame's fixed
    // steps. The second call, after those steps, does the same for behaviours they woke, ahead of
    // Update.
    RunPendingStarts();
    fixedAccumulator_ += kFrameTicks;
    int steps = 0;
    // What is left over carries into the next frame. If a frame were 5 ticks and a step 2, the
    // first frame would run two steps and keep 1, and the next would have 6 and run three, as long
    // as the cap allows it.
    while (fixedAccumulator_ >= kFixedStepTicks && steps < kMaxFixedStepsPerFrame) {
        RunFixedStep();
        fixedAccumulator_ -= kFixedStepTicks;
        ++steps;
    }
    // The remainder keeps the rhythm of the steps: with a step of 2, a backlog of 7 becomes 1
    // instead of 0.
    if (fixedAccumulator_ >= kFixedStepTicks) fixedAccumulator_ %= kFixedStepTicks;  // capped: drop the backlog
    RunPendingStarts();
    DispatchUpdate(0);
    const float dt = static_cast<float>(TicksToSeconds(kFrameTicks));
    ForEachSystem([dt](System* sys) { sys->FrameStep(dt); });
    // Tweens run before routines, so a routine whose tween died here is ended by the routine pass
    // of this same frame.
    tweens_.Run();
    RunInvokes();
    routines_.Run();
    DispatchUpdate(1);
    ForEachSystem([](System* sys) { sys->EndOfFrame(); });
    // Objects destroyed during the frame stay usable up to this point, after the last callbacks of
    // behaviours and systems.
    RunDestroys();

    // Only unpaused frames count, the one of the request included. With 3 load frames, a request
    // made in Update of frame 10 leaves 2, then 1, and the scene is built at the end of frame 12.
    // At zero the load waits there until activation is allowed.
    if (async_ && !async_->done_) {
        if (async_->framesLeft_ > 0) --async_->framesLeft_;
        if (async_->framesLeft_ == 0 && async_->allowSceneActivation) {
            std::string err;
            bool ok = BuildScene(async_->path_, async_->target_, &err);
            // Set on failure as well, so a broken scene is not tried again each frame. The
            // completion callback is called only when the build succeeded.
            async_->done_ = true;
            if (!ok) {
                lastLoadError_ = err;
            } else if (async_->completed_) {
                // Moved out before the call because the callback may begin another asynchronous
                // load, which replaces async_ and would destroy the function while it runs.
                auto fn = std::move(async_->completed_);
                fn();
            }
        }
    }
    // Comes after the asynchronous load, so a LoadScene asked for during this frame has the last
    // word.
    if (switchPending_) SwitchScene();
}

void Runtime::PausedFrame() {
    routines_.SetClock(frame_, now_);
    for (size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i]();
    // No starts run while paused, so a behaviour first enabled during a pause gets no Update until
    // a normal frame has started it.
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updaters_[i].get();
        if (b && b->started_ && b->isActiveAndEnabled() && b->UpdatesWhilePaused()) b->Update();
    }
    RunDestroys();
    if (switchPending_) SwitchScene();
}

void Runtime::RunPendingStarts() {
    // The size is read anew each time: a behaviour woken by another's Start is started in this
    // same pass. Entries are Refs, so one destroyed while it waited reads as null.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i].get();
        if (!b) continue;
        // Cleared before the checks, so a behaviour that is inactive now can be queued again by
        // EnableBehaviour.
        b->startQueued_ = false;
        if (b->started_ || !b->isActiveAndEnabled()) continue;  // queued again when enabled
        // Set before the call, so a Start that disables and enables its own behaviour does not
        // queue a second one.
        b->started_ = true;
        b->Start();
    }
    pendingStarts_.clear();
}

void Runtime::RunFixedStep() {
    inFixed_ = true;
    // Behaviours woken during the step join the end of the list and are left for a later one.
    // Going by index matters because that growth can move the list's storage.
    const size_t n = fixedUpdaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = fixedUpdaters_[i].get();
        if (b && b->started_ && b->isActiveAndEnabled()) b->FixedUpdate();
    }
    const float dt = static_cast<float>(TicksToSeconds(kFixedStepTicks));
    ForEachSystem([dt](System* sys) { sys->FixedStep(dt); });
    inFixed_ = false;
}

void Runtime::DispatchUpdate(int which) {
    // 0 selects Update, any other value LateUpdate. A behaviour spawned by an Update gets neither
    // in this frame, as it is not started until the next RunPendingStarts.
    auto& list = which == 0 ? updaters_ : lateUpdaters_;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i].get();
        if (!b || !b->started_ || !b->isActiveAndEnabled()) continue;
        if (which == 0) b->Update();
        else b->LateUpdate();
    }
}

// ---------------------------------------------------------------- activation
void Runtime::EnableBehaviour(Behaviour* b) {
    // enabledCalled_ pairs the calls: OnEnable is not repeated without an OnDisable between. It is
    // set before the callback, so a nested enable returns at once.
    if (b->enabledCalled_) return;
    b->enabledCalled_ = true;
    b->OnEnable();
    // Asked again after OnEnable, which may have disabled the behaviour or hidden its object.
    // startQueued_ keeps it from being listed twice when it is toggled before its start.
    if (!b->started_ && !b->startQueued_ && b->isActiveAndEnabled()) {
        b->startQueued_ = true;
        pendingStarts_.push_back(b);
    }
}

void Runtime::DisableBehaviour(Behaviour* b) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    b->OnDisable();
}

void Runtime::Built(GameObject* x) {
    // Reaches inactive objects too, and comes before any Awake of the new copy or scene.
    for (auto& c : x->components_)
        if (c->IsBehaviour()) static_cast<Behaviour*>(c.get())->OnBuilt();
}

void Runtime::ActivateRec(GameObject* x) {
    // Wakes an object's components in order, then its children. Each behaviour gets Awake and
    // OnEnable before the next component is touched. Callbacks may add components or children or
    // hide the object, hence loops by index and the repeated checks of activeInHierarchy_.
    x->activeInHierarchy_ = true;
    x->awaitingWake_ = false;
    for (size_t i = 0; i < x->components_.size(); ++i) {
        if (!x->activeInHierarchy_) return;  // a callback hid it again
        Component* c = x->components_[i].get();
        if (c->IsBehaviour()) {
            auto* b = static_cast<Behaviour*>(c);
            if (!b->awoken_) {
                // Awake runs once in a behaviour's life, and only here does it join the lists,
                // which gives updates their wake order. Without type information nothing tells
                // which callbacks it has, so it joins all three.
                b->awoken_ = true;
                behaviours_.push_back(b);
                const TypeInfo* t = b->type();
                if (!t || t->hasUpdate) updaters_.push_back(b);
                if (!t || t->hasFixedUpdate) fixedUpdaters_.push_back(b);
                if (!t || t->hasLateUpdate) lateUpdaters_.push_back(b);
                b->Awake();
                // Awake may have hidden the object, and OnEnable must not follow then.
                if (!x->activeInHierarchy_) return;
            }
            if (b->enabled_) EnableBehaviour(b);
        } else {
            c->awoken_ = true;
            c->OnActiveChanged(true);
        }
    }
    for (size_t i = 0; i < x->children_.size(); ++i) {
        GameObject* ch = x->children_[i];
        if (!x->activeInHierarchy_) return;
        // An active child was already woken by some callback, unless awaitingWake_ shows that
        // loading merely marked it active and its creation calls are still due.
        if (ch->activeSelf_ && (!ch->activeInHierarchy_ || ch->awaitingWake_)) ActivateRec(ch);
    }
}

// The whole scene counts as active before its first creation call, so a lookup
// from Awake finds objects later in the tree; their own calls come in turn.
void Runtime::MarkActiveForLoad(GameObject* x) {
    x->activeInHierarchy_ = true;
    x->awaitingWake_ = true;
    for (GameObject* ch : x->children_)
        if (ch->activeSelf_) MarkActiveForLoad(ch);
}

void Runtime::DeactivateRec(GameObject* x) {
    if (!x->activeInHierarchy_) return;
    // Cleared before the callbacks, so an ActivateRec still working on this object further up the
    // stack sees it and stops. activeSelf_ is left alone, which lets children come back together
    // with their parent.
    x->activeInHierarchy_ = false;
    x->awaitingWake_ = false;
    for (size_t i = 0; i < x->components_.size(); ++i) {
        Component* c = x->components_[i].get();
        if (c->IsBehaviour()) {
            auto* b = static_cast<Behaviour*>(c);
            DisableBehaviour(b);
            // Ends routines this behaviour started, even if it was already disabled. Routines that
            // merely run its code for another owner go on; DestroyNow ends those as well.
            routines_.StopOwnedBy(b);
        } else if (c->awoken_) {
            c->OnActiveChanged(false);
        }
    }
    for (size_t i = 0; i < x->children_.size(); ++i) DeactivateRec(x->children_[i]);
}

void Runtime::OnBecameActive(GameObject* o) {
    // An object outside any scene is a template and is never woken. One below an inactive parent
    // waits until ActivateRec reaches it through that parent.
    if (!o->scene_ || !o->activeSelf_) return;
    if (o->parent_ && !o->parent_->activeInHierarchy_) return;
    ActivateRec(o);
}

void Runtime::OnBecameInactive(GameObject* o) { DeactivateRec(o); }

// ---------------------------------------------------------------- creation and destruction
GameObject* Runtime::CreateObject(std::string name, GameObject* parent) {
    if (!scene_) scene_ = std::make_unique<Scene>();
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* o = owned.get();
    scene_->Adopt(std::move(owned));
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    else scene_->roots_.push_back(o);
    OnBecameActive(o);
    return o;
}

GameObject* Runtime::Clone(const GameObject* original, GameObject* parent, const glm::vec3* pos, const glm::quat* rot) {
    if (!original) return nullptr;
    if (!scene_) scene_ = std::make_unique<Scene>();
    std::vector<GameObject*> src;
    // Works in passes: copy objects and components, rebuild the hierarchy, redirect references,
    // and only then wake the copy. Before the redirect, a copied component may still refer to the
    // original's objects.
    const_cast<GameObject*>(original)->CollectSubtree(src);
    std::vector<GameObject*> dst;
    dst.reserve(src.size());
    RemapTable remap;
    for (GameObject* s : src) {
        auto owned = std::make_unique<GameObject>(s->name_);
        GameObject* d = owned.get();
        d->tag_ = s->tag_;
        d->layer_ = s->layer_;
        d->activeSelf_ = s->activeSelf_;
        d->localPos_ = s->localPos_;
        d->localRot_ = s->localRot_;
        d->localScale_ = s->localScale_;
        // Maps each original's entity slot to its copy's id, for objects and components alike.
        remap[s->entityId().slot] = d->entityId();
        for (auto& c : s->components_) {
            const TypeInfo* t = c->type();
            if (!t || !t->clone) continue;  // not declared: not copied
            std::unique_ptr<Entity> e = t->clone(*c);
            auto* comp = static_cast<Component*>(e.release());
            comp->type_ = t;
            remap[c->entityId().slot] = comp->entityId();
            comp->owner_ = d;
            d->components_.push_back(std::unique_ptr<Component>(comp));
        }
        scene_->Adopt(std::move(owned));
        dst.push_back(d);
    }
    // Hierarchy of the copy mirrors the original's.
    for (size_t i = 0; i < src.size(); ++i) {
        for (GameObject* ch : src[i]->children_) {
            // Every child is in the collected subtree, so the table has an entry for it. src and
            // dst run in parallel: dst[i] is the copy of src[i].
            GameObject* dc = static_cast<GameObject*>(Entity::Lookup(remap[ch->entityId().slot]));
            dc->parent_ = dst[i];
            dst[i]->children_.push_back(dc);
        }
    }
    // References into the copied subtree now point into the copy.
    for (GameObject* d : dst)
        for (auto& c : d->components_) {
            // type() cannot be null here, as components without one were not copied.
            c->type()->ForEachField([&](const Field& f) {
                if (f.remap) f.remap(c.get(), remap);
            });
            c->OnAttach();
        }
    for (GameObject* d : dst) Built(d);
    // Relies on CollectSubtree listing the subtree's root first.
    GameObject* root = dst.front();
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root);
    } else {
        scene_->roots_.push_back(root);
        // Placed before it is woken, so Awake already sees the final position. Under a parent, the
        // copy keeps the original's local placement instead.
        if (pos) root->localPos_ = *pos;
        if (rot) root->localRot_ = *rot;
    }
    OnBecameActive(root);
    return root;
}

GameObject* Runtime::Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation) {
    return Clone(original, nullptr, &position, &rotation);
}
GameObject* Runtime::Instantiate(const GameObject* original, GameObject* parent) {
    return Clone(original, parent, nullptr, nullptr);
}
GameObject* Runtime::Instantiate(const GameObject* original) {
    if (!original) return nullptr;
    // The local values become those of a scene root. An original at (1, 0, 0) under a parent at
    // (5, 0, 0) is copied to (1, 0, 0).
    glm::vec3 p = original->localPosition();
    glm::quat q = original->localRotation();
    return Clone(original, nullptr, &p, &q);
}

void Runtime::Destroy(GameObject* o) {
    if (!o || o->destroyPending_) return;
    if (!o->scene_) {
        log::Error("Destroying a template is not permitted: '" + o->name() + "'");
        return;
    }
    std::vector<GameObject*> sub;
    o->CollectSubtree(sub);
    // The whole subtree is marked but only its top is queued, so destroying a child of an object
    // already queued adds nothing.
    for (GameObject* x : sub) x->destroyPending_ = true;
    pendingDestroys_.push_back(o);
}

void Runtime::RunDestroys() {
    if (pendingDestroys_.empty()) return;
    // Objects that an OnDestroy queues are handled in this same pass. An entry freed along with an
    // earlier one reads as null and is passed over.
    for (size_t i = 0; i < pendingDestroys_.size(); ++i)
        if (GameObject* o = pendingDestroys_[i].get()) DestroyNow(o);
    pendingDestroys_.clear();
    Compact(behaviours_);
    Compact(updaters_);
    Compact(fixedUpdaters_);
    Compact(lateUpdaters_);
}

// Forgets behaviours that are gone, keeping creation order.
void Runtime::Compact(std::vector<Ref<Behaviour>>& list) {
    size_t w = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[w++] = list[i];
    list.resize(w);
}

void Runtime::DestroyNow(GameObject* o) {
    std::vector<GameObject*> sub;
    o->CollectSubtree(sub);
    for (GameObject* x : sub) {
        x->destroyPending_ = true;
        // Remembered because the flag is cleared before the callbacks; components other than
        // behaviours hear of the change only if the object was active.
        bool wasActive = x->activeInHierarchy_;
        x->activeInHierarchy_ = false;
        for (auto& c : x->components_) {
            if (c->IsBehaviour()) {
                auto* b = static_cast<Behaviour*>(c.get());
                DisableBehaviour(b);
            } else if (wasActive && c->awoken_) {
                c->OnActiveChanged(false);
            }
        }
        for (auto& c : x->components_) {
            if (c->IsBehaviour()) {
                auto* b = static_cast<Behaviour*>(c.get());
                // A behaviour that never woke gets no OnDestroy, and destroyed_ keeps the call
                // from being made twice.
                if (b->awoken_ && !b->destroyed_) {
                    b->destroyed_ = true;
                    b->OnDestroy();
                }
                // Also ends routines owned by others whose body is a member function of this
                // behaviour, since they would resume on an object that is gone.
                routines_.StopTouching(b);
            }
            c->OnRemoved();
        }
    }
    // Only the top needs unlinking from its surroundings, as everything below it is freed too.
    if (o->parent_) {
        auto& sib = o->parent_->children_;
        auto it = std::find(sib.begin(), sib.end(), o);
        if (it != sib.end()) sib.erase(it);
        o->parent_ = nullptr;
    } else if (o->scene_) {
        auto& roots = o->scene_->roots_;
        auto it = std::find(roots.begin(), roots.end(), o);
        if (it != roots.end()) roots.erase(it);
    }
    // Children first, so no object outlives... nothing: each is freed on its own.
    for (auto it = sub.rbegin(); it != sub.rend(); ++it) {
        GameObject* x = *it;
        x->children_.clear();
        if (x->scene_) {
            std::unique_ptr<GameObject> gone = x->scene_->Release(x);
            gone.reset();
        }
    }
}

GameObject* Runtime::FindWithTag(std::string_view tag) const {
    // The first match in tree order wins; the walk still visits the remaining objects.
    GameObject* found = nullptr;
    if (scene_)
        scene_->ForEach([&](GameObject* o) {
            if (!found && o->activeInHierarchy() && o->tag() == tag) found = o;
        });
    return found;
}

void Runtime::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    if (scene_)
        scene_->ForEach([&](GameObject* o) {
            if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
        });
}

GameObject* Runtime::Find(std::string_view path) const {
    if (!scene_) return nullptr;
    // For "A/B/C" the roots named A are tried in turn with "B/C", so a root lacking that path does
    // not hide a later one of the same name. Without a slash, npos makes the whole path the root's
    // name.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : scene_->roots()) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (GameObject* o = r->Find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

// ---------------------------------------------------------------- delayed calls
void Runtime::Invoke(Behaviour* b, std::string_view method, float seconds) {
    if (!b) return;
    const OpInfo* op = b->type() ? b->type()->FindOp(method) : nullptr;
    if (!op) {
        log::Error("Trying to Invoke method: " + b->TypeName() + "." + std::string(method) + " couldn't be called.");
        return;
    }
    Invocation inv;
    inv.target = b;
    inv.op = op;
    inv.due = now_ + SecondsToTicks(seconds);
    // Even a delay of 0 waits for the next frame: issued in frame 10, the call is refused by that
    // frame's RunInvokes and made in frame 11 at the earliest.
    inv.issuedFrame = frame_;
    invokes_.push_back(std::move(inv));
}

void Runtime::CancelInvoke(const Behaviour* b, std::string_view method) {
    // Only marks the entries, so a method being called by RunInvokes may cancel others; the
    // packing there removes them.
    for (auto& inv : invokes_)
        if (!inv.fired && inv.target.get() == b && inv.op->name == method) inv.fired = true;
}

bool Runtime::IsInvoking(const Behaviour* b, std::string_view method) const {
    for (const auto& inv : invokes_)
        if (!inv.fired && inv.target.get() == b && inv.op->name == method) return true;
    return false;
}

void Runtime::RunInvokes() {
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].fired) continue;
        Behaviour* b = invokes_[i].target.get();
        if (!b) {
            invokes_[i].fired = true;  // dropped with its object
            continue;
        }
        if (frame_ <= invokes_[i].issuedFrame || now_ < invokes_[i].due) continue;
        // Marked before the call, so the method sees itself as no longer pending and may schedule
        // itself again.
        invokes_[i].fired = true;
        const OpInfo* op = invokes_[i].op;
        op->call(b, Value{});  // may add invocations: no references held across it
    }
    // Packs what is still pending, with calls added during the pass, in order of issue.
    size_t w = 0;
    for (size_t i = 0; i < invokes_.size(); ++i)
        if (!invokes_[i].fired) {
            if (w != i) invokes_[w] = std::move(invokes_[i]);
            ++w;
        }
    invokes_.resize(w);
}

// ---------------------------------------------------------------- scenes
bool Runtime::LoadSceneNow(int buildIndex, std::string* error) {
    // The build list is read on first use, and again as long as it is empty.
    if (content_->build().scenes.empty() && !content_->LoadBuild(error)) return false;
    const auto& scenes = content_->build().scenes;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) {
        if (error) *error = "content/build.json: no scene at build index " + std::to_string(buildIndex);
        return false;
    }
    return BuildScene(scenes[buildIndex].path, buildIndex, error);
}

bool Runtime::LoadSceneNow(const std::string& path, std::string* error) {
    if (content_->build().scenes.empty()) {
        std::string ignored;
        content_->LoadBuild(&ignored);  // layers; a level may run without build.json
    }
    // Stays -1 for a scene that the build list does not name.
    int index = -1;
    const auto& scenes = content_->build().scenes;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].path == path) index = static_cast<int>(i);
    return BuildScene(path, index, error);
}

void Runtime::LoadScene(int buildIndex) {
    // Only a request, carried out when the frame ends, so no callback loses its scene midway. A
    // later request replaces an earlier one; the emptied path tells SwitchScene to go by index.
    switchPending_ = true;
    switchIndex_ = buildIndex;
    switchPath_.clear();
}

void Runtime::LoadScene(const std::string& path) {
    switchPending_ = true;
    switchIndex_ = -1;
    switchPath_ = path;
}

AsyncLoad* Runtime::LoadSceneAsync(int buildIndex) {
    std::string err;
    if (content_->build().scenes.empty() && !content_->LoadBuild(&err)) {
        lastLoadError_ = err;
        return nullptr;
    }
    const auto& scenes = content_->build().scenes;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) {
        lastLoadError_ = "content/build.json: no scene at build index " + std::to_string(buildIndex);
        return nullptr;
    }
    // The runtime keeps ownership, so the returned pointer holds only until the next asynchronous
    // load, which also discards an unfinished one without calling its callback.
    async_ = std::make_unique<AsyncLoad>();
    async_->target_ = buildIndex;
    async_->path_ = scenes[buildIndex].path;
    async_->framesLeft_ = scenes[buildIndex].loadFrames;
    async_->framesTotal_ = scenes[buildIndex].loadFrames;
    return async_.get();
}

void Runtime::SwitchScene() {
    // Cleared first, so a LoadScene called while the new scene wakes is kept for the next frame's
    // end.
    switchPending_ = false;
    std::string err;
    bool ok = switchPath_.empty() ? LoadSceneNow(switchIndex_, &err) : LoadSceneNow(switchPath_, &err);
    if (!ok) lastLoadError_ = err;
}

void Runtime::UnloadScene() {
    if (!scene_) return;
    paused_ = false;  // the next scene starts running
    pendingDestroys_.clear();
    // Every routine belongs to an object of this scene: end them in one pass.
    routines_.StopEverything();
    // Every object goes, destroy calls included, before the next scene exists.
    while (!scene_->roots_.empty()) DestroyNow(scene_->roots_.back());
    while (!scene_->owned_.empty()) {
        // Objects detached from the tree (none in practice) go too.
        GameObject* o = scene_->owned_.back().get();
        DestroyNow(o);
    }
    // Dropped before the systems are told, so lookups made from SceneUnloaded find no objects.
    scene_.reset();
    pendingStarts_.clear();
    Compact(behaviours_);
    Compact(updaters_);
    Compact(fixedUpdaters_);
    Compact(lateUpdaters_);
    ForEachSystem([](System* sys) { sys->SceneUnloaded(); });
}

bool Runtime::BuildScene(const std::string& path, int buildIndex, std::string* error) {
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;
    // Read in full before the old scene is unloaded: on failure the current scene carries on
    // untouched.
    if (!content_->ReadScene(path, objects, roots, error)) return false;
    UnloadScene();
    // Counts loads of a path seen before: A, B, A makes one reload.
    if (std::find(loadedPaths_.begin(), loadedPaths_.end(), path) != loadedPaths_.end()) ++reloads_;
    else loadedPaths_.push_back(path);
    scene_ = std::make_unique<Scene>();
    scene_->path_ = path;
    scene_->buildIndex_ = buildIndex;
    for (auto& o : objects) scene_->Adopt(std::move(o));
    scene_->roots_ = roots;
    scene_->ForEach([](GameObject* o) { Built(o); });
    for (GameObject* r : scene_->roots_)
        if (r->activeSelf_) MarkActiveForLoad(r);
    // Creation calls for the whole scene, in tree order; starts come later.
    for (size_t i = 0; i < scene_->roots_.size(); ++i) {
        GameObject* r = scene_->roots_[i];
        if (r->activeSelf_ && (!r->activeInHierarchy_ || r->awaitingWake_)) ActivateRec(r);
    }
    // One that a creation call moved under an object already woken was passed over.
    std::vector<GameObject*> passed;
    // Collected first and woken afterwards, since creation calls can change the tree that ForEach
    // is walking. Waking one may wake another, hence the second check.
    scene_->ForEach([&](GameObject* o) {
        if (o->awaitingWake_) passed.push_back(o);
    });
    for (GameObject* o : passed)
        if (o->awaitingWake_ && o->activeInHierarchy_) ActivateRec(o);
    // By now Awake and OnEnable have run for the scene's active objects, but none of their starts
    // has.
    ForEachSystem([](System* sys) { sys->SceneLoaded(); });
    return true;
}

// ---------------------------------------------------------------- state hash
// Hands part(name, write) each piece of hashed state in hash order; name() says what it is.
template <class Part>
void Runtime::WalkState(Part&& part) const {
    // The order of the parts is part of the hash, so moving one changes the result. Names are
    // passed as functions, so StateHash, which ignores them, builds no strings.
    part([] { return std::string("time"); }, [&](Hasher& h) { h.U64(static_cast<uint64_t>(now_)); });
    part([] { return std::string("paused"); }, [&](Hasher& h) { h.I32(paused_ ? 1 : 0); });
    // The seed and every draw so far are game state.
    part([] { return std::string("random"); }, [&](Hasher& h) { h.U64(GameRandom().state()); });
    if (scene_) {
        int index = 0;
        scene_->ForEach([&](GameObject* o) {
            // The number advances as the lambda is made, not when it is called, so objects are
            // counted whether or not a name is asked for.
            auto who = [o, i = index++] { return "object #" + std::to_string(i) + " '" + o->name() + "'"; };
            part([&] { return who() + " transform"; },
                 [&](Hasher& h) {
                     h.Str(o->name());
                     h.Str(o->tag());
                     h.I32(o->layer());
                     h.I32(o->activeSelf() ? 1 : 0);
                     Codec<glm::vec3>::Hash(o->localPosition(), h);
                     Codec<glm::quat>::Hash(o->localRotation(), h);
                     Codec<glm::vec3>::Hash(o->localScale(), h);
                 });
            for (auto& c : o->components()) {
                part([&] { return who() + " " + c->TypeName(); },
                     [&](Hasher& h) {
                         h.Str(c->TypeName());
                         if (c->IsBehaviour()) h.I32(static_cast<Behaviour*>(c.get())->enabled() ? 1 : 0);
                     });
                if (c->type())
                    c->type()->ForEachField([&](const Field& f) {
                        part([&] { return who() + " " + c->TypeName() + "." + f.name; },
                             [&](Hasher& h) { f.hash(c.get(), h); });
                    });
            }
        });
    }
    for (const StaticInfo* st : statics_)
        part([&] { return "static " + st->name; },
             [&](Hasher& h) {
                 h.Str(st->name);
                 st->hash(h);
             });
    // Data assets live for the whole run and upgrades change them.
    for (const auto& entry : content_->assets()) {
        const std::string& name = entry.first;
        Asset* asset = entry.second.get();
        part([&] { return "asset '" + name + "'"; }, [&](Hasher& h) { h.Str(name); });
        if (const TypeInfo* t = asset->type())
            t->ForEachField([&](const Field& f) {
                part([&] { return "asset '" + name + "'." + f.name; }, [&](Hasher& h) { f.hash(asset, h); });
            });
    }
    // Advanced inside the name function, which must therefore be called once for each source, as
    // StateParts does.
    int source = 0;
    for (const auto& src : hashSources_)
        part([&] { return "source #" + std::to_string(source++); }, [&](Hasher& h) { src(h); });
}

uint64_t Runtime::StateHash() const {
    Hasher h;
    WalkState([&](auto&&, auto&& write) { write(h); });
    return h.value();
}

std::vector<std::string> Runtime::StateParts() const {
    std::vector<std::string> lines;
    WalkState([&](auto&& name, auto&& write) {
        // A fresh hasher for each part keeps a difference in one from spreading to later lines, so
        // the lists of two runs show where they part.
        Hasher h;
        write(h);
        // Sixteen padded hex digits and the terminator.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.value()));
        lines.push_back(name() + " " + hex);
    });
    return lines;
}

void Runtime::ResetStatics() {
    for (const StaticInfo* st : statics_) st->reset();
}

// ---------------------------------------------------------------- shorthands
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation) {
    return Runtime::Current()->Instantiate(original, position, rotation);
}
GameObject* Instantiate(const GameObject* original, GameObject* parent) {
    return Runtime::Current()->Instantiate(original, parent);
}
void Destroy(GameObject* o) {
    // Does nothing when there is no runtime; the other shorthands need one.
    if (auto* rt = Runtime::Current()) rt->Destroy(o);
}
GameObject* FindWithTag(std::string_view tag) { return Runtime::Current()->FindWithTag(tag); }

}  // namespace pd
