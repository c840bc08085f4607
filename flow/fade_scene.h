// The level's fader: when the truck is destroyed it plays the fade-out and
// then reloads the level. It also holds the level's truck for everyone else.
//
// The animator only sequences the fade; the panel's alpha is tweened from a
// clip event (FadePanelTo), and the clip's last moment calls
// CallFadeOnComplete. The Animator must sit on this object for its clip
// events to reach it.
#pragma once
#include "core/later_types.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pd {

class FadeScene : public Behaviour {
public:
    static Ref<FadeScene> instance;       // the first one created while none is live
    Ref<Animator> anim;                   // has the trigger "Fade_OUT"
    int leveltoLoad = 0;                  // kept, but a reload always restarts the active scene
    ForwardRef<PlayerController> player;  // the level's truck
    Ref<Image> fadeImage;                 // the full-screen panel the fade darkens
    float fadeTime = 0.5f;                // seconds of a panel tween

    void Awake() override;
    // Starts the fade only; the reload waits for the animation's call at its end.
    void FadeToLevel(int levelIndex);
    // Clip event at the fade's end: the reload follows a second later.
    void CallFadeOnComplete();
    // Reloads the active scene at once (at the end of this frame).
    void FadeOnComplete();
    // Clip event: tweens the panel's alpha to `alpha` over fadeTime.
    void FadePanelTo(float alpha);

private:
    PD_REGISTRY_FRIEND(FadeScene);
    bool reloading_ = false;  // one reload per life of the level
};

}  // namespace pd
