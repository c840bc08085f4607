// Scene objects, components and behaviours, and the handles that refer to them.
//
// Nothing in the game keeps a raw pointer to a scene object or component across
// a frame: it keeps a Ref, which reads as none once the target is destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/arena.h"

namespace pd {

class GameObject;
class Component;
class Behaviour;
class Scene;
class Runtime;
class Routine;
class RoutineHandle;
struct TypeInfo;
template <class T>
class TypeBuilder;

// Inside a class: its registration block (PD_COMPONENT in platform/types.h)
// may name the class's private members, to register its working values.
#define PD_REGISTRY_FRIEND(T) friend void pd_describe_##T(::pd::TypeBuilder<T>&)

// Identity of an object or component: a slot plus a generation, so a stale id
// never reaches the next occupant of the slot.
struct EntityId {
    uint32_t slot = 0;  // 0 is "none"
    uint32_t gen = 0;
    bool operator==(const EntityId&) const = default;
    explicit operator bool() const { return slot != 0; }
};

class Entity {
public:
    Entity();
    Entity(const Entity&);  // a copy is a new entity
    Entity& operator=(const Entity&) { return *this; }
    virtual ~Entity();
    EntityId entityId() const { return id_; }

    static inline Entity* Lookup(EntityId id);
    static size_t LiveCount();

    // Objects and components live in the scene arena, together in the order a level makes them.
    static void* operator new(std::size_t size) { return arena::Allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }
    static void* operator new(std::size_t size, std::align_val_t align) {
        return arena::Allocate(size, static_cast<std::size_t>(align));
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p, std::size_t size) noexcept {
        arena::Free(p, size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        arena::Free(p, size, static_cast<std::size_t>(align));
    }
    static void operator delete(void*, void*) noexcept {}

private:
    EntityId id_;
};

// Every live entity by slot, null once it dies. The generation a lookup
// checks is the entity's own, in the header the caller reads next anyway, so
// the table is pointers only: twice as many a cache line as with the
// generation beside them. A slot's next generation is kept apart.
inline std::vector<Entity*> g_entityTable(1);
inline std::vector<uint32_t> g_entityNextGen(1, 1);
// Entities died so far: one holding many ids can tell that none died since it last looked.
inline uint64_t g_entityDeaths = 0;

inline Entity* Entity::Lookup(EntityId id) {
    if (id.slot == 0 || id.slot >= g_entityTable.size()) return nullptr;
    Entity* e = g_entityTable[id.slot];
    return e && e->id_.gen == id.gen ? e : nullptr;
}

// Layer changes of live objects so far: one reading many objects' layers can
// tell that none changed since it last looked.
inline uint64_t g_layerChanges = 0;

// A liveness-checked handle. Reads as none once the target is destroyed (at the
// end of the frame in which Destroy was called), in statics across a reload too.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Entity*>(p)->entityId() : EntityId{}) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& o) : id_(o.id()) {}

    T* get() const { return id_ ? static_cast<T*>(static_cast<Entity*>(Entity::Lookup(id_))) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return get() == p; }
    EntityId id() const { return id_; }
    void reset() { id_ = {}; }
    static Ref FromId(EntityId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

private:
    EntityId id_;
};

class Component : public Entity {
public:
    Component() = default;
    Component(const Component&);  // copies data, never identity or lifecycle state
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    const TypeInfo* type() const { return type_; }
    const std::string& TypeName() const;

    template <class T>
    T* GetComponent() const;

    // Called when the component is added to an object; the runtime uses it to
    // tell built-in components (volumes, bodies, agents) apart from behaviours.
    virtual bool IsBehaviour() const { return false; }

protected:
    friend class GameObject;
    friend class Runtime;
    friend class Scene;
    friend struct TypeInfo;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool awoken_ = false;
    bool destroyed_ = false;

