#include "platform/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/geometric.hpp>

#include "platform/gmath.h"
#include "platform/log.h"
#include "platform/random.h"

namespace pd::nav {

namespace {

constexpr float kSqrt2 = 1.41421356237f;
constexpr float kFar = 1e30f;
// Larger grids are a broken description (or a cell size meant for another scale).
constexpr int64_t kMaxCells = 16 * 1024 * 1024;
constexpr int64_t kMaxSide = 32000;  // straight runs are stored in 16 bits

glm::vec2 XZ(glm::vec3 p) { return {p.x, p.z}; }

// The open list is a binary heap: lowest f first, then the one nearer the goal
// (so straight runs finish early), then the lower cell index so equal inputs
// always expand in the same order.
struct OpenLater {
    template <class E>
    bool operator()(const E& a, const E& b) const {
        if (a.f != b.f) return a.f > b.f;
        if (a.h != b.h) return a.h > b.h;
        return a.cell > b.cell;
    }
};

}  // namespace

// --- build --------------------------------------------------------------------

bool NavMesh::Build(const BuildDesc& desc) {
    static uint32_t builds = 0;
    build_ = ++builds;
    cols_ = rows_ = walkableCount_ = 0;
    level_ = false;
    walkable_.clear();
    height_.clear();
    island_.clear();

    if (!(desc.cellSize > 0.f) || !std::isfinite(desc.cellSize)) {
        log::Error("nav: cell size must be positive");
        return false;
    }
    cellSize_ = desc.cellSize;
    const float cs = cellSize_;
    const float radius = std::max(desc.agentRadius, 0.f);

    glm::vec2 lo(kFar), hi(-kFar);
    for (const GroundRect& g : desc.ground) {
        if (!(g.size.x > 0.f && g.size.y > 0.f)) continue;
        lo = glm::min(lo, XZ(g.center) - g.size * 0.5f);
        hi = glm::max(hi, XZ(g.center) + g.size * 0.5f);
    }
    if (lo.x > hi.x) {
        log::Error("nav: no ground to walk on");
        return false;
    }
    // One blocked cell of border all round: neighbour lookups never leave the grid.
    // Sides are bounded (in double) before they are multiplied, so a huge
    // ground or a tiny cell is refused instead of overflowing.
    const double colsD = double(std::ceil((hi.x - lo.x) / cs)) + 2.0;
    const double rowsD = double(std::ceil((hi.y - lo.y) / cs)) + 2.0;
    if (!(colsD <= double(kMaxSide) && rowsD <= double(kMaxSide) && colsD * rowsD <= double(kMaxCells))) {
        char size[64];
        std::snprintf(size, sizeof size, "%.0f x %.0f", colsD, rowsD);
        log::Error(std::string("nav: grid too large (") + size + " cells)");
        return false;
    }
    cols_ = static_cast<int>(colsD);
    rows_ = static_cast<int>(rowsD);
    origin_ = lo - glm::vec2(cs);
    const size_t n = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
    walkable_.assign(n, 0);
    height_.assign(n, 0.f);

    // Cells whose centers fall in [minW, maxW] along one axis.
    auto span = [&](float minW, float maxW, float originW, int count, int& first, int& last) {
        float a = std::ceil((minW - originW) / cs - 0.5f);
        float b = std::floor((maxW - originW) / cs - 0.5f);
        first = static_cast<int>(std::max(a, 0.f));
        last = static_cast<int>(std::min(b, static_cast<float>(count - 1)));
    };
    auto center = [&](int ix, int iz) {
        return glm::vec2(origin_.x + (static_cast<float>(ix) + 0.5f) * cs,
                         origin_.y + (static_cast<float>(iz) + 0.5f) * cs);
    };

    for (const GroundRect& g : desc.ground) {
        if (!(g.size.x > 0.f && g.size.y > 0.f)) continue;
        glm::vec2 gmin = XZ(g.center) - g.size * 0.5f, gmax = XZ(g.center) + g.size * 0.5f;
        int x0, x1, z0, z1;
        span(gmin.x, gmax.x, origin_.x, cols_, x0, x1);
        span(gmin.y, gmax.y, origin_.y, rows_, z0, z1);
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                size_t c = static_cast<size_t>(iz) * cols_ + ix;
                walkable_[c] = 1;
                height_[c] = g.center.y;
            }
    }

