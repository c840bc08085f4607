#include "flow/fade_scene.h"

#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

Ref<FadeScene> FadeScene::instance;

void FadeScene::Awake() {
    if (!instance) instance = this;
}

void FadeScene::FadeToLevel(int levelIndex) {
    leveltoLoad = levelIndex;
    // Repeated calls while the fade plays only set the trigger again; the
    // fade state does not restart itself.
    if (Animator* a = anim.get()) a->SetTrigger("Fade_OUT");
}

void FadeScene::CallFadeOnComplete() {
    // A second end-of-fade call (a controller that restarts the fade) must not
    // queue a second reload.
    if (reloading_ || IsInvoking("FadeOnComplete")) return;
    Invoke("FadeOnComplete", 1.f);
}

void FadeScene::FadeOnComplete() {
    if (reloading_) return;
    Scene* scene = RT().activeScene();
    if (!scene) return;
    reloading_ = true;
    // The whole level comes back from its scene data; the store and the data
    // assets keep their values.
    if (scene->buildIndex() >= 0) RT().LoadScene(scene->buildIndex());
    else RT().LoadScene(scene->path());
}

void FadeScene::FadePanelTo(float alpha) {
    if (Image* img = fadeImage.get()) DoFloat(img, &img->alphaRef(), alpha, fadeTime);
}

PD_COMPONENT(FadeScene, Behaviour) {
    t.Field("anim", &FadeScene::anim);
    t.Field("leveltoLoad", &FadeScene::leveltoLoad);
    t.Field("player", &FadeScene::player);
    t.Field("fadeImage", &FadeScene::fadeImage);
    t.Field("fadeTime", &FadeScene::fadeTime);
    t.Op("FadeToLevel", &FadeScene::FadeToLevel);
    t.Op("CallFadeOnComplete", &FadeScene::CallFadeOnComplete);
    t.Op("FadeOnComplete", &FadeScene::FadeOnComplete);
    t.Op("FadePanelTo", &FadeScene::FadePanelTo);
    t.State("reloading", &FadeScene::reloading_);
    t.Static("instance", &FadeScene::instance);
}

}  // namespace pd
