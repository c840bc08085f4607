// The scene fader. The fade animation and the reload behind it come with the
// scene flow; until then fading to a level does nothing.
#pragma once
#include "platform/object.h"

namespace pd {

class PlayerController;

class FadeScene : public Behaviour {
public:
    static Ref<FadeScene> instance;  // the first one created while none is live
    Ref<PlayerController> player;

    void Awake() override;
    // Not built yet: the fade-out and the level reload arrive with the scene flow.
    void FadeToLevel(int level);
};

}  // namespace pd
