/*
 * Turns the active scene into flat lists for one frame: mesh instances, blob shadows, particle
 * quads, line triangles and world texts. CollectScene drives it: it empties the FrameDraw, walks
 * the components of active objects, culls models against the camera's Frustum, moves creatures
 * with PoseMatrix and appends to the list each component feeds. Model names become ids through
 * MeshLibrary, and BuildBatches sorts by those ids, so batching runs last, once all items are in.
 * Motion is computed afresh from the given time, the animator or a particle system's clock and
 * seed, with none carried over between frames.
 */
#include "render/scene_draw.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/physics_components.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "render/people_draw.h"
#include "render/production_draw.h"

namespace pd::render {
namespace {

glm::mat4 WorldMatrix(const GameObject& o) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), o.position());
    m *= glm::mat4_cast(o.rotation());
    return glm::scale(m, o.lossyScale());
}

bool IsWorldText(const GameObject& o, const Text& t) {
    if (t.worldSpace) return true;
    const Canvas* c = o.GetComponentInParent<Canvas>();
    return c && c->renderMode == CanvasRenderMode::WorldSpace;
}

// The radius around a placed model's origin that holds all of it.
float PlacedRadius(const glm::mat4& m, float modelRadius) {
    // The first three columns are the model's axes after scaling. Taking the longest keeps the
    // sphere big enough under uneven scaling: scales 1, 2 and 3 with a model radius of 0.5 give
    // 1.5.
    const float s =
        std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    return modelRadius * s;
}

// Models that stand for the shape of their collider: the ground slab, zone
// pads and fences, whose length the level sets through the collider.
void AddFitted(const GameObject& o, const MeshRenderer& mr, int mesh, float radius, bool transparent,
               const Frustum& view, FrameDraw& out) {
    const BoxCollider* box = o.GetComponent<BoxCollider>();
    glm::mat4 world = WorldMatrix(o);
    glm::vec4 color = mr.drawColor();
    // Each piece is culled on its own, so a long fence loses only the segments that are out of
    // view.
    auto push = [&](const glm::mat4& local) {
        const glm::mat4 m = world * local;
        if (view.Sees(glm::vec3(m[3]), PlacedRadius(m, radius))) out.items.push_back({mesh, transparent, {m, color}});
    };
    if (mr.mesh == "ground") {
        glm::vec3 size = box ? box->size : glm::vec3(60.f, 1.f, 60.f);
        glm::vec3 c = box ? box->center : glm::vec3(0.f);
        push(glm::scale(glm::translate(glm::mat4(1.f), c), size));
    } else if (mr.mesh == "pad") {
        glm::vec3 size = box ? box->size : glm::vec3(3.f, 1.f, 3.f);
        glm::vec3 c = box ? box->center : glm::vec3(0.f);
        push(glm::scale(glm::translate(glm::mat4(1.f), {c.x, 0.f, c.z}), {size.x, 1.f, size.z}));
    } else {  // fence: segments laid along the longer side
        glm::vec3 size = box ? box->size : glm::vec3(2.f, 1.5f, 0.2f);
        glm::vec3 c = box ? box->center : glm::vec3(0.f);
        bool alongZ = size.z > size.x;
        float length = alongZ ? size.z : size.x, thick = std::max(alongZ ? size.x : size.z, 0.15f);
        // Segments aim at 2.5 long and then stretch to fill the length exactly: a length of 10
        // gives 4 of 2.5, a length of 6 rounds 2.4 down to 2 of 3. The minimum of 1 keeps the
        // division below valid for a short fence.
        int n = std::max(1, int(std::lround(length / 2.5f)));
        float seg = length / float(n);
        glm::vec3 axis = alongZ ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        for (int i = 0; i < n; ++i) {
            glm::mat4 m = glm::translate(glm::mat4(1.f), c + axis * (-length * 0.5f + seg * (float(i) + 0.5f)));
            // Turns the model's X axis onto +Z, so the scale below can keep the segment length in
            // x for both directions.
            if (alongZ) m = glm::rotate(m, glm::radians(-90.f), {0, 1, 0});
            push(glm::scale(m, {seg, size.y, thick}));
        }
    }
}

