// The game's own small physics: trigger volumes, collide-and-slide bodies,
// ground resting and scene queries. It knows nothing of scene objects; the glue
// maps components onto colliders and bodies and copies body poses back.
// Deterministic: everything runs in collider/body index order, results sorted.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace pd::phys {

// Handles carry a generation so a stale one (after destroy) matches nothing.
// Generation 0 is never issued: a default-constructed id is always invalid.
struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool Valid() const { return generation != 0; }
    friend auto operator<=>(const ColliderId&, const ColliderId&) = default;
};

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool Valid() const { return generation != 0; }
    friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

enum class ShapeType : uint8_t { Sphere, Box, Capsule };

// Local shape, before the owner's pose. Capsule height is end to end (caps
// included) and its axis is always world Y whatever the owner's rotation.
struct Shape {
    ShapeType type = ShapeType::Sphere;
    glm::vec3 center{0.f};
    float radius = 0.5f;          // sphere, capsule
    glm::vec3 halfExtents{0.5f};  // box
    float height = 2.f;           // capsule

    static Shape Sphere(float radius, glm::vec3 center = glm::vec3(0.f));
    static Shape Box(glm::vec3 halfExtents, glm::vec3 center = glm::vec3(0.f));
    static Shape Capsule(float radius, float height, glm::vec3 center = glm::vec3(0.f));
};

struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
};

struct ColliderDesc {
    Shape shape;
    int layer = 0;  // 0..31
    bool isTrigger = false;
    bool enabled = true;
    // Never moves, never reports: indexed once. Ignored when a body is set.
    bool isStatic = false;
    uint64_t user = 0;  // the glue's tag (scene object id)
    BodyId body;        // optional; the collider then follows the body
    Pose pose;          // world pose
};

struct BodyDesc {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 velocity{0.f};
    glm::vec3 angularVelocity{0.f};  // radians per second, world axes
    bool kinematic = false;
    bool useGravity = true;
};

enum class TriggerEventKind : uint8_t { Enter, Leave };

// One per pair; a.index < b.index. The caller delivers it to both sides.
struct TriggerEvent {
    TriggerEventKind kind = TriggerEventKind::Enter;
    ColliderId a;
    ColliderId b;
    friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

struct RaycastHit {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    float distance = 0.f;
    ColliderId collider;
};

enum class QueryTriggers : uint8_t { Include, Exclude };

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

struct WorldConfig {
    glm::vec3 gravity{0.f, -9.81f, 0.f};
    // Uniform XZ grid. Things outside it still work (they land in the border
    // cells), only slower; size it to the level.
    glm::vec2 gridMin{-256.f, -256.f};
    float cellSize = 4.f;
    int cellsX = 128;
    int cellsZ = 128;
    // A collider spanning more cells than this (the ground) goes on a short
    // list checked by everything instead of filling the grid.
    int maxCellsPerCollider = 64;
    // Longest distance a body moves between contact checks. Must stay under
    // half the thinnest wall so a push-out never picks the far side.
    float maxSubstepDistance = 0.05f;
    int maxSubsteps = 64;
    // Sizes reserved up front so steady-state steps never allocate.
    int reserveColliders = 4096;
    int reservePairs = 4096;
};

class World {
public:
    explicit World(const WorldConfig& config = WorldConfig());
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- colliders ---------------------------------------------------------
    ColliderId CreateCollider(const ColliderDesc& desc);
    // Forgets its pairs without a Leave.
    void DestroyCollider(ColliderId id);
    bool IsValid(ColliderId id) const;

    // World pose of the owner. For a collider under a body this also sets its
    // offset from the body, so it keeps that offset as the body moves.
    void SetPose(ColliderId id, glm::vec3 position, glm::quat rotation, glm::vec3 scale = glm::vec3(1.f));
    void SetShape(ColliderId id, const Shape& shape);
    // Disabling forgets its pairs without a Leave; enabling reports Enter at
    // the next pass for whatever it already overlaps.
    void SetEnabled(ColliderId id, bool enabled);
    void SetLayer(ColliderId id, int layer);
    void SetTrigger(ColliderId id, bool isTrigger);
    void SetUser(ColliderId id, uint64_t user);

    Pose GetPose(ColliderId id) const;  // world pose (follows its body)
    Shape GetShape(ColliderId id) const;
    int GetLayer(ColliderId id) const;
    bool IsTrigger(ColliderId id) const;
    bool IsEnabled(ColliderId id) const;
    bool IsStatic(ColliderId id) const;
    uint64_t GetUser(ColliderId id) const;
    BodyId GetBody(ColliderId id) const;

