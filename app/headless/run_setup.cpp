#include "app/headless/run_setup.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "app/headless/dump.h"
#include "app/headless/output_file.h"
#include "platform/camera.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace pd::app {
namespace fs = std::filesystem;

namespace {
// Fills a fresh store with a script's recorded progress; false names the key.
bool PreloadStore(Store& store, const InputScript& script, std::string* error) {
    for (const auto& entry : script.store) {
        const std::string& key = entry.first;
        std::optional<StoreValue> v = DecodeStoreValue(entry.second);
        bool ok = v.has_value();
        if (ok)
            std::visit(
                [&](const auto& x) {
                    using V = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<V, int32_t>) ok = store.SetInt(key, x);
                    else if constexpr (std::is_same_v<V, float>) ok = store.SetFloat(key, x);
                    else ok = store.SetString(key, x);
                },
                *v);
        if (!ok) {
            if (error) *error = "the script's store key \"" + key + "\" could not be set";
            return false;
        }
    }
    return true;
}

void ApplyScriptSettings(const InputScript& script, Settings& settings) {
    for (const auto& [name, on] : script.settings) {
        if (name == "haptics") settings.haptics = on;
        else if (name == "sound") settings.sound = on;
        else if (name == "music") settings.music = on;
    }
}

// One line a second of what the bot sees and does (--bot-trace).
Autopilot::Watch BotTrace(Runtime& rt, const Autopilot& autopilot) {
    return [&rt, &autopilot](const bot::Snapshot& seen, const bot::Command& cmd) {
        if (rt.frameCount() % 60 != 0) return;
        int catchable = 0, enemies = 0;
        for (const auto& d : seen.dinos) {
            if (std::getenv("PADDOCK_BOT_TRACE_DINOS"))
                std::fprintf(stderr, "  dino %s at (%.1f, %.1f)%s\n", d.kind.c_str(), d.position.x, d.position.z,
                             d.catchable ? "" : " (not catchable)");
            catchable += d.catchable && !d.enemy;
            enemies += d.enemy;
        }
        auto cash = seen.hud.find("cash");
        std::fprintf(stderr,
                     "bot t=%.0f goal=%s truck=(%.1f, %.1f) load=%d/%d dinos=%zu catchable=%d enemies=%d "
                     "pens=%zu coins=%zu cash=%s stick=(%.2f, %.2f)\n",
                     seen.time, autopilot.bot().currentGoal().c_str(), seen.truck.position.x, seen.truck.position.z,
                     seen.truck.load, seen.truck.capacity, seen.dinos.size(), catchable, enemies, seen.pens.size(),
                     seen.coins.size(), cash == seen.hud.end() ? "-" : cash->second.c_str(), cmd.stick.x, cmd.stick.y);
    };
}

// Crash tests read a line before and after every store write.
void ReportWrites(Store& store) {
    store.SetWriteObserver([](Store::WritePhase phase, std::string_view key, const StoreValue* value) {
        const char* word = phase == Store::WritePhase::Before ? "writing" : "wrote";
        const std::string v = value ? EncodeStoreValue(*value) : std::string("-");
        std::printf("%s %.*s=%s\n", word, static_cast<int>(key.size()), key.data(), v.c_str());
        std::fflush(stdout);
    });
}

int64_t DefaultFrames(Command c) {
    switch (c) {
        case Command::Sim: return 10 * 60;
        case Command::Shot: return 2 * 60;
        default: return INT64_MAX;  // until stopped
    }
}

// A recording's whole length: its own, else up to its last hash.
std::optional<int64_t> RecordedFrames(const InputScript& script) {
    if (script.frames) return *script.frames;
    if (!script.hashes.empty()) return script.hashes.back().first * 60;
    return std::nullopt;
}
}  // namespace

std::string RepoRoot() {
    if (const char* r = std::getenv("PADDOCK_ROOT"); r && *r) return r;
#ifdef PADDOCK_SOURCE_DIR
    if (fs::exists(fs::path(PADDOCK_SOURCE_DIR) / "content")) return PADDOCK_SOURCE_DIR;
#endif
    return fs::current_path().string();
}

