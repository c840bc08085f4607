// Grid navigation for ground-walking agents: a walkable grid built once per
// scene from rectangles and obstacle footprints, A* paths string-pulled into
// straight segments, and simple path-following agents.
//
// World units, Y up. Everything happens on the XZ plane; the y of returned
// points is the ground height of the rectangle under them. Distances are
// measured on XZ. Yaw is radians about +Y, 0 facing +Z, positive turning
// toward +X (the same rotation a scene transform applies).
//
// Knows nothing about the scene: a glue layer feeds it the level description
// and copies agent positions back to transforms.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pd {
class Random;
}

namespace pd::nav {

// Where the agent may stand. center.y is the ground height; size is the full
// extent along X and Z. Where rectangles overlap, the later one gives the height.
struct GroundRect {
    glm::vec3 center{0.f};
    glm::vec2 size{0.f};
};

// A box footprint: size is the full extent along its local X and Z, turned by
// yaw. center.y is ignored.
struct BoxObstacle {
    glm::vec3 center{0.f};
    glm::vec2 size{0.f};
    float yaw = 0.f;
};

struct CircleObstacle {
    glm::vec3 center{0.f};
    float radius = 0.f;
};

struct BuildDesc {
    std::vector<GroundRect> ground;
    std::vector<BoxObstacle> boxes;
    std::vector<CircleObstacle> circles;
    // Obstacles grow by this much so an agent's center can go anywhere walkable.
    float agentRadius = 0.5f;
    // 0.25 for levels with narrow gaps, 0.5 otherwise.
    float cellSize = 0.5f;
};

enum class PathStatus : uint8_t {
    None,      // nothing walkable: no path at all
    Partial,   // destination is on another island; path ends at the closest reachable point
    Complete,  // path reaches the destination (or the nearest walkable point to it)
};

class NavMesh {
public:
    NavMesh() = default;
    explicit NavMesh(const BuildDesc& desc) { Build(desc); }

    // Replaces whatever was built before. Returns false (and logs) when the
    // description gives nothing walkable or a bad cell size.
    bool Build(const BuildDesc& desc);
    bool Empty() const { return walkableCount_ == 0; }

    bool IsWalkable(glm::vec3 point) const;
    // The point itself (with ground height) when walkable, else the closest
    // walkable point. nullopt only when nothing is walkable.
    std::optional<glm::vec3> NearestWalkable(glm::vec3 point) const;
    // A walkable point within radius of center on XZ, drawn from rng. Falls back
    // to the nearest walkable point to center (which may be farther) when no draw lands.
    std::optional<glm::vec3> RandomPointNear(glm::vec3 center, float radius, Random& rng) const;
    // Ground height under point, 0 off the walkable area.
    float GroundHeight(glm::vec3 point) const;

    // Fills out (cleared first) with corner points from start to end, both
    // included. An off-area start or end snaps to the nearest walkable point.
    // Uses buffers held here: no allocation once they have grown, and not
    // safe to call from two threads at once.
    PathStatus FindPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& out);

    // True when the straight XZ segment crosses only walkable cells.
    bool Raycast(glm::vec3 from, glm::vec3 to) const;

    // Grid facts, for debug drawing and tests.
    float CellSize() const { return cellSize_; }
    int Columns() const { return cols_; }
    int Rows() const { return rows_; }
    glm::vec2 Origin() const { return origin_; }
    int WalkableCells() const { return walkableCount_; }

private:
    friend class Agent;  // reads the height of the cell it stands on
    struct OpenEntry {
        float f;
        float h;
        int32_t cell;
    };

    int CellAt(float x, float z) const;  // -1 outside the grid
    glm::vec3 CellCenter(int cell) const;
    // Closest cell to (x, z) that is walkable and, when island > 0, on that island.
    int NearestCell(float x, float z, int32_t island) const;
    glm::vec3 ClampIntoCell(float x, float z, int cell) const;
    void BuildRuns();
    static int StraightDir(int dx, int dz) { return dx > 0 ? 0 : dx < 0 ? 1 : dz > 0 ? 2 : 3; }
    static int DiagonalDir(int dx, int dz) { return (dx > 0 ? 0 : 1) + (dz > 0 ? 0 : 2); }
    struct JumpArgs {
        int cell, x, z;  // where the run starts
        int goal, gx, gz;
    };
    // Steps to the next jump point along (dx, dz), or -1 when the run hits a wall.
    int Jump(const JumpArgs& j, int dx, int dz) const;
    bool SearchPath(int startCell, int goalCell);
    bool LineOfSight(glm::vec2 a, glm::vec2 b) const;

    float cellSize_ = 0.5f;
    glm::vec2 origin_{0.f};  // XZ of the grid's min corner
    int cols_ = 0;
    int rows_ = 0;
    int walkableCount_ = 0;
    bool level_ = false;  // every cell's height is +0, so a walker's needs no lookup
    uint32_t build_ = 0;  // which build this is: unique in the process, 0 before any
    std::vector<uint8_t> walkable_;
    std::vector<float> height_;
    std::vector<int32_t> island_;     // 0 when blocked, else a 4-connected region id
    std::vector<int16_t> runs_;       // 4 per cell: straight run lengths, see BuildRuns
    std::vector<int16_t> diagonals_;  // 4 per cell: where a diagonal run stops, see BuildRuns

