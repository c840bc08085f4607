/*
 * Connects collider and body components to a phys::World and brings the results back. Components
 * join the system when they become active, but Flush creates their world counterparts later:
 * bodies first, then the queued colliders. FixedStep flushes, sends what changed on the
 * components, steps the world, copies body poses and velocities back, then hands trigger events to
 * behaviours. A Sent record per collider remembers what the world was last told, so an unchanged
 * collider costs only a comparison. Replacing the world raises a serial number, which stops any
 * event delivery still under way.
 */
#include "platform/physics_components.h"

#include <algorithm>

#include "platform/types.h"

namespace pd {

namespace {

// Compared exactly, without a tolerance, so even a tiny edit reaches the world.
bool SameShape(const phys::Shape& a, const phys::Shape& b) {
    return a.type == b.type && a.center == b.center && a.radius == b.radius && a.halfExtents == b.halfExtents &&
           a.height == b.height;
}

// Layers index a 32-row matrix, so out-of-range values go to the nearest end: -1 becomes 0 and 40
// becomes 31.
int ClampLayer(int l) { return std::clamp(l, 0, 31); }

// Slot in the high half, generation in the low: slot 5, generation 2 gives 0x500000002.
uint64_t UserOf(const GameObject* o) {
    EntityId id = o->entityId();
    return (uint64_t{id.slot} << 32) | id.gen;
}

// The object's pose in its body's space, composed from local transforms only,
// so it stays bit-identical while nothing below the body changes.
void PoseUnder(const GameObject* o, const GameObject* body, glm::vec3& pos, glm::quat& rot) {
    // Starts at the object's own origin and carries it up one parent at a time, leaving out the
    // body's own transform. A collider on the body itself therefore gets zero and identity.
    // Without rotations, a child at (0,1,0) under a node at (2,0,0) with scale 2 ends at (2,2,0).
    pos = glm::vec3(0.f);
    rot = glm::quat(1.f, 0.f, 0.f, 0.f);
    for (const GameObject* x = o; x && x != body; x = x->parent()) {
        pos = x->localPosition() + x->localRotation() * (x->localScale() * pos);
        rot = x->localRotation() * rot;
    }
}

// Flushing first lets a query see colliders added and bodies moved since the last step. A live
// collider that moved without its body is not re-read here; that is left to SyncPose. Null without
// a runtime or a physics system.
PhysicsSystem* Current() {
    Runtime* rt = Runtime::Current();
    PhysicsSystem* s = rt ? rt->GetSystem<PhysicsSystem>() : nullptr;
    if (s) s->Flush();
    return s;
}

}  // namespace

// ---------------------------------------------------------------- colliders
Collider::Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center), enabled_(o.enabled_) {}

// The system holds plain pointers to its colliders, so the record has to go before the memory
// does.
Collider::~Collider() {
    if (system_) system_->Remove(this);
}

void Collider::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!system_) return;
    // A collider still waiting for creation has no id; Create reads enabled_ when its turn comes.
    const phys::ColliderId id = system_->SentOf(this).id;
    if (id.Valid()) system_->world().SetEnabled(id, on);
}

void Collider::SyncTransform() {
    if (!system_ || !system_->SentOf(this).id.Valid()) return;
    if (system_->SentOf(this).kind == PhysicsSystem::Kind::Static) {
        // Statics are binned once: re-creating is the re-read (they have no pairs).
        system_->Forget(this);
        // The replacement appears at the next Flush, so at the next step or query. Until then the
        // collider has no id.
        system_->Queue(this);
    } else {
        system_->SyncPose(this);
    }
}

// Sends the shape at once, because FixedStep passes over static colliders and would not notice.
// Updating the record too keeps SyncPose from sending the same shape again.
void Collider::ShapeChanged() {
    if (!system_) return;
    PhysicsSystem::Sent& sent = system_->SentOf(this);
    if (!sent.id.Valid()) return;
    sent.shape = MakeShape();
    system_->world().SetShape(sent.id, sent.shape);
}

