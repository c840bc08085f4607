// Short vibrations on taps and rewards. The game only asks for a pulse; the
// count in App() is what tests and state dumps read, and the front end's hook
// (the browser build) does the actual vibrating.
#pragma once
#include <functional>

namespace pd::haptics {

// Both do nothing at all while the player has haptics switched off.
void Light();
void Medium();

// Called on every pulse that is not switched off; an empty function removes it.
void SetPulseHook(std::function<void(bool medium)> hook);

}  // namespace pd::haptics
