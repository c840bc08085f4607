#include "app/headless/runner.h"

#include <chrono>
#include <csignal>
#include <climits>
#include <cmath>
#include <optional>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/headless/autopilot.h"
#include "app/headless/camera_view.h"
#include "app/headless/perception.h"
#include "app/headless/run_setup.h"
#include "app/headless/script.h"
#include "coins/coin_anim.h"
#include "bot/bot.h"
#include "core/resource_manager.h"
#include "platform/ui.h"
#include "stations/object_stack_controller.h"
#include "core/game_types.h"
#include "core/resource_manager.h"
#include "core/trigger_zone.h"
#include "dinos/zombie_ai_controller.h"
#include "stations/object_stack_controller.h"
#include "platform/app.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "platform/log.h"
#include "platform/runtime.h"

// Live heap bytes for the soak: the sanitizer's count under ASan (its
// allocator replaces malloc), glibc's otherwise.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PADDOCK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(PADDOCK_ASAN)
#define PADDOCK_ASAN 1
#endif
#if defined(PADDOCK_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#define PADDOCK_MALLINFO 1
#endif

namespace pd::app {

const char* const kUsage =
    "usage: paddock-game sim [--level FILE] [--seconds S] [--seed N] [--input SCRIPT [--verify]]\n"
    "                        [--autoplay] [--record FILE] [--save DIR] [--dump FILE] [--hash] [--verbose]\n"
    "       paddock-game play [same options]   (in a window when there is a display, else headless\n"
    "                                          paced to real time; runs until stopped unless --seconds\n"
    "                                          is given; saves in the player's save directory; the\n"
    "                                          window takes --level --seconds --seed --input --autoplay\n"
    "                                          --record --save --verbose)\n"
    "       paddock-game shot [--level FILE] [--seconds S] [--seed N] [--input SCRIPT] --out FILE.png\n"
    "                         [--size WxH]     (one frame after S seconds, default 2, offscreen)\n"
    "\n"
    "  --level FILE   run this level instead of the start-up scene (build index 0)\n"
    "  --seconds S    simulated seconds (default 10); runs round(S * 60) frames of 1/60 s\n"
    "  --seed N       seed of the game's random source (default 1)\n"
    "  --input SCRIPT drive the game from an input script (stick, taps, keys; see README);\n"
    "                 --seed and --level on the command line override the script's\n"
    "  --verify       check the run against the hashes recorded in the input script; exit 3 at\n"
    "                 the first simulated second that differs\n"
    "  --autoplay     the autoplay bot drives the truck (catches, unloads, collects coins, flees\n"
    "                 aggressive dinosaurs); not with --input\n"
    "  --record FILE  write the run's input (the bot's or the player's stick and taps) with its\n"
    "                 seed, level, the saved progress it started from and per-second hashes, to\n"
    "                 replay with --input FILE --verify\n"
    "  --save DIR     keep saved progress, settings and events.jsonl in DIR (default: in memory,\n"
    "                 so a headless run never touches a player's save; a script's recorded\n"
    "                 progress is loaded only into the in-memory store)\n"
    "  --dump FILE    write the state at the end as JSON\n"
    "  --hash         print {\"t\": second, \"hash\": ...} after every simulated second\n"
    "  --verbose      log info lines too (errors only by default)\n"
    "\n"
    "Exit status: 0 ok, 2 usage or content error, 3 a replay that differs, 1 any other failure.\n";

namespace {
volatile std::sig_atomic_t g_stop = 0;  // Ctrl-C ends play cleanly, so recordings are written

int Usage(const std::string& problem) {
    std::fprintf(stderr, "paddock: %s\n", problem.c_str());
    return 2;
}

// Live heap bytes; none where they cannot be read (the browser).
std::optional<size_t> HeapBytes() {
#if defined(PADDOCK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(PADDOCK_MALLINFO)
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small blocks, and the large ones malloc maps on its own
#else
    return std::nullopt;
#endif
}

// What a long run must keep: no negative counts, a coin pool of one size,
// routines, tweens, objects and live heap that stay bounded (flat after the
// first minute).
struct Invariants {
    size_t peakObjects = 0, peakRoutines = 0, peakTweens = 0;
    size_t earlyObjects = 0, earlyRoutines = 0, earlyTweens = 0;  // peaks of the first minute
    std::optional<size_t> peakHeap, earlyHeap;
    int64_t frames = 0;
    int lowestCash = INT_MAX, highestCash = INT_MIN;

