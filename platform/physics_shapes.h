// Shape-pair geometry behind the physics world: contacts, ray hits, bounds.
// Internal to platform/physics*.cpp and its tests.
#pragma once
#include <optional>

#include "platform/physics.h"

namespace pd::phys::detail {

using WorldShape = World::WorldShape;
using Aabb = World::Aabb;

// Pose and scale applied to a local shape.
WorldShape ToWorld(const Shape& shape, const Pose& pose);
Aabb BoundsOf(const WorldShape& s);

inline bool AabbOverlap(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

struct Contact {
    glm::vec3 normal{0.f, 1.f, 0.f};  // moving `a` along it separates it from `b`
    float depth = 0.f;                // > 0 when they overlap
};

// Overlap test with the push-out; touching is not overlapping.
bool Collide(const WorldShape& a, const WorldShape& b, Contact* out);
inline bool Overlaps(const WorldShape& a, const WorldShape& b) { return Collide(a, b, nullptr); }

struct RayHit {
    float distance = 0.f;
    glm::vec3 normal{0.f};
};
// `dir` is unit length. No hit when the origin starts inside the shape.
std::optional<RayHit> RayShape(glm::vec3 origin, glm::vec3 dir, float maxDistance, const WorldShape& s);

}  // namespace pd::phys::detail
