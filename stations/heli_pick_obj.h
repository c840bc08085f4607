// The helicopter that empties the pens. It hangs at its upper point; every
// sixth dinosaur placed into pens brings it down to its lower point, where the
// pens whose drop zones it reaches load their dinosaurs into its cargo slots;
// 6 s after the descent began it rises again and, back up, its cargo is
// cleared (the dinosaurs are flown out of the park).
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/object.h"
#include "platform/path_follower.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(HeliState, Up, Descending, Down, Rising)

class HeliPickObj : public Behaviour {
public:
    Ref<PathFollower> Splin;                // its authored path, started by StartPathAgain
    Ref<GameObject> heliUpObj;              // the upper point
    Ref<GameObject> heliDownObj;            // the lower point
    std::vector<Ref<GameObject>> pickObjs;  // cargo slots, each with a StackSlot
    static Ref<HeliPickObj> instance;
    int StackCounter = 0;      // cleared with the cargo; nothing raises it
    Ref<GameObject> heliRope;  // scaled by the rope volumes
    HeliState state = HeliState::Up;
    int descents = 0;  // descents since scene start

    void Awake() override;
    void Start() override;

    void HeliUp();
    void HeliDown();
    // Called by a pen's drop pass at every placement past the fifth. One call
    // per descent: the count starts over as the descent starts, and a call
    // while the helicopter is away is kept for its return.
    Routine HeliMov();
    // Brings it down now, or once it is back up if it is already down or
    // rising. A full pen calls it this way, so the park never stands still
    // with every pen full and the count short of six.
    void CallDown();
    void StartAgain();
    void StartPathAgain();
    void EmptyHeliStack();
    // True while there is room (the name reads the other way).
    bool isStackFull() const { return StackCounter < 7; }
    Routine Heli();

    // Dinosaurs shown in the cargo slots.
    int CargoShown() const;

private:
    PD_REGISTRY_FRIEND(HeliPickObj);
    void Descend();
    void Arrived();
    glm::vec3 StartPos{0.f};
    bool called_ = false;  // called while away
    Tween flight_;
};

}  // namespace pd
