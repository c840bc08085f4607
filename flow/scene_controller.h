// The start-up scene's loader: after a short pause it loads the level in the
// background, darkens the screen over the wait and lets the level in once the
// screen is dark.
#pragma once
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace pd {

class SceneController : public Behaviour {
public:
    static Ref<SceneController> instance;  // declared for the scene's sake; nothing sets or reads it
    Ref<Image> fadeEffectImage;            // full-screen image whose alpha the fade tweens

    void Awake() override;  // loads build index 1
    // For a UI button: loads any scene by build index the same way.
    void LoadScene(int sceneNum);

    Routine LoadAsyncScene(int sceneIndex);
    // Runs once the new scene is active, when this object is already gone: it
    // only has the image's handle, which reads none unless the image survived.
    static void AsyncLoad_Completed(Ref<Image> fadeImage);

private:
    PD_REGISTRY_FRIEND(SceneController);
    bool loading_ = false;  // one background load at a time
};

}  // namespace pd