    for (const BoxObstacle& b : desc.boxes) {
        const float hx = std::max(b.size.x, 0.f) * 0.5f, hz = std::max(b.size.y, 0.f) * 0.5f;
        const float co = gm::Cos(b.yaw), si = gm::Sin(b.yaw);
        const float ex = std::abs(co) * hx + std::abs(si) * hz + radius;
        const float ez = std::abs(si) * hx + std::abs(co) * hz + radius;
        int x0, x1, z0, z1;
        span(b.center.x - ex, b.center.x + ex, origin_.x, cols_, x0, x1);
        span(b.center.z - ez, b.center.z + ez, origin_.y, rows_, z0, z1);
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                glm::vec2 d = center(ix, iz) - XZ(b.center);
                // Into the box's frame (undo the yaw), then distance to the box.
                float lx = d.x * co - d.y * si;
                float lz = d.x * si + d.y * co;
                float qx = std::max(std::abs(lx) - hx, 0.f);
                float qz = std::max(std::abs(lz) - hz, 0.f);
                if (qx * qx + qz * qz <= radius * radius) walkable_[static_cast<size_t>(iz) * cols_ + ix] = 0;
            }
    }

    for (const CircleObstacle& o : desc.circles) {
        const float r = std::max(o.radius, 0.f) + radius;
        int x0, x1, z0, z1;
        span(o.center.x - r, o.center.x + r, origin_.x, cols_, x0, x1);
        span(o.center.z - r, o.center.z + r, origin_.y, rows_, z0, z1);
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                glm::vec2 d = center(ix, iz) - XZ(o.center);
                if (d.x * d.x + d.y * d.y <= r * r) walkable_[static_cast<size_t>(iz) * cols_ + ix] = 0;
            }
    }

    // Islands. Diagonal steps need both side cells open, so 4-connected regions
    // are exactly the regions a path can cross.
    island_.assign(n, 0);
    std::vector<int32_t> stack;
    stack.reserve(1024);
    int32_t islands = 0;
    for (size_t seed = 0; seed < n; ++seed) {
        if (!walkable_[seed] || island_[seed] != 0) continue;
        ++islands;
        island_[seed] = islands;
        stack.push_back(static_cast<int32_t>(seed));
        while (!stack.empty()) {
            int32_t c = stack.back();
            stack.pop_back();
            ++walkableCount_;
            const int32_t nbs[4] = {c - 1, c + 1, c - cols_, c + cols_};
            for (int32_t nb : nbs) {
                if (walkable_[nb] && island_[nb] == 0) {
                    island_[nb] = islands;
                    stack.push_back(nb);
                }
            }
        }
    }

    BuildRuns();
    level_ = std::all_of(height_.begin(), height_.end(), [](float h) { return h == 0.f && !std::signbit(h); });

    g_.assign(n, 0.f);
    parent_.assign(n, -1);
    arrival_.assign(n, -1);
    seen_.assign(n, 0);
    closed_.assign(n, 0);
    stamp_ = 0;
    open_.clear();
    open_.reserve(n / 2 + 64);
    cellPath_.clear();
    cellPath_.reserve(static_cast<size_t>(cols_ + rows_) * 2);
    corners_.clear();
    corners_.reserve(static_cast<size_t>(cols_ + rows_) * 2);

    if (walkableCount_ == 0) {
        log::Error("nav: obstacles cover all the ground");
        return false;
    }
    log::Info("nav: " + std::to_string(cols_) + " x " + std::to_string(rows_) + " cells, " +
              std::to_string(walkableCount_) + " walkable, " + std::to_string(islands) + " islands");
    return true;
}

