// The desktop front end: `play` in a window, and `shot`, one frame to a PNG
// through SDL's offscreen driver.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pd {
class Runtime;
}

namespace pd::app {

// Returned by RunWindowedPlay when there is no display to open a window on.
constexpr int kNoDisplay = -100;

// Runs the game in a resizable window until it is closed (or --seconds pass).
int RunWindowedPlay(const std::vector<std::string>& args, std::string* noDisplayReason);
// The same loop in a hidden window through SDL's offscreen driver: no display
// needed, nothing shown (the window's own recording path, tested headless).
// kNoDisplay when no GL context can be made.
int RunHiddenWindowPlay(const std::vector<std::string>& args, std::string* noDisplayReason);

int RunShot(const std::vector<std::string>& args);

struct ShotRequest {
    std::string level;
    std::string inputPath;
    double seconds = 2.0;
    uint64_t seed = 1;
    bool seedGiven = true;  // false: an input script's seed wins
    int width = 450, height = 800;
};

struct ShotResult {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    int drawCalls = 0;
    bool noContext = false;     // no GL ES 3 context could be made here
    std::string error;
};

// Plays `seconds` headless, then draws one frame offscreen. `inspect` sees
// the runtime after the frame is drawn (tests read camera and objects there).
bool CaptureShot(const ShotRequest& request, ShotResult& result,
                 const std::function<void(Runtime&)>& inspect = nullptr);

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace pd::app
