// The game's camera: what a renderer needs to draw the view and what the game
// needs to pick things under a finger.
//
// Convention: the camera looks along its object's forward (+Z), with the
// object's up (+Y) at the top of the screen and its right (+X) at the right.
// View space is the camera's own frame (x right, y up, z forward, so depth is
// +z). The projection is a left-handed perspective into GL clip space: NDC z
// is -1 at the near clip and +1 at the far clip, x and y are -1..1 as usual.
// Screen points are pixels with the origin at the top left, y down.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/object.h"

namespace pd {

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    bool isMain = false;

    Camera();
    Camera(const Camera& o);
    ~Camera() override;

    // The first active camera marked isMain, else the first active camera on an
    // object tagged "MainCamera" (creation order); none when there is neither.
    static Camera* main();

    // The drawing surface in pixels, shared by every camera (450x800 by default).
    static void SetScreenSize(int width, int height);
    static int screenWidth();
    static int screenHeight();
    static float aspect();  // width / height

    glm::mat4 viewMatrix() const;        // world -> view space (rigid: scale ignored)
    glm::mat4 projectionMatrix() const;  // view -> GL clip space
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // Pixels from the top left; z is the depth along the camera's forward in
    // world units (negative behind the camera, where x and y mean nothing).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The inverse: screen x, y in pixels and z as depth in world units.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenWithDepth) const;
    // From the near clip plane through the pixel, into the scene.
    Ray ScreenPointToRay(const glm::vec2& screen) const;
};

}  // namespace pd