// For each cell and straight direction: how far to the next cell where a
// straight run must stop to let the path turn (positive), or minus the number
// of open cells before a wall. Depends only on the grid, so it is built once.
void NavMesh::BuildRuns() {
    const int cols = cols_;
    const uint8_t* w = walkable_.data();
    runs_.assign(walkable_.size() * 4, 0);
    int16_t* run = runs_.data();
    // A side cell open while the cell behind it is blocked can only be reached
    // through this cell, so a run stops here. (side: offset to the two side
    // cells; back: offset one step against the run.)
    auto forced = [&](int c, int side, int back) {
        return w[c] && ((w[c + side] && !w[c + side + back]) || (w[c - side] && !w[c - side + back]));
    };
    auto link = [&](int c, int next, int dir, int side, int back) {
        int16_t& r = run[c * 4 + dir];
        if (!w[next]) r = 0;
        else if (forced(next, side, back)) r = 1;
        else {
            int16_t after = run[next * 4 + dir];
            r = static_cast<int16_t>(after > 0 ? after + 1 : after - 1);
        }
    };
    for (int z = 1; z < rows_ - 1; ++z) {
        const int row = z * cols;
        for (int x = cols - 2; x >= 1; --x) link(row + x, row + x + 1, 0, cols, -1);  // +X
        for (int x = 1; x <= cols - 2; ++x) link(row + x, row + x - 1, 1, cols, 1);   // -X
    }
    for (int x = 1; x < cols - 1; ++x) {
        for (int z = rows_ - 2; z >= 1; --z) link(z * cols + x, (z + 1) * cols + x, 2, 1, -cols);  // +Z
        for (int z = 1; z <= rows_ - 2; ++z) link(z * cols + x, (z - 1) * cols + x, 3, 1, cols);   // -Z
    }
    // Diagonal runs, from the straight ones: k when the run stops at its k-th
    // cell, where a straight run out of it finds a jump point; -k when its
    // k-th step is blocked (a side cell or the cell itself). Only the goal can
    // stop a run sooner, and the search checks that on its own.
    diagonals_.assign(walkable_.size() * 4, -1);
    int16_t* diag = diagonals_.data();
    for (int dz = -1; dz <= 1; dz += 2)
        for (int dx = -1; dx <= 1; dx += 2) {
            const int d = DiagonalDir(dx, dz), dirX = StraightDir(dx, 0), dirZ = StraightDir(0, dz);
            for (int i = 1; i <= rows_ - 2; ++i) {
                const int z = dz > 0 ? rows_ - 1 - i : i;  // the row ahead first
                for (int x = 1; x <= cols - 2; ++x) {
                    const int c = z * cols + x, next = c + dx + dz * cols;
                    int16_t& r = diag[c * 4 + d];
                    if (!w[c] || !w[c + dx] || !w[c + dz * cols] || !w[next]) r = -1;
                    else if (run[next * 4 + dirX] > 0 || run[next * 4 + dirZ] > 0) r = 1;
                    else {
                        const int16_t after = diag[next * 4 + d];
                        r = static_cast<int16_t>(after > 0 ? after + 1 : after - 1);
                    }
                }
            }
        }
}

// --- point queries --------------------------------------------------------------

int NavMesh::CellAt(float x, float z) const {
    if (cols_ == 0) return -1;
    float gx = (x - origin_.x) / cellSize_;
    float gz = (z - origin_.y) / cellSize_;
    // Compare as floats first: far-off points must not overflow the int cast.
    if (!(gx >= 0.f && gz >= 0.f && gx < static_cast<float>(cols_) && gz < static_cast<float>(rows_))) return -1;
    int ix = std::min(static_cast<int>(gx), cols_ - 1);
    int iz = std::min(static_cast<int>(gz), rows_ - 1);
    return iz * cols_ + ix;
}

glm::vec3 NavMesh::CellCenter(int cell) const {
    int ix = cell % cols_, iz = cell / cols_;
    return {origin_.x + (static_cast<float>(ix) + 0.5f) * cellSize_, height_[cell],
            origin_.y + (static_cast<float>(iz) + 0.5f) * cellSize_};
}

glm::vec3 NavMesh::ClampIntoCell(float x, float z, int cell) const {
    // Stay a hair inside so the point reads back as walkable.
    const float eps = cellSize_ * 1e-3f;
    float x0 = origin_.x + static_cast<float>(cell % cols_) * cellSize_;
    float z0 = origin_.y + static_cast<float>(cell / cols_) * cellSize_;
    return {std::clamp(x, x0 + eps, x0 + cellSize_ - eps), height_[cell],
            std::clamp(z, z0 + eps, z0 + cellSize_ - eps)};
}

