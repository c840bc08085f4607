// The registry of roaming dinosaurs: the catching-speed upgrade reaches every
// one of them through it.
#pragma once
#include <vector>

#include "platform/object.h"

namespace pd {

class SpawnManager : public Behaviour {
public:
    static Ref<SpawnManager> instance;  // the first one created while none is live

    std::vector<Ref<GameObject>> Dinos;  // caught ones read as none until swept
    float noToMinusItemPickRate = 0.f;   // the last reduction bought
    Ref<GameObject> player;              // the truck, which enemies chase

    void OnBuilt() override;
    void Awake() override;
    // Every dinosaur alive catches faster by `by` seconds; later ones start
    // faster once, however often this was bought.
    void DinoPickRateFaster(float by);
};

}  // namespace pd