std::string RelativeToRoot(const std::string& path, const std::string& root, bool repositoryFirst) {
    std::error_code ec;
    // Level paths in scripts and on the command line are the repository's own
    // ("content/levels/park.json") unless they name a file from here; a
    // script's are always the repository's, so a missing one is named so.
    if (fs::path(path).is_relative() &&
        (repositoryFirst || (!fs::exists(path, ec) && fs::exists(fs::path(root) / path, ec))))
        return fs::path(path).lexically_normal().generic_string();
    fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    fs::path r = fs::weakly_canonical(fs::path(root), ec);
    fs::path rel = p.lexically_relative(r);
    if (!rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    return p.generic_string();
}

int OpenRunStorage(const std::string& given, bool playerSave, const InputScript& script, RunStorage& out,
                   std::string* error) {
    std::string saveDir = given;
    if (saveDir.empty() && playerSave && script.store.empty()) {
        std::optional<std::string> dir = ResolveSaveDir();
        if (!dir) {
            if (error) *error = "no save directory: set --save DIR or PADDOCK_SAVE_DIR";
            return 2;
        }
        saveDir = *dir;
    }
    GameClock clock = [] { return static_cast<double>(Time::time()); };
    if (!saveDir.empty()) {
        StoreOpenResult opened = OpenStore(saveDir);
        if (!opened.store) {
            if (error) *error = opened.error;
            return 1;
        }
        out.dir = saveDir;
        out.store = std::move(opened.store);
        // A save the player made read-only gets no event log written into it either.
        const bool readOnly = !out.store->Problem().empty();
        out.services = readOnly ? MakeMemoryServices(clock) : MakeLocalServices(saveDir, clock);
        out.settings = LoadSettings(saveDir);  // the player's haptics choice among them
        return 0;
    }
    out.store = std::make_unique<MemoryStore>();
    out.services = MakeMemoryServices(clock);
    if (const char* key = std::getenv("PADDOCK_USAGE_KEY")) out.settings.usageKey = key;
    return PreloadStore(*out.store, script, error) ? 0 : 2;
}

std::string StoreNotice::Text(const Store& store, double now, bool paused) {
    std::string problem = store.Problem();
    const bool has = !problem.empty();
    if (has && !had_) until_ = now + 6.0;
    had_ = has;
    return paused || now < until_ ? problem : std::string();
}

void HashStore(Runtime& rt, const Store& store) {
    rt.AddHashSource([&store](Hasher& h) {
        for (const auto& e : store.Entries()) {
            h.Str(e.key);
            std::visit(
                [&h](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, int32_t>) h.I32(v);
                    else if constexpr (std::is_same_v<V, float>) h.F32(v);
                    else h.Str(v);
                },
                e.value);
        }
    });
}

Session::~Session() {
    rt_.reset();
    if (appSet_) SetApp(nullptr);
}

// What drives comes first, so every front end sees the same frame (a
// recording made in one replays in another); then the services, the store's
// hash and the screen.
void Session::AddInput(const RunFront& front) {
    Runtime& rt = *rt_;
    const RunOptions& o = options_;
    player_ = std::make_unique<ScriptPlayer>(script_);
    if (o.autoplay) {
        Autopilot::Watch trace;
        if (o.botTrace) trace = BotTrace(rt, autopilot_);
        // The bot's stick goes in where a script's would, and into the recording.
        autopilot_.Attach(rt, recording_ ? &recorder_ : nullptr, std::move(trace));
    } else {
        rt.AddFrameHook([this] { player_->Apply(*rt_); });
    }
    rt.AddFrameHook([this] { storage_.services.Pump(); });
    HashStore(rt, *storage_.store);
    if (front.window) {
        Camera::SetScreenSize(front.screenWidth, front.screenHeight);
        Input::Get().SetScreen({float(front.screenWidth), float(front.screenHeight)});
        if (recording_) {
            // The HUD is laid out for the window, so the replay needs its size.
            recorder_.Screen(0.0, {float(front.screenWidth), float(front.screenHeight)}, 1.f);
            RecordScreen(rt, recorder_);
            // A replay re-recorded keeps its script's input; the bot's stick is
            // recorded where it drives, and a player's touch takes over from it.
            if (o.inputPath.empty()) RecordPlayerInput(rt, recorder_);
        }
    } else {
        ApplyOpeningScreen(script_);  // a window's recording: its HUD was laid out for that size
    }
}

