// The desktop front end: `play` in a window, and `shot`, one frame to a PNG
// through SDL's offscreen driver.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/headless/run_setup.h"

namespace pd {
class Runtime;
}

namespace pd::app {

// Returned by RunWindowedPlay when there is no display to open a window on.
constexpr int kNoDisplay = -100;

// Runs `play` in a resizable window until it is closed, a stop signal
// arrives or --seconds pass.
int RunWindowedPlay(const RunOptions& options, std::string* noDisplayReason);
// The same loop in a hidden window through SDL's offscreen driver: no display
// needed, nothing shown (the window's own recording path, tested headless).
// kNoDisplay when no GL context can be made; `play`'s arguments.
int RunHiddenWindowPlay(const std::vector<std::string>& args, std::string* noDisplayReason);

int RunShot(const RunOptions& options);

struct ShotRequest {
    std::string level;
    std::string inputPath;
    std::string saveDir;  // empty: in memory
    bool verbose = false;
    double seconds = 2.0;
    uint64_t seed = 1;
    bool seedGiven = true;  // false: an input script's seed wins
    int width = 450, height = 800;
};

struct ShotResult {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    int drawCalls = 0;
    bool noContext = false;  // no GL ES 3 context could be made here
    std::string error;
};

// Plays `seconds` headless, then draws one frame offscreen. `inspect` sees
// the runtime after the frame is drawn (tests read camera and objects there).
bool CaptureShot(const ShotRequest& request, ShotResult& result,
                 const std::function<void(Runtime&)>& inspect = nullptr);

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace pd::app