int NavMesh::NearestCell(float x, float z, int32_t island) const {
    if (walkableCount_ == 0 || !std::isfinite(x) || !std::isfinite(z)) return -1;
    const float cs = cellSize_;
    float gx = std::clamp((x - origin_.x) / cs, 0.f, static_cast<float>(cols_ - 1));
    float gz = std::clamp((z - origin_.y) / cs, 0.f, static_cast<float>(rows_ - 1));
    const int cx = static_cast<int>(gx), cz = static_cast<int>(gz);

    int best = -1;
    float bestD2 = kFar;
    auto consider = [&](int ix, int iz) {
        if (ix < 0 || iz < 0 || ix >= cols_ || iz >= rows_) return;
        int c = iz * cols_ + ix;
        if (!walkable_[c] || (island > 0 && island_[c] != island)) return;
        float x0 = origin_.x + static_cast<float>(ix) * cs;
        float z0 = origin_.y + static_cast<float>(iz) * cs;
        float dx = std::max({x0 - x, 0.f, x - (x0 + cs)});
        float dz = std::max({z0 - z, 0.f, z - (z0 + cs)});
        float d2 = dx * dx + dz * dz;
        if (d2 < bestD2 || (d2 == bestD2 && c < best)) {
            bestD2 = d2;
            best = c;
        }
    };
    // Square rings around the (clamped) cell. Every cell of ring k is at least
    // (k - 1) cells away, so stop once that is beyond the best found.
    const int maxK = std::max(cols_, rows_);
    for (int k = 0; k <= maxK; ++k) {
        if (best >= 0 && k >= 1) {
            float lower = static_cast<float>(k - 1) * cs;
            if (lower * lower > bestD2) break;
        }
        if (k == 0) {
            consider(cx, cz);
            continue;
        }
        for (int i = -k; i <= k; ++i) {
            consider(cx + i, cz - k);
            consider(cx + i, cz + k);
        }
        for (int j = -k + 1; j <= k - 1; ++j) {
            consider(cx - k, cz + j);
            consider(cx + k, cz + j);
        }
    }
    return best;
}

bool NavMesh::IsWalkable(glm::vec3 point) const {
    int c = CellAt(point.x, point.z);
    return c >= 0 && walkable_[c];
}

float NavMesh::GroundHeight(glm::vec3 point) const {
    int c = CellAt(point.x, point.z);
    return c >= 0 ? height_[c] : 0.f;
}

std::optional<glm::vec3> NavMesh::NearestWalkable(glm::vec3 point) const {
    int c = CellAt(point.x, point.z);
    if (c >= 0 && walkable_[c]) return glm::vec3(point.x, height_[c], point.z);
    c = NearestCell(point.x, point.z, 0);
    if (c < 0) return std::nullopt;
    return ClampIntoCell(point.x, point.z, c);
}

std::optional<glm::vec3> NavMesh::RandomPointNear(glm::vec3 center, float radius, Random& rng) const {
    if (walkableCount_ == 0) return std::nullopt;
    // A fixed number of draws keeps the stream's use bounded and predictable.
    constexpr int kTries = 16;
    radius = std::max(radius, 0.f);
    for (int i = 0; i < kTries; ++i) {
        glm::vec2 d = rng.InsideUnitCircle() * radius;
        float x = center.x + d.x, z = center.z + d.y;
        int c = CellAt(x, z);
        if (c >= 0 && walkable_[c]) return glm::vec3(x, height_[c], z);
    }
    return NearestWalkable(center);
}

// --- line of sight --------------------------------------------------------------

