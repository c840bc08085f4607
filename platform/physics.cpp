/*
 * Simulates bodies and colliders and answers ray and sphere queries. Colliders and bodies live in
 * slot tables, and each enabled collider is binned by its bounds in one of two XZ grids, static or
 * dynamic. A change to a collider's pose, shape or enabled state goes through Refresh, which
 * recomputes its world shape and bounds and moves it between cells. Step moves each body against
 * the static solids, then OverlapPass collects the dynamic pairs that involve a trigger and
 * compares them with the previous pass to emit Enter and Leave events. Slot lists and pair lists
 * are kept sorted so that lookups, the event merge and the results do not depend on insertion
 * order.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/physics_shapes.h"

namespace pd::phys {

using detail::AabbOverlap;
using detail::BoundsOf;
using detail::Contact;
using detail::ToWorld;

namespace {

// Marks a collider attached to no body. Code that compares two body indices tests for it first, or
// two loose colliders would look like parts of one body.
constexpr uint32_t kNoBody = UINT32_MAX;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Bins are a hair larger than the bounds so a point on a cell edge is never
// missed by rounding in the ray walk.
constexpr float kBinMargin = 0.01f;
// Bodies are pushed this far clear of what they hit, so the next substep does
// not re-find the same contact from rounding alone.
constexpr float kSkin = 1e-4f;
// Upper bound on surfaces handled per move of a point, or per substep of a body with solid
// colliders. Whatever motion a point has left after the last one is dropped.
constexpr int kResolveIterations = 4;
// Steeper than about 45 degrees is a wall, not ground.
constexpr float kGroundNormalY = 0.7f;

// The first slot fills the high half, so sorted keys order by first slot, then second. Callers put
// the lower slot first, which gives a pair one key whichever side found it.
uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// Clamps to the grid, so border cells also hold everything beyond them. With min 0, inv 0.5 and n
// 10, v = 5 gives f = 2.5 and cell 2, v = -3 gives 0 and v = 100 gives 9.
int ToCell(float v, float min, float inv, int n) {
    const float f = (v - min) * inv;
    if (!(f >= 0.f)) return 0;  // also catches NaN
    if (f >= float(n - 1)) return n - 1;
    return int(f);  // at or above zero truncation is the floor, without a call for it
}

// Skips 0 on wraparound, so a live slot never has generation 0.
uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

// Orders floats as numbers (-0 and 0 side by side), every NaN last.
uint32_t SweepKey(float v) {
    // Only NaN differs from itself. The largest key puts it after infinity, whose key is
    // 0xFF800000.
    if (v != v) return UINT32_MAX;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Positive floats already order by their bits and only need to rank above the negatives.
    // Negative floats order backwards, so inverting them both reverses the order and clears the
    // top bit: -1 becomes 0x407FFFFF and 1 becomes 0xBF800000.
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

}  // namespace

// --- grid --------------------------------------------------------------------

void World::Grid::Init(const WorldConfig& c) {
    // The sizes are forced to usable values here, so the divisions by cell size and the clamps to
    // n - 1 elsewhere need no checks.
    min = c.gridMin;
    cellSize = c.cellSize > 0.f ? c.cellSize : 1.f;
    invCell = 1.f / cellSize;
    nx = std::max(1, c.cellsX);
    nz = std::max(1, c.cellsZ);
    maxCells = std::max(1, c.maxCellsPerCollider);
    heads.assign(size_t(nx) * size_t(nz), kNil);
    nodes.clear();
    nodes.reserve(size_t(std::max(0, c.reserveColliders)) * 4);
    freeNode = kNil;
    big.clear();
}

// The grid is flat: min.y holds the world z of its corner and height is ignored. With unit cells
// from 0, a box from x = 0.5 to 2.0 covers cells 0 to 2, because the margin carries its edge to
// 2.01. A box covering more than maxCells cells is flagged big and goes to a list instead.
World::CellRect World::Grid::RectOf(const Aabb& box) const {
    CellRect r;
    r.x0 = ToCell(box.min.x - kBinMargin, min.x, invCell, nx);
    r.x1 = ToCell(box.max.x + kBinMargin, min.x, invCell, nx);
    r.z0 = ToCell(box.min.z - kBinMargin, min.y, invCell, nz);
    r.z1 = ToCell(box.max.z + kBinMargin, min.y, invCell, nz);
    r.big = (r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > maxCells;
    return r;
}

// Adds one node per covered cell, each at the head of its cell's list. Returns the start of the
// sibling chain, which Remove needs to find the nodes again, or kNil for a big box.
uint32_t World::Grid::Insert(uint32_t slot, const CellRect& r) {
    if (r.big) {
        big.insert(std::lower_bound(big.begin(), big.end(), slot), slot);
        return kNil;
    }
    uint32_t first = kNil;
    // Runs backwards because each new node is put in front of the sibling chain, which therefore
    // starts at the lowest cell.
    for (int z = r.z1; z >= r.z0; --z) {
        for (int x = r.x1; x >= r.x0; --x) {
            uint32_t n;
            if (freeNode != kNil) {
                // Freed nodes are chained through next, so a collider that keeps crossing cells
                // reuses them and the array stops growing.
                n = freeNode;
                freeNode = nodes[n].next;
            } else {
                n = uint32_t(nodes.size());
                nodes.push_back({});
            }
            const uint32_t cell = uint32_t(size_t(z) * size_t(nx) + size_t(x));
            uint32_t& head = heads[cell];
            nodes[n] = Node{slot, head, kNil, first, cell};
            if (head != kNil) nodes[head].prev = n;
            head = n;
            first = n;
        }
    }
    return first;
}

// Needs the same rect the slot was inserted with, since its big flag decides where to look.
// Unlinking costs one step per covered cell, without searching the cells' lists.
void World::Grid::Remove(uint32_t slot, uint32_t firstNode, const CellRect& r) {
    if (r.big) {
        auto it = std::lower_bound(big.begin(), big.end(), slot);
        if (it != big.end() && *it == slot) big.erase(it);
        return;
    }
    for (uint32_t n = firstNode; n != kNil;) {
        Node& node = nodes[n];
        if (node.prev != kNil) nodes[node.prev].next = node.next;
        else heads[node.cell] = node.next;
        if (node.next != kNil) nodes[node.next].prev = node.prev;
        const uint32_t sibling = node.sibling;
        // next becomes the free-list link from here on, so the neighbours have to be joined before
        // this.
        node.next = freeNode;
        freeNode = n;
        n = sibling;
    }
}

// --- world -------------------------------------------------------------------

World::World(const WorldConfig& config) : config_(config) {
    // Every layer collides with every other until SetLayerCollision says otherwise.
    for (uint32_t& row : layerMatrix_) row = kAllLayers;
    statics_.Init(config_);
    dynamics_.Init(config_);
    size_t nc = size_t(std::max(0, config_.reserveColliders));
    size_t np = size_t(std::max(0, config_.reservePairs));
    colliders_.reserve(nc);
    stamps_.reserve(nc);
    dynamicSlots_.reserve(nc);
    freeColliders_.reserve(nc);
    pairs_.reserve(np);
    prevPairs_.reserve(np);
    events_.reserve(np);
    candidates_.reserve(256);
    pairScratch_.reserve(np);
    forget_.reserve(nc);
    forgotten_.reserve(256);
    const size_t cells = dynamics_.heads.size();
    // One counter per cell, and all are zero between passes. BuildPassCells relies on that and
    // clears just the ones it touched.
    cellFill_.assign(cells, 0);
    passCellOf_.assign(cells, 0);
    passColliders_.reserve(nc);
    passOrder_.reserve(nc);
    passKeys_.reserve(nc);
    passScratch_.reserve(nc);
    passCells_.reserve(nc);
    passEntries_.reserve(nc * 4);
    passGroups_.reserve(64);
}

// An id is good only while its slot is alive with the same generation. Destroying a collider and
// reusing its slot raises the generation, so an old id finds nothing instead of the newcomer. The
// pointer is lost if colliders_ grows.
World::Collider* World::Find(ColliderId id) {
    if (id.index >= colliders_.size()) return nullptr;
    Collider& c = colliders_[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}

const World::Collider* World::Find(ColliderId id) const { return const_cast<World*>(this)->Find(id); }

World::Body* World::Find(BodyId id) {
    if (id.index >= bodies_.size()) return nullptr;
    Body& b = bodies_[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}

const World::Body* World::Find(BodyId id) const { return const_cast<World*>(this)->Find(id); }

// Takes the slot out of whichever grid holds it and does nothing for an unbinned one. It reads
// c.rect, so the old rect must still be there.
void World::Unbin(uint32_t slot) {
    Collider& c = colliders_[slot];
    if (c.grid == GridKind::Static) statics_.Remove(slot, c.firstNode, c.rect);
    if (c.grid == GridKind::Dynamic) {
        dynamics_.Remove(slot, c.firstNode, c.rect);
        auto it = std::lower_bound(dynamicSlots_.begin(), dynamicSlots_.end(), slot);
        if (it != dynamicSlots_.end() && *it == slot) dynamicSlots_.erase(it);
    }
    c.grid = GridKind::None;
    c.firstNode = Grid::kNil;
}

// Must follow every change of shape, pose or enabled state, because queries and the overlap pass
// read the world shape, bounds and rect stored here. A disabled collider still gets a fresh world
// shape but sits in no grid, which is what hides it from queries.
void World::Refresh(uint32_t slot) {
    Collider& c = colliders_[slot];
    c.world = ToWorld(c.shape, c.pose);
    c.aabb = BoundsOf(c.world);
    GridKind want = !c.enabled ? GridKind::None : (c.isStatic ? GridKind::Static : GridKind::Dynamic);
    Grid* grid = want == GridKind::Static ? &statics_ : &dynamics_;
    CellRect rect = want == GridKind::None ? CellRect{} : grid->RectOf(c.aabb);
    // Most small moves stay within the same cells, and then the bins are already right.
    if (want == c.grid && rect == c.rect) return;
    if (want == GridKind::Dynamic && c.grid == GridKind::Dynamic) {
        // Moved across a cell edge: new cells, the same place in the dynamic list.
        dynamics_.Remove(slot, c.firstNode, c.rect);
        c.rect = rect;
        c.firstNode = dynamics_.Insert(slot, rect);
        return;
    }
    // Comes before the new rect is stored, because it removes by the old one.
    Unbin(slot);
    c.rect = rect;
    c.grid = want;
    if (want != GridKind::None) c.firstNode = grid->Insert(slot, rect);
    if (want == GridKind::Dynamic)
        dynamicSlots_.insert(std::lower_bound(dynamicSlots_.begin(), dynamicSlots_.end(), slot), slot);
}

// Marks a slot whose remembered pairs must end without a Leave event. The erasing waits for the
// next pass, so many changes in one frame cost one sweep of the pair list. The flag keeps a slot
// from being listed twice.
void World::ForgetPairs(uint32_t slot) {
    if (forget_[slot]) return;
    forget_[slot] = 1;
    forgotten_.push_back(slot);
}

void World::DropForgottenPairs() {
    if (forgotten_.empty()) return;
    // The key's halves are its two slots, and a mark on either one is enough to drop the pair.
    auto gone = [this](uint64_t key) { return forget_[uint32_t(key >> 32)] || forget_[uint32_t(key)]; };
    prevPairs_.erase(std::remove_if(prevPairs_.begin(), prevPairs_.end(), gone), prevPairs_.end());
    for (uint32_t slot : forgotten_) forget_[slot] = 0;
    forgotten_.clear();
}

// After a pass prevPairs_ holds the pairs that overlap now. Slots marked since then are left out,
// so the count already agrees with what DropForgottenPairs will erase.
size_t World::ActivePairCount() const {
    size_t n = 0;
    for (uint64_t key : prevPairs_) n += !forget_[uint32_t(key >> 32)] && !forget_[uint32_t(key)];
    return n;
}

// Body pose times local pose. With an unrotated body at (10,0,0) and a local position of (2,0,0)
// the collider sits at (12,0,0). Scale comes from the collider alone. The caller still has to
// Refresh if grids or queries are to see the move.
void World::PlaceAttached(const Body& b, Collider& c) const {
    c.pose.position = b.position + b.rotation * c.local.position;
    c.pose.rotation = b.rotation * c.local.rotation;
    c.pose.scale = c.local.scale;
}

// desc.pose is in world space even when a body is given; the local offset is worked out from it.
// An id that finds no live body gives an unattached collider.
ColliderId World::CreateCollider(const ColliderDesc& desc) {
    uint32_t slot;
    if (!freeColliders_.empty()) {
        slot = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        slot = uint32_t(colliders_.size());
        colliders_.emplace_back();
        // stamps_ and forget_ are indexed by collider slot, so they grow together with colliders_.
        stamps_.push_back(0);
        forget_.push_back(0);
    }
    Collider& c = colliders_[slot];
    // Saved before the reset below, which would wipe it and let ids of the slot's former collider
    // match again.
    uint32_t generation = NextGeneration(c.generation);
    c = Collider{};
    c.generation = generation;
    c.alive = true;
    c.isTrigger = desc.isTrigger;
    c.enabled = desc.enabled;
    // Layers index 32-bit masks, so they must stay within 0 to 31.
    c.layer = uint8_t(std::clamp(desc.layer, 0, 31));
    c.user = desc.user;
    c.shape = desc.shape;
    c.pose = desc.pose;
    if (Body* b = Find(desc.body)) {
        // An attached collider moves with its body and goes in the dynamic grid; desc.isStatic has
        // no effect on it.
        c.body = desc.body.index;
        glm::quat inv = glm::inverse(b->rotation);
        c.local.position = inv * (desc.pose.position - b->position);
        c.local.rotation = inv * desc.pose.rotation;
        c.local.scale = desc.pose.scale;
        b->colliders.insert(std::lower_bound(b->colliders.begin(), b->colliders.end(), slot), slot);
        PlaceAttached(*b, c);
    } else {
        c.isStatic = desc.isStatic;
    }
    ++liveColliders_;
    Refresh(slot);
    return ColliderId{slot, generation};
}

void World::DestroyCollider(ColliderId id) {
    Collider* c = Find(id);
    if (!c) return;
    // Without this a new collider in the same slot could inherit the old one's pairs: it would
    // miss its Enter, or a Leave would carry its id. The mark survives reuse of the slot and is
    // cleared in the next pass.
    ForgetPairs(id.index);
    Unbin(id.index);
    if (c->body != kNoBody) {
        auto& list = bodies_[c->body].colliders;
        // The list is sorted and holds this slot for as long as c->body is set, so the search
        // always finds it.
        list.erase(std::lower_bound(list.begin(), list.end(), id.index));
    }
    c->alive = false;
    freeColliders_.push_back(id.index);
    --liveColliders_;
}

bool World::IsValid(ColliderId id) const { return Find(id) != nullptr; }

// The pose is in world space. For an attached collider it is turned into a new local offset, or
// the next step would put the collider back where it was on the body.
void World::SetPose(ColliderId id, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    Collider* c = Find(id);
    if (!c) return;
    if (c->body != kNoBody) {
        const Body& b = bodies_[c->body];
        glm::quat inv = glm::inverse(b.rotation);
        c->local.position = inv * (position - b.position);
        c->local.rotation = inv * rotation;
        c->local.scale = scale;
        PlaceAttached(b, *c);
    } else {
        c->pose = Pose{position, rotation, scale};
    }
    Refresh(id.index);
}

void World::SetShape(ColliderId id, const Shape& shape) {
    Collider* c = Find(id);
    if (!c) return;
    c->shape = shape;
    Refresh(id.index);
}

void World::SetEnabled(ColliderId id, bool enabled) {
    Collider* c = Find(id);
    if (!c || c->enabled == enabled) return;
    c->enabled = enabled;
    // Disabling ends pairs silently. If the collider is enabled again while still overlapping, the
    // next pass reports a new Enter.
    if (!enabled) ForgetPairs(id.index);
    Refresh(id.index);
}

void World::SetLayer(ColliderId id, int layer) {
    // Layer does not affect the bins, so no Refresh is needed. The next pass reads the new value,
    // and a pair the layers no longer allow then gets its Leave.
    if (Collider* c = Find(id)) c->layer = uint8_t(std::clamp(layer, 0, 31));
}

void World::SetTrigger(ColliderId id, bool isTrigger) {
    if (Collider* c = Find(id)) c->isTrigger = isTrigger;
}

void World::SetUser(ColliderId id, uint64_t user) {
    if (Collider* c = Find(id)) c->user = user;
}

// This getter and those below answer a stale id with a default value, so a caller that must tell
// the two apart asks IsValid.
Pose World::GetPose(ColliderId id) const {
    const Collider* c = Find(id);
    return c ? c->pose : Pose{};
}

Shape World::GetShape(ColliderId id) const {
    const Collider* c = Find(id);
    return c ? c->shape : Shape{};
}

int World::GetLayer(ColliderId id) const {
    const Collider* c = Find(id);
    return c ? c->layer : 0;
}

bool World::IsTrigger(ColliderId id) const {
    const Collider* c = Find(id);
    return c && c->isTrigger;
}

bool World::IsEnabled(ColliderId id) const {
    const Collider* c = Find(id);
    return c && c->enabled;
}

bool World::IsStatic(ColliderId id) const {
    const Collider* c = Find(id);
    return c && c->isStatic;
}

uint64_t World::GetUser(ColliderId id) const {
    const Collider* c = Find(id);
    return c ? c->user : 0;
}

BodyId World::GetBody(ColliderId id) const {
    const Collider* c = Find(id);
    if (!c || c->body == kNoBody) return BodyId{};
    return BodyId{c->body, bodies_[c->body].generation};
}

// --- bodies ------------------------------------------------------------------

BodyId World::CreateBody(const BodyDesc& desc) {
    uint32_t slot;
    if (!freeBodies_.empty()) {
        slot = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        slot = uint32_t(bodies_.size());
        bodies_.emplace_back();
    }
    Body& b = bodies_[slot];
    // Counts on from the slot's last generation, which keeps ids of the body that used it before
    // from matching.
    b.generation = NextGeneration(b.generation);
    b.alive = true;
    b.kinematic = desc.kinematic;
    b.useGravity = desc.useGravity;
    b.grounded = false;
    b.position = desc.position;
    b.rotation = desc.rotation;
    b.velocity = desc.velocity;
    b.angularVelocity = desc.angularVelocity;
    b.colliders.clear();
    ++liveBodies_;
    return BodyId{slot, b.generation};
}

void World::DestroyBody(BodyId id) {
    Body* b = Find(id);
    if (!b) return;
    // The colliders outlive the body and stay at their last world pose in the dynamic grid. The
    // link has to go because the body slot may be reused.
    for (uint32_t slot : b->colliders) colliders_[slot].body = kNoBody;
    b->colliders.clear();
    b->alive = false;
    freeBodies_.push_back(id.index);
    --liveBodies_;
}

bool World::IsValid(BodyId id) const { return Find(id) != nullptr; }

// Puts the body there directly: nothing on the way is tested, the velocity is kept, and the
// attached colliders are binned anew at once.
void World::SetBodyPose(BodyId id, glm::vec3 position, glm::quat rotation) {
    Body* b = Find(id);
    if (!b) return;
    b->position = position;
    b->rotation = rotation;
    for (uint32_t slot : b->colliders) {
        PlaceAttached(*b, colliders_[slot]);
        Refresh(slot);
    }
}

void World::SetVelocity(BodyId id, glm::vec3 v) {
    if (Body* b = Find(id)) b->velocity = v;
}

void World::SetAngularVelocity(BodyId id, glm::vec3 w) {
    if (Body* b = Find(id)) b->angularVelocity = w;
}

void World::SetKinematic(BodyId id, bool kinematic) {
    if (Body* b = Find(id)) b->kinematic = kinematic;
}

void World::SetUseGravity(BodyId id, bool useGravity) {
    if (Body* b = Find(id)) b->useGravity = useGravity;
}

glm::vec3 World::GetBodyPosition(BodyId id) const {
    const Body* b = Find(id);
    return b ? b->position : glm::vec3(0.f);
}

glm::quat World::GetBodyRotation(BodyId id) const {
    const Body* b = Find(id);
    // The identity rotation; this constructor takes w first.
    return b ? b->rotation : glm::quat(1.f, 0.f, 0.f, 0.f);
}

glm::vec3 World::GetVelocity(BodyId id) const {
    const Body* b = Find(id);
    return b ? b->velocity : glm::vec3(0.f);
}

glm::vec3 World::GetAngularVelocity(BodyId id) const {
    const Body* b = Find(id);
    return b ? b->angularVelocity : glm::vec3(0.f);
}

bool World::IsKinematic(BodyId id) const {
    const Body* b = Find(id);
    return b && b->kinematic;
}

// Tells what the last step found. Each step clears it first, so a body that touched no ground in
// that step, or is kinematic, reads false.
bool World::IsGrounded(BodyId id) const {
    const Body* b = Find(id);
    return b && b->grounded;
}

// --- layers ------------------------------------------------------------------

void World::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (collide) {
        // Both rows are written so the matrix stays symmetric and LayersCollide gives the same
        // answer in either order.
        layerMatrix_[a] |= 1u << b;
        layerMatrix_[b] |= 1u << a;
    } else {
        layerMatrix_[a] &= ~(1u << b);
        layerMatrix_[b] &= ~(1u << a);
    }
}

bool World::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (layerMatrix_[a] >> b) & 1u;
}

// --- stepping ----------------------------------------------------------------

void World::Step(float dt) {
    // All bodies move before the overlap pass, so events describe the final positions of the step.
    for (uint32_t slot = 0; slot < bodies_.size(); ++slot)
        if (bodies_[slot].alive) StepBody(slot, dt);
    OverlapPass();
}

// Turns the body, then moves it in one of three ways: kinematic, as a point when it has no solid
// collider, or by substeps that push its colliders out of statics. Only static solids block it, so
// bodies pass through each other and their order does not matter.
void World::StepBody(uint32_t bodySlot, float dt) {
    Body& b = bodies_[bodySlot];
    b.grounded = false;
    const glm::vec3 w = b.angularVelocity;
    if (w.x != 0.f || w.y != 0.f || w.z != 0.f) {
        glm::quat q = b.rotation;
        // First-order integration of a world-space spin, normalized to undo the growth in length.
        // Turning 2 radians per second about y for 0.1 s from identity gives (1, 0, 0.1, 0) before
        // normalizing, a turn of about 0.199 radians.
        glm::quat spin = glm::quat(0.f, w.x, w.y, w.z) * q;
        b.rotation = glm::normalize(q + spin * (0.5f * dt));
    }

    auto solid = [&](uint32_t slot) {
        const Collider& c = colliders_[slot];
        return c.enabled && !c.isTrigger;
    };
    bool hasSolid = std::any_of(b.colliders.begin(), b.colliders.end(), solid);

    if (b.kinematic) {
        // Velocity alone moves a kinematic body: no gravity, no contacts.
        b.position += b.velocity * dt;
    } else {
        // Gravity enters the velocity before the displacement is taken, so a body starts to fall
        // in its first step.
        if (b.useGravity) b.velocity += config_.gravity * dt;
        glm::vec3 disp = b.velocity * dt;
        float dist = glm::length(disp);
        // Keep what runs along the surface, drop what goes into it.
        auto clip = [&](glm::vec3 n) {
            // Only motion into the surface is removed. Velocity (3,-4,0) on a floor with normal
            // (0,1,0) has vn = -4 and becomes (3,0,0), and the normal's y of 1 counts as ground.
            float vn = glm::dot(b.velocity, n);
            if (vn < 0.f) b.velocity -= n * vn;
            if (n.y > kGroundNormalY) b.grounded = true;
        };
        if (!hasSolid) {
            // Nothing to collide with: slide the body's point along a ray.
            for (int iter = 0; iter < kResolveIterations; ++iter) {
                float len = glm::length(disp);
                if (len < 1e-7f) break;
                glm::vec3 dir = disp / len;
                // The ray looks one skin further than the move, so the point never ends up closer
                // to a surface ahead than the skin. With no solid collider there is no layer to
                // compare, so layers are not consulted here.
                auto hit = RayInternal(b.position, dir, len + kSkin,
                                       [](const Collider& c) { return c.isStatic && !c.isTrigger; });
                if (!hit) {
                    b.position += disp;
                    break;
                }
                float move = std::max(0.f, hit->distance - kSkin);
                b.position += dir * move;
                // The unused part of the move goes on along the surface. A move of (3,-4,0)
                // stopped halfway by a floor leaves (1.5,-2,0), which becomes (1.5,0,0) for the
                // next round.
                glm::vec3 rest = disp * (1.f - move / len);
                float rn = glm::dot(rest, hit->normal);
                if (rn < 0.f) rest -= hit->normal * rn;
                clip(hit->normal);
                disp = rest;
            }
        } else {
            // Statics near the whole move, gathered once for all substeps.
            Aabb reach{glm::vec3(kInf), glm::vec3(-kInf)};
            for (uint32_t slot : b.colliders) {
                if (!solid(slot)) continue;
                Collider& c = colliders_[slot];
                PlaceAttached(b, c);  // the rotation above moved it
                Aabb box = BoundsOf(ToWorld(c.shape, c.pose));
                reach.min = glm::min(reach.min, box.min);
                reach.max = glm::max(reach.max, box.max);
            }
            // Widened by the whole move in each direction, because contacts may turn it; the extra
            // 0.1 leaves room for pushes.
            reach.min -= glm::vec3(dist + 0.1f);
            reach.max += glm::vec3(dist + 0.1f);
            candidates_.clear();
            ForEachInAabb(reach, [&](uint32_t slot, const Collider& c) {
                if (c.isStatic && !c.isTrigger && AabbOverlap(c.aabb, reach)) candidates_.push_back(slot);
                return false;
            });
            // Among equally deep contacts the first one tested wins, so a fixed order keeps the
            // result independent of how the cells' lists were built.
            std::sort(candidates_.begin(), candidates_.end());

            // A move of 0.5 with a maximum substep of 0.2 gives ceil(2.5) = 3 substeps.
            // maxSubsteps caps the cost of fast bodies, whose substeps then get longer; a maximum
            // of zero or less turns splitting off.
            int steps = 1;
            if (config_.maxSubstepDistance > 0.f)
                steps =
                    std::clamp(int(std::ceil(dist / config_.maxSubstepDistance)), 1, std::max(1, config_.maxSubsteps));
            float h = dt / float(steps);
            for (int s = 0; s < steps; ++s) {
                // Uses the current velocity, not the original displacement, so a substep after a
                // contact already slides along the surface.
                b.position += b.velocity * h;
                for (int iter = 0; iter < kResolveIterations; ++iter) {
                    // One contact is resolved per round, the deepest. Pushing out of it can settle
                    // or change the others, so all are measured again from the new position.
                    Contact deepest{glm::vec3(0.f), 0.f};
                    for (uint32_t slot : b.colliders) {
                        if (!solid(slot)) continue;
                        Collider& c = colliders_[slot];
                        PlaceAttached(b, c);
                        World::WorldShape ws = ToWorld(c.shape, c.pose);
                        Aabb wb = BoundsOf(ws);
                        for (uint32_t other : candidates_) {
                            const Collider& st = colliders_[other];
                            if (!LayersCollide(c.layer, st.layer) || !AabbOverlap(wb, st.aabb)) continue;
                            Contact ct;
                            if (detail::Collide(ws, st.world, &ct) && ct.depth > deepest.depth) deepest = ct;
                        }
                    }
                    if (deepest.depth <= 0.f) break;
                    b.position += deepest.normal * (deepest.depth + kSkin);
                    clip(deepest.normal);
                }
            }
        }
    }
    // The solver moved only poses, so every attached collider, triggers included, is placed and
    // binned here for the overlap pass and later queries.
    for (uint32_t slot : b.colliders) {
        PlaceAttached(b, colliders_[slot]);
        Refresh(slot);
    }
}

// Applies the pair rules for big colliders, cheapest test first. At least one side must be a
// trigger, the layers must collide, and two parts of one body never pair.
void World::TryPair(uint32_t a, uint32_t b) {
    const Collider& A = colliders_[a];
    const Collider& B = colliders_[b];
    if (!A.isTrigger && !B.isTrigger) return;
    if (!LayersCollide(A.layer, B.layer)) return;
    if (A.body != kNoBody && A.body == B.body) return;
    if (!AabbOverlap(A.aabb, B.aabb)) return;
    if (!detail::Overlaps(A.world, B.world)) return;
    pairs_.push_back(a < b ? PairKey(a, b) : PairKey(b, a));
}

// Prepares the pass's own cell table from the dynamic colliders; static ones, triggers too, take
// no part in trigger pairs. Each collider is known here by its rank in dynamicSlots_, and its hot
// fields are copied into passColliders_ so the pair tests read compact memory.
void World::BuildPassCells() {
    const Grid& g = dynamics_;
    const size_t n = dynamicSlots_.size();
    passColliders_.resize(n);
    passOrder_.resize(n);
    passKeys_.resize(n);
    passScratch_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const Collider& c = colliders_[dynamicSlots_[k]];
        passColliders_[k] =
            PassCollider{c.aabb, c.rect.x0, c.rect.z0, c.rect.x1, c.rect.z1, c.body, c.layer, c.isTrigger, c.rect.big};
        passKeys_[k] = SweepKey(c.aabb.min.x);
        passScratch_[k] = uint32_t(k);
    }
    // Ranks by their box's west edge (a radix sort of the edge's bits), so each
    // cell's groups come sorted by it and the pair sweep can stop early.
    for (int shift = 0; shift < 32; shift += 8) {
        // Counts are stored one place up, so after the running sum count[d] is where digit d
        // starts. Digits 2, 0, 2 give starts 0 for digit 0 and 1 for digit 2, so the two 2s land
        // in places 1 and 2 in their old order. That stability lets later bytes build on earlier
        // ones.
        uint32_t count[257] = {};
        for (uint32_t k : passScratch_) ++count[((passKeys_[k] >> shift) & 0xFFu) + 1];
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (uint32_t k : passScratch_) passOrder_[count[(passKeys_[k] >> shift) & 0xFFu]++] = k;
        // Each byte's result is swapped back, so after the last one passScratch_ holds the sorted
        // ranks.
        passScratch_.swap(passOrder_);
    }
    // Then bucketed by (layer, trigger), each bucket in that order.
    uint32_t bucketStart[65] = {};
    size_t binned = 0;
    for (size_t k = 0; k < n; ++k) {
        const PassCollider& c = passColliders_[k];
        // Big colliders lie in no cell; OverlapPass pairs them separately.
        if (c.big) continue;
        ++bucketStart[c.layer * 2 + c.trigger + 1];
        ++binned;
    }
    for (int b = 0; b < 64; ++b) bucketStart[b + 1] += bucketStart[b];
    for (uint32_t k : passScratch_) {
        const PassCollider& c = passColliders_[k];
        if (!c.big) passOrder_[bucketStart[c.layer * 2 + c.trigger]++] = k;
    }
    passOrder_.resize(binned);

    // Count each cell's entries, then lay the cells out one after another and
    // fill them in bucket order, so a cell's entries come grouped.
    passCells_.clear();
    size_t total = 0;
    for (uint32_t k : passOrder_) {
        const PassCollider& r = passColliders_[k];
        for (int z = r.z0; z <= r.z1; ++z) {
            for (int x = r.x0; x <= r.x1; ++x) {
                const size_t cell = size_t(z) * size_t(g.nx) + size_t(x);
                // The first entry in a cell gives it a place in passCells_, so later work touches
                // occupied cells only. passCellOf_ may hold old values elsewhere, but the fill
                // below visits exactly the cells counted here.
                if (cellFill_[cell]++ == 0) {
                    passCellOf_[cell] = uint32_t(passCells_.size());
                    passCells_.push_back(PassCell{x, z, 0, 0});
                }
                ++total;
            }
        }
    }
    uint32_t offset = 0;
    for (PassCell& pc : passCells_) {
        const size_t cell = size_t(pc.z) * size_t(g.nx) + size_t(pc.x);
        // end starts at begin and serves as the write position while filling. Two cells with 2 and
        // 3 entries begin at 0 and 2 and finish with ends 2 and 5.
        pc.begin = pc.end = offset;
        offset += cellFill_[cell];
        cellFill_[cell] = 0;
    }
    passEntries_.resize(total);
    for (uint32_t k : passOrder_) {
        const PassCollider& r = passColliders_[k];
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x)
                passEntries_[passCells_[passCellOf_[size_t(z) * size_t(g.nx) + size_t(x)]].end++] = k;
    }
}

// Splits the cell's entries into runs of equal layer and trigger flag, so layer and trigger rules
// are checked once per pair of runs instead of once per pair of colliders.
void World::PairCell(const PassCell& cell) {
    passGroups_.clear();
    for (uint32_t e = cell.begin; e < cell.end;) {
        const PassCollider& first = passColliders_[passEntries_[e]];
        PassGroup group{e, e, first.layer, first.trigger};
        while (group.end < cell.end) {
            const PassCollider& c = passColliders_[passEntries_[group.end]];
            if (c.layer != group.layer || c.trigger != group.trigger) break;
            ++group.end;
        }
        passGroups_.push_back(group);
        e = group.end;
    }
    // The first shared cell is the larger x0 and the larger z0 of the two rects. Rects spanning x
    // 2 to 4 and 3 to 6 in the same row meet in cells 3 and 4, but only cell 3 records the pair.
    // Without this rule pairs_ would hold duplicates and the event merge would go wrong.
    auto test = [&](uint32_t ka, const PassCollider& pa, uint32_t kb, const PassCollider& pb) {
        // Only in the first cell both share, so each pair is seen once.
        if (std::max(pa.x0, pb.x0) != cell.x || std::max(pa.z0, pb.z0) != cell.z) return;
        if (pa.body != kNoBody && pa.body == pb.body) return;
        if (!AabbOverlap(pa.aabb, pb.aabb)) return;
        // Ranks follow slots, so the lower rank is the lower slot.
        const uint32_t lo = dynamicSlots_[std::min(ka, kb)], hi = dynamicSlots_[std::max(ka, kb)];
        if (!detail::Overlaps(colliders_[lo].world, colliders_[hi].world)) return;
        pairs_.push_back(PairKey(lo, hi));
    };
    // Each group runs west to east: a box meets only those whose west edge
    // lies before its east edge. Boxes with no number for an edge come last
    // and meet nothing.
    auto sweep = [&](uint32_t i, uint32_t from, uint32_t end) {
        const uint32_t ka = passEntries_[i];
        const PassCollider& pa = passColliders_[ka];
        for (uint32_t j = from; j < end; ++j) {
            const uint32_t kb = passEntries_[j];
            const PassCollider& pb = passColliders_[kb];
            if (!(pb.aabb.min.x <= pa.aabb.max.x)) return;
            test(ka, pa, kb, pb);
        }
    };
    const size_t groups = passGroups_.size();
    for (size_t ga = 0; ga < groups; ++ga) {
        const PassGroup A = passGroups_[ga];
        for (size_t gb = ga; gb < groups; ++gb) {
            const PassGroup B = passGroups_[gb];
            if (!A.trigger && !B.trigger) continue;
            if (!LayersCollide(A.layer, B.layer)) continue;
            if (ga == gb) {
                // Within one run each box looks only at those after it, so no pair is tried twice.
                for (uint32_t i = A.begin; i < A.end; ++i) sweep(i, i + 1, A.end);
                continue;
            }
            // Two groups: the box with the westmost edge left meets the other
            // group's boxes from there on.
            uint32_t ia = A.begin, ib = B.begin;
            while (ia < A.end && ib < B.end) {
                const float a = passColliders_[passEntries_[ia]].aabb.min.x;
                const float b = passColliders_[passEntries_[ib]].aabb.min.x;
                if (a <= b) sweep(ia++, ib, B.end);
                else sweep(ib++, ia, A.end);
            }
        }
    }
}

// Keys are unique, so any sort gives the same order; a radix sort on the
// bytes the keys use beats comparisons on the thousands of pairs a crowd makes.
void World::SortPairs() {
    const size_t n = pairs_.size();
    if (n < 256) {
        std::sort(pairs_.begin(), pairs_.end());
        return;
    }
    // Collects the bits any key uses. With slots below 65536 the keys use four of their eight
    // bytes, so half of the rounds are skipped.
    uint64_t all = 0;
    for (uint64_t k : pairs_) all |= k;
    pairScratch_.resize(n);
    for (int shift = 0; shift < 64; shift += 8) {
        if (((all >> shift) & 0xFFu) == 0) continue;  // a byte no key uses
        size_t count[257] = {};
        for (uint64_t k : pairs_) ++count[((k >> shift) & 0xFFu) + 1];
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (uint64_t k : pairs_) pairScratch_[count[(k >> shift) & 0xFFu]++] = k;
        pairs_.swap(pairScratch_);
    }
}

// Rebuilds the full set of overlapping pairs, then turns the difference from the previous set into
// events. events_ is replaced each time, so it has to be read before the next Step.
void World::OverlapPass() {
    pairs_.clear();
    BuildPassCells();
    for (const PassCell& cell : passCells_) PairCell(cell);
    for (uint32_t o : dynamics_.big) {
        for (uint32_t j : dynamicSlots_) {
            if (j == o) continue;
            // When both are big each would meet the other in this loop, so only the lower slot's
            // turn counts. A small collider is met just once, from the big side.
            if (colliders_[j].rect.big && j < o) continue;  // big-big pairs once
            TryPair(o, j);
        }
    }
    // The merge below needs both lists in ascending order; prevPairs_ is last pass's sorted list.
    SortPairs();
    // Must happen before the merge, so a destroyed or disabled collider causes no Leave and idOf
    // is not asked about a slot that changed hands.
    DropForgottenPairs();

    events_.clear();
    auto idOf = [this](uint32_t slot) { return ColliderId{slot, colliders_[slot].generation}; };
    auto emit = [&](TriggerEventKind kind, uint64_t key) {
        events_.push_back(TriggerEvent{kind, idOf(uint32_t(key >> 32)), idOf(uint32_t(key))});
    };
    size_t i = 0, j = 0;
    // Walks both sorted lists together. With new pairs 1-2, 2-5 and old pairs 1-2, 1-3, the shared
    // 1-2 is passed over silently, 1-3 gets a Leave and 2-5 an Enter. Events therefore come out in
    // key order, with both kinds mixed.
    while (i < pairs_.size() || j < prevPairs_.size()) {
        if (j == prevPairs_.size() || (i < pairs_.size() && pairs_[i] < prevPairs_[j])) {
            emit(TriggerEventKind::Enter, pairs_[i++]);
        } else if (i == pairs_.size() || prevPairs_[j] < pairs_[i]) {
            emit(TriggerEventKind::Leave, prevPairs_[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    // This pass's pairs become the next one's old set; swapping keeps both buffers' memory.
    std::swap(pairs_, prevPairs_);
}

// --- queries -----------------------------------------------------------------

bool World::Accepts(const Collider& c, uint32_t layerMask, QueryTriggers triggers) const {
    if (!((layerMask >> c.layer) & 1u)) return false;
    return !(triggers == QueryTriggers::Exclude && c.isTrigger);
}

// A collider can be listed in several cells, so a query marks each slot it visits with its own
// number. On wraparound all marks are cleared, or an old one could equal a new number. The marks
// are shared and written even by const queries, so one query must finish before another starts,
// including from within a callback.
uint32_t World::NextStamp() const {
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}

// Calls f once for each collider binned near the box, until f returns true. These are only
// candidates: big colliders come without any bounds test and cells are coarse, so f must check the
// overlap itself.
template <class F>
void World::ForEachInAabb(const Aabb& box, F&& f) const {
    uint32_t mark = NextStamp();
    for (const Grid* g : {&statics_, &dynamics_}) {
        for (uint32_t slot : g->big)
            if (f(slot, colliders_[slot])) return;
        CellRect r = g->RectOf(box);
        for (int z = r.z0; z <= r.z1; ++z) {
            for (int x = r.x0; x <= r.x1; ++x) {
                for (uint32_t n = g->Head(x, z); n != Grid::kNil; n = g->nodes[n].next) {
                    uint32_t slot = g->nodes[n].slot;
                    if (stamps_[slot] == mark) continue;
                    stamps_[slot] = mark;
                    if (f(slot, colliders_[slot])) return;
                }
            }
        }
    }
}

// Finds the nearest accepted hit. dir must have unit length, because distances along it are used
// as world distances for the limit, the cell walk and the hit point.
template <class F>
std::optional<RaycastHit> World::RayInternal(glm::vec3 origin, glm::vec3 dir, float maxDistance, F&& accept) const {
    std::optional<RaycastHit> best;
    auto visit = [&](uint32_t slot) {
        const Collider& c = colliders_[slot];
        if (!accept(c)) return;
        // Once something is hit, later shapes are tested only up to that distance.
        float limit = best ? best->distance : maxDistance;
        auto h = detail::RayShape(origin, dir, limit, c.world);
        if (!h) return;
        ColliderId id{slot, c.generation};
        // Equal distances go to the lower id so the answer does not depend on cell order.
        if (best && (h->distance > best->distance || (h->distance == best->distance && id > best->collider))) return;
        best = RaycastHit{origin + dir * h->distance, h->normal, h->distance, id};
    };
    uint32_t mark = NextStamp();
    for (const Grid* g : {&statics_, &dynamics_}) {
        for (uint32_t slot : g->big) visit(slot);
        // Walk the XZ cells the ray crosses, nearest first. Outside the grid the
        // cells clamp to the border, which holds whatever lies out there.
        float cx = (origin.x - g->min.x) * g->invCell;
        float cz = (origin.z - g->min.y) * g->invCell;
        // Keeps far-off origins within what an int can hold for the conversion below.
        cx = std::clamp(cx, -1e7f, 1e7f);
        cz = std::clamp(cz, -1e7f, 1e7f);
        int ix = int(std::floor(cx)), iz = int(std::floor(cz));
        int sx = dir.x > 0.f ? 1 : (dir.x < 0.f ? -1 : 0);
        int sz = dir.z > 0.f ? 1 : (dir.z < 0.f ? -1 : 0);
        // dX is the ray length that crosses one cell in x, and tX the length to the next x edge.
        // From cell coordinate 2.25 with cells of size 2 and dir.x = 0.5, dX is 4 and the first
        // edge is at (3 - 2.25) * 4 = 3. An axis the ray does not move along gets infinity and is
        // never stepped.
        float dX = sx ? g->cellSize / std::fabs(dir.x) : kInf;
        float dZ = sz ? g->cellSize / std::fabs(dir.z) : kInf;
        float tX = sx > 0 ? (float(ix + 1) - cx) * dX : (sx < 0 ? (cx - float(ix)) * dX : kInf);
        float tZ = sz > 0 ? (float(iz + 1) - cz) * dZ : (sz < 0 ? (cz - float(iz)) * dZ : kInf);
        // Outside the grid several steps clamp to the same border cell, whose list then need not
        // be walked again.
        int lastCell = -1;
        for (;;) {
            int cell = g->ClampZ(iz) * g->nx + g->ClampX(ix);
            if (cell != lastCell) {
                lastCell = cell;
                for (uint32_t n = g->heads[size_t(cell)]; n != Grid::kNil; n = g->nodes[n].next) {
                    uint32_t slot = g->nodes[n].slot;
                    if (stamps_[slot] == mark) continue;
                    stamps_[slot] = mark;
                    visit(slot);
                }
            }
            // Past the border and heading away: that axis changes nothing more.
            if ((ix < 0 && sx <= 0) || (ix >= g->nx && sx >= 0)) tX = kInf;
            if ((iz < 0 && sz <= 0) || (iz >= g->nz && sz >= 0)) tZ = kInf;
            float exit = std::min(tX, tZ);
            if (exit == kInf || exit > maxDistance) break;
            // Cells further on begin beyond the best hit. At an equal distance the walk continues,
            // so a tie can still go to the lower id. The hit from the static grid also shortens
            // the walk through the dynamic one.
            if (best && best->distance < exit) break;
            if (tX < tZ) {
                ix += sx;
                tX += dX;
            } else {
                iz += sz;
                tZ += dZ;
            }
        }
    }
    return best;
}

bool World::CheckSphere(glm::vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) const {
    WorldShape probe;
    probe.type = ShapeType::Sphere;
    probe.center = center;
    probe.radius = radius;
    Aabb box = BoundsOf(probe);
    bool found = false;
    ForEachInAabb(box, [&](uint32_t, const Collider& c) {
        // Runs the cheap tests before the exact one. Overwriting found is fine because the walk
        // stops as soon as it is true.
        found = Accepts(c, layerMask, triggers) && AabbOverlap(c.aabb, box) && detail::Overlaps(probe, c.world);
        return found;
    });
    return found;
}

size_t World::OverlapSphere(glm::vec3 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                            QueryTriggers triggers) const {
    out.clear();
    WorldShape probe;
    probe.type = ShapeType::Sphere;
    probe.center = center;
    probe.radius = radius;
    Aabb box = BoundsOf(probe);
    ForEachInAabb(box, [&](uint32_t slot, const Collider& c) {
        if (Accepts(c, layerMask, triggers) && AabbOverlap(c.aabb, box) && detail::Overlaps(probe, c.world))
            out.push_back(ColliderId{slot, c.generation});
        // Goes on after a hit, since all overlaps are wanted.
        return false;
    });
    // Cell order depends on how colliders moved, so sorting gives callers a repeatable order.
    std::sort(out.begin(), out.end());
    return out.size();
}

std::optional<RaycastHit> World::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask,
                                         QueryTriggers triggers) const {
    float len = glm::length(direction);
    // Written as negations so NaN is refused too, along with a zero direction and a negative
    // distance. A distance of exactly zero is allowed.
    if (!(len > 0.f) || !(maxDistance >= 0.f)) return std::nullopt;
    // Makes maxDistance a world distance whatever the length of direction: (0,0,10) with a maximum
    // of 5 reaches 5 units, not 50.
    glm::vec3 dir = direction / len;
    return RayInternal(origin, dir, maxDistance, [&](const Collider& c) { return Accepts(c, layerMask, triggers); });
}

}  // namespace pd::phys
