// The guidance arrow on the truck: it turns toward its target and shows its
// arrow graphics while the target is farther than distanceToEnable, and hides
// them once the truck is there. The step tutorial and the next level's hint
// set its target.
#pragma once
#include "platform/object.h"

namespace pd {

class ArrowBar : public Behaviour {
public:
    Ref<GameObject> target;
    Ref<GameObject> arrowBars;  // the visible arrow graphics
    float distanceToEnable = 4.f;

    void Update() override;
    // Points at `targetObject` from now on and shows the arrow's own object.
    void SetTarget(GameObject* targetObject);
};

}  // namespace pd
