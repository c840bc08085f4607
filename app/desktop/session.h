// One run of the game for a window front end: options, the store, services
// and settings (set up as the headless runner does), the runtime and the
// level, and an optional input script.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless/autopilot.h"
#include "app/headless/run_setup.h"
#include "app/headless/script.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"

namespace pd::app {

struct RunOptions {
    std::string level, inputPath, saveDir, outPath;
    double seconds = -1.0;  // < 0: until stopped
    uint64_t seed = 1;
    bool seedGiven = false;
    bool verbose = false;
    bool autoplay = false;   // play: the bot drives (an attract mode)
    std::string recordPath;  // play: the run's input is written here at the end
    int width = 450, height = 800;
};

// Parses the options `play` and `shot` share; `shot` also takes --out and --size.
// Returns 0 to go on, -1 after --help (exit 0), else the exit status (2: usage).
int ParseRunOptions(const std::vector<std::string>& args, bool shot, RunOptions& out);

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // `playerSave`: with no --save, keeps progress in the player's save
    // directory (else in memory, like `sim`). `screen` is set before the level
    // loads, so the first layout already fits. Returns 0 or an exit status.
    int Open(const RunOptions& options, bool playerSave, int screenWidth, int screenHeight, std::string* error);
    Runtime& runtime() { return *rt_; }
    Store& store() { return *storage_.store; }
    AppServices& app() { return app_; }
    // After each frame (hashes for the recording).
    void AfterFrame(int64_t frame) {
        if (recording_) recorder_.AfterFrame(*rt_, frame);
    }
    // Writes the recording, if one was asked for; false with a message.
    bool SaveRecording(std::string* error) const;

private:
    RunStorage storage_;
    AppServices app_;
    bool appSet_ = false;
    InputScript script_;
    std::unique_ptr<ScriptPlayer> player_;
    Recorder recorder_;
    bool recording_ = false;
    std::string recordPath_;
    Autopilot autopilot_;
    std::unique_ptr<Runtime> rt_;
};

}  // namespace pd::app