// Walks every cell the segment touches (grid traversal). Where it passes
// exactly through a cell corner both side cells must be open, the same rule
// the path search uses for diagonal steps.
bool NavMesh::LineOfSight(glm::vec2 a, glm::vec2 b) const {
    const float inv = 1.f / cellSize_;
    float ax = (a.x - origin_.x) * inv, az = (a.y - origin_.y) * inv;
    float bx = (b.x - origin_.x) * inv, bz = (b.y - origin_.y) * inv;
    auto inside = [&](float gx, float gz) {
        return gx >= 0.f && gz >= 0.f && gx < static_cast<float>(cols_) && gz < static_cast<float>(rows_);
    };
    if (!inside(ax, az) || !inside(bx, bz)) return false;
    int x = static_cast<int>(ax), z = static_cast<int>(az);
    const int ex = static_cast<int>(bx), ez = static_cast<int>(bz);
    auto open = [&](int ix, int iz) { return walkable_[static_cast<size_t>(iz) * cols_ + ix] != 0; };
    if (!open(x, z)) return false;

    const float dx = bx - ax, dz = bz - az;
    const int sx = dx > 0.f ? 1 : (dx < 0.f ? -1 : 0);
    const int sz = dz > 0.f ? 1 : (dz < 0.f ? -1 : 0);
    const float tdx = sx != 0 ? 1.f / std::abs(dx) : kFar;
    const float tdz = sz != 0 ? 1.f / std::abs(dz) : kFar;
    float tx = sx > 0 ? (static_cast<float>(x + 1) - ax) * tdx : (sx < 0 ? (ax - static_cast<float>(x)) * tdx : kFar);
    float tz = sz > 0 ? (static_cast<float>(z + 1) - az) * tdz : (sz < 0 ? (az - static_cast<float>(z)) * tdz : kFar);
    constexpr float kCornerEps = 1e-5f;
    int budget = std::abs(ex - x) + std::abs(ez - z) + 2;
    // Cells outside the walkable area are blocked and the border is always
    // blocked, so the walk returns before it can leave the grid.
    while (x != ex || z != ez) {
        if (--budget < 0) return false;  // rounding carried us past the end cell
        if (sx != 0 && sz != 0 && std::abs(tx - tz) <= kCornerEps) {
            if (!open(x + sx, z) || !open(x, z + sz)) return false;
            x += sx;
            z += sz;
            tx += tdx;
            tz += tdz;
        } else if (tx < tz) {
            x += sx;
            tx += tdx;
        } else {
            z += sz;
            tz += tdz;
        }
        if (!open(x, z)) return false;
    }
    return true;
}

bool NavMesh::Raycast(glm::vec3 from, glm::vec3 to) const {
    if (walkableCount_ == 0) return false;
    return LineOfSight(XZ(from), XZ(to));
}

// --- paths ---------------------------------------------------------------------

// Jump-point search: A* over the same 8-connected grid, but straight and
// diagonal runs are skipped without touching the open list, which only sees
// cells where the path may have to turn. Runs follow the no-corner-cutting
// rule, so every link between two jump points is a clear straight or
// diagonal line. Straight runs come from the table built with the grid.
int NavMesh::Jump(const JumpArgs& j, int dx, int dz) const {
    const int16_t* run = runs_.data();
    const int cols = cols_;
    // Does a straight run from (x, z) reach the goal within reach cells?
    auto goalAhead = [&](int x, int z, int sx, int sz, int reach) {
        if (sz == 0) return j.gz == z && (j.gx - x) * sx > 0 && (j.gx - x) * sx <= reach;
        return j.gx == x && (j.gz - z) * sz > 0 && (j.gz - z) * sz <= reach;
    };
    if (dx == 0 || dz == 0) {
        const int d = run[j.cell * 4 + StraightDir(dx, dz)];
        if (goalAhead(j.x, j.z, dx, dz, std::abs(d))) return std::abs(dx * (j.gx - j.x) + dz * (j.gz - j.z));
        return d > 0 ? d : -1;
    }
    // A diagonal run stops where the table says, unless the goal stops it
    // sooner: on the goal itself, or where a straight run out of it reaches
    // the goal (at the goal's row or column).
    const int stopAt = diagonals_[j.cell * 4 + DiagonalDir(dx, dz)];
    const int stop = std::abs(stopAt);
    const int step = dx + dz * cols;
    const int toCol = (j.gx - j.x) * dx, toRow = (j.gz - j.z) * dz;  // steps to the goal's column and row
    int goal = toCol > 0 && toCol == toRow ? toCol : stop + 1;
    // At the goal's row, the goal lies toCol - toRow further along X; at its column, along Z.
    if (toRow > 0 && toRow < goal && toCol > toRow &&
        toCol - toRow <= -run[(j.cell + toRow * step) * 4 + StraightDir(dx, 0)])
        goal = toRow;
    if (toCol > 0 && toCol < goal && toRow > toCol &&
        toRow - toCol <= -run[(j.cell + toCol * step) * 4 + StraightDir(0, dz)])
        goal = toCol;
    if (stopAt > 0) return std::min(goal, stop);
    return goal < stop ? goal : -1;
}