void Collider::OnActiveChanged(bool active) {
    if (active) {
        // Added to a live object the runtime calls us without marking us awake,
        // and would then skip our deactivation.
        awoken_ = true;
        // Already registered, detached or part of a template: none of these may enter the world
        // again or at all.
        if (system_ || !gameObject() || gameObject()->isTemplate()) return;
        if (Runtime* rt = Runtime::Current()) rt->EnsureSystem<PhysicsSystem>().Add(this);
    } else if (system_) {
        system_->Remove(this);
    }
}

// Remove clears system_, so the destructor later finds nothing left to do.
void Collider::OnRemoved() {
    if (system_) system_->Remove(this);
}

// The world wants half extents: a size of (2,1,4) becomes (1,0.5,2).
phys::Shape BoxCollider::MakeShape() const { return phys::Shape::Box(size * 0.5f, center); }

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
phys::Shape SphereCollider::MakeShape() const { return phys::Shape::Sphere(radius_, center); }

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
phys::Shape CapsuleCollider::MakeShape() const { return phys::Shape::Capsule(radius_, height_, center); }

// ---------------------------------------------------------------- bodies
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), isKinematic(o.isKinematic), useGravity(o.useGravity), velocity_(o.velocity_),
      angularVelocity_(o.angularVelocity_) {}

Rigidbody::~Rigidbody() {
    if (system_) system_->Remove(this);
}

// Reads the result of the last step without flushing. A body not yet created counts as not
// grounded.
bool Rigidbody::isGrounded() const { return system_ && id_.Valid() && system_->world().IsGrounded(id_); }

void Rigidbody::OnActiveChanged(bool active) {
    if (active) {
        awoken_ = true;  // see Collider::OnActiveChanged
        if (system_ || !gameObject() || gameObject()->isTemplate()) return;
        if (Runtime* rt = Runtime::Current()) rt->EnsureSystem<PhysicsSystem>().Add(this);
    } else if (system_) {
        system_->Remove(this);
    }
}

void Rigidbody::OnRemoved() {
    if (system_) system_->Remove(this);
}

// ---------------------------------------------------------------- system
PhysicsSystem::PhysicsSystem() {
    // The world must exist before the layer matrix is applied, since ApplyRows writes straight
    // into it.
    NewWorld();
    if (Runtime* rt = Runtime::Current()) ApplyLayerMatrix(rt->content().build());
}

// Components can outlive the system; with a null system_ their destructors and setters leave it
// alone.
PhysicsSystem::~PhysicsSystem() {
    for (Sent& s : sent_) s.collider->system_ = nullptr;
    for (Rigidbody* b : bodies_) b->system_ = nullptr;
}

void PhysicsSystem::NewWorld() {
    // The default grid covers +-256 units in 4-unit cells; a larger level still
    // works, only its outskirts share the border cells.
    world_ = std::make_unique<phys::World>(phys::WorldConfig{});
    // The handlers' copy of the events and the collider index, as roomy as the world's own lists.
    events_.reserve(size_t(std::max(0, phys::WorldConfig{}.reservePairs)));
    byIndex_.reserve(size_t(std::max(0, phys::WorldConfig{}.reserveColliders)));
    // Tells FixedStep and Deliver, which may be running further up the stack, that the ids they
    // hold belong to a discarded world.
    ++worldSerial_;
    byIndex_.clear();
    for (Sent& s : sent_) {
        // The old world is already gone, so its ids are dropped, not destroyed. Queue ignores
        // colliders that were waiting anyway.
        s.id = {};
        Queue(s.collider);
    }
    // Bodies without an id are made again by the next Flush, from the component's own velocity and
    // flags.
    for (Rigidbody* b : bodies_) b->id_ = {};
    // A fresh world knows nothing of the layer matrix, so the rows kept from the last build data
    // are applied again.
    ApplyRows();
}

void PhysicsSystem::ApplyLayerMatrix(const BuildInfo& build) {
    layerRows_ = build.layerMatrix;
    ApplyRows();
}

void PhysicsSystem::ApplyRows() {
    // No matrix (no build.json read yet): every layer pairs.
    const bool all = layerRows_.size() < 32;
    // Only bits with j >= i are read, as the world's setting is symmetric: row 2, bit 5 decides
    // the pair 2 and 5, and row 5, bit 2 is not consulted.
    for (int i = 0; i < 32; ++i)
        for (int j = i; j < 32; ++j) world_->SetLayerCollision(i, j, all || ((layerRows_[size_t(i)] >> j) & 1u));
}

