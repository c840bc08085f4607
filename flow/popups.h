// World popups: a screen-space panel that stays over a point in the park.
// The pads use the one UIController: it grows in over the pad the truck
// stands on, shows the offer and the price still to pay as the ticks count it
// down, and shrinks away when the purchase is made or the truck leaves.
// PopUpdate is the plain kind for other zones: no animation, upper case.
#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace pd {

class UIController : public Behaviour {
public:
    static Ref<UIController> instance;  // the first one created while none is live

    Ref<GameObject> popup;  // the panel, on a screen canvas
    Ref<Text> popupText;    // the offer ("Add Raptor Pen")
    Ref<Text> priceText;    // the price still to pay, empty when none is shown
    Ref<Camera> camera;     // projects the world point; the main camera when unset
    Ref<Text> angleText;    // camera-tuning read-outs
    Ref<Text> positionText;
    glm::vec3 popupPos{0.f};        // the world point the popup follows
    float moveSpeed = 0.f;          // kept for the content; nothing reads it
    bool hiding = false;            // shrinking away: deactivated when the shrink ends
    Ref<GameObject> completePopup;  // the park's "complete" panel, shown once the gate is bought

    void Awake() override;
    void Update() override;

    void ShowDetailPopup(glm::vec3 pos);
    void HideDetailPopup();
    void UpdateRemainingPrice(const std::string& val);
    // The price line under the offer; a negative price clears it.
    void UpdatePrice(int remaining);
    void Move(bool Up);
    void Rotate(bool Up);
    void ShowComplete();
    void HideComplete();

    // Shows the popup over a pad's zone with its offer (a pad's first step).
    static void ShowFor(GameObject* zone, glm::vec3 offset, const std::string& offer, int remaining);
    static void Hide();

private:
    PD_REGISTRY_FRIEND(UIController);
    void Place();
    Tween grow_;
};

class PopUpdate : public Behaviour {
public:
    Ref<GameObject> popup;
    Ref<Text> popupText;
    glm::vec3 popupPos{0.f};  // added to the requested point
    Ref<Camera> camera;
    Ref<GameObject> inputParent;  // kept for the content; nothing reads them
    Ref<GameObject> outputParent;

    void ShowDetailPopup(glm::vec3 pos);
    void HideDetailPopup();
    void UpdateRemainingPrice(const std::string& val);
};

// Puts a screen-space object's pivot on a world point as the camera sees it.
void PlaceOverWorldPoint(GameObject* panel, const Camera* camera, glm::vec3 world);

}  // namespace pd
