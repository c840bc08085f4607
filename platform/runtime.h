// The scene runtime: the frame, scenes, object creation and destruction, and
// the systems (physics, navigation, animation, services) that plug into the
// frame. One runtime per app run; data assets and templates live as long as it.
//
// A frame (1/60 s of game time):
//   pending starts -> fixed steps (fixed updates, then each system's fixed step:
//   integration, overlaps, trigger reports) -> pending starts -> update ->
//   systems' frame step (navigation, animation) -> tweens -> delayed calls ->
//   routines -> late update -> end-of-frame destroys -> scene switch.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content.h"
#include "platform/game_time.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/tween.h"

namespace pd {

// A facility that joins the frame at fixed points. Systems see scene objects but
// the runtime knows nothing of what they do.
class System {
public:
    virtual ~System() = default;
    virtual void FixedStep(float /*dt*/) {}  // after every FixedUpdate pass
    virtual void FrameStep(float /*dt*/) {}  // after Update (navigation, animation)
    virtual void EndOfFrame() {}             // after late update, before destroys
    virtual void SceneUnloaded() {}          // after the old scene's objects are gone
    virtual void SceneLoaded() {}            // after the new scene's creation calls
    virtual int Order() const { return 0; }  // lower runs first
};

class Scene {
public:
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Depth-first over active and inactive objects, parents before children.
    template <class F>
    void ForEach(F&& f) const {
        for (GameObject* r : roots_) Visit(r, f);
    }
    size_t ObjectCount() const { return owned_.size(); }

private:
    friend class Runtime;
    friend class GameObject;
    template <class F>
    static void Visit(GameObject* o, F& f) {
        f(o);
        for (size_t i = 0; i < o->children().size(); ++i) Visit(o->children()[i], f);
    }
    void Adopt(std::unique_ptr<GameObject> o);
    std::unique_ptr<GameObject> Release(GameObject* o);
    std::string path_;
    int buildIndex_ = -1;
    std::vector<GameObject*> roots_;
    std::vector<std::unique_ptr<GameObject>> owned_;
};

// A background scene load: completes at a frame set by the scene's data
// (`loadFrames` in build.json), never by timing, and holds activation until
// allowed. The callback runs once the new scene's creation calls are done.
class AsyncLoad {
public:
    bool allowSceneActivation = true;
    float progress() const;  // 0..0.9 while loading, 1 once done
    bool isDone() const { return done_; }
    void OnCompleted(std::function<void()> fn) { completed_ = std::move(fn); }

private:
    friend class Runtime;
    int target_ = -1;
    std::string path_;
    int framesLeft_ = 0;
    int framesTotal_ = 1;
    bool done_ = false;
    std::function<void()> completed_;
};

struct RuntimeOptions {
    std::string root;  // repository (content/ lives below it)
    uint64_t seed = 1;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();

    // --- time
    void Frame();
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Ticks ticks() const { return now_; }
    int64_t frameCount() const { return frame_; }
    // While paused a frame still counts and runs its frame hooks (input, taps
    // on the UI), the updates of behaviours that update while paused, and the
    // destroys; the game clock stands and nothing else runs. Takes effect
    // from the next frame; a scene switch ends it.
    void SetPaused(bool on) { paused_ = on; }
    bool paused() const { return paused_; }
    bool inFixedStep() const { return inFixed_; }
    float deltaTime() const { return inFixed_ ? TicksToSeconds(kFixedStepTicks) : TicksToSeconds(kFrameTicks); }

    // --- content and scenes
    Content& content() { return *content_; }
    const std::string& root() const { return options_.root; }
    // Loads at once (before the next frame); used at start-up. False and a
    // message on bad content, with nothing loaded.
    bool LoadSceneNow(int buildIndex, std::string* error);
    bool LoadSceneNow(const std::string& path, std::string* error);
    // Switches at the end of the current frame.
    void LoadScene(int buildIndex);
    void LoadScene(const std::string& path);
    AsyncLoad* LoadSceneAsync(int buildIndex);
    Scene* activeScene() { return scene_.get(); }
    int reloads() const { return reloads_; }  // loads of a scene already loaded before
    // A load asked for during play (a switch, a background load, one that
    // could not start) that failed; not logged: the front end reports it once.
    const std::string& lastLoadError() const { return lastLoadError_; }

