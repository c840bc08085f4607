/*
 * Entities register in a slot table whose generation counter tells a reused slot from its former
 * holder, and game objects own their components and link into a parent and child tree. Changes to
 * the active or enabled state are worked out here, then handed to the current Runtime, which
 * carries out the wake or sleep. Transforms are stored locally; world values are composed up the
 * parent chain on request, with matrices cached and checked by serial number. The table, the live
 * count and the serial counter are plain globals without locks, so entities and world matrices
 * must be used from one thread at a time.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/gmath.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

// ---------------------------------------------------------------- entity table
namespace {
// Built on the first call, so an entity constructed during static initialisation finds the list
// ready.
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
size_t g_live = 0;

// Takes the most recently freed slot before growing the table. The generation was already raised
// when the slot was freed: if slot 5 was held as {5, 1}, its next holder gets {5, 2}, and the old
// id no longer matches.
EntityId Register(Entity* e) {
    auto& f = FreeSlots();
    uint32_t slot;
    if (!f.empty()) {
        slot = f.back();
        f.pop_back();
    } else {
        slot = static_cast<uint32_t>(g_entityTable.size());
        g_entityTable.push_back(nullptr);
        g_entityNextGen.push_back(1);
    }
    g_entityTable[slot] = e;
    ++g_live;
    return {slot, g_entityNextGen[slot]};
}
}  // namespace

Entity::Entity() : id_(Register(this)) {}
// A copy is an entity of its own, so it registers for a fresh id instead of taking over the
// source's.
Entity::Entity(const Entity&) : id_(Register(this)) {}
// The slot is given up only while the table still points at this entity. Raising the generation
// before the slot goes on the free list is what makes ids kept elsewhere go stale.
Entity::~Entity() {
    if (id_.slot < g_entityTable.size() && g_entityTable[id_.slot] == this) {
        g_entityTable[id_.slot] = nullptr;
        ++g_entityNextGen[id_.slot];
        FreeSlots().push_back(id_.slot);
        --g_live;
        ++g_entityDeaths;
    }
}
size_t Entity::LiveCount() { return g_live; }

// ---------------------------------------------------------------- components
Component::Component(const Component& o) : Entity(o), type_(o.type_) {}

// The type is null until the component is attached or created by name, so a call from a
// constructor gets the fallback. That string is static because a reference to it is returned.
const std::string& Component::TypeName() const {
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

Behaviour::Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}

// The flag is stored in any case, but the runtime hears of it only once the behaviour has awoken
// on an object active in the hierarchy. Before that the new value just waits to be read.
void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    auto* rt = Runtime::Current();
    if (!rt || !owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on) rt->EnableBehaviour(this);
    else rt->DisableBehaviour(this);
}

void Behaviour::Invoke(std::string_view method, float seconds) {
    if (auto* rt = Runtime::Current()) rt->Invoke(this, method, seconds);
}
void Behaviour::CancelInvoke(std::string_view method) {
    if (auto* rt = Runtime::Current()) rt->CancelInvoke(this, method);
}
bool Behaviour::IsInvoking(std::string_view method) const {
    auto* rt = Runtime::Current();
    return rt && rt->IsInvoking(this, method);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    auto* s = RoutineScheduler::Current();
    return s ? s->Start(this, std::move(routine)) : RoutineHandle{};
}
// Works only after the type is known, since the name is looked up among the routines that type
// declares. An inactive owner is refused here with an error. The name goes along to the scheduler
// so that StopCoroutine can find the routine by it.
RoutineHandle Behaviour::StartCoroutine(std::string_view name) {
    const RoutineInfo* info = type_ ? type_->FindRoutine(name) : nullptr;
    if (!info) {
        log::Error("Coroutine '" + std::string(name) + "' couldn't be started: " + TypeName() +
                   " declares no routine of that name");
        return {};
    }
    if (!owner_ || !owner_->activeInHierarchy()) {
        log::Error("Coroutine couldn't be started because the game object '" +
                   (owner_ ? owner_->name() : std::string("?")) + "' is inactive!");
        return {};
    }
    auto* s = RoutineScheduler::Current();
    return s ? s->Start(this, info->start(this), name) : RoutineHandle{};
}
void Behaviour::StopCoroutine(RoutineHandle handle) { handle.Stop(); }
void Behaviour::StopCoroutine(std::string_view name) {
    if (auto* s = RoutineScheduler::Current()) s->StopByName(this, name);
}
void Behaviour::StopAllCoroutines() {
    if (auto* s = RoutineScheduler::Current()) s->StopOwnedBy(this);
}

// ---------------------------------------------------------------- game objects
GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() {
    // Components go first, newest first, while the object still exists.
    while (!components_.empty()) components_.pop_back();
}

// Takes ownership. Owner and type are set before OnAttach runs, so the hook can rely on both;
// waking comes last, and only on an object that is active in a scene.
void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    if (!c->type_) {
        // Applied to a reference to a polymorphic object, typeid yields the derived class, not
        // Component.
        const Component& ref = *c;
        c->type_ = TypeOf(typeid(ref));
    }
    // Kept because the move below empties c; the component itself stays at the same address when
    // the vector grows.
    Component* raw = c.get();
    components_.push_back(std::move(c));
    raw->OnAttach();
    if (scene_ && activeInHierarchy_) {
        // Added to a live object: it wakes at once, like any object becoming active.
        if (auto* rt = Runtime::Current()) {
            // A behaviour wakes through the runtime, which is given the whole object. A plain
            // component has no such step, so it is marked awoken and notified directly.
            if (auto* b = dynamic_cast<Behaviour*>(raw)) {
                (void)b;
                rt->OnBecameActive(this);
            } else {
                raw->awoken_ = true;
                raw->OnActiveChanged(true);
            }
        }
    }
}

// Returns null for an unknown name, a type that is not a component, or one without a factory. The
// isComponent check is what makes the static downcast below valid. Setting the type before Attach
// spares the typeid lookup there.
Component* GameObject::AddComponentByName(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    if (!info || !info->isComponent || !info->create) return nullptr;
    std::unique_ptr<Entity> e = info->create();
    auto* c = static_cast<Component*>(e.release());
    c->type_ = info;
    Attach(std::unique_ptr<Component>(c));
    return c;
}

// activeSelf_ is the object's own switch, activeInHierarchy_ the effective state. Switching on a
// child of an inactive parent changes only the first: now stays false, equals the effective state,
// and nobody is notified.
void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (!scene_) return;  // templates never wake
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = parentActive && on;
    if (now == activeInHierarchy_) return;
    auto* rt = Runtime::Current();
    if (!rt) return;
    if (now) rt->OnBecameActive(this);
    else rt->OnBecameInactive(this);
}

GameObject* GameObject::GetChild(int i) const {
    return i >= 0 && i < static_cast<int>(children_.size()) ? children_[i] : nullptr;
}

// An object with neither parent nor scene searches its own children, does not find itself and
// reports 0.
int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots() : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return static_cast<int>(i);
    return 0;
}

namespace {
// Null means the object has neither parent nor scene, hence no siblings to be ordered among. The
// children argument counts only when there is a parent, and must then be the parent's list.
std::vector<GameObject*>* SiblingList(GameObject* o, Scene* scene, GameObject* parent,
                                      std::vector<GameObject*>& children) {
    (void)o;
    if (parent) return &children;
    return scene ? const_cast<std::vector<GameObject*>*>(&scene->roots()) : nullptr;
}
}  // namespace

// The index is the final position, counted after the object has been taken out. Moving A to 1 in
// A, B, C leaves B, C and then gives B, A, C. Clamping after the erase lets an index equal to the
// shortened size append.
void GameObject::SetSiblingIndex(int i) {
    std::vector<GameObject*>* list = SiblingList(this, scene_, parent_, parent_ ? parent_->children_ : children_);
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), this);
    if (it == list->end()) return;
    list->erase(it);
    i = std::clamp(i, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + i, this);
}
// Any index past the end is clamped to it, so a huge one means last.
void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

// Descends one name per slash and takes the first child that matches, without backtracking: with
// two children named Arm, "Arm/Hand" searches only the first. An empty path returns the object
// itself, and inactive children are found too.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* c : cur->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

// Parents come before their children, siblings in list order.
void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->CollectSubtree(out);
}

void GameObject::SetParent(GameObject* p, bool keepWorldPose) {
    if (p == parent_ || p == this) return;
    for (GameObject* a = p; a; a = a->parent_)
        if (a == this) return;  // never under its own subtree
    // Read before the links change, because world values are composed through the current parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else if (scene_) {
        auto& roots = const_cast<std::vector<GameObject*>&>(scene_->roots());
        auto it = std::find(roots.begin(), roots.end(), this);
        if (it != roots.end()) roots.erase(it);
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    else if (scene_) const_cast<std::vector<GameObject*>&>(scene_->roots()).push_back(this);
    // Otherwise the local values stay as they are and the object moves along with its new parent.
    if (keepWorldPose) {
        SetPosition(wp);
        SetRotation(wr);
        glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1.f);
        // World scale 6 under a parent scaled 2 becomes local 3. A parent axis of zero cannot be
        // divided out, so the world value is kept as the local one.
        for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0.f ? ws[i] / ps[i] : ws[i];
    }
    if (!scene_) return;
    // The links are already in place here, so the runtime sees the new tree when it is told of the
    // change.
    bool now = (p ? p->activeInHierarchy_ : true) && activeSelf_;
    if (now != activeInHierarchy_) {
        if (auto* rt = Runtime::Current()) {
            if (now) rt->OnBecameActive(this);
            else rt->OnBecameInactive(this);
        }
    }
}

// ---------------------------------------------------------------- transforms
namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.f;
// Scaling the rotation's columns and then setting the translation equals translate * rotate *
// scale, without two matrix products.
glm::mat4 LocalMatrix(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
    glm::mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p, 1.f);
    return m;
}
// Shared by all objects, so no two rebuilds get the same number; 0 marks a cache that was never
// filled.
uint64_t g_worldSerial = 0;
// fmod keeps the sign, so -90 needs the added turn to become 270. A tiny negative such as -1e-9
// rounds to exactly 360 when added, which the last check brings back to 0.
float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a;
}
}  // namespace

// Applied to a vector, this turns about Z first, then X, then Y. QuatToEuler depends on this
// order.
glm::quat EulerToQuat(const glm::vec3& deg) {
    glm::quat qx = gm::AngleAxis(deg.x * kDeg, glm::vec3(1, 0, 0));
    glm::quat qy = gm::AngleAxis(deg.y * kDeg, glm::vec3(0, 1, 0));
    glm::quat qz = gm::AngleAxis(deg.z * kDeg, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // For the Y * X * Z order this element is minus the sine of x. Rounding can push it just past
    // 1, where the arcsine is undefined, hence the clamp.
    float sx = std::clamp(-m[2][1], -1.f, 1.f);
    float x = gm::Asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = gm::Atan2(m[2][0], m[2][2]);
        z = gm::Atan2(m[0][1], m[1][1]);
    } else {
        // Close to 90 degrees of pitch, y and z turn about the same axis and cannot be told apart.
        // The whole turn goes to y: (90, 30, 10) reads back as (90, 20, 0), the same rotation.
        y = gm::Atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    glm::vec3 e(Wrap360(x / kDeg), Wrap360(y / kDeg), Wrap360(z / kDeg));
    // Snap float noise so 90 reads as 90 and 359.99997 as 0.
    for (int i = 0; i < 3; ++i) {
        float r = std::round(e[i]);
        if (std::fabs(e[i] - r) < 1e-3f) e[i] = r == 360.f ? 0.f : r;
    }
    return e;
}

glm::vec3 GameObject::localEulerAngles() const { return QuatToEuler(localRot_); }
void GameObject::SetLocalEulerAngles(const glm::vec3& deg) { localRot_ = EulerToQuat(deg); }

// Setters need not mark anything dirty: the cache holds the local values it was built from and the
// parent's serial, and compares them on each call. If a parent is rebuilt as serial 8 while its
// child remembers 5, the child rebuilds and takes 9, which in turn outdates its own children. A
// new parent is noticed the same way.
const glm::mat4& GameObject::WorldMatrix() const {
    WorldCache& c = world_;
    // This call may rebuild the parent, so it has to come before the parent's serial is read.
    const glm::mat4* up = parent_ ? &parent_->WorldMatrix() : nullptr;
    const uint64_t upSerial = parent_ ? parent_->world_.serial : 0;
    // Bit for bit, so a -0 or a NaN written over its twin counts as a change.
    if (c.serial != 0 && c.parentSerial == upSerial && std::memcmp(&c.pos, &localPos_, sizeof c.pos) == 0 &&
        std::memcmp(&c.rot, &localRot_, sizeof c.rot) == 0 && std::memcmp(&c.scale, &localScale_, sizeof c.scale) == 0)
        return c.world;
    const glm::mat4 m = LocalMatrix(localPos_, localRot_, localScale_);
    c.world = up ? *up * m : m;
    c.pos = localPos_;
    c.rot = localRot_;
    c.scale = localScale_;
    c.parentSerial = upSerial;
    c.serial = ++g_worldSerial;
    return c.world;
}

// Inverted on demand and at most once per rebuild of the world matrix, since the serial it was
// made for is remembered.
const glm::mat4& GameObject::InverseWorldMatrix() const {
    const glm::mat4& m = WorldMatrix();
    if (world_.inverseSerial != world_.serial) {
        world_.inverse = glm::inverse(m);
        world_.inverseSerial = world_.serial;
    }
    return world_.inverse;
}

// Both parented versions dereference parent_ unchecked, so they are for objects that have one.
glm::vec3 GameObject::ParentedPosition() const { return glm::vec3(parent_->WorldMatrix() * glm::vec4(localPos_, 1.f)); }
void GameObject::SetParentedPosition(const glm::vec3& p) { localPos_ = parent_->InverseTransformPoint(p); }
glm::quat GameObject::rotation() const { return parent_ ? parent_->rotation() * localRot_ : localRot_; }
// Solves parent * local = q for local: a yaw of 90 under a parent yawed 30 is stored as 60.
void GameObject::SetRotation(const glm::quat& q) { localRot_ = parent_ ? glm::inverse(parent_->rotation()) * q : q; }
glm::vec3 GameObject::eulerAngles() const { return QuatToEuler(rotation()); }
void GameObject::SetEulerAngles(const glm::vec3& deg) { SetRotation(EulerToQuat(deg)); }
// A plain product per axis that ignores rotation, so under a turned, unevenly scaled chain it
// differs from the scale in the world matrix.
glm::vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 GameObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 GameObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 GameObject::right() const { return rotation() * glm::vec3(1, 0, 0); }

void GameObject::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
    glm::vec3 d = worldPoint - position();
    float len = glm::length(d);
    if (len < 1e-6f) return;
    d /= len;
    glm::vec3 up = worldUp;
    if (std::fabs(glm::dot(d, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    SetRotation(glm::quatLookAtLH(d, up));
}

// Multiplying on the left turns about the world's axes, on the right about the object's own.
void GameObject::Rotate(const glm::vec3& eulerDeg, bool worldSpace) {
    glm::quat q = EulerToQuat(eulerDeg);
    if (worldSpace) SetRotation(q * rotation());
    else localRot_ = localRot_ * q;
}

void GameObject::RotateAround(const glm::vec3& axis, float degrees, bool worldSpace) {
    // The axis must have unit length for AngleAxis; a zero axis cannot be normalised and falls
    // back to Y.
    glm::vec3 a = glm::length(axis) > 0.f ? glm::normalize(axis) : glm::vec3(0, 1, 0);
    glm::quat q = gm::AngleAxis(degrees * kDeg, a);
    if (worldSpace) SetRotation(q * rotation());
    else localRot_ = localRot_ * q;
}

glm::vec3 GameObject::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.f));
}
glm::vec3 GameObject::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(InverseWorldMatrix() * glm::vec4(world, 1.f));
}
// Rotation only, so unlike TransformPoint the length is kept and neither scale nor position
// enters.
glm::vec3 GameObject::TransformDirection(const glm::vec3& local) const { return rotation() * local; }

}  // namespace pd

namespace pd {
// The roots of every declared type.
PD_COMPONENT(Component, void) {}
PD_COMPONENT(Behaviour, Component) {}
PD_ASSET(Asset, void) {}
}  // namespace pd
