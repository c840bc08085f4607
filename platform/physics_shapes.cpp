/*
 * Works out whether two spheres, upright capsules or oriented boxes overlap and how to part them,
 * where a ray enters one, and what world-aligned box bounds it. ToWorld first turns a local shape
 * and a pose into a world shape; Collide, RayShape and BoundsOf take that form and switch on its
 * type. Mixed pairs have one helper for one argument order, and the reverse order swaps the shapes
 * and negates the normal. The functions share no state, and a null contact asks for a yes or no
 * only.
 */
#include "platform/physics_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pd::phys {

Shape Shape::Sphere(float radius, glm::vec3 center) {
    Shape s;
    s.type = ShapeType::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

Shape Shape::Box(glm::vec3 halfExtents, glm::vec3 center) {
    Shape s;
    s.type = ShapeType::Box;
    s.center = center;
    s.halfExtents = halfExtents;
    return s;
}

Shape Shape::Capsule(float radius, float height, glm::vec3 center) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    return s;
}

namespace detail {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Dotting with the axes undoes the box's rotation, which holds because they are perpendicular unit
// vectors. Lengths survive it, so distances and depths found in box space are valid in the world.
glm::vec3 ToLocal(const WorldShape& box, glm::vec3 p) {
    glm::vec3 d = p - box.center;
    return {glm::dot(box.axes[0], d), glm::dot(box.axes[1], d), glm::dot(box.axes[2], d)};
}

// Rotates back without adding the centre, so it suits normals but not points.
glm::vec3 FromLocalDir(const WorldShape& box, glm::vec3 v) {
    return box.axes[0] * v.x + box.axes[1] * v.y + box.axes[2] * v.z;
}

// The normal points from b towards a. With radii 1 and 0.5 and centres 1.2 apart, 1.44 is below
// 2.25, so they overlap by 0.3.
bool Spheres(glm::vec3 ca, float ra, glm::vec3 cb, float rb, glm::vec3 fallback, Contact* out) {
    glm::vec3 d = ca - cb;
    float d2 = glm::dot(d, d);
    float rs = ra + rb;
    // Comparing squares saves the root on a miss, and the equal case makes touching count as
    // apart.
    if (d2 >= rs * rs) return false;
    if (out) {
        float dist = std::sqrt(d2);
        // Almost coincident centres give no usable direction, and dividing by a zero distance
        // would put NaN in the normal.
        out->normal = dist > 1e-6f ? d / dist : fallback;
        out->depth = rs - dist;
    }
    return true;
}

// The capsule's axis is vertical, so clamping the sphere's height to it gives the nearest axis
// point, and the rest is a sphere pair.
bool SphereCapsule(glm::vec3 c, float r, const WorldShape& cap, Contact* out) {
    glm::vec3 p = cap.center;
    p.y = std::clamp(c.y, cap.center.y - cap.halfSegment, cap.center.y + cap.halfSegment);
    return Spheres(c, r, p, cap.radius, glm::vec3(0.f, 1.f, 0.f), out);
}

bool CapsuleCapsule(const WorldShape& a, const WorldShape& b, Contact* out) {
    float a0 = a.center.y - a.halfSegment, a1 = a.center.y + a.halfSegment;
    float b0 = b.center.y - b.halfSegment, b1 = b.center.y + b.halfSegment;
    glm::vec3 pa = a.center, pb = b.center;
    // When the height ranges are disjoint the facing ends are nearest: spans 0..1 and 2..3 compare
    // heights 1 and 2.
    if (a1 < b0) {
        pa.y = a1;
        pb.y = b0;
    } else if (b1 < a0) {
        pa.y = a0;
        pb.y = b1;
    } else {
        // Any shared height is equally near, so the middle of the common span serves: 0..2 and
        // 1..3 give 1.5. Equal heights keep the normal horizontal.
        float m = 0.5f * (std::max(a0, b0) + std::min(a1, b1));
        pa.y = m;
        pb.y = m;
    }
    // Side by side on one axis: push sideways, never up through each other.
    return Spheres(pa, a.radius, pb, b.radius, glm::vec3(1.f, 0.f, 0.f), out);
}

// Finds the box point nearest the sphere's centre in box space; the normal pushes the sphere away
// from the box.
bool SphereBox(glm::vec3 c, float r, const WorldShape& box, Contact* out) {
    glm::vec3 l = ToLocal(box, c);
    glm::vec3 q = glm::clamp(l, -box.halfExtents, box.halfExtents);
    glm::vec3 d = l - q;
    float d2 = glm::dot(d, d);
    // Clamping leaves a point inside or on the box unchanged, so a zero distance selects the
    // nearest-face case below, where there is no difference vector to normalise.
    if (d2 > 0.f) {
        if (d2 >= r * r) return false;
        if (out) {
            float dist = std::sqrt(d2);
            out->normal = FromLocalDir(box, d / dist);
            out->depth = r - dist;
        }
        return true;
    }
    if (out) {
        // Centre inside: leave by the nearest face.
        int axis = 0;
        float best = kInf;
        for (int i = 0; i < 3; ++i) {
            // Distance from the centre to the nearer face on this axis; on a tie the earlier axis
            // stays.
            float f = box.halfExtents[i] - std::fabs(l[i]);
            if (f < best) {
                best = f;
                axis = i;
            }
        }
        out->normal = box.axes[axis] * (l[axis] >= 0.f ? 1.f : -1.f);
        // The centre must first reach the face and then clear it by a radius. In a box of half
        // extent 1, a centre at x 0.8 with radius 0.5 needs 0.2 + 0.5 = 0.7 along +x.
        out->depth = r + best;
    }
    return true;
}

float SqDistPointBox(glm::vec3 p, glm::vec3 h) {
    glm::vec3 d = p - glm::clamp(p, -h, h);
    return glm::dot(d, d);
}

// Closest parameter on p0 + t*d, t in [0,1], to an origin-centred box. The
// squared distance is a quadratic between the points where the segment
// crosses a face plane, so minimise each piece exactly.
float ClosestSegmentBox(glm::vec3 p0, glm::vec3 d, glm::vec3 h) {
    // Room for both ends plus two face planes on each of three axes.
    float ts[8];
    int n = 0;
    ts[n++] = 0.f;
    ts[n++] = 1.f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to these planes never crosses them, and the division below would be
        // by zero.
        if (d[i] == 0.f) continue;
        for (float s : {-h[i], h[i]}) {
            float t = (s - p0[i]) / d[i];
            if (t > 0.f && t < 1.f) ts[n++] = t;
        }
    }
    // Once sorted, neighbouring values bound pieces that cross no face plane.
    std::sort(ts, ts + n);
    float bestF = kInf, bestT = 0.f;
    for (int k = 0; k + 1 < n; ++k) {
        float ta = ts[k], tb = ts[k + 1];
        // Within a piece the side of each plane cannot change, so the midpoint tells which faces
        // the whole piece lies beyond.
        float tm = 0.5f * (ta + tb);
        float A = 0.f, B = 0.f;
        for (int i = 0; i < 3; ++i) {
            float x = p0[i] + tm * d[i];
            float s;
            if (x > h[i]) s = h[i];
            else if (x < -h[i]) s = -h[i];
            else continue;
            // A and B are the t² and t coefficients of the squared distance. The constant is
            // dropped because the distance is measured afresh below.
            A += d[i] * d[i];
            B += 2.f * d[i] * (p0[i] - s);
        }
        // With A zero the distance is constant over the piece, so its start will do. For p0 (-2,
        // 2, 0), d (4, 0, 0) and half extents 1, the first piece is 0..0.25 with A 16 and B -8,
        // giving t 0.25.
        float t = A > 0.f ? std::clamp(-B / (2.f * A), ta, tb) : ta;
        float f = SqDistPointBox(p0 + d * t, h);
        if (f < bestF) {
            bestF = f;
            bestT = t;
        }
    }
    return bestT;
}

