// The helicopter side of a pen: drops into pens call the helicopter down.
#include "stations/object_stack_controller.h"

#include "core/level_manager.h"
#include "stations/heli_pick_obj.h"

namespace pd {

void ObjectStackController::CountDropForHelicopter(LevelManager& lm) {
    // Every placement past the fifth since the helicopter last reset the
    // count calls it again; the descent is owned by this pen.
    lm.hangerDropCount += 1;
    if (lm.hangerDropCount > 5)
        if (HeliPickObj* heli = HeliPickObj::instance.get()) StartCoroutine(heli->HeliMov());
}

}  // namespace pd
