// What the level camera shows, for dumps and tests: where it stands and where
// the truck lands on a screen of a given size.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace pd {
class Camera;
class Runtime;
}  // namespace pd

namespace pd::app {
struct InputScript;

// A phone held upright, for runs that never name a screen.
inline constexpr glm::ivec2 kPhoneScreen{390, 844};

// The screen a run was played on: the one its script set, else the phone.
glm::ivec2 RunScreen(const InputScript& script);

// A world point on a screen of `screen` pixels: x and y as fractions of its
// width and height from the top left, z the depth in front of the camera.
glm::vec3 ViewportPoint(const Camera& camera, glm::vec3 world, glm::ivec2 screen);

// {"position": [x, y, z], "truck_on_screen": [u, v]} for the main camera
// (without the truck when the scene has none); null without a main camera.
nlohmann::ordered_json CameraState(Runtime& rt, glm::ivec2 screen);

}  // namespace pd::app
