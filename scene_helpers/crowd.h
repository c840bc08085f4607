// Level-building helpers for test and benchmark levels: a crowd of copies.
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/object.h"

namespace pd {

// Copies `prefab` `count` times under its own object at its start, each at a
// random point of the `area` rectangle (x by z) centred on the object, and
// switches every copy on. The prefab is usually an inactive object of the
// level (a walker with a Wanderer, say) or a template.
class Crowd : public Behaviour {
public:
    Ref<GameObject> prefab;
    int count = 0;
    glm::vec2 area{10.f, 10.f};

    void Start() override;
};

// What Crowd does, for other helpers that copy: makes `count` copies of
// `prefab` under `parent`, spread over `area`, active, appended to `out`.
void MakeCopies(GameObject* prefab, GameObject* parent, int count, glm::vec2 area,
                std::vector<GameObject*>* out = nullptr);

}  // namespace pd