void AddLine(const LineRenderer& lr, const GameObject& o, glm::vec3 eye, std::vector<LineVertex>& out) {
    int n = lr.positionCount();
    if (n < 2 || lr.width <= 0.f) return;
    auto at = [&](int i) { return lr.useWorldSpace ? lr.points[size_t(i)] : o.TransformPoint(lr.points[size_t(i)]); };
    float h = lr.width * 0.5f;
    for (int i = 0; i + 1 < n; ++i) {
        glm::vec3 a = at(i), b = at(i + 1);
        glm::vec3 d = b - a;
        if (glm::dot(d, d) < 1e-12f) continue;
        // At right angles to both the segment and the line to the eye, so the strip shows its full
        // width. Seen end on, the product vanishes and the X axis stands in, which avoids dividing
        // by zero.
        glm::vec3 side = glm::cross(d, eye - (a + b) * 0.5f);
        float len = glm::length(side);
        side = len > 1e-6f ? side * (h / len) : glm::vec3(h, 0, 0);
        LineVertex q[4] = {{a - side, lr.color}, {a + side, lr.color}, {b + side, lr.color}, {b - side, lr.color}};
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(q[k]);
    }
}

constexpr float kTwoPi = 6.2831853f;

glm::mat4 Rot(float deg, glm::vec3 axis) { return glm::rotate(glm::mat4(1.f), glm::radians(deg), axis); }
glm::mat4 Move(glm::vec3 by) { return glm::translate(glm::mat4(1.f), by); }
// Rotation about a horizontal axis through `pivot`.
glm::mat4 RotAbout(glm::vec3 pivot, float deg, glm::vec3 axis) { return Move(pivot) * Rot(deg, axis) * Move(-pivot); }

bool IsCreature(std::string_view mesh) {
    for (std::string_view m : {"raptor", "sauropod", "duckbill", "stegosaur", "tyrant", "threehorn"})
        if (mesh == m) return true;
    return false;
}

}  // namespace

// Each pose is one matrix for the whole model. Factors act from right to left, and with +Z as the
// front a positive turn about X lowers the head while a negative one raises it. The sines repeat
// for phases above 1; only the attack, played once, clamps its phase.
glm::mat4 PoseMatrix(std::string_view state, float phase) {
    const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const float a = kTwoPi * phase;
    if (state == "Walk")  // a stride: bob twice a cycle, roll from foot to foot
        return Move({0.f, 0.07f * std::abs(std::sin(a)), 0.f}) * Rot(3.5f * std::sin(a), Z) * Rot(3.f * std::cos(a), Y);
    if (state == "Idle")  // breathing
        return glm::scale(glm::mat4(1.f), {1.f, 1.f + 0.025f * std::sin(a), 1.f});
    if (state == "Roar")  // rears up on the hind legs, head thrown back, shaking
        return RotAbout({0, 0, -0.6f}, -16.f - 3.f * std::sin(a * 4.f), X);
    if (state == "Scratch")  // head down to the ground, rocking from side to side
        return RotAbout({0, 0, -0.4f}, 12.f, X) * Rot(9.f * std::sin(a * 2.f), Y);
    if (state == "Hearing")  // head cocked
        return Rot(10.f, Z) * RotAbout({0, 0, 0}, -5.f, X);
    if (state == "Knocking")  // head butts
        return RotAbout({0, 0, -0.4f}, 14.f * std::abs(std::sin(a * 2.f)), X);
    if (state == "Attack") {  // a lunge with the jaws down, once
        // Half a sine wave: 0 at phase 0, 1 at 0.5, back to 0 at 1. Without the clamp, a phase
        // past 1 would turn negative and lunge backwards.
        const float k = std::sin(kTwoPi * 0.5f * std::clamp(phase, 0.f, 1.f));
        return Move({0.f, 0.f, 0.6f * k}) * RotAbout({0, 0, -0.4f}, 14.f * k, X);
    }
    return glm::mat4(1.f);
}