// Old pairs vanish without Leave events. Colliders that outlive the scene are queued again and
// report Enter afresh for what they overlap.
void PhysicsSystem::SceneUnloaded() { NewWorld(); }

void PhysicsSystem::SceneLoaded() {
    if (Runtime* rt = Runtime::Current()) ApplyLayerMatrix(rt->content().build());
}

void PhysicsSystem::Add(Collider* c) {
    c->system_ = this;
    c->slot_ = uint32_t(sent_.size());
    Sent& s = sent_.emplace_back();
    s.collider = c;
    s.object = c->gameObject();
    // Creation waits for the next Flush, so a Rigidbody added after its colliders but before that
    // flush still becomes their owner.
    Queue(c);
}

void PhysicsSystem::Remove(Collider* c) {
    if (c->system_ != this) return;
    // Both need the record, so they come before it is overwritten below.
    Forget(c);
    Unqueue(c);
    const uint32_t i = c->slot_;
    // The last record fills the gap: removing slot 1 of 4 moves record 3 to slot 1, and its
    // collider must learn the new slot. If c is itself the last, only the pop matters.
    sent_[i] = sent_.back();
    sent_[i].collider->slot_ = i;
    sent_.pop_back();
    c->system_ = nullptr;
}

// Waiting colliders are listed so a flush with a few of them reads only those.
void PhysicsSystem::Queue(Collider* c) {
    Sent& s = SentOf(c);
    // needsCreate mirrors membership of pending_, so no collider is listed, and created, twice. A
    // registered collider either waits here or has a valid id.
    if (s.needsCreate) return;
    s.needsCreate = true;
    pending_.push_back(c);
}

void PhysicsSystem::Unqueue(Collider* c) {
    Sent& s = SentOf(c);
    if (!s.needsCreate) return;
    s.needsCreate = false;
    // The flag guarantees the collider is in the list; erasing end() would be undefined.
    pending_.erase(std::find(pending_.begin(), pending_.end(), c));
}

void PhysicsSystem::Add(Rigidbody* b) {
    b->system_ = this;
    b->slot_ = bodies_.size();
    bodies_.push_back(b);
    // Colliders already in the world below this object were made without this body and must become
    // its parts.
    MarkBodyChanged(b->gameObject());
}

void PhysicsSystem::Remove(Rigidbody* b) {
    if (b->system_ != this) return;
    if (b->id_.Valid()) world_->DestroyBody(b->id_);
    b->id_ = {};
    size_t i = b->slot_;
    bodies_[i] = bodies_.back();
    bodies_[i]->slot_ = i;
    bodies_.pop_back();
    // Cleared before the colliders are made again: Create accepts only bodies whose system_ is
    // this one, so the leaving body is passed over even while it is still a component.
    b->system_ = nullptr;
    MarkBodyChanged(b->gameObject());
}

// Colliders below a body that came or went are re-made with the right owner.
void PhysicsSystem::MarkBodyChanged(GameObject* root) {
    if (!root) return;
    for (const auto& comp : root->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        // Waiting colliders are skipped, as Create looks up their owner anyway.
        if (!c || c->system_ != this || SentOf(c).needsCreate) continue;
        // Destroying drops the pairs without a Leave, so an overlap that persists reports Enter
        // again.
        Forget(c);
        Queue(c);
    }
    for (GameObject* ch : root->children()) MarkBodyChanged(ch);
}

void PhysicsSystem::Forget(Collider* c) {
    phys::ColliderId& id = SentOf(c).id;
    if (!id.Valid()) return;
    world_->DestroyCollider(id);
    // The world can reuse an index, so the entry must not keep pointing at this collider.
    if (id.index < byIndex_.size()) byIndex_[id.index] = nullptr;
    // The reference points into the Sent record, so this clears the stored id. Callers then queue,
    // create or remove the collider.
    id = {};
}