    // --- bodies ------------------------------------------------------------
    BodyId CreateBody(const BodyDesc& desc);
    // Its colliders stay where they are, no longer attached.
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;

    void SetBodyPose(BodyId id, glm::vec3 position, glm::quat rotation);
    void SetVelocity(BodyId id, glm::vec3 velocity);
    void SetAngularVelocity(BodyId id, glm::vec3 angularVelocity);
    void SetKinematic(BodyId id, bool kinematic);
    void SetUseGravity(BodyId id, bool useGravity);

    glm::vec3 GetBodyPosition(BodyId id) const;
    glm::quat GetBodyRotation(BodyId id) const;
    glm::vec3 GetVelocity(BodyId id) const;
    glm::vec3 GetAngularVelocity(BodyId id) const;
    bool IsKinematic(BodyId id) const;
    // Stood on something walkable during the last step.
    bool IsGrounded(BodyId id) const;

    // --- layers ------------------------------------------------------------
    // Symmetric; applies to trigger pairs and to body-vs-static contacts.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // --- stepping ----------------------------------------------------------
    // Integrates bodies, then runs the overlap pass. Events() holds this
    // step's Enter/Leave events, sorted by (a, b), until the next Step.
    void Step(float dt);
    const std::vector<TriggerEvent>& Events() const { return events_; }

    // --- queries (enabled colliders only, statics included) -----------------
    bool CheckSphere(glm::vec3 center, float radius, uint32_t layerMask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Include) const;
    // Clears `out`, fills it sorted by id; returns the count.
    size_t OverlapSphere(glm::vec3 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                         QueryTriggers triggers = QueryTriggers::Include) const;
    // Closest hit. A collider the origin starts inside is not hit.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Include) const;

    size_t ColliderCount() const { return liveColliders_; }
    size_t BodyCount() const { return liveBodies_; }
    // Pairs overlapping after the last pass.
    size_t ActivePairCount() const;

    // Shape in world space, cached on every pose/shape change.
    struct WorldShape {
        ShapeType type = ShapeType::Sphere;
        glm::vec3 center{0.f};
        float radius = 0.f;
        float halfSegment = 0.f;     // capsule: half the distance between cap centres
        glm::vec3 halfExtents{0.f};  // box
        glm::mat3 axes{1.f};         // box: columns are its local axes in world space
    };
    struct Aabb {
        glm::vec3 min{0.f};
        glm::vec3 max{0.f};
    };

private:
    struct CellRect {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool big = false;
        bool operator==(const CellRect&) const = default;
    };
    enum class GridKind : uint8_t { None, Static, Dynamic };

    // What the overlap pass and the grid read every step comes first, in one
    // cache line; the shapes and poses after it.
    struct alignas(64) Collider {
        uint32_t generation = 0;
        bool alive = false;
        bool isTrigger = false;
        bool enabled = true;
        bool isStatic = false;
        uint8_t layer = 0;
        GridKind grid = GridKind::None;
        uint32_t firstNode = UINT32_MAX;  // in its grid
        uint32_t body = UINT32_MAX;       // body slot
        Aabb aabb;
        CellRect rect;
        WorldShape world;
        Shape shape;
        Pose pose;   // world
        Pose local;  // relative to the body, when attached
        uint64_t user = 0;
    };
    struct Body {
        uint32_t generation = 0;
        bool alive = false;
        bool kinematic = false;
        bool useGravity = true;
        bool grounded = false;
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 velocity{0.f};
        glm::vec3 angularVelocity{0.f};
        std::vector<uint32_t> colliders;  // sorted slots
    };
    // Cells chain pooled nodes instead of owning vectors: the pool only grows
    // when the total of binned cells beats its old peak, so steps stay
    // allocation-free however the movers bunch up. A collider's own nodes are
    // chained too, so taking it out costs its cells, not their crowds.
    struct Grid {
        static constexpr uint32_t kNil = UINT32_MAX;
        struct Node {
            uint32_t slot;
            uint32_t next, prev;  // in the cell
            uint32_t sibling;     // the collider's next node
            uint32_t cell;
        };
        glm::vec2 min{0.f};
        float cellSize = 1.f;
        float invCell = 1.f;
        int nx = 1, nz = 1;
        int maxCells = 64;
        std::vector<uint32_t> heads;  // per cell, first node
        std::vector<Node> nodes;
        uint32_t freeNode = kNil;
        std::vector<uint32_t> big;  // sorted
        void Init(const WorldConfig& c);
        CellRect RectOf(const Aabb& box) const;
        // Returns the collider's first node (kNil when on the big list).
        uint32_t Insert(uint32_t slot, const CellRect& r);
        void Remove(uint32_t slot, uint32_t firstNode, const CellRect& r);
        uint32_t Head(int x, int z) const { return heads[size_t(z) * size_t(nx) + size_t(x)]; }
        int ClampX(int x) const { return x < 0 ? 0 : (x >= nx ? nx - 1 : x); }
        int ClampZ(int z) const { return z < 0 ? 0 : (z >= nz ? nz - 1 : z); }
    };

