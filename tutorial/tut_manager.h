// The guided camera tours of a level: three opening steps that show the first
// catch and delivery and then switch on the regular spawners, and four
// numbered tours that each open a gate when the cash first reaches its
// threshold. Each tour takes the camera over, moves it to a viewpoint, shows
// an arrow, waits and hands the camera back; finished tours are saved and
// never shown again, and their gates stay open on every later load.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

class Collider;

// A gate: two leaves that swing open and the volume that blocks the way while
// it is closed.
class OpenDoor : public Behaviour {
public:
    Ref<GameObject> Door1;
    Ref<GameObject> Door2;
    glm::vec3 Door1Pos{0.f};  // the open local Euler angles of each leaf
    glm::vec3 Door2Pos{0.f};
    Ref<Collider> doorCollider;

    // Swings both leaves open over 1 s and lets the truck through at once.
    void DoorOpen();
    bool IsOpen() const;
};

class TutManager : public Behaviour {
public:
    static Ref<TutManager> instance;  // the first one created while none is live

    std::vector<Ref<GameObject>> camPos;  // viewpoints: 0-3 the numbered tours, 4 and 5 the opening ones
    Ref<GameObject> MainCamera;
    std::vector<Ref<GameObject>> arrows;  // one per numbered tour
    std::vector<Ref<OpenDoor>> doors;     // one per numbered tour
    glm::vec3 CamRotation{0.f};           // the camera's angles when the first running tour began
    std::vector<Ref<GameObject>> Spawners;
    Ref<GameObject> tutSpawner;
    Ref<GameObject> tutSpawnerArrow;
    Ref<GameObject> HAngerArrow;

    void Awake() override;
    void Start() override;

    Routine InitialTutorial();
    Routine InitialTutorial2();
    Routine InitialTutorial3();
    Routine FirstTutorial();
    Routine SecondTutorial();
    Routine ThirdTutorial();
    Routine FourthTutorial();
    void SaveTempCamPos();

    // The first catch's tour runs here, not on the caught dinosaur's station
    // (destroyed the same frame), so it always finishes and saves its key. A
    // request while it runs is ignored.
    void StartInitialTutorial2();
    // Tours between their start and their end, any kind.
    int toursUnderWay() const { return toursUnderWay_; }

private:
    PD_REGISTRY_FRIEND(TutManager);
    friend struct TourHold;
    Routine CashTour(int n);

    int toursUnderWay_ = 0;
    int viewsHeld_ = 0;  // numbered tours holding their viewpoint's angles
    RoutineHandle intro2_;
};

}  // namespace pd
