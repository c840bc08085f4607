#include "render/tutorial_draw.h"

#include <glm/gtc/matrix_transform.hpp>

namespace pd::render {
namespace {

glm::mat4 At(glm::vec3 pos, glm::vec3 size, float rx = 0.f, float ry = 0.f) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), pos);
    if (ry != 0.f) m = glm::rotate(m, glm::radians(ry), {0, 1, 0});
    if (rx != 0.f) m = glm::rotate(m, glm::radians(rx), {1, 0, 0});
    return glm::scale(m, size);
}

// Points down at what it marks, its tip at the object's origin: big enough to
// find from the camera's height on a phone.
void MarkerArrow(MeshBuilder& b) {
    b.color = glm::vec3(1.f);
    b.tint = 1.f;
    b.Box({0, 1.9f, 0}, {0.55f, 1.4f, 0.55f});
    b.Cone(At({0, 1.2f, 0}, {0.9f, 1.2f, 0.9f}, 180.f), 4);
}

// Lies flat, pointing along +Z from a little ahead of its origin, so turned
// toward a target it reads as "that way" around the truck.
void GuideArrow(MeshBuilder& b) {
    b.color = glm::vec3(1.f);
    b.tint = 1.f;
    b.Box({0, 0.08f, 2.6f}, {0.45f, 0.12f, 1.4f});
    b.Cone(At({0, 0.08f, 3.3f}, {0.8f, 1.1f, 0.12f}, 90.f), 3);
}

// A gate leaf of planks, hinged at its origin and reaching 2.5 along +X.
void GateLeaf(MeshBuilder& b) {
    b.color = glm::vec3(1.f);
    b.tint = 1.f;
    b.Box({0.08f, 0.8f, 0}, {0.16f, 1.6f, 0.2f});
    b.Box({2.42f, 0.8f, 0}, {0.16f, 1.6f, 0.2f});
    b.color = glm::vec3(0.85f);
    for (float y : {0.35f, 0.8f, 1.25f}) b.Box({1.25f, y, 0}, {2.5f, 0.16f, 0.12f});
    b.Box(glm::rotate(glm::translate(glm::mat4(1.f), {1.25f, 0.8f, 0}), glm::radians(-20.f), {0, 0, 1}) *
          glm::scale(glm::mat4(1.f), {2.6f, 0.14f, 0.1f}));
}

}  // namespace

const std::vector<std::string>& TutorialMeshNames() {
    static const std::vector<std::string> names = {"marker_arrow", "guide_arrow", "gate_leaf"};
    return names;
}

bool BuildTutorialMesh(std::string_view name, MeshData& d) {
    MeshBuilder b;
    if (name == "marker_arrow") MarkerArrow(b);
    else if (name == "guide_arrow") GuideArrow(b);
    else if (name == "gate_leaf") GateLeaf(b);
    else return false;
    d.footprint = name == "gate_leaf" ? 0.f : 0.6f;
    d.castsShadow = name != "guide_arrow";
    d.vertices = b.Take();
    return true;
}

}  // namespace pd::render
