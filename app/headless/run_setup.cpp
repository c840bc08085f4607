#include "app/headless/run_setup.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "platform/game_time.h"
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
            std::visit([&](const auto& x) {
                using V = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<V, int32_t>) ok = store.SetInt(key, x);
                else if constexpr (std::is_same_v<V, float>) ok = store.SetFloat(key, x);
                else ok = store.SetString(key, x);
            }, *v);
        if (!ok) {
            if (error) *error = "the script's store key \"" + key + "\" could not be set";
            return false;
        }
    }
    return true;
}
}  // namespace

std::string RepoRoot() {
    if (const char* r = std::getenv("PADDOCK_ROOT"); r && *r) return r;
#ifdef PADDOCK_SOURCE_DIR
    if (fs::exists(fs::path(PADDOCK_SOURCE_DIR) / "content")) return PADDOCK_SOURCE_DIR;
#endif
    return fs::current_path().string();
}

std::string RelativeToRoot(const std::string& path, const std::string& root) {
    std::error_code ec;
    // Level paths in scripts and on the command line are the repository's own
    // ("content/levels/park.json") unless they name a file from here.
    if (fs::path(path).is_relative() && !fs::exists(path, ec) && fs::exists(fs::path(root) / path, ec))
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
        out.store = std::move(opened.store);
        out.services = MakeLocalServices(saveDir, clock);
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
            std::visit([&h](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, int32_t>) h.I32(v);
                else if constexpr (std::is_same_v<V, float>) h.F32(v);
                else h.Str(v);
            }, e.value);
        }
    });
}

}  // namespace pd::app