    // Sampled once a second: the heap may double and take 16 MB more than
    // the first minute's peak before it counts as growing.
    std::string CheckHeap() {
        const std::optional<size_t> now = HeapBytes();
        if (!now) return {};
        peakHeap = std::max(peakHeap.value_or(0), *now);
        if (frames <= 60 * 60) {
            earlyHeap = peakHeap;
            return {};
        }
        const size_t bound = *earlyHeap * 2 + (size_t{16} << 20);
        if (*now <= bound) return {};
        char line[160];
        std::snprintf(line, sizeof line, "live heap grew to %.1f MB (first minute: at most %.1f MB)",
                      static_cast<double>(*now) / (1 << 20), static_cast<double>(*earlyHeap) / (1 << 20));
        return line;
    }

    std::string Check(Runtime& rt) {
        ++frames;
        if (frames % 60 == 0)
            if (std::string grew = CheckHeap(); !grew.empty()) return grew;
        Scene* scene = rt.activeScene();
        if (!scene) return {};
        std::string broken;
        if (PlayerController* pc = rt.FindObjectOfType<PlayerController>()) {
            PlayerStackController* inv = pc->playerStackController.get();
            if (!inv) inv = pc->gameObject()->GetComponent<PlayerStackController>();
            if (inv) {
                int sum = 0;
                for (const auto& [kind, n] : inv->itemsinStack) {
                    if (n < 0) return "the truck carries " + std::to_string(n) + " of " + std::string(EnumName(kind));
                    sum += n;
                }
                if (inv->totalObjectsStored < 0 || inv->totalObjectsStored != sum)
                    return "the truck's total " + std::to_string(inv->totalObjectsStored) + " is not its kinds' sum " +
                           std::to_string(sum);
            }
        }
        scene->ForEach([&](GameObject* o) {
            if (!broken.empty()) return;
            if (auto* st = o->GetComponent<ObjectStackController>(); st && st->ObjectToModify.currentStackCount < -1)
                broken = o->name() + " holds " + std::to_string(st->ObjectToModify.currentStackCount + 1);
        });
        if (!broken.empty()) return broken;
        if (ResourceManager* rm = ResourceManager::_instance.get()) {
            const size_t pool = rm->coinStack.size();
            if (pool != 0 && pool != static_cast<size_t>(rm->initialPool))
                return "the coin pool holds " + std::to_string(pool) + ", not " + std::to_string(rm->initialPool);
            // The bot never spends, so the balance never goes below zero.
            if (rm->startingCash < 0) return "cash is " + std::to_string(rm->startingCash);
            lowestCash = std::min(lowestCash, rm->startingCash);
            highestCash = std::max(highestCash, rm->startingCash);
        }
        const size_t objects = scene->ObjectCount();
        const size_t routines = rt.routines().RunningCount();
        const size_t tweens = rt.tweens().ActiveCount();
        peakObjects = std::max(peakObjects, objects);
        peakRoutines = std::max(peakRoutines, routines);
        peakTweens = std::max(peakTweens, tweens);
        if (frames <= 60 * 60) {
            earlyObjects = peakObjects;
            earlyRoutines = peakRoutines;
            earlyTweens = peakTweens;
            return {};
        }
        // After the first minute the counts stay near what that minute needed.
        auto grew = [](const char* what, size_t now, size_t early) -> std::string {
            if (now <= early * 2 + 64) return {};
            return std::string(what) + " grew to " + std::to_string(now) + " (first minute: at most " +
                   std::to_string(early) + ")";
        };
        if (auto g = grew("objects", objects, earlyObjects); !g.empty()) return g;
        if (auto g = grew("routines", routines, earlyRoutines); !g.empty()) return g;
        if (auto g = grew("tweens", tweens, earlyTweens); !g.empty()) return g;
        return {};
    }
    std::string Summary(int64_t ran) const {
        char line[320];
        int n = std::snprintf(line, sizeof line,
                              "invariants held over %lld frames: objects <= %zu, routines <= %zu, tweens <= %zu, "
                              "cash %d..%d",
                              static_cast<long long>(ran), peakObjects, peakRoutines, peakTweens,
                              lowestCash == INT_MAX ? 0 : lowestCash, highestCash == INT_MIN ? 0 : highestCash);
        if (peakHeap && n > 0 && static_cast<size_t>(n) < sizeof line)
            std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                          ", live heap <= %.1f MB (first minute: %.1f MB)",
                          static_cast<double>(*peakHeap) / (1 << 20),
                          static_cast<double>(earlyHeap.value_or(0)) / (1 << 20));
        return line;
    }
};

bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

// The park's state: cash, career, pens with what they hold, live dinosaurs and
// the pool coins now out.
void AddParkState(nlohmann::ordered_json& d, Runtime& rt, Store& store) {
    auto vec = [](glm::vec3 p) { return nlohmann::ordered_json::array({p.x, p.y, p.z}); };
    ResourceManager* cash = ResourceManager::_instance.get();
    d["cash"] = cash ? cash->startingCash : 0;
    d["career"] = store.GetInt("CurrentCareerPP", 0);
    nlohmann::ordered_json pens = nlohmann::ordered_json::array();
    nlohmann::ordered_json dinos = nlohmann::ordered_json::array();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            if (auto* ai = o->GetComponent<ZombieAIController>()) {
                auto* st = o->GetComponent<ObjectStackController>();
                nlohmann::ordered_json e;
                e["name"] = o->name();
                e["kind"] = std::string(EnumName(st ? st->ObjectToModify.itemType : ItemTypes::None));
                e["position"] = vec(o->position());
                e["enemy"] = ai->isEnemyDino;
                dinos.push_back(e);
                return;
            }
            auto* st = o->GetComponent<ObjectStackController>();
            if (!st || !st->buildingData) return;  // a pen is a station with a building record
            GameObject* zone = o->Find("DropZone");
            if (!zone)
                for (GameObject* c : o->children())
                    if (c->GetComponent<PopupDetailShower>()) {
                        zone = c;
                        break;
                    }
            nlohmann::ordered_json e;
            e["name"] = o->name();
            e["kind"] = std::string(EnumName(st->ObjectToModify.itemType));
            e["count"] = st->ObjectToModify.currentStackCount + 1;
            e["position"] = vec((zone ? zone : o)->position());
            pens.push_back(e);
        });
    d["pens"] = pens;
    d["dinos"] = dinos;
    int coins = 0;
    if (cash)
        for (const auto& c : cash->coinStack) coins += c && c->gameObject()->activeSelf();
    d["coins_active"] = coins;
}
}  // namespace

