// What a machine shows of its work: the raw model rides a path follower down
// the conveyor and is sprayed twice, the product model rides a second path
// and is dipped once. Each mover reacts to the waypoints its path marks with
// a role, and tells its machine when its part is done. A belt's texture
// scrolls under them.
#pragma once
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/effects.h"
#include "platform/object.h"
#include "platform/path_follower.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "production/building_controller.h"

namespace pd {

// The role of a waypoint. Only DyePoint and DyeComplete (the raw model) and
// DipPoint (the product model) do anything.
PD_ENUM(ItemWaypoints, Start, Pause, Stop, DyePoint, DyeComplete, DipPoint)

class MachineItemWaypoints : public Behaviour {
public:
    ItemWaypoints currentWaypoint = ItemWaypoints::Start;
};

// The raw-material mover: pauses at the two spray points, turns, changes
// colour and reports the treated model to its machine.
class ItemMovementController : public Behaviour {
public:
    Ref<PathFollower> movableObject;  // the follower on the same object
    Ref<BuildingController> productionMachine;
    Ref<GameObject> drippingEffect;  // shown after the first spray
    Ref<Material> objectMat;         // its colour shows the treatment
    glm::vec4 startColor{1.f};
    glm::vec4 firstSprayColor{1.f};
    glm::vec4 secondSprayColor{1.f};
    glm::vec3 firstSprayRotation{0.f};   // the orientation it turns to at the first spray
    glm::vec3 secondSprayRotation{0.f};  // the turn about its own axes at the second

    void Start() override;
    void OnWaypointChange(int currentIndex);
    void UpdateState(ItemWaypoints currentWaypointState);
    void RawMaterialPathComplete();

private:
    PathFollower* Follower();
};

// The product mover: dips at the dip point; the end of its path is the
// product's arrival.
class ProductMovementController : public Behaviour {
public:
    Ref<PathFollower> movableObject;
    Ref<BuildingController> productionMachine;
    Ref<GameObject> waterParticle;  // the splash at the bottom of the dip
    Ease dipEase = Ease::InOutSine;
    float dipPos = 0.f;  // world height the model dips to
    float yPos = 0.f;    // its height at scene start, to which it comes back

    void Start() override;
    void OnWaypointChange(int currentIndex);
    void UpdateState(ItemWaypoints currentWaypointState);
    void ProductPathComplete();

private:
    PathFollower* Follower();
};

// Scrolls the belt's texture along its V axis with game time.
class ConveyerBelt : public Behaviour {
public:
    float scrollSpeed = 0.5f;  // repeats per second
    Ref<MeshRenderer> rend;

    void Start() override;
    void Update() override;
};

// The role marked on waypoint `index` of the follower's path, if any.
const MachineItemWaypoints* WaypointMarker(const PathFollower& follower, int index);

}  // namespace pd
