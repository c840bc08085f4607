/*
 * Parses command-line options and builds one run of the game from them. Open works in a fixed
 * order: script, storage, the global app services, the runtime with its frame hooks, the screen
 * size, the input source to record, and last the level. Each stage uses what the earlier ones set
 * up, and the level loads when hooks and screen are already in place. Errors return status 2 or
 * the storage's own status, with the text in the caller's string.
 */
#include "app/desktop/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "platform/camera.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace pd::app {

namespace {

// Prints the problem and returns 2, so the parser can report and leave in one statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "paddock: %s\n", problem.c_str());
    return 2;
}

// The whole string must be a finite number: "2.5" passes, while "2.5x", "inf" and "" fail. The
// output is written even on failure.
bool Number(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

const char* kShotUsage =
    "usage: paddock-game shot [--level FILE] [--seconds S] [--seed N] [--input SCRIPT] --out FILE.png\n"
    "                         [--size WxH]\n"
    "  renders one frame after S seconds of play (default 2) to a PNG, WxH pixels (default 450x800),\n"
    "  through SDL's offscreen video driver: no display needed.\n";

}  // namespace

int ParseRunOptions(const std::vector<std::string>& args, bool shot, RunOptions& o) {
    // The struct's default of -1 means no end, which a single shot cannot use.
    if (shot) o.seconds = 2.0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Null when the option is the last argument. Options that use the value call take to step
        // over it.
        const std::string* v = i + 1 < args.size() ? &args[i + 1] : nullptr;
        auto take = [&] { ++i; };
        double d;
        if (a == "--help" || a == "-h") {
            if (shot) std::fputs(kShotUsage, stdout);
            return -1;
        } else if (a == "--level") {
            if (!v) return Usage("--level needs a file");
            o.level = *v, take();
        } else if (a == "--seconds") {
            if (!v || !Number(*v, d) || d < 0) return Usage("--seconds needs a number of seconds >= 0");
            o.seconds = d, take();
        } else if (a == "--seed") {
            // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
            // 18446744073709551615, so stoull cannot throw.
            if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos || v->size() > 19)
                return Usage("--seed needs a whole number >= 0");
            o.seed = std::stoull(*v), o.seedGiven = true, take();
        } else if (a == "--input") {
            if (!v) return Usage("--input needs a script file");
            o.inputPath = *v, take();
        } else if (a == "--save") {
            if (!v || v->empty()) return Usage("--save needs a directory");
            o.saveDir = *v, take();
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (!shot && a == "--autoplay") {
            o.autoplay = true;
        } else if (!shot && a == "--record") {
            if (!v || v->empty()) return Usage("--record needs a file");
            o.recordPath = *v, take();
        } else if (a == "--dump" || a == "--hash" || a == "--verify") {
            return Usage(a + " is for headless runs: use `paddock sim` (it takes the same options)");
        } else if (shot && a == "--out") {
            if (!v || v->empty()) return Usage("--out needs a PNG file");
            o.outPath = *v, take();
        } else if (shot && a == "--size") {
            int w = 0, h = 0;
            char extra = 0;
            // The extra %c catches trailing text: "450x800" converts two fields, "450x800p" three,
            // and only two is accepted.
            if (!v || std::sscanf(v->c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 ||
                h > 8192)
                return Usage("--size needs WxH in pixels, such as 450x800");
            o.width = w, o.height = h, take();
        } else {
            return Usage("unknown option \"" + a + "\" (see --help)");
        }
    }
    // Checked after the loop because options may come in any order.
    if (shot && o.outPath.empty()) return Usage("shot needs --out FILE.png");
    if (o.autoplay && !o.inputPath.empty()) return Usage("--autoplay drives the game itself; leave out --input");
    return 0;
}

Session::~Session() {
    // The runtime goes first, while the app services and the objects its hooks point to still
    // exist.
    rt_.reset();
    if (appSet_) SetApp(nullptr);
}

int Session::Open(const RunOptions& o, bool playerSave, int screenW, int screenH, std::string* error) {
    log::SetLevel(o.verbose ? LogLevel::Info : LogLevel::Error);
    uint64_t seed = o.seed;
    std::string level = o.level;
    if (!o.inputPath.empty()) {
        std::string err;
        if (!LoadScript(o.inputPath, script_, &err)) {
            if (error) *error = err;
            return 2;
        }
        // An explicit --seed or --level wins over the script's; the script's wins over the
        // defaults.
        if (!o.seedGiven && script_.seed) seed = *script_.seed;
        if (level.empty() && script_.level) level = *script_.level;
    }
    if (int rc = OpenRunStorage(o.saveDir, playerSave, script_, storage_, error); rc != 0) return rc;
    app_.settings = storage_.settings;
    app_.store = storage_.store.get();
    app_.services = &storage_.services;
    SetApp(&app_);
    appSet_ = true;
    recordPath_ = o.recordPath;
    recording_ = !recordPath_.empty();
    // Takes the store's contents before the level loads, so the recording starts from the same
    // saved state as the run.
    if (recording_) recorder_.Begin(seed, *storage_.store);

    const std::string root = RepoRoot();
    rt_ = std::make_unique<Runtime>(RuntimeOptions{root, seed});
    // Made even without --input, so the hook below always has a player to call.
    player_ = std::make_unique<ScriptPlayer>(script_);
    rt_->AddFrameHook([this] { player_->Apply(*rt_); });
    rt_->AddFrameHook([this] { storage_.services.Pump(); });
    HashStore(*rt_, *storage_.store);
    Camera::SetScreenSize(screenW, screenH);
    Input::Get().SetScreen({float(screenW), float(screenH)});
    if (recording_) {
        // The HUD is laid out for the window, so the replay needs its size.
        recorder_.Screen(0.0, {float(screenW), float(screenH)}, 1.f);
        RecordScreen(*rt_, recorder_);
    }
    // After the input's own hook, so a recording sees this frame's pointer events.
    if (o.autoplay) autopilot_.Attach(*rt_, recording_ ? &recorder_ : nullptr);
    else if (recording_ && !o.inputPath.empty()) recorder_.SetEntries(script_.entries);
    else if (recording_) RecordPlayerInput(*rt_, recorder_);
    std::string err;
    bool ok = level.empty() ? rt_->LoadSceneNow(0, &err) : rt_->LoadSceneNow(RelativeToRoot(level, root), &err);
    if (!ok) {
        if (error) *error = err;
        return 2;
    }
    // Asks the loaded scene for its path, so a run started without --level still names its level.
    if (recording_ && rt_->activeScene()) recorder_.SetLevel(rt_->activeScene()->path());
    return 0;
}

bool Session::SaveRecording(std::string* error) const {
    // No recording asked for counts as success.
    if (!recording_) return true;
    return recorder_.Save(recordPath_, error);
}

}  // namespace pd::app
