// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed) ask a run to
// stop: the frame in progress finishes, then the front end saves, writes its
// recording and dump, and exits as if the run had ended.
#pragma once
#include <csignal>

namespace pd::app {

class StopSignals {
public:
    // Inactive: the signals keep whatever they did.
    explicit StopSignals(bool active = true);
    ~StopSignals();  // the previous handlers come back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
#ifndef __EMSCRIPTEN__
    bool active_;
    struct sigaction previous_[3];
#endif
};

// A stop signal arrived since the last StopSignals was made.
bool StopRequested();

}  // namespace pd::app