bool CapsuleBox(const WorldShape& cap, const WorldShape& box, Contact* out) {
    // A capsule without a straight part is a sphere; this also keeps the division by the axis
    // length below from being by zero.
    if (cap.halfSegment <= 0.f) return SphereBox(cap.center, cap.radius, box, out);
    glm::vec3 up(0.f, cap.halfSegment, 0.f);
    glm::vec3 p0 = ToLocal(box, cap.center - up);
    glm::vec3 p1 = ToLocal(box, cap.center + up);
    glm::vec3 d = p1 - p0;
    const glm::vec3& h = box.halfExtents;
    float t = ClosestSegmentBox(p0, d, h);
    glm::vec3 sp = p0 + d * t;
    glm::vec3 diff = sp - glm::clamp(sp, -h, h);
    float d2 = glm::dot(diff, diff);
    float r = cap.radius;
    // From the nearest axis point on, this is the sphere against box test.
    if (d2 > 0.f) {
        if (d2 >= r * r) return false;
        if (out) {
            float dist = std::sqrt(d2);
            out->normal = FromLocalDir(box, diff / dist);
            out->depth = r - dist;
        }
        return true;
    }
    if (!out) return true;
    // Axis inside the box: separating-axis search for the shallowest way out.
    glm::vec3 m = 0.5f * (p0 + p1);
    // Middle and half vector of the capsule's axis in box space, the form the projections below
    // need.
    glm::vec3 hv = 0.5f * d;
    glm::vec3 dir = d / glm::length(d);
    float best = kInf;
    glm::vec3 bestAxis(0.f, 1.f, 0.f);
    auto test = [&](glm::vec3 L) {
        float boxR = h.x * std::fabs(L.x) + h.y * std::fabs(L.y) + h.z * std::fabs(L.z);
        float segR = std::fabs(glm::dot(hv, L));
        float dist = glm::dot(m, L);
        // How far the axis segment must move along L to leave the box. L must be unit length for
        // this to be a distance.
        float overlap = boxR + segR - std::fabs(dist);
        if (overlap < best) {
            best = overlap;
            bestAxis = dist >= 0.f ? L : -L;
        }
    };
    for (int i = 0; i < 3; ++i) {
        glm::vec3 e(0.f);
        e[i] = 1.f;
        test(e);
    }
    for (int i = 0; i < 3; ++i) {
        glm::vec3 e(0.f);
        e[i] = 1.f;
        // Directions perpendicular to both the capsule's axis and a box edge complete the
        // separating-axis set.
        glm::vec3 c = glm::cross(dir, e);
        float len2 = glm::dot(c, c);
        // A nearly parallel edge yields no direction to normalise.
        if (len2 < 1e-6f) continue;
        test(c / std::sqrt(len2));
    }
    out->normal = FromLocalDir(box, bestAxis);
    // The search treated the capsule as a bare segment, so its radius is added. An upright axis at
    // x 0.9 inside half extents of 1 leaves by 0.1, and radius 0.5 makes that 0.6.
    out->depth = best + r;
    return true;
}

