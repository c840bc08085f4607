// What the front ends read of the park's machines: the dump's "machines"
// section and the bot's view share it.
#pragma once
#include <glm/vec3.hpp>

namespace pd {
class BuildingController;
class GameObject;
}  // namespace pd

namespace pd::app {

struct MachineZones {
    glm::vec3 drop{0.f};  // where a visitor stands to give it items
    glm::vec3 pick{0.f};  // where a visitor stands to take its products
    bool hasDrop = false, hasPick = false;
};

// The zones among the machine's own children whose enter events call its
// drop and pick handlers; the machine's own position where it has none.
MachineZones ZonesOf(const BuildingController& machine);

}  // namespace pd::app
