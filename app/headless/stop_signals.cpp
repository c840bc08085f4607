/*
 * Turns stop signals into one process-wide flag while an active StopSignals lives, then puts the
 * old handlers back; under Emscripten it installs none.
 */
#include "app/headless/stop_signals.h"

namespace pd::app {
namespace {
volatile std::sig_atomic_t g_stop = 0;
#ifndef __EMSCRIPTEN__
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
#endif
}  // namespace

StopSignals::StopSignals([[maybe_unused]] bool active) {
    // Cleared even when inactive, so a stop from an earlier run does not end this one.
    g_stop = 0;
#ifndef __EMSCRIPTEN__
    active_ = active;
    if (!active_) return;
    struct sigaction on = {};
    on.sa_handler = [](int) { g_stop = 1; };
    sigemptyset(&on.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &on, &previous_[i]);
#endif
}

StopSignals::~StopSignals() {
#ifndef __EMSCRIPTEN__
    if (!active_) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
#endif
}

bool StopRequested() { return g_stop != 0; }

}  // namespace pd::app
