// Turns its object about its own axes at a steady rate: rotors, wheels, fans.
#pragma once
#include <glm/vec3.hpp>

#include "platform/object.h"

namespace pd {

class Spinner : public Behaviour {
public:
    glm::vec3 degreesPerSecond{0.f, 360.f, 0.f};  // about the object's own X, Y and Z
    void Update() override;
};

}  // namespace pd
