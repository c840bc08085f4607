/*
 * Keeps a pile's count and its row of models in step. Adding raises the count and then redraws,
 * while removing redraws with the top model hidden and then lowers the count. Both rely on
 * currentStackCount being the index of the top item.
 */
#include "core/required_items.h"

#include <algorithm>

#include "platform/types.h"

namespace pd {

// An item of another kind is ignored. No limit is applied here; CanAddMoreObjects is a separate
// test.
void RequiredItems::AddObject(ItemTypes item) {
    if (item != itemType) return;
    ++currentStackCount;
    SetObjectMesh(true);
}

void RequiredItems::RemoveObject() {
    if (currentStackCount < 0) return;
    SetObjectMesh(false);  // hides the top model first, so the rest stays shown
    --currentStackCount;
}

// Hides the whole row, shows models 0 to the top one, then lets val decide about the top one. With
// a count of 2, false leaves models 0 and 1 visible.
void RequiredItems::SetObjectMesh(bool val) {
    const int c = currentStackCount;
    if (c < 0) return;  // an empty pile leaves the models as they are
    const int n = static_cast<int>(stackedRawMaterials.size());
    for (auto& m : stackedRawMaterials)
        if (m) m->SetActive(false);
    // A count larger than the models (read back from the store, or authored)
    // shows what there is and never indexes past the end.
    const int last = std::min(c, n - 1);
    for (int i = 0; i <= last; ++i)
        if (auto* m = stackedRawMaterials[i].get()) m->SetActive(true);
    if (c < n)
        if (auto* m = stackedRawMaterials[c].get()) m->SetActive(val);
}

GameObject* RequiredItems::GetObject(int no) const {
    // For an empty pile, no = 1 gives index 0, the first slot.
    const long i = static_cast<long>(no) + currentStackCount;
    if (i < 0 || i >= static_cast<long>(stackedRawMaterials.size())) return nullptr;
    return stackedRawMaterials[static_cast<size_t>(i)].get();
}

void RequiredItems::SaveInitialPos() {
    // The list only grows, and a slot without a model keeps its earlier position.
    if (stackedRawMaterialsPos.size() < stackedRawMaterials.size())
        stackedRawMaterialsPos.resize(stackedRawMaterials.size());
    for (size_t i = 0; i < stackedRawMaterials.size(); ++i)
        if (auto* m = stackedRawMaterials[i].get()) stackedRawMaterialsPos[i] = m->position();
}

glm::vec3 RequiredItems::GetPosition() const {
    if (stackedRawMaterials.empty()) return glm::vec3(0.f);
    // Clamped at both ends: an empty pile gives the bottom model, and a count of 12 with 10 models
    // gives index 9.
    size_t i = std::min(static_cast<size_t>(GetCurrentStackCountForArray()), stackedRawMaterials.size() - 1);
    auto* m = stackedRawMaterials[i].get();
    return m ? m->position() : glm::vec3(0.f);
}

void RequiredItems::Describe(StructBuilder<RequiredItems>& f) {
    f.Field("stackSize", &RequiredItems::stackSize);
    f.Field("stackSizeText", &RequiredItems::stackSizeText);
    f.Field("itemType", &RequiredItems::itemType);
    f.Field("currentStackCount", &RequiredItems::currentStackCount);
    f.Field("maxStack", &RequiredItems::maxStack);
    f.Field("stackedRawMaterials", &RequiredItems::stackedRawMaterials);
    f.Field("stackedRawMaterialsPos", &RequiredItems::stackedRawMaterialsPos);
}

}  // namespace pd