    // The overlap pass's own compact copy of the dynamic colliders, rebuilt
    // every pass: per collider (by its rank in dynamicSlots_) what the pair
    // rules read, and per occupied cell its entries grouped by layer and
    // trigger flag, so a group pair the layer matrix turns down costs nothing.
    struct PassCollider {
        Aabb aabb;
        int32_t x0, z0, x1, z1;  // its cells
        uint32_t body;
        uint8_t layer;
        bool trigger;
        bool big;
    };
    struct PassCell {
        int32_t x, z;
        uint32_t begin, end;  // in passEntries_
    };
    struct PassGroup {
        uint32_t begin, end;
        uint8_t layer;
        bool trigger;
    };

    Collider* Find(ColliderId id);
    const Collider* Find(ColliderId id) const;
    Body* Find(BodyId id);
    const Body* Find(BodyId id) const;

    void Refresh(uint32_t slot);  // world shape, aabb, grid membership
    void Unbin(uint32_t slot);
    void ForgetPairs(uint32_t slot);
    void DropForgottenPairs();
    void SortPairs();
    void PlaceAttached(const Body& b, Collider& c) const;
    void StepBody(uint32_t bodySlot, float dt);
    void OverlapPass();
    void TryPair(uint32_t a, uint32_t b);
    void BuildPassCells();
    void PairCell(const PassCell& cell);
    bool Accepts(const Collider& c, uint32_t layerMask, QueryTriggers triggers) const;
    uint32_t NextStamp() const;
    // f(slot, collider) -> true to stop. Each collider at most once.
    template <class F>
    void ForEachInAabb(const Aabb& box, F&& f) const;
    template <class F>
    std::optional<RaycastHit> RayInternal(glm::vec3 origin, glm::vec3 dir, float maxDistance, F&& accept) const;

    WorldConfig config_;
    std::vector<Collider> colliders_;
    std::vector<uint32_t> freeColliders_;
    std::vector<Body> bodies_;
    std::vector<uint32_t> freeBodies_;
    size_t liveColliders_ = 0;
    size_t liveBodies_ = 0;
    uint32_t layerMatrix_[32];
    Grid statics_;
    Grid dynamics_;
    std::vector<uint32_t> dynamicSlots_;  // sorted: what the overlap pass walks
    std::vector<PassCollider> passColliders_;
    std::vector<uint32_t> passOrder_;    // ranks sorted by (layer, trigger, west edge)
    std::vector<uint32_t> passKeys_;     // per rank: its west edge as a sortable number
    std::vector<uint32_t> passScratch_;  // the sort's second buffer
    std::vector<uint32_t> cellFill_;     // per grid cell: entries so far; zero between passes
    std::vector<uint32_t> passCellOf_;   // per grid cell: index in passCells_ while it is filled
    std::vector<PassCell> passCells_;
    std::vector<uint32_t> passEntries_;  // ranks, cell by cell
    std::vector<PassGroup> passGroups_;  // one cell's groups
    std::vector<uint64_t> pairs_;        // this pass, (a << 32) | b, a < b
    std::vector<uint64_t> prevPairs_;    // last pass, sorted
    std::vector<uint64_t> pairScratch_;  // the sort's second buffer
    // Slots whose old pairs go before the next pass, so a burst of disables
    // costs one sweep of the pair list, not one each.
    std::vector<uint8_t> forget_;
    std::vector<uint32_t> forgotten_;
    std::vector<TriggerEvent> events_;
    std::vector<uint32_t> candidates_;  // body sweep scratch
    // Per-collider visit marks so queries touching several cells test each once.
    mutable std::vector<uint32_t> stamps_;
    mutable uint32_t stamp_ = 0;
};

}  // namespace pd::phys
