/*
 * Fills an area with active copies of a prefab, either for a Crowd at its start or for a caller
 * that wants the list of copies.
 */
#include "scene_helpers/crowd.h"

#include <string>

#include "platform/content.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

void MakeCopies(GameObject* prefab, GameObject* parent, int count, glm::vec2 area, std::vector<GameObject*>* out) {
    if (!prefab || !parent) return;
    Random& rng = RT().random();
    const std::string base = prefab->name() + " ";
    for (int i = 0; i < count; ++i) {
        GameObject* copy = RT().Instantiate(prefab, parent);
        // Copies made before a failure stay in place and in `out`.
        if (!copy) return;
        copy->SetName(base + std::to_string(i));
        // Centred on the parent: an area.x of 10 gives x from -5 to 5, while y stays the prefab's
        // own local height.
        const float x = rng.Range(-0.5f, 0.5f) * area.x;
        const float z = rng.Range(-0.5f, 0.5f) * area.y;
        copy->SetLocalPosition({x, prefab->localPosition().y, z});
        copy->SetActive(true);
        if (out) out->push_back(copy);
    }
}

void Crowd::Start() { MakeCopies(prefab.get(), gameObject(), count, area); }

PD_COMPONENT(Crowd, Behaviour) {
    t.Field("prefab", &Crowd::prefab);
    t.Field("count", &Crowd::count);
    t.Field("area", &Crowd::area);
}
PD_COUNT_LIMIT(Crowd, count, 10000);

}  // namespace pd
