#include "flow/scene_controller.h"

#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

Ref<SceneController> SceneController::instance;

void SceneController::Awake() { LoadScene(1); }

void SceneController::LoadScene(int sceneNum) {
    // The runtime keeps a single background load; a second one would replace
    // the load the first routine is still watching.
    if (loading_) {
        log::Error("SceneController: a scene is already loading; scene " + std::to_string(sceneNum) + " not loaded");
        return;
    }
    loading_ = true;
    StartCoroutine(LoadAsyncScene(sceneNum));
}

Routine SceneController::LoadAsyncScene(int sceneIndex) {
    co_await Wait(0.8f);
    // Owned by the runtime and only replaced by another background load, which
    // `loading_` keeps out until this one is done.
    AsyncLoad* load = RT().LoadSceneAsync(sceneIndex);
    if (!load) {  // no such scene: the runtime has said so
        loading_ = false;
        co_return;
    }
    load->allowSceneActivation = false;
    Ref<Image> image = fadeEffectImage;
    load->OnCompleted([image] { AsyncLoad_Completed(image); });
    if (Image* img = image.get()) {
        DoFloat(img, &img->alphaRef(), 1.f, 0.5f).OnComplete([load] { load->allowSceneActivation = true; });
    } else {
        load->allowSceneActivation = true;  // nothing to fade: never hold the game on the start-up screen
    }
    while (!load->isDone()) co_await NextFrame();
    loading_ = false;
}

void SceneController::AsyncLoad_Completed(Ref<Image> fadeImage) {
    if (Image* img = fadeImage.get()) DoFloat(img, &img->alphaRef(), 0.f, 0.5f).SetDelay(0.2f);
}

PD_COMPONENT(SceneController, Behaviour) {
    t.Field("fadeEffectImage", &SceneController::fadeEffectImage);
    t.Op("LoadScene", &SceneController::LoadScene);
    t.State("loading", &SceneController::loading_);
    t.Static("instance", &SceneController::instance);
}

}  // namespace pd
