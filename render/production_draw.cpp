#include "render/production_draw.h"

#include <algorithm>
#include <cmath>

#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/effects.h"
#include "platform/random.h"
#include "render/scene_draw.h"

namespace pd::render {
namespace {

glm::mat4 At(glm::vec3 pos, glm::vec3 size) { return PartAt(pos, size); }

const glm::vec3 kSteel{0.32f, 0.34f, 0.37f};
const glm::vec3 kRubber{0.16f, 0.17f, 0.19f};
const glm::vec3 kWhite{0.96f, 0.95f, 0.92f};

// The machine's frame, 7.4 × 2.6, along X: a base, two rails, legs, arches over
// the two spray points (x = −1.5 and 0.5) and a hopper at the input end. The
// instance colour tints the frame.
void Machine(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Box({0, 0.35f, 0}, {7.4f, 0.7f, 2.6f});
    b.Box({0, 0.85f, -1.05f}, {7.2f, 0.3f, 0.2f});
    b.Box({0, 0.85f, 1.05f}, {7.2f, 0.3f, 0.2f});
    for (float x : {-1.5f, 0.5f}) {
        b.Box({x, 1.9f, -1.15f}, {0.18f, 2.2f, 0.18f});
        b.Box({x, 1.9f, 1.15f}, {0.18f, 2.2f, 0.18f});
        b.Box({x, 3.0f, 0}, {0.3f, 0.22f, 2.5f});
    }
    b.Paint(kSteel, 0.f);
    b.Prism(At({-3.2f, 1.0f, 0}, {0.55f, 0.9f, 0.55f}), 6, 1.5f);  // the hopper the items drop into
    b.Paint({0.95f, 0.75f, 0.2f}, 0.f);
    b.Box({0, 0.72f, 1.32f}, {7.3f, 0.08f, 0.04f});  // a warning stripe on the front
}

// The belt's run: 6.4 long along X. Its chevrons are drawn on it, moved by
// the belt's scroll, so a working belt is seen to run.
constexpr float kBeltLength = 6.4f;
constexpr int kBeltMarks = 8;
constexpr float kMarkPitch = kBeltLength / kBeltMarks;
constexpr float kMarkHalf = 0.35f;  // a chevron's half-length along the belt
// One repeat of the belt's scroll moves it two chevrons on.
constexpr float kScrollRepeat = 2.f * kMarkPitch;

// A strip of belt, 6.4 long and 1.7 wide, with its rubber edges.
void Belt(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Box({0, 0, 0}, {kBeltLength, 0.08f, 1.7f});
    b.Paint(kRubber, 0.f);
    for (float z : {-0.8f, 0.8f}) b.Box({0, 0.04f, z}, {kBeltLength, 0.05f, 0.1f});
}

// A chevron lying on the belt, pointing the way the belt runs (+X).
void BeltChevron(MeshBuilder& b) {
    b.Paint({0.95f, 0.78f, 0.22f}, 0.f);
    constexpr float kArm = 0.9f, kAngle = 40.f;
    const float along = 0.5f * kArm * std::cos(glm::radians(kAngle));
    const float across = 0.5f * kArm * std::sin(glm::radians(kAngle));
    for (float side : {-1.f, 1.f}) {
        glm::mat4 m = glm::translate(glm::mat4(1.f), {kMarkHalf - along, 0.f, side * across});
        m = glm::rotate(m, glm::radians(side * kAngle), {0.f, 1.f, 0.f});
        b.Box(glm::scale(m, {kArm, 0.025f, 0.12f}));
    }
}

// A nozzle post standing on the rail: the machine scales its height.
void SprayNozzle(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Prism(At({0, 0, 0}, {0.08f, 1.4f, 0.08f}), 6);
    b.Paint(kSteel, 0.f);
    b.Cone(At({0, 1.55f, 0}, {0.16f, -0.25f, 0.16f}), 6);
}

// The dip vat: a tub whose liquid takes the instance colour.
void Vat(MeshBuilder& b) {
    b.Paint(kSteel, 0.f);
    b.Prism(At({0, -0.6f, 0}, {0.62f, 0.75f, 0.62f}), 10);
    b.Paint(glm::vec3(1.f), 1.f);
    b.Prism(At({0, 0.1f, 0}, {0.55f, 0.06f, 0.55f}), 10);
}

// A paint pot: a can with a rim and a handle; the paint is the instance colour.
void PaintPot(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Prism(At({0, 0, 0}, {0.32f, 0.55f, 0.32f}), 10);
    b.Paint(kWhite, 0.f);
    b.Prism(At({0, 0.55f, 0}, {0.34f, 0.05f, 0.34f}), 10);
    b.Paint(kSteel, 0.f);
    b.Box({0, 0.72f, 0}, {0.5f, 0.04f, 0.04f});
}

// A T-shirt lying flat: body and sleeves.
void Tee(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Box({0, 0.06f, 0}, {0.5f, 0.12f, 0.62f});
    b.Box({-0.36f, 0.06f, 0.18f}, {0.26f, 0.1f, 0.22f});
    b.Box({0.36f, 0.06f, 0.18f}, {0.26f, 0.1f, 0.22f});
}

// The same tee with a dinosaur printed on its back.
void TeePrint(MeshBuilder& b) {
    Tee(b);
    b.Paint({0.96f, 0.85f, 0.3f}, 0.f);
    b.Box({0, 0.13f, -0.02f}, {0.22f, 0.02f, 0.16f});       // body
    b.Box({0.06f, 0.13f, 0.12f}, {0.08f, 0.02f, 0.14f});    // neck
    b.Box({-0.14f, 0.13f, -0.14f}, {0.16f, 0.02f, 0.05f});  // tail
}

// A basket of purple berries: the instance colour tints the berries.
void Berries(MeshBuilder& b) {
    b.Paint({0.62f, 0.45f, 0.25f}, 0.f);
    b.Prism(At({0, 0, 0}, {0.34f, 0.3f, 0.34f}), 8, 1.2f);
    b.Paint(glm::vec3(1.f), 1.f);
    for (int i = 0; i < 7; ++i) {
        const float a = 0.9f * static_cast<float>(i);
        const float r = i == 0 ? 0.f : 0.2f;
        b.Ball(At({r * std::cos(a), 0.38f, r * std::sin(a)}, glm::vec3(0.11f)), 2, 6);
    }
}

// A round bush with berries on it.
void BerryBush(MeshBuilder& b) {
    b.Paint(glm::vec3(1.f), 1.f);
    b.Ball(At({0, 0.8f, 0}, {1.1f, 0.85f, 1.1f}), 3, 8);
    b.Ball(At({0.5f, 0.6f, 0.4f}, {0.6f, 0.55f, 0.6f}), 3, 7);
    b.Paint({0.55f, 0.25f, 0.65f}, 0.f);
    for (int i = 0; i < 10; ++i) {
        const float a = 0.63f * static_cast<float>(i);
        b.Ball(At({1.0f * std::cos(a), 0.6f + 0.3f * std::sin(2.f * a), 1.0f * std::sin(a)}, glm::vec3(0.12f)), 2, 5);
    }
}

const ModelEntry kModels[] = {
    {"machine", Machine, 0, false},          {"belt", Belt, 0, false},
    {"spray_nozzle", SprayNozzle, 0, false}, {"vat", Vat, 0, false},
    {"paint_pot", PaintPot, 0.3f, true},     {"tee", Tee, 0.35f, true},
    {"tee_print", TeePrint, 0.35f, true},    {"berries", Berries, 0.3f, true},
    {"berry_bush", BerryBush, 1.2f, true},   {"belt_chevron", BeltChevron, 0, false},
};

}  // namespace

const std::vector<std::string>& ProductionMeshNames() {
    static const std::vector<std::string> names = ModelNames(kModels, std::size(kModels));
    return names;
}

bool BuildProductionMesh(std::string_view name, MeshData& d) {
    return BuildModel(kModels, std::size(kModels), name, d);
}

void AddBeltMarks(const glm::mat4& beltWorld, glm::vec2 scroll, MeshLibrary& meshes, FrameDraw& out) {
    const int id = meshes.Id("belt_chevron");
    const float shift = (scroll.y - std::floor(scroll.y)) * kScrollRepeat;
    for (int i = 0; i < kBeltMarks; ++i) {
        const float x = -0.5f * kBeltLength + std::fmod(static_cast<float>(i) * kMarkPitch + shift, kBeltLength);
        // One coming round at either end would hang over it: it shows again at the other.
        if (x - kMarkHalf < -0.5f * kBeltLength || x + kMarkHalf > 0.5f * kBeltLength) continue;
        out.items.push_back(
            {id, false, {beltWorld * glm::translate(glm::mat4(1.f), {x, 0.045f, 0.f}), glm::vec4(1.f)}});
    }
}

bool EmitProductionParticles(const ParticleSystem& ps, glm::vec3 origin, std::vector<QuadInstance>& out) {
    const std::string& k = ps.kind;
    if (k != "spray" && k != "drips" && k != "splash") return false;
    Random r(uint64_t(ps.seed()) * 2654435761ULL + 29);
    const float t = ps.time();
    const float dur = std::max(ps.duration, 0.05f);
    const glm::vec4 tint = ps.color;
    auto quad = [&](glm::vec3 p, float size, glm::vec4 col) {
        if (size > 0.f && col.w > 0.003f) out.push_back({{p, size}, col, {0.f, 1.f, 0.f, 0.f}});
    };
    if (k == "spray") {
        // A fan of droplets from the arch down onto the belt, in waves, big
        // enough to read from the camera's height.
        for (int i = 0; i < 56; ++i) {
            const float start = r.Range(0.f, 0.7f) * dur, life = 0.45f;
            const float u = (t - start) / life;
            const glm::vec2 disc = r.InsideUnitCircle();
            if (u < 0.f || u >= 1.f) continue;
            glm::vec3 p = origin + glm::vec3(disc.x * 0.5f * u, -1.4f * u, disc.y * 0.9f * u);
            glm::vec4 col = tint;
            col.w *= 1.f - 0.5f * u;
            quad(p, 0.15f, col);
        }
    } else if (k == "drips") {
        // Drops falling from the model while the paint is wet.
        const float cycle = dur;
        for (int i = 0; i < 5; ++i) {
            const float phase = r.Value();
            const glm::vec2 disc = r.InsideUnitCircle() * 0.25f;
            const float u = std::fmod(t / cycle + phase, 1.f);
            glm::vec4 col = tint;
            col.w *= 1.f - u;
            quad(origin + glm::vec3(disc.x, -0.5f * u * u, disc.y), 0.06f, col);
        }
    } else {
        // A splash: droplets thrown up and out of the vat.
        for (int i = 0; i < 20; ++i) {
            const float a = 6.2831853f * (static_cast<float>(i) + r.Value()) / 20.f;
            const float v = r.Range(0.8f, 1.6f), up = r.Range(1.5f, 2.5f);
            const float u = t / dur;
            if (u >= 1.f) continue;
            glm::vec3 p = origin + glm::vec3(std::cos(a) * v * t, up * t - 4.f * t * t, std::sin(a) * v * t);
            glm::vec4 col = tint;
            col.w *= 1.f - u;
            quad(p, 0.08f, col);
        }
    }
    return true;
}

}  // namespace pd::render
