/*
 * Glides the camera in two legs, out to receptionTarget and back to playerTarget, as a small state
 * machine driven by flags. Start schedules StartCameraMovement, which reschedules itself until it
 * may begin; Update then moves the camera and, on arrival, calls StartPlayerFocus for the way back
 * and EnableGameplay at the end. The joystick and the player controller stay off from the first
 * leg until EnableGameplay, which also returns the camera if this object took it.
 */
#include "tutorial/show_dialoge.h"

#include <glm/geometric.hpp>

#include "core/save_keys.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/game_time.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "player/cameras.h"
#include "player/player_controller.h"
#include "tutorial/tut_manager.h"

namespace pd {

namespace {
// One shared string, so the room reserved in Start is exactly what ShowDialogue later fills.
const std::string& ReceptionLine() {
    static const std::string line = "You can upgrade staff and machines from reception";
    return line;
}
}  // namespace

void ShowDialoge::Start() {
    if (Camera* main = Camera::main()) cameraTransform = main->gameObject();
    // The line shown when the tour comes, made and given room now.
    if (Text* t = tutText.get()) t->text.reserve(ReceptionLine().size());
    // The presence of the key is enough to skip the tour, whatever its value. Without a store the
    // tour is scheduled as if it had not been shown.
    if (!App().store || !App().store->HasKey(keys::kReceptionShown)) Invoke("StartCameraMovement", 1.f);
}

void ShowDialoge::ShowDialogue(const std::string& sentence) {
    if (GameObject* p = dialoguePanel.get()) p->SetActive(true);
    if (Text* t = tutText.get()) t->text.assign(sentence);
}

void ShowDialoge::HideDialogue() {
    if (GameObject* p = dialoguePanel.get()) p->SetActive(false);
}

void ShowDialoge::StartCameraMovement() {
    // True during both legs, so a second call in the middle of a tour changes nothing.
    if (canShowReception) return;
    GameplayCamera* cam = gameplayCamera.get();
    // Another tour holds the camera, or is about to, or the level is not ready
    // for the reception yet: the tour waits.
    const TutManager* tours = TutManager::instance.get();
    const bool early = startWhenActive && !startWhenActive->activeInHierarchy();
    if (early || (cam && cam->taken()) || (tours && tours->toursUnderWay() > 0))
        return Invoke("StartCameraMovement", 1.f);
    ShowDialogue(ReceptionLine());
    currentTarget = receptionTarget;
    // Taken once per tour, to match the one HandBack in EnableGameplay.
    if (cam && !holdsCamera_) {
        cam->TakeOver();
        holdsCamera_ = true;
    }
    startTime = static_cast<float>(Time::time());
    canShowReception = true;
    isShowingReception = true;
    if (Joystick* j = joyStick.get()) j->gameObject()->SetActive(false);
    if (PlayerController* pc = playerController.get()) {
        pc->SetEnabled(false);
        pc->StopMovement();
    }
    const GameObject* to = receptionTarget.get();
    journeyLength = to ? glm::distance(gameObject()->position(), to->position()) : 0.f;
}

void ShowDialoge::StartPlayerFocus() {
    HideDialogue();
    currentTarget = playerTarget;
    canShowReception = true;
    isShowingReception = false;
    isShowingPlayer = true;
    startTime = static_cast<float>(Time::time());
    speed = 25.f;
    // Written at the turn, before the way back, so a Start from here on finds the key and
    // schedules no tour.
    if (App().store) App().store->SetInt(keys::kReceptionShown, 1);
    const GameObject* to = playerTarget.get();
    journeyLength = to ? glm::distance(gameObject()->position(), to->position()) : 0.f;
}

void ShowDialoge::EnableGameplay() {
    canShowReception = false;
    isShowingReception = false;
    isShowingPlayer = false;
    // Without the holdsCamera_ check, a call made outside this tour would release a camera that
    // another tour holds.
    if (GameplayCamera* cam = gameplayCamera.get(); cam && holdsCamera_) cam->HandBack();
    holdsCamera_ = false;
    if (Joystick* j = joyStick.get()) {
        j->gameObject()->SetActive(true);
        j->Reset();
    }
    if (PlayerController* pc = playerController.get()) pc->SetEnabled(true);
}

void ShowDialoge::Update() {
    if (!canShowReception) return;
    GameObject* cam = cameraTransform.get();
    const GameObject* to = currentTarget.get();
    bool arrived = !cam || !to;  // nothing to glide: the leg is over
    if (!arrived) {
        const glm::vec3 goal = to->position() + offset;
        // The step is a share of the way still left, and it grows with the time since the leg
        // began. For example, 2 s into a leg of length 10 at speed 25, a 0.02 s frame gives 2 * 25
        // * 0.02 / 10 = 0.1, a tenth of the rest.
        const float elapsed = static_cast<float>(Time::time()) - startTime;
        // A leg of no length is over at once instead of dividing by zero.
        float t = journeyLength > 0.f ? elapsed * speed * Time::deltaTime() / journeyLength : 1.f;
        // Capped at 1, so a long frame lands on the goal instead of passing it.
        t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
        const glm::vec3 at = cam->position();
        cam->SetPosition(at + t * (goal - at));
        arrived = glm::distance(cam->position(), goal) < 0.1f;
    }
    if (!arrived) return;
    // StartPlayerFocus sets isShowingPlayer; the else-if keeps that new leg from being ended in
    // the same frame.
    if (isShowingReception) {
        isShowingReception = false;
        StartPlayerFocus();
    } else if (isShowingPlayer) {
        isShowingPlayer = false;
        EnableGameplay();
    } else {
        // Neither leg is marked although the glide is on: control goes back to the player rather
        // than staying off.
        EnableGameplay();
    }
    log::Info("Reached Destination");
}

PD_COMPONENT(ShowDialoge, Behaviour) {
    t.Field("dialoguePanel", &ShowDialoge::dialoguePanel);
    t.Field("tutText", &ShowDialoge::tutText);
    t.Field("gameplayCamera", &ShowDialoge::gameplayCamera);
    t.Field("playerController", &ShowDialoge::playerController);
    t.Field("joyStick", &ShowDialoge::joyStick);
    t.State("cameraTransform", &ShowDialoge::cameraTransform);
    t.Field("receptionTarget", &ShowDialoge::receptionTarget);
    t.Field("playerTarget", &ShowDialoge::playerTarget);
    t.Field("speed", &ShowDialoge::speed);
    t.State("isShowingReception", &ShowDialoge::isShowingReception);
    t.State("isShowingPlayer", &ShowDialoge::isShowingPlayer);
    t.State("canShowReception", &ShowDialoge::canShowReception);
    t.State("startTime", &ShowDialoge::startTime);
    t.State("journeyLength", &ShowDialoge::journeyLength);
    t.Field("offset", &ShowDialoge::offset);
    t.State("currentTarget", &ShowDialoge::currentTarget);
    t.Field("startWhenActive", &ShowDialoge::startWhenActive);
    t.State("holdsCamera", &ShowDialoge::holdsCamera_);
    t.Op("StartCameraMovement", &ShowDialoge::StartCameraMovement);
    t.Op("StartPlayerFocus", &ShowDialoge::StartPlayerFocus);
    t.Op("EnableGameplay", &ShowDialoge::EnableGameplay);
    t.Op("ShowDialogue", &ShowDialoge::ShowDialogue);
    t.Op("HideDialogue", &ShowDialoge::HideDialogue);
}

}  // namespace pd
