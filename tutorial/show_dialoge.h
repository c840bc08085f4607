// The reception tour of a first play: a second after the scene starts (once no
// other tour holds the camera, and once the level has what the reception
// upgrades) it takes the camera and the truck away from the
// player, glides the camera to the reception with a line of dialogue, glides
// it back to the truck and hands control back. Saved once the reception is
// reached, so it is shown once.
#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "platform/object.h"

namespace pd {

class GameplayCamera;
class Joystick;
class PlayerController;
class Text;

class ShowDialoge : public Behaviour {
public:
    Ref<GameObject> dialoguePanel;
    Ref<Text> tutText;
    Ref<GameplayCamera> gameplayCamera;
    Ref<PlayerController> playerController;
    Ref<Joystick> joyStick;
    Ref<GameObject> cameraTransform;  // the main camera, found at scene start
    Ref<GameObject> receptionTarget;
    Ref<GameObject> playerTarget;
    float speed = 1.f;  // glide speed factor: the scene's for the first leg, 25 back
    bool isShowingReception = false;
    bool isShowingPlayer = false;
    bool canShowReception = false;
    float startTime = 0.f;
    float journeyLength = 0.f;
    glm::vec3 offset{0.f};
    Ref<GameObject> currentTarget;
    // The tour waits until this object is active (none: it does not wait), so
    // a level shows the reception once there is something there to upgrade.
    Ref<GameObject> startWhenActive;

    void Start() override;
    void Update() override;

    void ShowDialogue(const std::string& sentence);
    void HideDialogue();
    void StartCameraMovement();
    void StartPlayerFocus();
    void EnableGameplay();

private:
    PD_REGISTRY_FRIEND(ShowDialoge);
    bool holdsCamera_ = false;
};

}  // namespace pd
