// The delivery truck: it shuttles between a wait point and a drop point next
// to a pen. At the pen it tips its door open and switches its volume on, so
// the pen's drop zone unloads it; the pen sends it back when it has nothing
// more to give. At the wait point it loads up again and sets off after
// `truckTimer` seconds. Everything moves by tweens.
#pragma once
#include <glm/vec3.hpp>

#include "core/game_types.h"
#include "platform/object.h"
#include "platform/physics_components.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

class PlayerStackController;

PD_ENUM(DeliveryState, Driving, Opening, Unloading, Closing, Returning, Waiting)

class TrackDrop : public Behaviour {
public:
    Ref<GameObject> waitPoint;
    Ref<GameObject> dropPoint;   // inside the pen's drop zone
    Ref<GameObject> door;        // tips about its local X
    glm::vec3 intialAngle{0.f};  // the door's angles at scene start
    float truckTimer = 5.f;      // wait at the wait point
    Ref<PlayerStackController> playerStackController;
    Ref<Collider> collider;                // what the pen's drop zone sees
    ItemTypes loadKind = ItemTypes::None;  // what each trip brings (the pen's kind)
    int loadSize = 0;                      // dinosaurs per trip
    DeliveryState state = DeliveryState::Waiting;
    int trips = 0;  // arrivals at the pen

    void Start() override;
    void MoveToDrop();
    // Sends it back from the pen (or from its way there). Ignored while it is
    // already closing, returning or waiting, so it never runs two returns.
    void MoveToPick();
    // Loads up to `loadSize` of `loadKind`.
    void FullStack();

private:
    void SetVolume(bool on);
    Tween step_;
};

}  // namespace pd