bool NavMesh::SearchPath(int startCell, int goalCell) {
    if (++stamp_ == 0) {
        // Stamp wrapped: old marks could read as current.
        std::fill(seen_.begin(), seen_.end(), 0u);
        std::fill(closed_.begin(), closed_.end(), 0u);
        stamp_ = 1;
    }
    const uint32_t stamp = stamp_;
    const int cols = cols_;
    JumpArgs j;
    j.goal = goalCell;
    j.gx = goalCell % cols;
    j.gz = goalCell / cols;
    auto octile = [](int dx, int dz) {
        dx = std::abs(dx);
        dz = std::abs(dz);
        int lo = std::min(dx, dz), hi = std::max(dx, dz);
        return static_cast<float>(hi - lo) + kSqrt2 * static_cast<float>(lo);
    };
    const uint8_t* walk = walkable_.data();
    // Direction index: the four sides, then the diagonals, in a fixed order.
    static constexpr int kDx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
    static constexpr int kDz[8] = {0, 0, 1, -1, 1, 1, -1, -1};
    auto dirIndex = [](int dx, int dz) {
        for (int d = 0; d < 8; ++d)
            if (kDx[d] == dx && kDz[d] == dz) return d;
        return 0;
    };

    open_.clear();
    g_[startCell] = 0.f;
    parent_[startCell] = -1;
    arrival_[startCell] = -1;
    seen_[startCell] = stamp;
    float h0 = octile(startCell % cols - j.gx, startCell / cols - j.gz);
    open_.push_back({h0, h0, startCell});
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), OpenLater{});
        const int cell = open_.back().cell;
        open_.pop_back();
        if (closed_[cell] == stamp) continue;  // a stale, costlier copy
        closed_[cell] = stamp;
        if (cell == goalCell) return true;
        j.cell = cell;
        j.x = cell % cols;
        j.z = cell / cols;

        // Directions worth scanning from here.
        int dirs[8][2];
        int count = 0;
        auto add = [&](int dx, int dz) {
            if (!walk[cell + dx + dz * cols]) return;
            // No cutting corners: a diagonal needs both cells beside it open.
            if (dx != 0 && dz != 0 && (!walk[cell + dx] || !walk[cell + dz * cols])) return;
            dirs[count][0] = dx;
            dirs[count][1] = dz;
            ++count;
        };
        const int from = arrival_[cell];
        if (from < 0) {
            for (int d = 0; d < 8; ++d) add(kDx[d], kDz[d]);
        } else {
            const int dx = kDx[from], dz = kDz[from];
            if (dx != 0 && dz != 0) {
                add(dx, 0), add(0, dz), add(dx, dz);
            } else if (dx != 0) {
                add(dx, 0), add(0, 1), add(0, -1), add(dx, 1), add(dx, -1);
            } else {
                add(0, dz), add(1, 0), add(-1, 0), add(1, dz), add(-1, dz);
            }
        }

        const float gc = g_[cell];
        for (int i = 0; i < count; ++i) {
            const int dx = dirs[i][0], dz = dirs[i][1];
            const int k = Jump(j, dx, dz);
            if (k < 0) continue;
            const int jp = cell + k * (dx + dz * cols);
            if (closed_[jp] == stamp) continue;
            const float ng = gc + static_cast<float>(k) * (dx != 0 && dz != 0 ? kSqrt2 : 1.f);
            if (seen_[jp] != stamp || ng < g_[jp]) {
                seen_[jp] = stamp;
                g_[jp] = ng;
                parent_[jp] = cell;
                arrival_[jp] = static_cast<int8_t>(dirIndex(dx, dz));
                float h = octile(j.x + k * dx - j.gx, j.z + k * dz - j.gz);
                open_.push_back({ng + h, h, jp});
                std::push_heap(open_.begin(), open_.end(), OpenLater{});
            }
        }
    }
    return false;
}

