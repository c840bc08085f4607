/*
 * Turns an object by its rate times the frame time, so 360 degrees per second gives 180 after half
 * a second at any frame rate.
 */
#include "scene_helpers/spinner.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/game_time.h"
#include "platform/types.h"

namespace pd {

void Spinner::Update() {
    GameObject* o = gameObject();
    o->Rotate(degreesPerSecond * Time::deltaTime());
    o->SetLocalRotation(glm::normalize(o->localRotation()));  // no drift over a long game
}

PD_COMPONENT(Spinner, Behaviour) { t.Field("degreesPerSecond", &Spinner::degreesPerSecond); }

}  // namespace pd