// Separating-axis test over the three face directions of each box and the nine edge cross
// products. Boxes are convex, so they overlap only if their projections overlap on all of them;
// the shallowest usually supplies the normal.
bool BoxBox(const WorldShape& a, const WorldShape& b, Contact* out) {
    // Runs from b to a, so the sign of its projection turns the normal to push a away.
    glm::vec3 T = a.center - b.center;
    float best = kInf;
    glm::vec3 bestAxis(0.f, 1.f, 0.f);
    auto test = [&](glm::vec3 L, bool edge) {
        float ra = a.halfExtents.x * std::fabs(glm::dot(a.axes[0], L)) +
                   a.halfExtents.y * std::fabs(glm::dot(a.axes[1], L)) +
                   a.halfExtents.z * std::fabs(glm::dot(a.axes[2], L));
        float rb = b.halfExtents.x * std::fabs(glm::dot(b.axes[0], L)) +
                   b.halfExtents.y * std::fabs(glm::dot(b.axes[1], L)) +
                   b.halfExtents.z * std::fabs(glm::dot(b.axes[2], L));
        float dist = glm::dot(T, L);
        float overlap = ra + rb - std::fabs(dist);
        // One axis with a gap, or mere contact, settles the answer.
        if (overlap <= 0.f) return false;
        // Edge axes only win clearly, or resting boxes would rock on near-ties.
        float score = edge ? overlap * 1.05f + 1e-4f : overlap;
        if (score < best) {
            // Keeps the true overlap, not the score, since this becomes the depth. Against a face
            // overlap of 0.1, an edge overlap of 0.097 scores 0.10195 and loses, while 0.09 scores
            // 0.0946 and wins.
            best = overlap;
            bestAxis = dist >= 0.f ? L : -L;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(a.axes[i], false)) return false;
    for (int i = 0; i < 3; ++i)
        if (!test(b.axes[i], false)) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            glm::vec3 c = glm::cross(a.axes[i], b.axes[j]);
            float len2 = glm::dot(c, c);
            // Parallel edges have no cross product to normalise, and the face axes already cover
            // that case.
            if (len2 < 1e-6f) continue;
            if (!test(c / std::sqrt(len2), true)) return false;
        }
    }
    if (out) {
        out->normal = bestAxis;
        out->depth = best;
    }
    return true;
}