void PhysicsSystem::Create(Collider* c) {
    Sent& s = SentOf(c);
    GameObject* o = s.object;
    Rigidbody* rb = nullptr;
    // The nearest body wins, starting with the object itself. It must already have a world id,
    // which is why Flush creates bodies before colliders.
    for (GameObject* p = o; p && !rb; p = p->parent())
        for (const auto& comp : p->components())
            if (auto* r = dynamic_cast<Rigidbody*>(comp.get()); r && r->system_ == this && r->id_.Valid()) {
                rb = r;
                break;
            }
    s.body = rb;
    s.parentSeen = o->parent();
    // A solid collider without a body counts as static even if its object moves: FixedStep does
    // not re-read it, and a new pose arrives only through SyncTransform.
    s.kind = rb ? Kind::BodyPart : (c->isTrigger ? Kind::Volume : Kind::Static);

    phys::ColliderDesc d;
    d.shape = c->MakeShape();
    d.layer = ClampLayer(o->layer());
    d.isTrigger = c->isTrigger;
    d.enabled = c->enabled_;
    d.isStatic = s.kind == Kind::Static;
    d.user = UserOf(o);
    if (rb) d.body = rb->id_;
    // World pose even for a body part: the world derives the offset from the body, which must
    // therefore already match its object.
    d.pose.position = o->position();
    d.pose.rotation = o->rotation();
    d.pose.scale = o->lossyScale();
    s.id = world_->CreateCollider(d);
    s.needsCreate = false;

    s.shape = d.shape;
    s.trigger = d.isTrigger;
    s.layer = uint8_t(d.layer);
    s.scale = d.pose.scale;
    // The record keeps a body part's pose relative to the body. A world pose would differ after
    // every step that moved the body, and SyncPose would resend it each time.
    if (rb) PoseUnder(o, rb->gameObject(), s.pos, s.rot);
    else {
        s.pos = d.pose.position;
        s.rot = d.pose.rotation;
    }
    if (byIndex_.size() <= s.id.index) byIndex_.resize(size_t(s.id.index) + 1, nullptr);
    byIndex_[s.id.index] = c;
}

void PhysicsSystem::SyncPose(Collider* c, bool layers) {
    Sent& s = SentOf(c);
    GameObject* o = s.object;
    if (o->parent() != s.parentSeen || c->isTrigger != s.trigger) {
        // Its owner or its kind may differ now: make it again (pairs forgotten).
        Forget(c);
        Create(c);
        return;
    }
    phys::Shape shape = c->MakeShape();
    if (!SameShape(shape, s.shape)) {
        world_->SetShape(s.id, shape);
        s.shape = shape;
    }
    // A layer is only read once some object's layer changed.
    if (layers) {
        const int layer = ClampLayer(o->layer());
        if (layer != s.layer) {
            world_->SetLayer(s.id, layer);
            s.layer = uint8_t(layer);
        }
    }
    glm::vec3 pos, scale = o->lossyScale();
    glm::quat rot;
    const bool part = s.kind == Kind::BodyPart;
    if (part) {
        Rigidbody* rb = s.body.get();
        if (!rb) return;
        PoseUnder(o, rb->gameObject(), pos, rot);
    } else {
        pos = o->position();
        rot = o->rotation();
    }
    // A body's own motion does not count as a change. If it falls from y 5 to 4 with a part 1
    // above it, the part's relative position stays (0,1,0) and nothing is sent.
    if (pos == s.pos && rot == s.rot && scale == s.scale) return;
    s.pos = pos;
    s.rot = rot;
    s.scale = scale;
    // A body part's world pose sets its offset; its body already matches its object.
    if (part) world_->SetPose(s.id, o->position(), o->rotation(), scale);
    else world_->SetPose(s.id, pos, rot, scale);
}

void PhysicsSystem::SyncBodyFromObject(Rigidbody* b) {
    GameObject* o = b->gameObject();
    glm::vec3 p = o->position();
    glm::quat q = o->rotation();
    // The seen pose is what the object held after the last step or sync, so a difference means
    // something else moved the object and the body has to follow.
    if (p == b->posSeen_ && q == b->rotSeen_) return;
    world_->SetBodyPose(b->id_, p, q);
    b->posSeen_ = p;
    b->rotSeen_ = q;
}

