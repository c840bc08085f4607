// Scene components over the physics module: colliders, rigidbodies, the
// system that steps one physics world per scene, layer masks and queries.
//
// What a collider becomes in the world:
//   - under a Rigidbody (on its own object or an ancestor): part of that body;
//   - a trigger with no body: a moving volume, its pose read every step;
//   - a solid with no body: static level geometry, its pose read when it
//     becomes active (Collider::SyncTransform re-reads it after a move).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics.h"
#include "platform/runtime.h"

namespace pd {

class PhysicsSystem;
class Rigidbody;
struct PhysicsFields;

class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.f};  // offset in the object's own space

    Collider() = default;
    Collider(const Collider& o);  // data only: a copy starts unregistered
    ~Collider() override;

    bool enabled() const { return enabled_; }
    // Off forgets its pairs without a leave; on reports an enter at the next
    // step for whatever it already overlaps.
    void SetEnabled(bool on);
    // gameObject() comes from Component.
    // Re-reads the object's pose now (for a static moved by code).
    void SyncTransform();

    virtual phys::Shape MakeShape() const = 0;

protected:
    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    void ShapeChanged();

private:
    friend class PhysicsSystem;
    friend struct PhysicsFields;

    bool enabled_ = true;
    // Registration, never copied. What the world was last given lives in the
    // system's list, so the fields a shape is made from share the first two
    // cache lines with the object pointer.
    uint32_t slot_ = 0;  // index in the system's lists
    PhysicsSystem* system_ = nullptr;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.f};
    phys::Shape MakeShape() const override;
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    phys::Shape MakeShape() const override;

private:
    friend struct PhysicsFields;
    float radius_ = 0.5f;
};

// Always upright (world Y); height is end to end, caps included.
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);  // overlaps are re-checked at the next step
    float height() const { return height_; }
    void SetHeight(float h);
    phys::Shape MakeShape() const override;

private:
    friend struct PhysicsFields;
    float radius_ = 0.5f;
    float height_ = 2.f;
};

class Rigidbody : public Component {
public:
    bool isKinematic = false;
    bool useGravity = true;

    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    glm::vec3 velocity() const { return velocity_; }
    void SetVelocity(glm::vec3 v) { velocity_ = v; }
    glm::vec3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void SetAngularVelocity(glm::vec3 w) { angularVelocity_ = w; }
    bool isGrounded() const;

protected:
    void OnActiveChanged(bool active) override;
    void OnRemoved() override;

private:
    friend class PhysicsSystem;
    glm::vec3 velocity_{0.f};
    glm::vec3 angularVelocity_{0.f};
    PhysicsSystem* system_ = nullptr;
    size_t slot_ = 0;
    phys::BodyId id_;
    bool kinematicSent_ = false, gravitySent_ = true;
    // The object's pose as last written back; anything else means code moved it.
    glm::vec3 posSeen_{0.f};
    glm::quat rotSeen_{1.f, 0.f, 0.f, 0.f};
};

// One physics world for the scene. Made on first use by the runtime
// (Runtime::EnsureSystem<PhysicsSystem>()); components register themselves.
// The grid is the module's default, +-256 units on x and z: bigger levels
// still work, slower at the edges. A collider's body is settled when it
// becomes active or its object's parent changes. Reports go to the
// behaviours on the collider's own object.
class PhysicsSystem : public System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void FixedStep(float dt) override;
    void SceneUnloaded() override;
    void SceneLoaded() override;

    phys::World& world() { return *world_; }
    // Layer pairs from build.json; done on creation and on every scene load.
    void ApplyLayerMatrix(const BuildInfo& build);
    // Creates what became active since the last step (queries call it).
    void Flush();
    Collider* FromId(phys::ColliderId id) const;
    size_t colliderCount() const { return sent_.size(); }

private:
    friend class Collider;
    friend class Rigidbody;
    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    void MarkBodyChanged(GameObject* root);
    void Create(Collider* c);
    void Forget(Collider* c);
    void SyncPose(Collider* c, bool layers = true);
    void SyncBodyFromObject(Rigidbody* b);
    void Deliver(const phys::TriggerEvent& e);
    bool Alive(phys::ColliderId id) const;
    void NewWorld();
    void ApplyRows();
    void Queue(Collider* c);
    void Unqueue(Collider* c);
    uint32_t worldSerial_ = 0;  // bumped when the world is replaced
    std::vector<phys::TriggerEvent> events_;

    enum class Kind : uint8_t { Static, Volume, BodyPart };
    // A registered collider and what the world was last given for it, to send
    // only changes; one a registered collider (a removed one's place goes to the last).
    struct Sent {
        Collider* collider = nullptr;
        GameObject* object = nullptr;
        GameObject* parentSeen = nullptr;
        phys::ColliderId id;  // none until the next flush creates it
        Kind kind = Kind::Static;
        bool needsCreate = false;
        bool trigger = false;
        uint8_t layer = 0;
        Ref<Rigidbody> body;
        glm::vec3 pos{0.f}, scale{1.f};
        glm::quat rot{1.f, 0.f, 0.f, 0.f};
        phys::Shape shape;
    };
    Sent& SentOf(const Collider* c) { return sent_[c->slot_]; }
    const Sent& SentOf(const Collider* c) const { return sent_[c->slot_]; }

    std::unique_ptr<phys::World> world_;
    std::vector<uint32_t> layerRows_;
    std::vector<Sent> sent_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> byIndex_;  // world collider index -> component
    std::vector<Collider*> pending_;  // waiting for creation, in no order
    uint64_t layerChangesSeen_ = 0;
};

struct LayerMask {
    // Unknown names contribute nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static int NameToLayer(std::string_view name);  // -1 when unknown
};

namespace physics {

// Only enabled colliders on active objects count; triggers included. Poses are
// those of the last fixed step; colliders made active since then count at once.
bool CheckSphere(glm::vec3 center, float radius, uint32_t mask = ~0u);
void OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out, uint32_t mask = ~0u);

struct RaycastHit {
    glm::vec3 point{0.f}, normal{0.f};
    float distance = 0.f;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
};
bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, RaycastHit& hit, uint32_t mask = ~0u);

}  // namespace physics
}  // namespace pd
