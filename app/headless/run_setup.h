// How every front end (sim, play in a window or headless, shot, the browser)
// sets a run up alike: one option parser, where the repository is and level
// paths relative to it, the store, services and settings a run keeps its
// progress in, and the runtime with its input (a script, the bot or a
// player's thumb), recorder and level.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/autopilot.h"
#include "app/headless/script.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace pd::app {

// The commands of paddock-game. The browser reads the same options from its
// page address (?level=...&seed=...&autoplay=1).
enum class Command { Sim, Play, Shot, Web };

// The longest run a command accepts: the game clock and the pacing of `play`
// hold it with room to spare.
inline constexpr double kMaxRunSeconds = 1e9;

struct RunOptions {
    std::string level, inputPath, saveDir, dumpPath, statePath, recordPath;
    std::string outPath;    // shot: the PNG
    std::string tracePath;  // sim: the balance trace
    double seconds = 0;     // when secondsGiven; else the command's default (see RunFrames)
    bool secondsGiven = false;
    uint64_t seed = 1;
    bool seedGiven = false;
    bool verify = false, hash = false, autoplay = false, verbose = false;
    bool reportWrites = false, checkInvariants = false, botTrace = false;  // hidden: tests, the soak, the bot
    int width = 450, height = 800;                                         // shot: --size; the window's first size
};

// The usage text `command --help` prints (`paddock-game help`: all of them).
const char* UsageText(Command command);
const char* FullUsage();

// Parses `args` for `command`. 0 to go on; -1 after --help, which has printed
// the command's usage (exit 0); else the exit status (2) with one line on
// stderr, or in `error` when one is given.
int ParseRunOptions(const std::vector<std::string>& args, Command command, RunOptions& out,
                    std::string* error = nullptr);

// PADDOCK_ROOT, else the source tree built from, else the current directory.
std::string RepoRoot();

// Scene paths are kept relative to the repository so dumps read the same
// everywhere. A relative path that names no file from here is the
// repository's; `repositoryFirst` (a script's level) always reads it so.
std::string RelativeToRoot(const std::string& path, const std::string& root, bool repositoryFirst = false);

struct RunStorage {
    std::string dir;  // where progress is kept on disk; empty: in memory
    std::unique_ptr<Store> store;
    Services services;
    Settings settings;
};

// On disk in `saveDir` when one is given; else, with `playerSave`, in the
// player's save directory, unless the script carries recorded progress (a
// replay never reads or writes a player's save); else in memory, filled with
// the script's recorded progress. 0, or an exit status (1: the store did not
// open; 2: usage) with `error` set.
int OpenRunStorage(const std::string& saveDir, bool playerSave, const InputScript& script, RunStorage& out,
                   std::string* error);

// The store's warning for the player's screen: shown for a few seconds when a
// problem appears (a read-only save, values not being saved) and whenever the
// game is paused, so it is seen without covering play for good.
class StoreNotice {
public:
    // `now`: the front end's own clock, in seconds.
    std::string Text(const Store& store, double now, bool paused);

private:
    bool had_ = false;
    double until_ = 0.0;
};

// The saved progress is part of the state hash, in every front end alike, so
// a recording made in one replays in another.
void HashStore(Runtime& rt, const Store& store);

// What differs between front ends when a run is set up.
struct RunFront {
    Command command = Command::Sim;
    // With no --save, keep progress in the player's save directory (else in memory).
    bool playerSave = false;
    // A window: the screen is its size (set before the level loads, so the
    // first layout fits), and a recording keeps that size and the player's thumb.
    bool window = false;
    int screenWidth = 0, screenHeight = 0;
    std::string root;  // empty: RepoRoot()
    // The browser opens its own store; empty: OpenRunStorage.
    std::function<int(RunStorage&, std::string*)> openStorage;
    // Just before the level loads (the browser fits its canvas).
    std::function<void(Runtime&)> beforeLoad;
};

// One run of the game, set up the same for every front end.
class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads the script, opens the storage, makes the runtime with its input,
    // recorder and hashes, and loads the level. 0, or an exit status (2:
    // usage or content, 1: anything else) with `error` set.
    int Open(const RunOptions& options, const RunFront& front, std::string* error);

    Runtime& runtime() { return *rt_; }
    AppServices& app() { return app_; }
    const AppServices& app() const { return app_; }
    Store& store() { return *storage_.store; }
    Autopilot& autopilot() { return autopilot_; }
    const Autopilot& autopilot() const { return autopilot_; }
    const RunOptions& options() const { return options_; }
    const std::string& saveDir() const { return storage_.dir; }
    uint64_t seed() const { return seed_; }
    // Frames to run: --seconds, else a recording's whole length, else the
    // command's default (sim 10 s, shot 2 s, play and the browser: until stopped).
    int64_t RunFrames() const { return runFrames_; }

    // After every frame: once a second, the state hash for the recording,
    // --verify and --hash. 0, or 3 (one line on stderr) when the replay differs.
    int AfterFrame(int64_t frame);
    // Writes the recording, if one was asked for, `frames` long; false with a message.
    bool SaveRecording(int64_t frames, std::string* error);
    // The recording so far, `frames` long, as SaveRecording would write it (empty when not recording).
    std::string RecordingText(int64_t frames);
    // Writes --dump, if asked for; false with a message.
    bool SaveDump(int64_t frames, std::string* error);
    // At the end: progress the game made that storage never took is lost, so
    // the run failed; false with the store's line.
    bool FlushStore(std::string* error);

private:
    void AddInput(const RunFront& front);

    RunOptions options_;
    RunStorage storage_;
    AppServices app_;
    bool appSet_ = false;
    InputScript script_;
    std::unique_ptr<ScriptPlayer> player_;
    Recorder recorder_;
    bool recording_ = false;
    Autopilot autopilot_;
    uint64_t seed_ = 1;
    int64_t runFrames_ = 0;
    size_t nextCheck_ = 0;
    std::unique_ptr<Runtime> rt_;
};

}  // namespace pd::app