int RunSim(const std::vector<std::string>& args, bool play) {
    std::string level, dumpPath, saveDir, inputPath;
    bool seedGiven = false;
    double seconds = play ? -1.0 : 10.0;  // play: until stopped
    uint64_t seed = 1;
    bool hash = false, verbose = false, verify = false;
    bool autoplay = false, reportWrites = false, checkInvariants = false, botTrace = false;
    std::string recordPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)name;
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--level") {
            auto v = value("--level");
            if (!v) return Usage("--level needs a file");
            level = *v;
        } else if (a == "--seconds") {
            auto v = value("--seconds");
            double s;
            if (!v || !ParseNumber(*v, s) || s < 0) return Usage("--seconds needs a number of seconds >= 0");
            seconds = s;
        } else if (a == "--seed") {
            auto v = value("--seed");
            double s;
            if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos || v->size() > 19 ||
                !ParseNumber(*v, s))
                return Usage("--seed needs a whole number >= 0");
            seed = static_cast<uint64_t>(std::stoull(*v));
            seedGiven = true;
        } else if (a == "--dump") {
            auto v = value("--dump");
            if (!v) return Usage("--dump needs a file");
            dumpPath = *v;
        } else if (a == "--input") {
            auto v = value("--input");
            if (!v) return Usage("--input needs a script file");
            inputPath = *v;
        } else if (a == "--save") {
            auto v = value("--save");
            if (!v || v->empty()) return Usage("--save needs a directory");
            saveDir = *v;
        } else if (a == "--verify") {
            verify = true;
        } else if (a == "--record") {
            auto v = value("--record");
            if (!v) return Usage("--record needs a file");
            recordPath = *v;
        } else if (a == "--hash") {
            hash = true;
        } else if (a == "--autoplay") {
            autoplay = true;
        } else if (a == "--bot-trace") {
            botTrace = true;  // hidden: one line a second of what the bot sees and does
        } else if (a == "--report-writes") {
            reportWrites = true;  // hidden: crash tests read these lines
        } else if (a == "--check-invariants") {
            checkInvariants = true;  // hidden: the soak
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            return Usage("unknown option \"" + a + "\" (see --help)");
        }
    }
    log::SetLevel(verbose ? LogLevel::Info : LogLevel::Error);
    InputScript script;
    if (!inputPath.empty()) {
        std::string err;
        if (!LoadScript(inputPath, script, &err)) return Usage(err);
        if (!seedGiven && script.seed) seed = *script.seed;
        if (level.empty() && script.level) level = *script.level;
    }
    if (autoplay && !inputPath.empty()) return Usage("--autoplay drives the game itself; leave out --input");
    if (verify && (inputPath.empty() || script.hashes.empty()))
        return Usage("--verify needs an --input script with recorded hashes");

    const std::string root = RepoRoot();
    // The store, settings and services of this run: on disk with --save, else in memory.
    RunStorage storage;
    std::string bad;
    if (int rc = OpenRunStorage(saveDir, play, script, storage, &bad); rc != 0) {
        if (rc == 2) return Usage(bad);
        std::fprintf(stderr, "paddock: %s\n", bad.c_str());
        return rc;
    }
    std::unique_ptr<Store>& store = storage.store;
    Services& services = storage.services;
    AppServices app;
    app.settings = storage.settings;
    if (reportWrites)
        store->SetWriteObserver([](Store::WritePhase phase, std::string_view key, const StoreValue* value) {
            const char* word = phase == Store::WritePhase::Before ? "writing" : "wrote";
            const std::string v = value ? EncodeStoreValue(*value) : std::string("-");
            std::printf("%s %.*s=%s\n", word, static_cast<int>(key.size()), key.data(), v.c_str());
            std::fflush(stdout);
        });
    app.store = store.get();
    app.services = &services;
    SetApp(&app);
    struct Unset {
        ~Unset() { SetApp(nullptr); }
    } unset;

    Runtime rt(RuntimeOptions{root, seed});
    ScriptPlayer player(script);
    // Kept only for --record: the bot's stick moves nearly every frame, so a
    // long run would pile up entries nobody writes out.
    const bool recording = !recordPath.empty();
    Recorder recorder;
    recorder.Begin(seed, *store);
    if (!autoplay) recorder.SetEntries(script.entries);  // a replay re-recorded keeps its input
    Autopilot autopilot;
    if (autoplay) {
        Autopilot::Watch trace;
        if (botTrace)
            trace = [&rt, &autopilot](const bot::Snapshot& seen, const bot::Command& cmd) {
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
                             seen.time, autopilot.bot().currentGoal().c_str(), seen.truck.position.x,
                             seen.truck.position.z, seen.truck.load, seen.truck.capacity, seen.dinos.size(), catchable,
                             enemies, seen.pens.size(), seen.coins.size(),
                             cash == seen.hud.end() ? "-" : cash->second.c_str(), cmd.stick.x, cmd.stick.y);
            };
        // The bot's stick goes in where a script's would, and into the recording.
        autopilot.Attach(rt, recording ? &recorder : nullptr, std::move(trace));
    } else {
        rt.AddFrameHook([&player, &rt] { player.Apply(rt); });
    }
    rt.AddFrameHook([&services] { services.Pump(); });
    HashStore(rt, *store);
    ApplyOpeningScreen(script);  // a window's recording: its HUD was laid out for that size
    std::string err;
    std::string scenePath;
    bool ok;
    if (level.empty()) {
        ok = rt.LoadSceneNow(0, &err);
    } else {
        scenePath = RelativeToRoot(level, root);
        ok = rt.LoadSceneNow(scenePath, &err);
    }
    if (!ok) return Usage(err);

    int64_t frames = seconds < 0 ? INT64_MAX : static_cast<int64_t>(std::llround(seconds * 60.0));
    uint64_t last = 0;
    recorder.SetLevel(rt.activeScene() ? std::optional<std::string>(rt.activeScene()->path()) : std::nullopt);
    size_t nextCheck = 0;
    if (play) {
        g_stop = 0;
        std::signal(SIGINT, [](int) { g_stop = 1; });
    }
    auto wallStart = std::chrono::steady_clock::now();
    int64_t f = 1;
    Invariants invariants;
    for (; f <= frames && !g_stop; ++f) {
        rt.Frame();
        if (checkInvariants) {
            std::string broken = invariants.Check(rt);
            if (!broken.empty()) {
                std::fprintf(stderr, "paddock: invariant broken at frame %lld (t=%.2f s): %s\n",
                             static_cast<long long>(f), TicksToSeconds(rt.ticks()), broken.c_str());
                return 1;
            }
        }
        // Once a second, one hash serves the recording, the replay check and --hash.
        if (f % 60 == 0 && (recording || verify || hash)) {
            const long long second = static_cast<long long>(f / 60);
            last = rt.StateHash();
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(last));
            if (recording) recorder.Hash(second, hex);
            while (verify && nextCheck < script.hashes.size() && script.hashes[nextCheck].first < second) ++nextCheck;
            if (verify && nextCheck < script.hashes.size() && script.hashes[nextCheck].first == second &&
                script.hashes[nextCheck].second != hex) {
                std::fprintf(stderr, "paddock: the replay differs at t=%lld s (recorded %s, now %s)\n", second,
                             script.hashes[nextCheck].second.c_str(), hex);
                return 3;
            }
            if (hash) std::printf("{\"t\": %lld, \"hash\": \"%s\"}\n", second, hex);
        }
        if (play) {
            // The front end, not the game, keeps pace with real time.
            std::this_thread::sleep_until(wallStart + std::chrono::microseconds(f * 1000000 / 60));
            if (f % 60 == 0)
                std::fprintf(stderr, "\rpaddock: %llds of play, %zu objects", static_cast<long long>(f / 60),
                             rt.activeScene() ? rt.activeScene()->ObjectCount() : size_t{0});
        }
    }
    frames = f - 1;
    if (checkInvariants) std::fprintf(stderr, "paddock: %s\n", invariants.Summary(frames).c_str());
    if (play) {
        std::signal(SIGINT, SIG_DFL);
        std::fprintf(stderr, "\n");
    }
    if (!recordPath.empty()) {
        if (!recorder.Save(recordPath, &err)) {
            std::fprintf(stderr, "paddock: %s\n", err.c_str());
            return 1;
        }
    }
    if (!rt.lastLoadError().empty()) return Usage(rt.lastLoadError());
    last = rt.StateHash();

    if (!dumpPath.empty()) {
        nlohmann::ordered_json d;
        d["frames"] = frames;
        d["time"] = TicksToSeconds(rt.ticks());
        d["seed"] = seed;
        d["scene"] = rt.activeScene() ? rt.activeScene()->path() : std::string();
        d["reloads"] = rt.reloads();
        d["objects"] = rt.activeScene() ? rt.activeScene()->ObjectCount() : 0;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(last));
        d["hash"] = hex;
        nlohmann::ordered_json st = nlohmann::ordered_json::object();
        for (const auto& e : store->Entries())
            std::visit([&](const auto& v) { st[e.key] = v; }, e.value);
        d["store"] = st;
        d["events"] = app.eventsSent;
        d["haptics"] = {{"light", app.hapticsLight}, {"medium", app.hapticsMedium}};
        if (PlayerController* truck = rt.FindObjectOfType<PlayerController>()) {
            GameObject* go = truck->gameObject();
            glm::vec3 p = go->position();
            nlohmann::ordered_json t;
            t["position"] = {p.x, p.y, p.z};
            t["yaw"] = go->eulerAngles().y;
            t["health"] = truck->currentHealth;
            nlohmann::ordered_json carried = nlohmann::ordered_json::object();
            PlayerStackController* inv = truck->playerStackController.get();
            if (!inv) inv = go->GetComponent<PlayerStackController>();
            if (inv)
                for (const auto& [kind, count] : inv->itemsinStack)
                    if (count > 0) carried[std::string(EnumName(kind))] = count;
            t["carried"] = carried;
            t["capacity"] = inv ? inv->maxObjectsToStore : 0;
            d["truck"] = t;
        }
        d["camera"] = CameraState(rt, RunScreen(script));
        AddParkState(d, rt, *store);
        std::ofstream out(dumpPath, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "paddock: cannot write the dump to %s\n", dumpPath.c_str());
            return 1;
        }
        out << d.dump(1) << "\n";
        if (!out.good()) {
            std::fprintf(stderr, "paddock: writing the dump to %s failed\n", dumpPath.c_str());
            return 1;
        }
    }
    // Progress the game made that storage never took is lost: the run failed.
    if (!store->Flush()) {
        std::fprintf(stderr, "paddock: %s\n", store->Problem().c_str());
        return 1;
    }
    return 0;
}

}  // namespace pd::app
