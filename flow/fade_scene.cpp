#include "flow/fade_scene.h"

#include "player/player_controller.h"
#include "platform/types.h"

namespace pd {

Ref<FadeScene> FadeScene::instance;

void FadeScene::Awake() {
    if (!instance) instance = this;
}

void FadeScene::FadeToLevel(int) {}

PD_COMPONENT(FadeScene, Behaviour) {
    t.Field("player", &FadeScene::player);
    t.Op("FadeToLevel", &FadeScene::FadeToLevel);
}

}  // namespace pd
