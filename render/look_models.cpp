#include "render/look_models.h"

#include <iterator>

namespace pd::render {
namespace {

// Sized to the truck model: chassis top at y = 1, cab from z = 0.15 to 1.35
// with its roof at y = 1.9, bumpers at z = +-1.75.
void Rack(MeshBuilder& b) {
    for (float x : {-0.7f, 0.7f}) {
        b.Box({x, 2.05f, 0.75f}, {0.07f, 0.07f, 1.1f});
        for (float z : {0.3f, 1.2f}) b.Box({x, 1.97f, z}, {0.06f, 0.14f, 0.06f});
    }
    for (float z : {0.3f, 0.75f, 1.2f}) b.Box({0.f, 2.05f, z}, {1.47f, 0.05f, 0.05f});
}

void Stripes(MeshBuilder& b) {
    for (float x : {-0.86f, 0.86f}) {
        b.Box({x, 0.82f, 0.f}, {0.02f, 0.1f, 3.2f});
        b.Box({x, 0.66f, 0.f}, {0.02f, 0.05f, 3.2f});
    }
    // Two bands over the roof and the bed, seen from the camera above.
    for (float x : {-0.55f, 0.55f}) {
        b.Box({x, 1.905f, 0.75f}, {0.2f, 0.012f, 1.2f});
        b.Box({x * 0.7f, 1.006f, -0.8f}, {0.2f, 0.012f, 1.7f});
    }
}

void BullBar(MeshBuilder& b) {
    for (float x : {-0.55f, 0.55f}) b.Box({x, 0.9f, 1.86f}, {0.08f, 0.7f, 0.08f});
    b.Box({0.f, 1.22f, 1.86f}, {1.18f, 0.08f, 0.08f});
    b.Box({0.f, 0.86f, 1.88f}, {1.18f, 0.06f, 0.06f});
}

// No shadows of their own: the truck's covers them.
const ModelEntry kModels[] = {
    {"truck_rack", Rack, 0.f, false}, {"truck_stripes", Stripes, 0.f, false}, {"truck_bullbar", BullBar, 0.f, false}};

}  // namespace

const std::vector<std::string>& LookMeshNames() {
    static const std::vector<std::string> names = ModelNames(kModels, std::size(kModels));
    return names;
}

bool BuildLookMesh(std::string_view name, MeshData& d) { return BuildModel(kModels, std::size(kModels), name, d); }

}  // namespace pd::render