PathStatus NavMesh::FindPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& out) {
    out.clear();
    if (walkableCount_ == 0) return PathStatus::None;

    int sc = CellAt(start.x, start.z);
    glm::vec2 s = XZ(start);
    if (sc < 0 || !walkable_[sc]) {
        sc = NearestCell(start.x, start.z, 0);
        if (sc < 0) return PathStatus::None;
        s = XZ(ClampIntoCell(start.x, start.z, sc));
    }
    const int32_t island = island_[sc];

    PathStatus status = PathStatus::Complete;
    int gc = CellAt(end.x, end.z);
    glm::vec2 g = XZ(end);
    if (gc < 0 || !walkable_[gc]) {
        gc = NearestCell(end.x, end.z, 0);
        if (gc < 0) return PathStatus::None;
        g = XZ(ClampIntoCell(end.x, end.z, gc));
    }
    if (island_[gc] != island) {
        // Another island: head for our own island's point closest to the goal.
        gc = NearestCell(end.x, end.z, island);
        g = XZ(ClampIntoCell(end.x, end.z, gc));
        status = PathStatus::Partial;
    }

    if (!SearchPath(sc, gc)) return PathStatus::None;  // same island, so only on a bug

    cellPath_.clear();
    for (int c = gc; c >= 0; c = parent_[c]) cellPath_.push_back(c);
    std::reverse(cellPath_.begin(), cellPath_.end());

    // Candidate corners: the exact start and end plus every jump point.
    // Consecutive candidates always see each other.
    corners_.clear();
    corners_.push_back(s);
    for (int c : cellPath_) corners_.push_back(XZ(CellCenter(c)));
    corners_.push_back(g);

    // String pulling: from each kept corner, skip ahead while the next
    // candidate is still in straight sight.
    auto emit = [&](glm::vec2 p) {
        int c = CellAt(p.x, p.y);
        out.push_back({p.x, c >= 0 ? height_[c] : 0.f, p.y});
    };
    emit(s);
    size_t anchor = 0;
    for (size_t j = 1; j + 1 < corners_.size(); ++j) {
        if (LineOfSight(corners_[anchor], corners_[j + 1])) continue;
        glm::vec2 last = XZ(out.back());
        if (glm::dot(corners_[j] - last, corners_[j] - last) > 1e-10f) emit(corners_[j]);
        anchor = j;
    }
    if (out.size() > 1) {
        glm::vec2 d = XZ(out.back()) - g;
        if (glm::dot(d, d) <= 1e-10f) out.pop_back();
    }
    emit(g);
    return status;
}

// --- agents --------------------------------------------------------------------

Agent::Agent(NavMesh& mesh, glm::vec3 position) : position_(position), mesh_(&mesh) {
    // Most paths have a few corners; a longer first one then needs no allocation mid-play.
    path_.reserve(kPathReserve);
    Warp(position);
}

bool Agent::SetDestination(glm::vec3 destination) {
    destination_ = destination;
    velocity_ = glm::vec2(0.f);
    stopped_ = false;
    yawTaken_ = false;
    status_ = mesh_->FindPath(position_, destination, path_);
    if (status_ == PathStatus::None) {
        path_.clear();
        corners_ = 0;
        next_ = 0;
        onPath_ = false;
        tail_ = 0.f;
        return false;
    }
    // An off-area start was snapped by the search; stand where the path begins.
    corners_ = static_cast<uint32_t>(path_.size());
    position_ = path_.front();
    next_ = 1;
    onPath_ = next_ < corners_;
    UpdateTail();
    Aim();
    return true;
}