int Session::Open(const RunOptions& o, const RunFront& front, std::string* error) {
    options_ = o;
    log::SetLevel(o.verbose ? LogLevel::Info : LogLevel::Error);
    seed_ = o.seed;
    std::string level = o.level;
    bool scriptLevel = false;
    if (!o.inputPath.empty()) {
        if (!LoadScript(o.inputPath, script_, error)) return 2;
        if (!o.seedGiven && script_.seed) seed_ = *script_.seed;
        if (level.empty() && script_.level) level = *script_.level, scriptLevel = true;
    }
    if (o.verify && script_.hashes.empty()) {
        if (error) *error = "--verify needs an --input script with recorded hashes";
        return 2;
    }
    if (o.secondsGiven) runFrames_ = static_cast<int64_t>(std::llround(o.seconds * 60.0));
    else if (std::optional<int64_t> recorded = RecordedFrames(script_); recorded && front.command == Command::Sim)
        runFrames_ = *recorded;
    else runFrames_ = DefaultFrames(front.command);

    const std::string root = front.root.empty() ? RepoRoot() : front.root;
    int rc = front.openStorage ? front.openStorage(storage_, error)
                               : OpenRunStorage(o.saveDir, front.playerSave, script_, storage_, error);
    if (rc != 0) return rc;
    app_.settings = storage_.settings;
    // A replay in memory starts with the switches it was recorded with (a save directory keeps its own).
    if (storage_.dir.empty()) ApplyScriptSettings(script_, app_.settings);
    // The settings screen's switches are kept beside the progress; a run in memory keeps them for itself.
    if (!storage_.dir.empty() && !front.openStorage)
        app_.saveSettings = [dir = storage_.dir](const Settings& s) { return SaveSettings(dir, s); };
    if (o.reportWrites) ReportWrites(*storage_.store);
    app_.store = storage_.store.get();
    app_.services = &storage_.services;
    SetApp(&app_);
    appSet_ = true;

    rt_ = std::make_unique<Runtime>(RuntimeOptions{root, seed_});
    Runtime& rt = *rt_;
    // Kept only for --record: the bot's stick moves nearly every frame, so a
    // long run would pile up entries nobody writes out.
    recording_ = !o.recordPath.empty();
    recorder_.Begin(seed_, *storage_.store, app_.settings);
    if (!o.autoplay) recorder_.SetEntries(script_.entries);  // a replay re-recorded keeps its input
    AddInput(front);
    if (front.beforeLoad) front.beforeLoad(rt);
    if (recording_ && front.window) {  // the front end may have set its pixel ratio just now
        const Input& in = Input::Get();
        recorder_.Screen(0.0, in.screenSize(), in.pixelRatio());
    }
    std::string err;
    bool ok =
        level.empty() ? rt.LoadSceneNow(0, &err) : rt.LoadSceneNow(RelativeToRoot(level, root, scriptLevel), &err);
    if (!ok) {
        if (error) *error = err;
        return 2;
    }
    recorder_.SetLevel(rt.activeScene() ? std::optional<std::string>(rt.activeScene()->path()) : std::nullopt);
    return 0;
}

int Session::AfterFrame(int64_t frame) {
    if (frame % 60 != 0 || !(recording_ || options_.verify || options_.hash)) return 0;
    // Once a second, one hash serves the recording, the replay check and --hash.
    const long long second = static_cast<long long>(frame / 60);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rt_->StateHash()));
    if (recording_) recorder_.Hash(second, hex);
    if (options_.verify) {
        const auto& hashes = script_.hashes;
        while (nextCheck_ < hashes.size() && hashes[nextCheck_].first < second) ++nextCheck_;
        if (nextCheck_ < hashes.size() && hashes[nextCheck_].first == second && hashes[nextCheck_].second != hex) {
            std::fprintf(stderr, "paddock: the replay differs at t=%lld s (recorded %s, now %s)\n", second,
                         hashes[nextCheck_].second.c_str(), hex);
            return 3;
        }
    }
    if (options_.hash) std::printf("{\"t\": %lld, \"hash\": \"%s\"}\n", second, hex);
    return 0;
}

bool Session::SaveRecording(int64_t frames, std::string* error) {
    if (!recording_) return true;
    recorder_.SetLength(frames);
    return recorder_.Save(options_.recordPath, error);
}

std::string Session::RecordingText(int64_t frames) {
    if (!recording_) return {};
    recorder_.SetLength(frames);
    return recorder_.Text();
}

bool Session::SaveDump(int64_t frames, std::string* error) {
    if (!options_.statePath.empty()) {
        std::string parts;
        for (const std::string& line : rt_->StateParts()) parts += line + "\n";
        if (!WriteOutputFile(options_.statePath, parts, error)) return false;
    }
    if (options_.dumpPath.empty()) return true;
    const std::string text = DumpState({*rt_, *storage_.store, app_, script_, frames, seed_}).dump(1) + "\n";
    return WriteOutputFile(options_.dumpPath, text, error);
}

bool Session::FlushStore(std::string* error) {
    if (storage_.store->Flush()) return true;
    if (error) *error = storage_.store->Problem();
    return false;
}

}  // namespace pd::app