MeshLibrary::MeshLibrary() {
    for (const std::string& name : KnownMeshNames()) {
        ids_[name] = int(meshes_.size());
        meshes_.push_back(BuildMesh(name));
    }
    fallback_ = int(meshes_.size());
    meshes_.push_back(BuildMesh(""));
    // The radius is measured from the model's origin, not from the middle of its vertices, because
    // culling centres the sphere on the instance's position.
    for (MeshData& m : meshes_)
        for (const MeshVertex& v : m.vertices) m.radius = std::max(m.radius, glm::length(v.position));
}

// A point is inside when -w <= x <= w in clip space, and likewise for y and z. In matrix rows that
// gives two planes per axis, w + row and w - row, both positive inside. glm indexes columns first,
// hence m[column][i].
Frustum::Frustum(const glm::mat4& m) {
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 w = row(3);
    for (int i = 0; i < 3; ++i) {
        planes_[2 * i] = w + row(i);
        planes_[2 * i + 1] = w - row(i);
    }
    // Unit normals make the plane value a distance in world units, which Sees compares with a
    // radius.
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.f) p /= len;
    }
}

// Rejects a sphere only when it lies wholly behind one plane. One just outside a corner may still
// pass, which costs a draw but hides nothing.
bool Frustum::Sees(glm::vec3 c, float r) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

int MeshLibrary::Id(std::string_view name) {
    auto it = ids_.find(std::string(name));
    if (it != ids_.end()) return it->second;
    // Remembers the miss, so the map gains one entry per distinct unknown name while the number of
    // meshes stays the same.
    ids_.emplace(std::string(name), fallback_);
    return fallback_;
}

// Sorts items in place so that equal pairs of blending and model are neighbours and one pass can
// cut them into batches. Opaque 2, transparent 1, opaque 2 becomes model 2 with first 0, count 2,
// then model 1 with first 2, count 1.
void BuildBatches(std::vector<DrawItem>& items, std::vector<Batch>& batches, std::vector<Instance>& instances) {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        return a.mesh < b.mesh;
    });
    batches.clear();
    instances.clear();
    instances.reserve(items.size());
    for (const DrawItem& it : items) {
        if (batches.empty() || batches.back().mesh != it.mesh || batches.back().transparent != it.transparent)
            batches.push_back({it.mesh, it.transparent, int(instances.size()), 0});
        instances.push_back(it.instance);
        ++batches.back().count;
    }
}

// clear() keeps each vector's capacity, so a reused FrameDraw soon stops allocating. A list added
// to the struct must be cleared here too, or it grows from frame to frame.
void FrameDraw::Clear() {
    items.clear();
    batches.clear();
    instances.clear();
    shadows.clear();
    particles.clear();
    lines.clear();
    texts.clear();
}

void AddRing(glm::vec3 center, glm::vec3 right, glm::vec3 up, float radius, float inner, float fill, glm::vec4 color,
             std::vector<LineVertex>& out) {
    fill = std::clamp(fill, 0.f, 1.f);
    if (fill <= 0.f || radius <= 0.f || color.w <= 0.f) return;
    // A full ring has 40 steps, so no step spans more than 9 degrees. A fill of 0.5 gives 20
    // steps, and 0.01 still gets one.
    const int n = std::max(1, int(std::ceil(40.f * fill)));
    auto at = [&](float a, float r) { return center + (right * std::sin(a) + up * std::cos(a)) * r; };
    for (int i = 0; i < n; ++i) {
        const float a0 = kTwoPi * fill * float(i) / float(n), a1 = kTwoPi * fill * float(i + 1) / float(n);
        const LineVertex q[4] = {{at(a0, radius * inner), color},
                                 {at(a0, radius), color},
                                 {at(a1, radius), color},
                                 {at(a1, radius * inner), color}};
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(q[k]);
    }
}