    // --- objects
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation);
    GameObject* Instantiate(const GameObject* original, GameObject* parent);
    GameObject* Instantiate(const GameObject* original);
    void Destroy(GameObject* o);
    GameObject* FindWithTag(std::string_view tag) const;  // first active one in scene-tree order
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        if (scene_)
            scene_->ForEach([&](GameObject* o) {
                if (found || !o->activeInHierarchy()) return;
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get())) {
                        if constexpr (std::is_base_of_v<Behaviour, T>)
                            if (!t->enabled()) continue;
                        found = t;
                        return;
                    }
            });
        return found;
    }

    // --- facilities
    RoutineScheduler& routines() { return routines_; }
    TweenManager& tweens() { return tweens_; }
    Random& random() { return GameRandom(); }
    void AddSystem(System* s);
    void RemoveSystem(System* s);
    // The runtime's own instance of a facility, made on first use (physics,
    // navigation, animation, UI): components reach theirs through this.
    template <class T>
    T& EnsureSystem() {
        if (T* t = GetSystem<T>()) return *t;
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        ownedSystems_.push_back(std::move(owned));
        AddSystem(raw);
        return *raw;
    }
    template <class T>
    T* GetSystem() const {
        for (auto* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    // Extra state folded into the game-state hash after the scene (saved keys).
    void AddHashSource(std::function<void(Hasher&)> source) { hashSources_.push_back(std::move(source)); }
    // Called once per frame, first thing (services deliver their callbacks).
    void AddFrameHook(std::function<void()> hook) { frameHooks_.push_back(std::move(hook)); }

    // Delayed calls by operation name.
    void Invoke(Behaviour* b, std::string_view method, float seconds);
    void CancelInvoke(const Behaviour* b, std::string_view method);
    bool IsInvoking(const Behaviour* b, std::string_view method) const;

    // Hash of the canonical game state: objects in scene-tree order with every
    // declared field (state fields included), the registered statics by name,
    // the data assets by name, then the extra sources (the saved keys).
    uint64_t StateHash() const;
    // The same state, one line per hashed piece ("object #12 'Truck' Rigidbody.velocity 0123abcd..."),
    // so two runs whose hashes differ can name the first object and field that differs.
    std::vector<std::string> StateParts() const;
    // Puts every registered static back to its value at registration. A new
    // Runtime does this first, so nothing left by an earlier one leaks in.
    void ResetStatics();

    template <class Part>
    void WalkState(Part&& part) const;

    // --- lifecycle plumbing used by GameObject and Behaviour
    void OnBecameActive(GameObject* o);
    void OnBecameInactive(GameObject* o);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    size_t BehaviourCount() const { return behaviours_.size(); }

private:
    void PausedFrame();
    void RunPendingStarts();
    void RunFixedStep();
    void DispatchUpdate(int which);
    void RunInvokes();
    void RunDestroys();
    void SwitchScene();
    bool BuildScene(const std::string& path, int buildIndex, std::string* error);
    void UnloadScene();
    static void Built(GameObject* o);  // every behaviour's OnBuilt
    void ActivateRec(GameObject* o);
    void MarkActiveForLoad(GameObject* o);
    void DeactivateRec(GameObject* o);
    void DestroyNow(GameObject* o);
    GameObject* Clone(const GameObject* original, GameObject* parent, const glm::vec3* pos, const glm::quat* rot);

    RuntimeOptions options_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<Scene> scene_;
    RoutineScheduler routines_;
    TweenManager tweens_;
    std::vector<System*> systems_;
    int walkingSystems_ = 0;
    bool systemsUnsorted_ = false;
    void SortSystems();
    template <class F>
    void ForEachSystem(F&& f);
    std::vector<std::unique_ptr<System>> ownedSystems_;
    std::vector<std::function<void(Hasher&)>> hashSources_;
    std::vector<const StaticInfo*> statics_;        // by name, so link order never matters
    std::deque<std::function<void()>> frameHooks_;  // a deque: hooks added by a hook never move it

    Ticks now_ = 0;
    int64_t frame_ = 0;
    bool paused_ = false;
    Ticks fixedAccumulator_ = 0;
    bool inFixed_ = false;

    std::vector<Ref<Behaviour>> behaviours_;  // awake behaviours, in creation order
    // The same, for each per-frame call point the class overrides.
    std::vector<Ref<Behaviour>> updaters_, fixedUpdaters_, lateUpdaters_;
    static void Compact(std::vector<Ref<Behaviour>>& list);
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<Ref<GameObject>> pendingDestroys_;

    struct Invocation {
        Ref<Behaviour> target;
        const OpInfo* op = nullptr;  // its name is the method's: the registry outlives every runtime
        Ticks due = 0;
        int64_t issuedFrame = 0;
        bool fired = false;
    };
    std::vector<Invocation> invokes_;

    // Scene switch requested for the end of the frame.
    bool switchPending_ = false;
    std::string switchPath_;
    int switchIndex_ = -1;
    std::unique_ptr<AsyncLoad> async_;
    std::vector<std::string> loadedPaths_;
    int reloads_ = 0;
    std::string lastLoadError_;
};

// Shorthands for game code.
inline Runtime& RT() { return *Runtime::Current(); }
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation);
GameObject* Instantiate(const GameObject* original, GameObject* parent);
void Destroy(GameObject* o);
GameObject* FindWithTag(std::string_view tag);
template <class T>
T* FindObjectOfType() {
    return Runtime::Current()->FindObjectOfType<T>();
}

}  // namespace pd