void PhysicsSystem::Flush() {
    for (Rigidbody* b : bodies_) {
        if (b->id_.Valid()) {
            SyncBodyFromObject(b);
            continue;
        }
        GameObject* o = b->gameObject();
        phys::BodyDesc d;
        // Recording the pose and flags as they are sent keeps the next sync from taking them for
        // changes.
        d.position = b->posSeen_ = o->position();
        d.rotation = b->rotSeen_ = o->rotation();
        d.velocity = b->velocity_;
        d.angularVelocity = b->angularVelocity_;
        d.kinematic = b->kinematicSent_ = b->isKinematic;
        d.useGravity = b->gravitySent_ = b->useGravity;
        b->id_ = world_->CreateBody(d);
    }
    if (pending_.empty()) return;
    // In the order of the list of colliders, whatever order they were queued in.
    std::sort(pending_.begin(), pending_.end(),
              [](const Collider* a, const Collider* b) { return a->slot_ < b->slot_; });
    for (Collider* c : pending_) Create(c);
    // Create has already cleared each needsCreate flag, so the list must be emptied to match.
    pending_.clear();
}

Collider* PhysicsSystem::FromId(phys::ColliderId id) const {
    if (id.index >= byIndex_.size()) return nullptr;
    Collider* c = byIndex_[id.index];
    // Comparing the whole id, generation included, keeps a stale id from finding a newer collider
    // at the same index.
    return c && SentOf(c).id == id ? c : nullptr;
}

bool PhysicsSystem::Alive(phys::ColliderId id) const {
    Collider* c = FromId(id);
    if (!c || !c->enabled_) return false;
    GameObject* o = c->gameObject();
    return o->activeInHierarchy() && !o->destroyPending();
}

void PhysicsSystem::FixedStep(float dt) {
    // From here every body has a valid id and no collider is waiting, which the loops below rely
    // on without checking.
    Flush();
    for (Rigidbody* b : bodies_) {
        // The flags are plain fields that can be written at any time, so changes are found by
        // comparing with the value last sent.
        if (b->isKinematic != b->kinematicSent_) world_->SetKinematic(b->id_, b->kinematicSent_ = b->isKinematic);
        if (b->useGravity != b->gravitySent_) world_->SetUseGravity(b->id_, b->gravitySent_ = b->useGravity);
        world_->SetVelocity(b->id_, b->velocity_);
        world_->SetAngularVelocity(b->id_, b->angularVelocity_);
    }
    const bool layers = layerChangesSeen_ != g_layerChanges;
    layerChangesSeen_ = g_layerChanges;
    // The components and objects a few records ahead are fetched while this one is read.
    constexpr size_t kAhead = 4;
    // SyncPose may make a collider again but does not add or drop records, so the count holds
    // throughout the loop.
    const size_t n = sent_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            __builtin_prefetch(sent_[i + kAhead].collider);
            __builtin_prefetch(sent_[i + kAhead].object);
        }
        if (sent_[i].kind != Kind::Static) SyncPose(sent_[i].collider, layers);
    }

    world_->Step(dt);

    for (Rigidbody* b : bodies_) {
        GameObject* o = b->gameObject();
        o->SetPosition(world_->GetBodyPosition(b->id_));
        o->SetRotation(world_->GetBodyRotation(b->id_));
        // Read back from the object, not the world: passing through parent transforms can round
        // the values, and the difference would look like a move next time.
        b->posSeen_ = o->position();
        b->rotSeen_ = o->rotation();
        b->velocity_ = world_->GetVelocity(b->id_);
        b->angularVelocity_ = world_->GetAngularVelocity(b->id_);
    }

    // Handlers may change anything, the world included: work on a copy.
    events_.assign(world_->Events().begin(), world_->Events().end());
    // A handler may cause the world to be replaced, and the remaining events would then carry ids
    // from the old one.
    const uint32_t serial = worldSerial_;
    for (const phys::TriggerEvent& e : events_) {
        if (worldSerial_ != serial) return;
        Deliver(e);
    }
}

