/*
 * Finds where to stand at a machine by searching its object and all descendants for zones whose
 * enter events call that machine. ZonesOf seeds both points with the machine's own position and
 * Look overwrites them, so if several zones match, the last one visited wins.
 */
#include "app/headless/machines.h"

#include "core/trigger_zone.h"
#include "platform/physics_components.h"
#include "production/building_controller.h"

namespace pd::app {

namespace {

void Look(const GameObject* o, const BuildingController& machine, MachineZones& z) {
    if (const PopupDetailShower* zone = o->GetComponent<PopupDetailShower>())
        for (const PersistentCall& call : zone->OnPlayerEnter.persistent()) {
            // A zone below this machine may be wired to another one, so the target decides, not
            // the place in the tree.
            if (Entity::Lookup(call.target) != &machine) continue;
            const Collider* col = o->GetComponent<Collider>();
            const glm::vec3 at = col ? o->TransformPoint(col->center) : o->position();
            if (call.method == "OnPlayerEnterDrop") z.drop = at, z.hasDrop = true;
            if (call.method == "OnPlayerEnterAdd") z.pick = at, z.hasPick = true;
        }
    for (const GameObject* c : o->children()) Look(c, machine, z);
}

}  // namespace

MachineZones ZonesOf(const BuildingController& machine) {
    MachineZones z;
    const GameObject* o = machine.gameObject();
    z.drop = z.pick = o->position();
    Look(o, machine, z);
    return z;
}

}  // namespace pd::app
