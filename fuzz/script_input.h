// One input-script fuzz input, shared by fuzz/fuzz_script.cpp and the replay of
// tests/fixtures/fuzz/script/ in game_tests: LoadScript on the bytes, then,
// when it parsed, the script plays for a few frames of content/levels/test_drive.json.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless/script.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"

namespace pd::fuzz {

struct ScriptOutcome {
    bool parsed = false;
    std::string error;    // LoadScript's message when it refused
    std::string problem;  // non-empty: a promise broken
};

inline constexpr int kScriptFrames = 30;

// ROOT is the repository (content/ below it); the script is written to FILE.
inline ScriptOutcome RunScriptInput(const std::string& root, const std::filesystem::path& file, const uint8_t* data,
                                    size_t size) {
    ScriptOutcome out;
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    app::InputScript script;
    out.parsed = app::LoadScript(file.string(), script, &out.error);
    if (!out.parsed) {
        if (out.error.rfind(file.string(), 0) != 0) out.problem = "a refusal that does not name the file: " + out.error;
        return out;
    }
    double last = 0;
    for (const auto& e : script.entries) {
        if (!std::isfinite(e.t) || e.t < last) out.problem = "entry times out of order";
        last = e.t;
        if (!std::isfinite(e.value.x) || !std::isfinite(e.value.y)) out.problem = "a value that is not finite";
        if (e.kind == app::ScriptEntry::Kind::Stick && std::hypot(e.value.x, e.value.y) > 1.0001f)
            out.problem = "a stick outside the unit disc";
        if (e.kind == app::ScriptEntry::Kind::Tap && (e.value.x < 0 || e.value.x > 1 || e.value.y < 0 || e.value.y > 1))
            out.problem = "a tap off the screen";
        if (e.kind == app::ScriptEntry::Kind::Key && e.key.empty()) out.problem = "a key without a name";
    }
    if (!out.problem.empty()) return out;

    MemoryStore store;
    Services services = MakeMemoryServices([] { return 0.0; });
    AppServices appServices;
    appServices.store = &store;
    appServices.services = &services;
    SetApp(&appServices);
    {
        Runtime rt(RuntimeOptions{root, script.seed.value_or(1)});
        app::ScriptPlayer player(script);
        rt.AddFrameHook([&player, &rt] { player.Apply(rt); });
        rt.AddFrameHook([&services] { services.Pump(); });
        std::string err;
        if (!rt.LoadSceneNow(std::string("content/levels/test_drive.json"), &err))
            out.problem = "the test level does not load: " + err;
        else rt.Frames(kScriptFrames);
    }
    SetApp(nullptr);
    return out;
}

}  // namespace pd::fuzz