void PhysicsSystem::Deliver(const phys::TriggerEvent& e) {
    const bool enter = e.kind == phys::TriggerEventKind::Enter;
    const uint32_t serial = worldSerial_;
    for (int side = 0; side < 2; ++side) {
        const phys::ColliderId self = side == 0 ? e.a : e.b;
        const phys::ColliderId other = side == 0 ? e.b : e.a;
        // Checked again for the second side, since handlers on the first may have changed either.
        // A disabled or dying collider thus gets no events, Leave included, and neither does its
        // partner.
        if (!Alive(self) || !Alive(other)) return;
        GameObject* obj = FromId(self)->gameObject();
        if (obj == FromId(other)->gameObject()) return;  // an object's own volumes never meet
        Ref<GameObject> otherObj = FromId(other)->gameObject();
        // By index: a handler may add components.
        for (size_t i = 0; i < obj->components().size(); ++i) {
            Component* comp = obj->components()[i].get();
            if (!comp->IsBehaviour()) continue;
            auto* b = static_cast<Behaviour*>(comp);
            // Behaviours that have not started miss the event; it is not kept for them.
            if (!b->started() || !b->isActiveAndEnabled()) continue;
            if (enter) b->OnTriggerEnter(otherObj.get());
            else b->OnTriggerExit(otherObj.get());
            // Any handler may replace the world or disable or destroy either side. That ends the
            // whole delivery, including the other side's turn.
            if (worldSerial_ != serial || !Alive(self) || !Alive(other)) return;
        }
    }
}

// ---------------------------------------------------------------- layers and queries
uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        int l = NameToLayer(n);
        // Unknown names add nothing, and the range check keeps the shift defined. Layers 3 and 8
        // give 0x108; no known name gives 0, which matches no layer.
        if (l >= 0 && l < 32) mask |= 1u << l;
    }
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) {
    Runtime* rt = Runtime::Current();
    return rt ? rt->content().build().LayerByName(name) : -1;
}

namespace physics {

// Trigger volumes count here and in the other queries, as the world's default of including them is
// left in place.
bool CheckSphere(glm::vec3 center, float radius, uint32_t mask) {
    PhysicsSystem* s = Current();
    return s && s->world().CheckSphere(center, radius, mask);
}

void OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out, uint32_t mask) {
    // Cleared before the system check, so the caller gets an empty list, not old results, when
    // there is no physics.
    out.clear();
    PhysicsSystem* s = Current();
    if (!s) return;
    static std::vector<phys::ColliderId> found;  // queries are single-threaded
    s->world().OverlapSphere(center, radius, mask, found);
    for (phys::ColliderId id : found)
        if (Collider* c = s->FromId(id)) out.push_back(c);
}

// On a miss, hit keeps whatever the caller had in it; only a true result fills it.
bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, RaycastHit& hit, uint32_t mask) {
    PhysicsSystem* s = Current();
    if (!s) return false;
    auto h = s->world().Raycast(origin, dir, maxDistance, mask);
    if (!h) return false;
    Collider* c = s->FromId(h->collider);
    if (!c) return false;
    hit.point = h->point;
    hit.normal = h->normal;
    hit.distance = h->distance;
    hit.collider = c;
    hit.gameObject = c->gameObject();
    return true;
}

}  // namespace physics

// ---------------------------------------------------------------- declarations for content
struct PhysicsFields {
    // These pointers reach the members directly, so values written through them bypass SetEnabled
    // and the radius and height setters. Create reads the fields when it makes the collider.
    static void Collider_(TypeBuilder<Collider>& t) {
        t.Field("isTrigger", &Collider::isTrigger);
        t.Field("center", &Collider::center);
        t.Field("enabled", &Collider::enabled_);
    }
    static void Sphere(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius_); }
    static void Capsule(TypeBuilder<CapsuleCollider>& t) {
        t.Field("radius", &CapsuleCollider::radius_);
        t.Field("height", &CapsuleCollider::height_);
    }
};

PD_COMPONENT(Collider, Component) { PhysicsFields::Collider_(t); }
PD_COMPONENT(BoxCollider, Collider) { t.Field("size", &BoxCollider::size); }
PD_COMPONENT(SphereCollider, Collider) { PhysicsFields::Sphere(t); }
PD_COMPONENT(CapsuleCollider, Collider) { PhysicsFields::Capsule(t); }
// Velocities are left out: they are running state, which FixedStep overwrites after each step.
PD_COMPONENT(Rigidbody, Component) {
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("useGravity", &Rigidbody::useGravity);
}

}  // namespace pd
