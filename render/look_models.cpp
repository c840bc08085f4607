#include "render/look_models.h"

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
    b.Box({0.f, 1.905f, 0.35f}, {0.3f, 0.01f, 0.35f});
}

void BullBar(MeshBuilder& b) {
    for (float x : {-0.55f, 0.55f}) b.Box({x, 0.9f, 1.86f}, {0.08f, 0.7f, 0.08f});
    b.Box({0.f, 1.22f, 1.86f}, {1.18f, 0.08f, 0.08f});
    b.Box({0.f, 0.86f, 1.88f}, {1.18f, 0.06f, 0.06f});
}

struct Entry {
    const char* name;
    void (*build)(MeshBuilder&);
};
const Entry kModels[] = {{"truck_rack", Rack}, {"truck_stripes", Stripes}, {"truck_bullbar", BullBar}};

}  // namespace

const std::vector<std::string>& LookMeshNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Entry& e : kModels) n.emplace_back(e.name);
        return n;
    }();
    return names;
}

bool BuildLookMesh(std::string_view name, MeshData& d) {
    for (const Entry& e : kModels)
        if (name == e.name) {
            MeshBuilder b;
            e.build(b);
            d.footprint = 0.f;
            d.castsShadow = false;  // the truck's own shadow covers them
            d.vertices = b.Take();
            return true;
        }
    return false;
}

}  // namespace pd::render
