// Turning scene objects toward the camera: signs and labels that read from
// wherever the camera stands.
#pragma once
#include "platform/object.h"

namespace pd {

// Lies parallel to the screen: looks along the camera's forward direction.
// Without a camera of its own it follows the main camera.
class Billboard : public Behaviour {
public:
    Ref<GameObject> cam;
    void LateUpdate() override;
};

// Looks at `target` every frame, world up as up; `target` becomes the main
// camera at scene start.
class Max : public Behaviour {
public:
    Ref<GameObject> target;
    void Start() override;
    void Update() override;
};

// The same as Max, for texts placed in the world.
class MaxText : public Max {};

}  // namespace pd
