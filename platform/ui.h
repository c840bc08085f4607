// UI state the game writes and the renderer reads. Texts on the screen canvas
// and texts placed in the world share one component.
#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "platform/object.h"

namespace pd {

class Text : public Component {
public:
    std::string text;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    float fontSize = 36.f;
    bool worldSpace = false;  // drawn in the world, facing the camera
};

}  // namespace pd