// Its argument call has already filled the contact for swapped shapes; a miss leaves the contact
// untouched.
bool Flipped(bool hit, Contact* out) {
    if (hit && out) out->normal = -out->normal;
    return hit;
}

// Solves t² + 2bt + cc = 0, which has no leading coefficient only because d is unit length. From 5
// units away, aimed at the centre of a radius 1 sphere, b is -5, cc 24 and disc 1, so t is 4.
std::optional<RayHit> RaySphere(glm::vec3 o, glm::vec3 d, float maxD, glm::vec3 c, float r) {
    glm::vec3 m = o - c;
    float b = glm::dot(m, d);
    float cc = glm::dot(m, m) - r * r;
    if (cc < 0.f) return std::nullopt;
    // The origin is outside and the ray is heading away from the centre.
    if (b > 0.f) return std::nullopt;
    float disc = b * b - cc;
    if (disc < 0.f) return std::nullopt;
    // The smaller root is the entry; the floor absorbs a slightly negative result for an origin on
    // the surface.
    float t = std::max(0.f, -b - std::sqrt(disc));
    if (t > maxD) return std::nullopt;
    glm::vec3 n = o + d * t - c;
    float len = glm::length(n);
    return RayHit{t, len > 0.f ? n / len : -d};
}

// Clips the ray against the three pairs of face planes in box space; it hits if the intervals
// between them share a stretch.
std::optional<RayHit> RayBox(glm::vec3 o, glm::vec3 d, float maxD, const WorldShape& box) {
    glm::vec3 lo = ToLocal(box, o);
    glm::vec3 ld(glm::dot(box.axes[0], d), glm::dot(box.axes[1], d), glm::dot(box.axes[2], d));
    const glm::vec3& h = box.halfExtents;
    // Strict comparisons let a ray that starts exactly on a face go on to the test.
    if (std::fabs(lo.x) < h.x && std::fabs(lo.y) < h.y && std::fabs(lo.z) < h.z) return std::nullopt;
    float tmin = -kInf, tmax = kInf;
    int axis = -1;
    float sign = 1.f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the ray is between them for its whole length or not at
        // all, and dividing would blow up.
        if (std::fabs(ld[i]) < 1e-12f) {
            if (std::fabs(lo[i]) > h[i]) return std::nullopt;
            continue;
        }
        float inv = 1.f / ld[i];
        float t1 = (-h[i] - lo[i]) * inv;
        float t2 = (h[i] - lo[i]) * inv;
        // Travelling in the positive direction enters through the negative face, hence -1; swapped
        // distances mean the opposite.
        float s = -1.f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.f;
        }
        // The box is entered only when the last pair of planes is, so the latest entry gives both
        // distance and normal. From x -5 along +x with half extent 1, entry is at 4, exit at 6 and
        // the normal is -x.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    if (axis < 0 || tmax < 0.f) return std::nullopt;
    float t = std::max(tmin, 0.f);
    if (t > maxD) return std::nullopt;
    return RayHit{t, box.axes[axis] * sign};
}

std::optional<RayHit> RayCapsule(glm::vec3 o, glm::vec3 d, float maxD, const WorldShape& cap) {
    float r = cap.radius;
    float y0 = cap.center.y - cap.halfSegment, y1 = cap.center.y + cap.halfSegment;
    glm::vec3 top(cap.center.x, y1, cap.center.z), bottom(cap.center.x, y0, cap.center.z);
    float mx = o.x - cap.center.x, mz = o.z - cap.center.z;
    float yc = std::clamp(o.y, y0, y1);
    // Measures from the nearest axis point, so an origin inside any part of the capsule gives no
    // hit.
    if (mx * mx + mz * mz + (o.y - yc) * (o.y - yc) < r * r) return std::nullopt;
    // A capsule is a finite cylinder plus two spheres: the first entry into any of them.
    std::optional<RayHit> best;
    float a = d.x * d.x + d.z * d.z;
    // A vertical ray cannot enter through the side, only through a cap, and would divide by zero
    // here.
    if (a > 1e-12f) {
        float b = mx * d.x + mz * d.z;
        float cc = mx * mx + mz * mz - r * r;
        float disc = b * b - a * cc;
        if (disc >= 0.f) {
            float t = (-b - std::sqrt(disc)) / a;
            float y = o.y + t * d.y;
            // The root belongs to an endless cylinder; only heights between the two cap centres
            // are on the capsule's side.
            if (t >= 0.f && t <= maxD && y >= y0 && y <= y1) {
                glm::vec3 n(mx + t * d.x, 0.f, mz + t * d.z);
                best = RayHit{t, n / glm::length(n)};
            }
        }
    }
    for (glm::vec3 c : {bottom, top}) {
        auto h = RaySphere(o, d, maxD, c, r);
        if (h && (!best || h->distance < best->distance)) best = h;
    }
    return best;
}

}  // namespace

