// Showing and hiding the station's optional parts; a missing part is skipped.
#pragma once
#include "platform/object.h"
#include "platform/ui.h"

namespace pd::stack_show {

inline void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
inline void Show(const Ref<Image>& img, bool on) {
    if (Image* i = img.get()) Show(i->gameObject(), on);
}

}  // namespace pd::stack_show
