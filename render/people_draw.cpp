#include "render/people_draw.h"

#include <algorithm>
#include <cmath>

#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animator.h"
#include "platform/object.h"
#include "render/scene_draw.h"

namespace pd::render {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kHipHeight = 0.7f;
constexpr float kHipApart = 0.11f;

glm::mat4 At(glm::vec3 pos, glm::vec3 size, float rx = 0.f) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), pos);
    if (rx != 0.f) m = glm::rotate(m, glm::radians(rx), {1, 0, 0});
    return glm::scale(m, size);
}

void Paint(MeshBuilder& b, glm::vec3 c, float tint) {
    b.color = c;
    b.tint = tint;
}

const glm::vec3 kSkin{0.93f, 0.74f, 0.58f};
const glm::vec3 kEye{0.05f, 0.05f, 0.06f};

// Face to +Z; the hips at kHipHeight, where the legs hang from.
void Head(MeshBuilder& b) {
    Paint(b, kSkin, 0.f);
    b.Ball(At({0, 1.42f, 0}, {0.17f, 0.19f, 0.17f}), 3, 8);
    Paint(b, kEye, 0.f);
    b.Box({-0.06f, 1.45f, 0.15f}, glm::vec3(0.035f));
    b.Box({0.06f, 1.45f, 0.15f}, glm::vec3(0.035f));
}

// A visitor in a shirt of the instance colour, arms forward to hold what it buys.
void Customer(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Prism(At({0, kHipHeight, 0}, {0.2f, 0.5f, 0.14f}), 8, 1.1f);   // shirt
    b.Box(At({-0.24f, 1.02f, 0.12f}, {0.09f, 0.09f, 0.38f}, 25.f));  // sleeves
    b.Box(At({0.24f, 1.02f, 0.12f}, {0.09f, 0.09f, 0.38f}, 25.f));
    Paint(b, kSkin, 0.f);
    b.Box({-0.24f, 0.9f, 0.32f}, glm::vec3(0.08f));  // hands
    b.Box({0.24f, 0.9f, 0.32f}, glm::vec3(0.08f));
    b.Prism(At({0, 1.2f, 0}, {0.06f, 0.06f, 0.06f}), 6);  // neck
    Head(b);
    Paint(b, {0.35f, 0.22f, 0.12f}, 0.f);  // hair
    b.Ball(At({0, 1.5f, -0.02f}, {0.18f, 0.12f, 0.18f}), 2, 8);
}

// A keeper in overalls of the instance colour with a cap: reads apart from visitors at a glance.
void Keeper(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.97f, 0}, {0.42f, 0.55f, 0.26f});  // overalls
    b.Box(At({-0.26f, 1.0f, 0.1f}, {0.1f, 0.1f, 0.4f}, 30.f));
    b.Box(At({0.26f, 1.0f, 0.1f}, {0.1f, 0.1f, 0.4f}, 30.f));
    Paint(b, {0.95f, 0.85f, 0.2f}, 0.f);  // hi-vis straps
    b.Box({-0.12f, 1.05f, 0.135f}, {0.05f, 0.4f, 0.01f});
    b.Box({0.12f, 1.05f, 0.135f}, {0.05f, 0.4f, 0.01f});
    Paint(b, kSkin, 0.f);
    b.Box({-0.26f, 0.88f, 0.3f}, glm::vec3(0.08f));
    b.Box({0.26f, 0.88f, 0.3f}, glm::vec3(0.08f));
    b.Prism(At({0, 1.22f, 0}, {0.06f, 0.06f, 0.06f}), 6);
    Head(b);
    Paint(b, {0.2f, 0.45f, 0.25f}, 0.f);  // cap and its peak
    b.Prism(At({0, 1.5f, 0}, {0.18f, 0.1f, 0.18f}), 8, 0.9f);
    b.Box({0, 1.52f, 0.17f}, {0.22f, 0.03f, 0.14f});
}

