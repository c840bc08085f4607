#include "render/reception_draw.h"

#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

namespace pd::render {
namespace {

void Paint(MeshBuilder& b, glm::vec3 c, float tint) {
    b.color = c;
    b.tint = tint;
}

// A wooden hut with a striped awning over its counter, facing +Z where the
// truck pulls up; the walls take the instance colour.
void Reception(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 1.3f, -0.3f}, {5.f, 2.6f, 3.4f});  // walls
    Paint(b, {0.55f, 0.36f, 0.2f}, 0.f);
    b.Box({0, 0.55f, 1.65f}, {4.2f, 1.1f, 0.6f});  // counter
    b.Box({0, 2.75f, -0.3f}, {5.4f, 0.3f, 3.8f});  // roof
    for (int i = 0; i < 6; ++i) {                  // awning stripes
        Paint(b, i % 2 ? glm::vec3(0.95f, 0.95f, 0.9f) : glm::vec3(0.2f, 0.6f, 0.3f), 0.f);
        glm::mat4 m = glm::translate(glm::mat4(1.f), {-2.1f + 0.84f * static_cast<float>(i), 2.35f, 2.0f});
        m = glm::rotate(m, glm::radians(-25.f), {1, 0, 0});
        b.Box(glm::scale(m, {0.84f, 0.08f, 1.2f}));
    }
    Paint(b, {0.15f, 0.15f, 0.18f}, 0.f);
    b.Box({-1.4f, 1.7f, 1.36f}, {1.0f, 0.9f, 0.05f});  // windows
    b.Box({1.4f, 1.7f, 1.36f}, {1.0f, 0.9f, 0.05f});
}

// A small lidded crate a keeper carries, in the colour of what is in it.
void ItemCrate(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.09f, 0}, {0.3f, 0.18f, 0.22f});
    Paint(b, {0.55f, 0.36f, 0.2f}, 0.f);
    b.Box({0, 0.19f, 0}, {0.32f, 0.03f, 0.24f});
}

const ModelEntry kModels[] = {
    {"reception", Reception, 3.f, true},
    {"item_crate", ItemCrate, 0.f, false},
};

}  // namespace

const std::vector<std::string>& ReceptionMeshNames() {
    static const std::vector<std::string> names = ModelNames(kModels, std::size(kModels));
    return names;
}

bool BuildReceptionMesh(std::string_view name, MeshData& d) { return BuildModel(kModels, std::size(kModels), name, d); }

}  // namespace pd::render