void Agent::ResetPath() {
    yawTaken_ = false;
    stopped_ = false;
    path_.clear();
    corners_ = 0;
    next_ = 0;
    onPath_ = false;
    tail_ = 0.f;
    velocity_ = glm::vec2(0.f);
    status_ = PathStatus::None;
}

bool Agent::Warp(glm::vec3 pos) {
    ResetPath();
    std::optional<glm::vec3> p = mesh_->NearestWalkable(pos);
    position_ = p ? *p : pos;
    return p.has_value();
}

void Agent::UpdateTail() {
    // Recomputed at each corner (not decremented) so rounding never builds up.
    tail_ = 0.f;
    for (size_t i = next_ + 1; i < path_.size(); ++i) tail_ += glm::length(XZ(path_[i]) - XZ(path_[i - 1]));
}

void Agent::Aim() {
    if (next_ >= corners_) return;
    corner_ = XZ(path_[next_]);
    toCorner_ = glm::length(corner_ - XZ(position_));
}

void Agent::PassCorner() {
    ++next_;
    onPath_ = next_ < corners_;
    UpdateTail();
    if (next_ < corners_) corner_ = XZ(path_[next_]);
}

float Agent::GroundAt(glm::vec2 pos) {
    if (const int cell = mesh_->CellAt(pos.x, pos.y); cell != groundCell_ || mesh_->build_ != groundBuild_) {
        groundCell_ = cell;
        groundBuild_ = mesh_->build_;
        groundHeight_ = cell >= 0 ? mesh_->height_[cell] : 0.f;
    }
    return groundHeight_;
}

void Agent::TakeHeading(glm::vec2 dir) {
    yaw_ = gm::Atan2(dir.x, dir.y);
    yawTaken_ = true;
}

void Agent::StepAlong(float dt) {
    velocity_ = glm::vec2(0.f);
    if (!enabled_ || next_ >= corners_ || !(dt > 0.f)) return;
    if (stopped_) return;
    const float toStop = toCorner_ + tail_ - stoppingDistance_;
    if (toStop <= 0.f) {  // already within stopping distance
        stopped_ = true;
        return;
    }
    const bool arrives = speed_ * dt >= toStop;
    const float travel = arrives ? toStop : speed_ * dt;

    glm::vec2 pos = XZ(position_);
    glm::vec2 dir(0.f);
    int passed = 0;     // corners passed in this step
    int dirPassed = 0;  // of them, those passed before dir was taken
    float moved = 0.f;
    // The distance to the corner is known for the first leg of the step; after
    // a corner the agent stands on it and measures the next.
    float len = toCorner_;
    // Spend the whole step, turning at corners rather than overshooting them.
    while (moved < travel) {
        glm::vec2 d = corner_ - pos;
        float left = travel - moved;
        if (len <= 1e-6f) {
            pos = corner_;
            PassCorner();
            ++passed;
        } else {
            dir = d / len;
            dirPassed = passed;
            if (len > left) {
                pos += dir * left;
                moved = travel;
                break;
            }
            pos = corner_;
            moved += len;
            PassCorner();
            ++passed;
        }
        if (next_ >= corners_) break;
        len = glm::length(corner_ - pos);
    }
    if (arrives && stoppingDistance_ <= 0.f) {
        // Land exactly on the end rather than a rounding error short of it.
        pos = XZ(path_.back());
        next_ = corners_;
        onPath_ = false;
        tail_ = 0.f;
    }
    // On a level mesh any cell, or a point off the grid, gives +0.
    position_ = glm::vec3(pos.x, mesh_->level_ ? 0.f : GroundAt(pos), pos.y);
    if (next_ < corners_) toCorner_ = glm::length(corner_ - pos);
    // One heading a straight stretch: the direction aimed at its corner only
    // differs in its last bits from step to step, and facing need not follow that.
    if ((dir.x != 0.f || dir.y != 0.f) && (dirPassed > 0 || !yawTaken_)) {
        TakeHeading(dir);
        yawTaken_ = dirPassed == passed;  // not when dir belongs to the stretch before the last corner
    } else if (passed > 0) {
        yawTaken_ = false;
    }
    if (arrives) stopped_ = true;
    else velocity_ = dir * (moved / dt);
}

}  // namespace pd::nav