// Offsets take the signed scale, so a mirrored object mirrors its collider's offset, while sizes
// take the absolute scale and stay positive.
WorldShape ToWorld(const Shape& shape, const Pose& pose) {
    WorldShape w;
    w.type = shape.type;
    glm::vec3 as = glm::abs(pose.scale);
    w.center = pose.position + pose.rotation * (shape.center * pose.scale);
    switch (shape.type) {
        // A sphere cannot become an ellipsoid, so the largest scale applies.
        case ShapeType::Sphere: w.radius = shape.radius * std::max(as.x, std::max(as.y, as.z)); break;
        case ShapeType::Box:
            w.halfExtents = shape.halfExtents * as;
            w.axes = glm::mat3_cast(pose.rotation);
            break;
        case ShapeType::Capsule: {
            // The pose's rotation moves the capsule's centre but never tilts its axis, so x and z
            // scale the radius and y the height.
            w.radius = shape.radius * std::max(as.x, as.z);
            // Height includes the caps: radius 0.5 and height 2 leave a half segment of 0.5.
            // Height 0.8 would give -0.1, so it becomes 0 and the shape a sphere.
            w.halfSegment = std::max(0.f, 0.5f * shape.height * as.y - w.radius);
            break;
        }
    }
    return w;
}

Aabb BoundsOf(const WorldShape& s) {
    glm::vec3 e(0.f);
    switch (s.type) {
        case ShapeType::Sphere: e = glm::vec3(s.radius); break;
        case ShapeType::Capsule: e = glm::vec3(s.radius, s.radius + s.halfSegment, s.radius); break;
        case ShapeType::Box:
            // Each box axis adds its share along world axis i. Half extents of 1 turned 45 degrees
            // about y reach 0.707 + 0.707 = 1.414 on x.
            for (int i = 0; i < 3; ++i)
                e[i] = std::fabs(s.axes[0][i]) * s.halfExtents.x + std::fabs(s.axes[1][i]) * s.halfExtents.y +
                       std::fabs(s.axes[2][i]) * s.halfExtents.z;
            break;
    }
    return Aabb{s.center - e, s.center + e};
}

// The normal moves a out of b whichever helper runs, which is why the swapped calls go through
// Flipped.
bool Collide(const WorldShape& a, const WorldShape& b, Contact* out) {
    using T = ShapeType;
    switch (a.type) {
        case T::Sphere:
            switch (b.type) {
                case T::Sphere: return Spheres(a.center, a.radius, b.center, b.radius, glm::vec3(0.f, 1.f, 0.f), out);
                case T::Capsule: return SphereCapsule(a.center, a.radius, b, out);
                case T::Box: return SphereBox(a.center, a.radius, b, out);
            }
            break;
        case T::Capsule:
            switch (b.type) {
                case T::Sphere: return Flipped(SphereCapsule(b.center, b.radius, a, out), out);
                case T::Capsule: return CapsuleCapsule(a, b, out);
                case T::Box: return CapsuleBox(a, b, out);
            }
            break;
        case T::Box:
            switch (b.type) {
                case T::Sphere: return Flipped(SphereBox(b.center, b.radius, a, out), out);
                case T::Capsule: return Flipped(CapsuleBox(b, a, out), out);
                case T::Box: return BoxBox(a, b, out);
            }
            break;
    }
    return false;
}

std::optional<RayHit> RayShape(glm::vec3 origin, glm::vec3 dir, float maxDistance, const WorldShape& s) {
    switch (s.type) {
        case ShapeType::Sphere: return RaySphere(origin, dir, maxDistance, s.center, s.radius);
        case ShapeType::Box: return RayBox(origin, dir, maxDistance, s);
        case ShapeType::Capsule: return RayCapsule(origin, dir, maxDistance, s);
    }
    return std::nullopt;
}

}  // namespace detail
}  // namespace pd::phys