    // Lifecycle hooks for built-in components (behaviours use the Behaviour ones).
    virtual void OnAttach() {}
    virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}
    virtual void OnRemoved() {}
};

// Game code: a behaviour gets the runtime's call points.
class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&);
    bool IsBehaviour() const final { return true; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;  // defined below GameObject
    bool started() const { return started_; }

    // Call points, in the order the runtime reaches them.
    // Once the object is built (a scene loaded, a copy made), active or not,
    // before any wake: sizes lists for play so that waking later allocates
    // nothing. Changes no state.
    virtual void OnBuilt() {}
    virtual void Awake() {}  // object creation
    virtual void OnEnable() {}
    virtual void Start() {}  // scene start: deferred, before the first update
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(GameObject* /*other*/) {}
    virtual void OnTriggerExit(GameObject* /*other*/) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // Updates on while the runtime is paused (a menu over a standing game).
    virtual bool UpdatesWhilePaused() const { return false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Delayed calls of a bindable operation by name, on game time. They outlive
    // disable and deactivation and are dropped with the object.
    void Invoke(std::string_view method, float seconds);
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;

    // Timed routines owned by this behaviour (the body may belong to another).
    RoutineHandle StartCoroutine(Routine routine);
    RoutineHandle StartCoroutine(std::string_view name);  // a routine declared by name
    void StopCoroutine(RoutineHandle handle);
    void StopCoroutine(std::string_view name);  // every copy started by that name
    void StopAllCoroutines();

private:
    friend class Runtime;
    friend class GameObject;
    bool enabled_ = true;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool startQueued_ = false;
};

class GameObject : public Entity {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // --- identity
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) {
        if (l != layer_) ++g_layerChanges;
        layer_ = l;
    }

    // --- activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool isTemplate() const { return scene_ == nullptr; }
    bool destroyPending() const { return destroyPending_; }
    Scene* scene() const { return scene_; }

    // --- hierarchy (child order is display order for UI)
    GameObject* parent() const { return parent_; }
    // Keeps the world pose, as scene editors do. Pass nullptr to move to the root.
    void SetParent(GameObject* p, bool keepWorldPose = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int i) const;
    const std::vector<GameObject*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    GameObject* Find(std::string_view path) const;  // "Child/Grandchild"

    // --- transform (degrees at the API, quaternions inside)
    glm::vec3 localPosition() const { return localPos_; }
    void SetLocalPosition(const glm::vec3& p) { localPos_ = p; }
    glm::quat localRotation() const { return localRot_; }
    void SetLocalRotation(const glm::quat& q) { localRot_ = q; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& deg);

    glm::vec3 position() const { return parent_ ? ParentedPosition() : localPos_; }
    void SetPosition(const glm::vec3& p) {
        if (parent_) SetParentedPosition(p);
        else localPos_ = p;
    }
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& deg);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;
    glm::vec3 up() const;
    glm::vec3 right() const;
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = {0, 1, 0});
    void Rotate(const glm::vec3& eulerDeg, bool worldSpace = false);
    void RotateAround(const glm::vec3& axis, float degrees, bool worldSpace = false);
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;

    // --- components
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponentByName(std::string_view typeName);
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Runtime;
    friend class Scene;
    friend class Behaviour;
    friend class Content;
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>* changed);
    void CollectSubtree(std::vector<GameObject*>& out);
    glm::vec3 ParentedPosition() const;
    void SetParentedPosition(const glm::vec3& p);
    // The world matrix, kept from the last time it was asked for while the
    // object's local transform, its parent and the parent's matrix stay as
    // they were; made the same way each time, so reads never change a bit.
    const glm::mat4& WorldMatrix() const;
    const glm::mat4& InverseWorldMatrix() const;

    // What a frame reads of an object comes first, the world cache after it,
    // then what is rarely read. The transform first: tweens, physics and agents
    // read and write it every frame, and here it shares a cache line with the
    // object's identity. The next line is what the update passes and component
    // lookups read: the flags and the component list.
    GameObject* parent_ = nullptr;
    glm::vec3 localPos_{0.f};
    glm::quat localRot_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool awaitingWake_ = false;  // active since its scene's load began; its creation calls have not run yet
    bool destroyPending_ = false;
    int layer_ = 0;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<GameObject*> children_;

    // What WorldMatrix() last made and what it made it from. The local
    // transform is compared rather than flagged on change, so every way of
    // writing it (the scene's copy and load included) is seen.
    // A read checks one cache line and takes the matrix from the next. No
    // parent pointer is needed: serials are never reused, so another parent
    // (or none) never shows the serial the matrix was made with.
    struct alignas(64) WorldCache {
        glm::vec3 pos{0.f};
        glm::quat rot{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
        uint64_t parentSerial = 0;  // 0: at the root
        uint64_t serial = 0;        // 0: never made
        uint64_t inverseSerial = 0;
        glm::mat4 world{1.f};
        glm::mat4 inverse{1.f};
    };
    mutable WorldCache world_;

    std::string name_;
    std::string tag_ = "Untagged";
    size_t ownedIndex_ = 0;  // place in the scene's ownership list
};

inline bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_;
}

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* c : children_)
        if (includeInactive || c->activeSelf_)
            if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

// Euler conversions in the scene's convention: degrees, applied Z, then X, then Y.
glm::quat EulerToQuat(const glm::vec3& deg);
glm::vec3 QuatToEuler(const glm::quat& q);  // each angle in [0, 360)

}  // namespace pd
