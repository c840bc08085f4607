/*
 * Works out where the main camera stands and where the truck lands on a screen of a given size:
 * RunScreen picks that size, and CameraState hands it to ViewportPoint for the projection.
 */
#include "app/headless/camera_view.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "app/headless/script.h"
#include "platform/camera.h"
#include "platform/runtime.h"
#include "player/player_controller.h"

namespace pd::app {

glm::ivec2 RunScreen(const InputScript& script) {
    // A Screen entry only decides which size counts; the numbers are the camera's current ones,
    // not the entry's own.
    for (const ScriptEntry& e : script.entries)
        if (e.kind == ScriptEntry::Kind::Screen) return {Camera::screenWidth(), Camera::screenHeight()};
    return kPhoneScreen;
}

glm::vec3 ViewportPoint(const Camera& camera, glm::vec3 world, glm::ivec2 screen) {
    const float aspect = float(std::max(1, screen.x)) / float(std::max(1, screen.y));
    const glm::vec4 view = camera.viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip =
        glm::perspectiveLH_NO(glm::radians(camera.fieldOfView), aspect, camera.nearClip, camera.farClip) * view;
    // A point level with the camera has w near 0; a tiny value instead keeps the division finite.
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // At the top edge clip.y / w is 1, which gives 0.5 - 0.5 = 0.
    return {clip.x / w * 0.5f + 0.5f, 0.5f - clip.y / w * 0.5f, view.z};
}

nlohmann::ordered_json CameraState(Runtime& rt, glm::ivec2 screen) {
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    const glm::vec3 p = cam->gameObject()->position();
    nlohmann::ordered_json c;
    c["position"] = {p.x, p.y, p.z};
    if (PlayerController* truck = rt.FindObjectOfType<PlayerController>()) {
        const glm::vec3 s = ViewportPoint(*cam, truck->gameObject()->position(), screen);
        c["truck_on_screen"] = {s.x, s.y};
    }
    return c;
}

}  // namespace pd::app
