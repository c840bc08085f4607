#include "render/transport_models.h"

#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

namespace pd::render {
namespace {

glm::mat4 At(glm::vec3 pos, glm::vec3 size, float rx = 0.f, float rz = 0.f) { return PartAt(pos, size, rx, rz); }

void Paint(MeshBuilder& b, glm::vec3 c, float tint) { b.Paint(c, tint); }

const glm::vec3 kGlass{0.2f, 0.3f, 0.4f};
const glm::vec3 kSteel{0.3f, 0.3f, 0.33f};
const glm::vec3 kTyre{0.12f, 0.12f, 0.13f};

// Nose to +Z, tail boom to -Z; the rotor mast's top at y = 1.4.
void Helicopter(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Ball(At({0, 0.5f, 0.3f}, {1.1f, 0.85f, 1.6f}), 3, 8);               // cabin
    b.Prism(At({0, 0.75f, -0.9f}, {0.22f, 2.6f, 0.3f}, -90.f), 6, 0.5f);  // tail boom
    b.Box({0, 1.25f, -3.3f}, {0.12f, 0.9f, 0.5f});                        // fin
    b.Box({0, 0.85f, -3.2f}, {1.1f, 0.08f, 0.35f});                       // tail plane
    Paint(b, kGlass, 0.f);
    b.Ball(At({0, 0.65f, 1.05f}, {0.8f, 0.55f, 0.8f}), 3, 8);  // windscreen
    Paint(b, kSteel, 0.f);
    b.Prism(At({0, 1.2f, 0.2f}, {0.12f, 0.25f, 0.12f}), 6);  // mast
    b.Box({0.6f, -0.45f, 0.3f}, {0.08f, 0.08f, 2.4f});       // skids
    b.Box({-0.6f, -0.45f, 0.3f}, {0.08f, 0.08f, 2.4f});
    for (float z : {-0.4f, 1.0f}) {
        b.Box({0.5f, -0.2f, z}, {0.06f, 0.5f, 0.06f});
        b.Box({-0.5f, -0.2f, z}, {0.06f, 0.5f, 0.06f});
    }
    b.Box({0, -0.3f, 0.3f}, {0.5f, 0.15f, 0.5f});  // winch
}

// Two crossed blades about +Y; the game spins it.
void Rotor(MeshBuilder& b) {
    Paint(b, kSteel, 0.f);
    b.Prism(At({0, -0.05f, 0}, {0.18f, 0.12f, 0.18f}), 8);
    Paint(b, {0.18f, 0.18f, 0.2f}, 0.f);
    b.Box({0, 0.02f, 0}, {7.f, 0.04f, 0.32f});
    b.Box({0, 0.03f, 0}, {0.32f, 0.04f, 7.f});
}

// A unit length hanging from y = 0.5 to -0.5; the rope volumes stretch it.
void Rope(MeshBuilder& b) {
    Paint(b, {0.35f, 0.28f, 0.18f}, 0.f);
    b.Box({0, 0, 0}, {0.07f, 1.f, 0.07f});
}

void Wheels(MeshBuilder& b, float x, float z) {
    Paint(b, kTyre, 0.f);
    for (float side : {-1.f, 1.f}) b.Prism(At({side * x - 0.15f, 0.4f, z}, {0.4f, 0.3f, 0.4f}, 0.f, -90.f), 10);
}

// Cab to +Z, an open tipping bed behind it; the tailgate is its own model.
void DeliveryTruck(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.75f, 0}, {1.8f, 0.45f, 3.6f});    // chassis
    b.Box({0, 1.5f, 1.15f}, {1.7f, 1.1f, 1.2f});  // cab
    Paint(b, {0.85f, 0.85f, 0.8f}, 0.f);          // bed
    b.Box({0, 1.05f, -0.75f}, {1.8f, 0.12f, 1.9f});
    b.Box({0.85f, 1.35f, -0.75f}, {0.1f, 0.6f, 1.9f});
    b.Box({-0.85f, 1.35f, -0.75f}, {0.1f, 0.6f, 1.9f});
    b.Box({0, 1.35f, 0.2f}, {1.8f, 0.6f, 0.1f});
    Paint(b, kGlass, 0.f);
    b.Box({0, 1.75f, 1.76f}, {1.5f, 0.5f, 0.04f});
    Paint(b, {1.f, 0.65f, 0.1f}, 0.f);  // beacon
    b.Box({0, 2.1f, 1.15f}, {0.5f, 0.12f, 0.25f});
    Wheels(b, 0.9f, 1.1f);
    Wheels(b, 0.9f, -1.1f);
}

// Hinged along its top edge (y = 0), hanging down over the bed's back.
void Tailgate(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, -0.3f, 0}, {1.8f, 0.6f, 0.1f});
    Paint(b, kSteel, 0.f);
    b.Prism(At({-0.9f, 0, 0}, {0.05f, 1.8f, 0.05f}, 0.f, -90.f), 6);  // hinge
}

const ModelEntry kModels[] = {
    {"helicopter", Helicopter, 1.6f, true},        {"rotor", Rotor, 0.f, false},       {"rope", Rope, 0.f, false},
    {"delivery_truck", DeliveryTruck, 1.8f, true}, {"tailgate", Tailgate, 0.f, false},
};

}  // namespace

const std::vector<std::string>& TransportMeshNames() {
    static const std::vector<std::string> names = ModelNames(kModels, std::size(kModels));
    return names;
}

bool BuildTransportMesh(std::string_view name, MeshData& d) { return BuildModel(kModels, std::size(kModels), name, d); }

}  // namespace pd::render