// out.texts keeps pointers to the Text components, so the result must be used before the scene
// destroys them. Only mesh models are culled; particles, lines, texts and rings are taken whatever
// the view.
void CollectScene(const Scene& scene, const Camera& camera, MeshLibrary& meshes, FrameDraw& out, float seconds) {
    out.Clear();
    glm::vec3 eye = camera.gameObject()->position();
    const Frustum view(camera.viewProjectionMatrix());
    scene.ForEach([&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        for (const auto& comp : o->components()) {
            Component* c = comp.get();
            if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                if (!mr->visible) continue;
                int id = meshes.Id(mr->mesh);
                glm::vec4 color = mr->drawColor();
                bool transparent = color.w < 0.999f;
                if (color.w <= 0.f) continue;
                if (mr->mesh == "ground" || mr->mesh == "pad" || mr->mesh == "fence") {
                    AddFitted(*o, *mr, id, meshes.Get(id).radius, transparent, view, out);
                    continue;
                }
                glm::mat4 world = WorldMatrix(*o);
                // Culling uses the matrix before any pose, with a fifth added to the radius as
                // margin. A culled model also loses its shadow, glow and belt marks.
                const MeshData& md = meshes.Get(id);
                // A pose moves a model by well under its own size.
                if (!view.Sees(glm::vec3(world[3]), PlacedRadius(world, md.radius) * 1.2f)) continue;
                if (IsCreature(mr->mesh)) {
                    // The animator may sit on a parent. Without one, position shifts the
                    // breathing: models 1 unit apart in x are 0.37 of a cycle out of step.
                    if (const Animator* anim = o->GetComponentInParent<Animator>())
                        world *= PoseMatrix(anim->CurrentStateName(0), anim->CurrentNormalizedTime(0));
                    else  // a delivered one standing in its pen
                        world *= PoseMatrix("Idle", seconds * 0.8f + o->position().x * 0.37f);
                } else if (mr->mesh == "coin") {
                    // Coins spin and catch the light now and then.
                    const float ph = seconds * 2.5f + (o->position().x + o->position().z) * 0.7f;
                    world *= Rot(std::fmod(ph, 1.f) * 360.f, {0, 1, 0});
                    // The high power narrows the sine to short flashes: 0.9 becomes about 0.28,
                    // 0.8 about 0.07. The max drops the negative half, which an even power would
                    // turn into a second flash.
                    const float flash = std::pow(std::max(0.f, std::sin(ph * 2.1f)), 12.f);
                    color = glm::vec4(glm::vec3(color) * (1.f + 0.8f * flash), color.w);
                    // A soft glow around it, brightest at the flash.
                    const glm::vec3 glow = o->TransformPoint({0.f, 0.1f, 0.f});
                    const float r = 0.11f * std::max(std::abs(o->lossyScale().x), 0.2f) * (1.f + 0.5f * flash);
                    out.particles.push_back(
                        {{glow, r}, {1.f, 0.86f, 0.35f, 0.35f + 0.5f * flash}, {0.f, 0.f, 0.f, 0.f}});
                }
                if (IsPerson(mr->mesh)) AddPerson(*o, world, id, color, meshes, out);
                else out.items.push_back({id, transparent, {world, color}});
                if (mr->mesh == "belt") {
                    const Material* mat = mr->material.get();
                    AddBeltMarks(world, mat ? mat->textureOffset : glm::vec2(0.f), meshes, out);
                }
                if (md.castsShadow) {
                    // The blob stays at y = 0.03 however high the object is; height only fades it.
                    // Alpha is 0.38 at y = 0, 0.19 at 5, and 0.114 from 7 upward.
                    glm::vec3 p = o->position(), s = o->lossyScale();
                    float r = md.footprint * std::max(std::abs(s.x), std::abs(s.z));
                    float a = 0.38f * std::clamp(1.f - p.y / 10.f, 0.3f, 1.f);
                    out.shadows.push_back({{p.x, 0.03f, p.z, r}, {0.f, 0.f, 0.f, a}, {0.f, 0.f, 0.f, 0.f}});
                }
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
                if (ps->isPlaying()) EmitParticles(*ps, o->position(), out.particles);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(c)) {
                AddLine(*lr, *o, eye, out.lines);
            } else if (auto* t = dynamic_cast<Text*>(c)) {
                if (!t->text.empty() && IsWorldText(*o, *t)) out.texts.push_back({o->position(), t});
            } else if (auto* img = dynamic_cast<Image*>(c)) {
                // Pictures on a canvas in the world (the catch ring): round ones as rings in its plane.
                const Canvas* canvas = o->GetComponentInParent<Canvas>();
                if (!canvas || canvas->renderMode != CanvasRenderMode::WorldSpace) continue;
                const GameObject* co = canvas->gameObject();
                const RectTransform* rect = co->GetComponent<RectTransform>();
                const float size = (rect ? std::max(rect->sizeDelta.x, rect->sizeDelta.y) : 1.f) * co->lossyScale().x;
                const bool filled = img->fillMethod == FillMethod::Radial360;
                const float fill = filled ? img->fillAmount : 1.f;
                // For a size of 1 the backing spans radii 0.335 to 0.54 and the filled ring 0.34
                // to 0.485, so the backing shows on both sides.
                const float r = size * 0.5f * (filled ? 1.f : 1.08f);
                // A dark edge first, so the ring reads on grass and on sand alike.
                if (!filled) AddRing(o->position(), co->right(), co->up(), r, 0.62f, 1.f, img->color, out.lines);
                else AddRing(o->position(), co->right(), co->up(), r * 0.97f, 0.7f, fill, img->color, out.lines);
            }
        }
    });
    BuildBatches(out.items, out.batches, out.instances);
}

