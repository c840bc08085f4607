/*
 * Both public pulses share one path that checks the setting, counts the pulse, then calls the hook
 * if one is set.
 */
#include "platform/haptics.h"

#include <utility>

#include "platform/app.h"

namespace pd::haptics {

namespace {
std::function<void(bool)>& Hook() {
    static std::function<void(bool)> hook;
    return hook;
}

void Pulse(bool medium) {
    AppServices& app = App();
    if (!app.settings.haptics) return;
    // Counted before the hook runs, and even with no hook set.
    ++(medium ? app.hapticsMedium : app.hapticsLight);
    if (auto& hook = Hook()) hook(medium);
}
}  // namespace

void Light() { Pulse(false); }
void Medium() { Pulse(true); }
void SetPulseHook(std::function<void(bool medium)> hook) { Hook() = std::move(hook); }

}  // namespace pd::haptics