    // Search scratch, sized at build so steady-state queries do not allocate.
    std::vector<float> g_;
    std::vector<int32_t> parent_;
    std::vector<int8_t> arrival_;  // direction a cell was reached in, -1 at the start
    std::vector<uint32_t> seen_;
    std::vector<uint32_t> closed_;
    uint32_t stamp_ = 0;
    std::vector<OpenEntry> open_;
    std::vector<int32_t> cellPath_;  // jump points, start to goal
    std::vector<glm::vec2> corners_;
};

// A path follower owned by the caller (the glue keeps one per scene agent).
// Paths compute at once, so there is never a pending path. The mesh must
// outlive the agent.
class Agent {
public:
    static constexpr size_t kPathReserve = 32;  // corners held before the path list grows
    explicit Agent(NavMesh& mesh, glm::vec3 position = glm::vec3(0.f));

    // Recomputes the path now. Returns false when no path exists at all.
    bool SetDestination(glm::vec3 destination);
    glm::vec3 Destination() const { return destination_; }
    void ResetPath();
    // Teleports onto the walkable area (nearest point to pos) and clears the path.
    bool Warp(glm::vec3 pos);

    // Walks along the path; consumes the whole step across corners and stops
    // stoppingDistance short of the end with zero velocity.
    void Step(float dt);

    void SetSpeed(float speed) { speed_ = speed; }
    float Speed() const { return speed_; }
    void SetStoppingDistance(float d) {
        // A shorter stop lets a stopped agent walk on.
        if (d < stoppingDistance_) stopped_ = false;
        stoppingDistance_ = d;
    }
    float StoppingDistance() const { return stoppingDistance_; }
    void SetEnabled(bool enabled) {
        enabled_ = enabled;
        if (!enabled) velocity_ = glm::vec2(0.f);
    }
    bool Enabled() const { return enabled_; }

    glm::vec3 Position() const { return position_; }
    glm::vec3 Velocity() const { return {velocity_.x, 0.f, velocity_.y}; }
    float Yaw() const { return yaw_; }  // last direction of travel
    bool HasPath() const { return !path_.empty(); }
    bool PathPending() const { return false; }
    PathStatus Status() const { return status_; }
    float RemainingDistance() const {
        if (!onPath_) return 0.f;
        const float d = toCorner_ + tail_;
        // Once stopped, game code comparing against the stopping distance must see
        // arrival even if rounding left the sum a hair above it.
        return stopped_ ? std::min(d, stoppingDistance_) : d;
    }
    const std::vector<glm::vec3>& Path() const { return path_; }

private:
    // What a step reads and writes fills the first cache line, so a walker on
    // a straight stretch, and a check for its arrival or its facing, touch
    // little else: the corner it walks to and its distance, the heading and
    // whether it was taken, and the mesh are kept here, and the path list is
    // read at corners only.
    glm::vec3 position_;
    glm::vec2 velocity_{0.f};  // on XZ: a walker never climbs
    glm::vec2 corner_{0.f};    // path_[next_] on XZ while next_ < corners_
    float toCorner_ = 0.f;     // XZ distance from position_ to corner_
    float tail_ = 0.f;         // path length from path_[next_] to the end
    float speed_ = 3.5f;
    float stoppingDistance_ = 0.f;
    float yaw_ = 0.f;
    uint32_t next_ = 0;  // index in path_ of the corner being walked to
    bool enabled_ = true;
    bool stopped_ = false;  // reached the stopping distance on this path
    // The heading is taken once a straight stretch (a new path, or on from a
    // corner), from its first step's direction: true once it was on this one.
    bool yawTaken_ = false;
    bool onPath_ = false;  // next_ < corners_: a corner left to walk to
    NavMesh* mesh_;
    uint32_t corners_ = 0;  // path_.size()
    PathStatus status_ = PathStatus::None;
    // The cell last stood on and its height, of mesh build groundBuild_: a
    // walker stays in one cell for several steps.
    int groundCell_ = -1;
    float groundHeight_ = 0.f;
    uint32_t groundBuild_ = 0;
    std::vector<glm::vec3> path_;
    glm::vec3 destination_{0.f};
    void StepAlong(float dt);       // any step: across corners, onto the end
    float GroundAt(glm::vec2 pos);  // the height under pos, kept for the cell
    void TakeHeading(glm::vec2 dir);
    void PassCorner();  // on to the next corner of the path
    void Aim();         // corner_ and toCorner_ from next_ and position_
    void UpdateTail();
};

// Most steps end short of the corner walked to and of the stop: one division for
// the direction and a square root for the distance left, as the full walk gives them.
inline void Agent::Step(float dt) {
    const float travel = speed_ * dt;
    if (!enabled_ || stopped_ || !onPath_ || !(dt > 0.f) || !(travel > 0.f) || !(toCorner_ > travel) ||
        !(toCorner_ > 1e-6f) || !(travel < toCorner_ + tail_ - stoppingDistance_)) {
        StepAlong(dt);
        return;
    }
    const glm::vec2 pos(position_.x, position_.z);
    const glm::vec2 dir = (corner_ - pos) / toCorner_;
    const glm::vec2 to = pos + dir * travel;
    position_ = glm::vec3(to.x, mesh_->level_ ? 0.f : GroundAt(to), to.y);
    toCorner_ = glm::length(corner_ - to);
    if (!yawTaken_ && (dir.x != 0.f || dir.y != 0.f)) TakeHeading(dir);
    velocity_ = dir * (travel / dt);
}

}  // namespace pd::nav