// Hangs from the hip (y = 0) down to the shoe.
void Leg(MeshBuilder& b) {
    Paint(b, {0.22f, 0.26f, 0.38f}, 0.f);
    b.Box({0, -0.32f, 0}, {0.11f, 0.64f, 0.12f});
    Paint(b, {0.12f, 0.1f, 0.1f}, 0.f);
    b.Box({0, -0.66f, 0.04f}, {0.12f, 0.08f, 0.2f});
}

// What customers buy: a folded shirt of the instance colour, carried in front or hung on a rack.
void Shirt(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.06f, 0}, {0.5f, 0.12f, 0.4f});
    b.Box({0, 0.125f, 0.12f}, {0.22f, 0.03f, 0.1f});  // collar
}

// A clothes rack: two posts and a rail along X, a sign board on top; its
// slots hang their shirts from the rail.
void Rack(MeshBuilder& b) {
    Paint(b, {0.45f, 0.3f, 0.18f}, 0.f);
    b.Box({0, 0.05f, 0}, {3.4f, 0.1f, 0.9f});  // plinth
    Paint(b, {0.7f, 0.7f, 0.74f}, 0.f);
    for (float x : {-1.6f, 1.6f}) b.Prism(At({x, 0.1f, 0}, {0.06f, 1.9f, 0.06f}), 6);
    b.Prism(glm::rotate(At({-1.65f, 1.9f, 0}, {1.f, 1.f, 1.f}), glm::radians(-90.f), {0, 0, 1}) *
                glm::scale(glm::mat4(1.f), {0.04f, 3.3f, 0.04f}),
            6);
    Paint(b, glm::vec3(1.f), 1.f);  // the sign takes the instance colour
    b.Box({0, 2.35f, 0}, {1.6f, 0.5f, 0.08f});
}

const ModelEntry kModels[] = {
    {"customer", Customer, 0.4f, true}, {"keeper", Keeper, 0.4f, true}, {"person_leg", Leg, 0.f, false},
    {"shirt", Shirt, 0.2f, false},      {"rack", Rack, 1.6f, true},
};

}  // namespace

const std::vector<std::string>& PeopleMeshNames() {
    static const std::vector<std::string> names = ModelNames(kModels, std::size(kModels));
    return names;
}

bool BuildPeopleMesh(std::string_view name, MeshData& d) { return BuildModel(kModels, std::size(kModels), name, d); }

bool IsPerson(std::string_view mesh) { return mesh == "customer" || mesh == "keeper"; }

void AddPerson(const GameObject& o, const glm::mat4& world, int bodyMesh, glm::vec4 color, MeshLibrary& meshes,
               FrameDraw& out) {
    const Animator* anim = o.GetComponentInParent<Animator>();
    const bool walking = anim && anim->CurrentStateName(0) == "Walk";
    const float phase = anim ? anim->CurrentNormalizedTime(0) : 0.f;
    const float a = kTwoPi * phase;
    const bool transparent = color.w < 0.999f;
    glm::mat4 body = world;
    float swing = 0.f;
    if (walking) {  // two steps a cycle: a bob at each, the legs swinging opposite ways
        body = glm::translate(world, {0.f, 0.05f * std::abs(std::sin(a)), 0.f});
        body = glm::rotate(body, 0.06f * std::sin(a), {0, 0, 1});
        swing = 32.f * std::sin(a);
    } else {  // breathing; each figure keeps its own rhythm
        body = glm::scale(world, {1.f, 1.f + 0.02f * std::sin(a + o.position().x), 1.f});
    }
    out.items.push_back({bodyMesh, transparent, {body, color}});
    const int leg = meshes.Id("person_leg");
    for (float side : {-1.f, 1.f}) {
        glm::mat4 m = glm::translate(world, {side * kHipApart, kHipHeight, 0.f});
        m = glm::rotate(m, glm::radians(side * swing), {1, 0, 0});
        out.items.push_back({leg, transparent, {m, color}});
    }
}

}  // namespace pd::render
