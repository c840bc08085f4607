/*
 * Keeps a list of every camera alive and converts between world space and screen pixels for the
 * shared drawing surface. Constructors and the destructor maintain the list, and main() searches
 * it. The conversions all start from Pose, so the view matrix, unprojected points and rays agree
 * on one scale-free frame. Screen size is shared state: changing it alters the aspect and pixel
 * mapping of every camera at once.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/gmath.h"
#include "platform/types.h"

namespace pd {

PD_COMPONENT(Camera, Component) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClip", &Camera::nearClip);
    t.Field("farClip", &Camera::farClip);
    t.Field("isMain", &Camera::isMain);
}

namespace {
int g_width = 450;
int g_height = 800;

// Every camera alive, in creation order; main() filters by activity, so it
// needs no lifecycle calls to stay right.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> all;
    return all;
}

// Cameras held by templates or by objects awaiting destruction are in the list too, because
// construction alone registers them; this test keeps main() from returning one.
bool Live(const Camera* c) {
    const GameObject* o = c->gameObject();
    return o && !o->isTemplate() && !o->destroyPending() && o->activeInHierarchy();
}

// Camera pose without scale, so a scaled parent never skews the view.
void Pose(const Camera& c, glm::vec3& pos, glm::quat& rot) {
    if (const GameObject* o = c.gameObject()) {
        pos = o->position();
        rot = glm::normalize(o->rotation());
    } else {
        pos = glm::vec3(0.f);
        rot = glm::quat(1.f, 0.f, 0.f, 0.f);
    }
}

float TanHalfFov(const Camera& c) { return gm::Tan(glm::radians(c.fieldOfView) * 0.5f); }
}  // namespace

Camera::Camera() { Cameras().push_back(this); }
// A copy has its own address and needs its own entry in the list. A field added to the class must
// be added here as well, or copies silently take its default.
Camera::Camera(const Camera& o)
    : Component(o), fieldOfView(o.fieldOfView), nearClip(o.nearClip), farClip(o.farClip), isMain(o.isMain) {
    Cameras().push_back(this);
}
Camera::~Camera() {
    auto& all = Cameras();
    // remove keeps the remaining cameras in creation order, which main() relies on to choose
    // between several matches.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Camera* Camera::main() {
    // Two full passes, so a camera marked isMain wins even over a tagged one created earlier.
    for (Camera* c : Cameras())
        if (c->isMain && Live(c)) return c;
    for (Camera* c : Cameras())
        if (Live(c) && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::SetScreenSize(int width, int height) {
    // At least one pixel each way, so aspect() and the pixel conversions never divide by zero.
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}
int Camera::screenWidth() { return g_width; }
int Camera::screenHeight() { return g_height; }
float Camera::aspect() { return static_cast<float>(g_width) / static_cast<float>(g_height); }

glm::mat4 Camera::viewMatrix() const {
    glm::vec3 pos;
    glm::quat rot;
    Pose(*this, pos, rot);
    // The conjugate inverts a rotation only for a unit quaternion, which is why Pose normalizes.
    // The translation is applied to the point first, then the turn.
    glm::mat4 inv = glm::mat4_cast(glm::conjugate(rot));
    return glm::translate(inv, -pos);
}

glm::mat4 Camera::projectionMatrix() const {
    return gm::PerspectiveLH(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    glm::vec4 clip = projectionMatrix() * view;
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    float nx = clip.x / w, ny = clip.y / w;
    return {(nx * 0.5f + 0.5f) * static_cast<float>(g_width), (0.5f - ny * 0.5f) * static_cast<float>(g_height),
            view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const {
    float nx = s.x / static_cast<float>(g_width) * 2.f - 1.f;
    float ny = 1.f - s.y / static_cast<float>(g_height) * 2.f;
    float t = TanHalfFov(*this);
    // At depth z the view's half height is t * z. With a 60 degree field of view, depth 10 and a
    // 450x800 screen that is about 5.77 up and 3.25 sideways.
    glm::vec3 local(nx * t * aspect() * s.z, ny * t * s.z, s.z);
    glm::vec3 pos;
    glm::quat rot;
    Pose(*this, pos, rot);
    return pos + rot * local;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    glm::vec3 pos;
    glm::quat rot;
    Pose(*this, pos, rot);
    glm::vec3 nearPoint = ScreenToWorldPoint({screen, nearClip});
    glm::vec3 dir = nearPoint - pos;
    float len = glm::length(dir);
    // With nearClip at 0 the near point is the camera position itself and has no direction, so the
    // ray falls back to the camera's forward.
    return {nearPoint, len > 0.f ? dir / len : rot * glm::vec3(0.f, 0.f, 1.f)};
}

}  // namespace pd