// Rebuilds all particles on each call: the same seed yields the same draws, and each position is a
// formula in t. The draws must keep their number and order and stay ahead of the check for a
// finished particle, or those after it would get other numbers and jump.
void EmitParticles(const ParticleSystem& ps, glm::vec3 origin, std::vector<QuadInstance>& out) {
    // The layout comes from the system's own seed, so drawing never touches a shared stream.
    Random r(uint64_t(ps.seed()) * 2654435761ULL + 17);
    const float t = ps.time();
    // Keeps the divisions by life and dur away from zero.
    const float dur = std::max(ps.duration, 0.05f);
    const glm::vec4 tint = ps.color;
    // White counts as no tint, and the effect keeps its own colours. Another tint recolours hits,
    // sparkles and an explosion's fire, but not smoke or confetti.
    const bool white = tint.x > 0.99f && tint.y > 0.99f && tint.z > 0.99f;
    auto quad = [&](glm::vec3 p, float size, glm::vec4 col, float rot, float shape) {
        if (size > 0.f && col.w > 0.003f) out.push_back({{p, size}, col, {rot, shape, 0.f, 0.f}});
    };
    const std::string& k = ps.kind;
    if (EmitProductionParticles(ps, origin, out)) return;
    if (k == "hit") {
        for (int i = 0; i < 14; ++i) {
            glm::vec3 d = r.OnUnitSphere();
            d.y = std::abs(d.y) * 0.8f + 0.2f;
            float speed = r.Range(3.f, 6.f), life = dur * r.Range(0.4f, 0.8f);
            float u = t / life;
            if (u >= 1.f) continue;
            glm::vec4 col = white ? glm::vec4(1.f, 0.92f, 0.55f, 1.f) : tint;
            col.w *= 1.f - u;
            // The factor 1 - 0.5u slows the spark to a stop just as its life ends: speed 4 and
            // life 0.5 carry it 1 unit, half of steady flight.
            quad(origin + glm::vec3(0, 1, 0) + d * speed * t * (1.f - 0.5f * u), 0.12f * (1.f - 0.5f * u), col, 0, 1);
        }
    } else if (k == "explosion") {
        for (int i = 0; i < 30; ++i) {
            // The first 12 are fire, the other 18 smoke. Fire lasts at most 0.55 of the duration
            // and smoke at least 0.6, so smoke is left last.
            bool fire = i < 12;
            glm::vec3 d = r.OnUnitSphere();
            d.y = std::abs(d.y);
            float life = dur * (fire ? r.Range(0.3f, 0.55f) : r.Range(0.6f, 1.f));
            float speed = fire ? r.Range(2.f, 4.f) : r.Range(1.f, 2.5f);
            float u = t / life;
            if (u >= 1.f) continue;
            glm::vec3 p = origin + glm::vec3(0, 0.8f, 0) + d * speed * t + glm::vec3(0, fire ? 0.f : 1.5f * t, 0);
            glm::vec4 col = fire ? glm::mix(glm::vec4(1.f, 0.85f, 0.3f, 1.f), glm::vec4(0.9f, 0.25f, 0.1f, 1.f), u)
                                 : glm::vec4(0.35f, 0.33f, 0.32f, 0.8f);
            if (!white && fire) col *= tint;
            col.w *= 1.f - u;
            quad(p, (fire ? 0.5f : 0.4f) + u * (fire ? 0.6f : 1.f), col, 0, 1);
        }
    } else if (k == "confetti") {
        static const glm::vec4 palette[6] = {{0.9f, 0.3f, 0.3f, 1},  {0.3f, 0.7f, 0.95f, 1}, {0.98f, 0.85f, 0.2f, 1},
                                             {0.35f, 0.8f, 0.4f, 1}, {0.8f, 0.45f, 0.9f, 1}, {1.f, 0.6f, 0.2f, 1}};
        for (int i = 0; i < 48; ++i) {
            glm::vec2 disc = r.InsideUnitCircle();
            glm::vec3 v{disc.x * 3.f, r.Range(3.f, 6.f), disc.y * 3.f};
            float spin = r.Range(-8.f, 8.f);
            glm::vec4 col = palette[r.Range(0, 6)];
            float u = t / dur;
            if (u >= 1.f) continue;
            // The last term is a fall of 8 units per second squared: a piece thrown up at 4 peaks
            // 1 unit above its start at t = 0.5 and is level again at t = 1.
            glm::vec3 p = origin + glm::vec3(0, 1.5f, 0) + v * t + glm::vec3(0, -4.f * t * t, 0);
            col.w = 1.f - u * u;
            quad(p, 0.12f, col, spin * t, 2);
        }
    } else {  // "spawn" and anything else: sparkles rising in a ring
        for (int i = 0; i < 18; ++i) {
            // One slot of 20 degrees per sparkle plus a random share of a slot, which avoids both
            // clumps and a regular pattern.
            float a = 6.2831853f * (float(i) + r.Value()) / 18.f;
            float rad = r.Range(0.5f, 1.1f), rise = r.Range(1.5f, 3.f), life = dur * r.Range(0.6f, 1.f);
            float u = t / life;
            if (u >= 1.f) continue;
            glm::vec4 col = white ? glm::vec4(0.75f, 0.95f, 1.f, 1.f) : tint;
            col.w *= 1.f - u;
            glm::vec3 p = origin + glm::vec3(std::cos(a) * rad * (1.f + 0.3f * u), rise * t,
                                             std::sin(a) * rad * (1.f + 0.3f * u));
            quad(p, 0.16f * (1.f - 0.6f * u), col, 0, 1);
        }
    }
}

}  // namespace pd::render
