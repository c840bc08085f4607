// One scene-loader fuzz input, shared by fuzz/fuzz_scene.cpp and the replay of
// tests/fixtures/fuzz/scene/ in platform_tests (so it uses only what the
// platform library has, native and wasm alike).
//
// The first byte chooses what the rest is, in a content root of its own:
//   0: the scene file itself
//   1: a template, placed twice by a fixed scene (once with a component on top)
//   2: a data asset, used as an Animator's controller
//   3: a data asset, used as a MeshRenderer's material
// Loading must either succeed or fail with a message and nothing loaded.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime.h"

namespace pd::fuzz {

inline void WriteFile(const std::filesystem::path& p, const void* data, size_t size) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    WriteFile(p, text.data(), text.size());
}

// Fills ROOT/content with a build list, two templates and two data assets
// (small copies of the physics and navanim fixtures).
inline void MakeSceneRoot(const std::filesystem::path& root) {
    const std::filesystem::path c = root / "content";
    WriteFile(c / "build.json", R"({
  "scenes": [{"path": "content/levels/fuzz.json", "loadFrames": 2}],
  "layers": ["Default", "Player", "Dino", "Zone"],
  "layerMatrix": {"Zone": ["Player"]}
})");
    WriteFile(c / "templates/Crate.json", R"({
  "layer": "Player",
  "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}],
  "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "material": {"asset": "Paint"}}]}]
})");
    WriteFile(c / "templates/Raptor.json", R"({
  "components": [
    {"type": "NavMeshAgent", "speed": 5, "stoppingDistance": 0.5},
    {"type": "Animator", "controller": {"asset": "Fade"}}
  ]
})");
    WriteFile(c / "assets/Paint.json", R"({"type": "Material", "color": "#ffcc66"})");
    WriteFile(c / "assets/Fade.json", R"({
  "type": "AnimatorController",
  "parameters": [{"name": "Fade_OUT", "type": "Trigger"}],
  "layers": [{"name": "Base",
    "states": [{"name": "Clear", "clip": {"length": 0}},
               {"name": "FadeOut", "clip": {"length": 0.5, "events": [{"time": 0.5, "function": "Done"}]}}],
    "transitions": [{"from": "AnyState", "to": "FadeOut", "conditions": [{"parameter": "Fade_OUT", "mode": "If"}]}]}]
})");
}

struct SceneOutcome {
    bool loaded = false;
    std::string error;    // the loader's message when it refused
    std::string problem;  // non-empty: the loader broke its promise
};

inline SceneOutcome RunSceneInput(const std::filesystem::path& root, const uint8_t* data, size_t size) {
    SceneOutcome out;
    const std::filesystem::path c = root / "content";
    const int mode = size > 0 ? data[0] % 4 : 0;
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t restSize = size > 0 ? size - 1 : 0;
    std::error_code ec;
    std::filesystem::remove(c / "templates/Fuzzed.json", ec);
    std::filesystem::remove(c / "assets/Fuzzed.json", ec);
    const std::filesystem::path scene = c / "levels/fuzz.json";
    switch (mode) {
        case 0: WriteFile(scene, rest, restSize); break;
        case 1:
            WriteFile(c / "templates/Fuzzed.json", rest, restSize);
            WriteFile(scene, R"({"objects": [
              {"name": "First", "template": "Fuzzed", "position": [1, 0, 0],
               "components": [{"type": "BoxCollider", "size": [2, 2, 2]}], "children": [{"template": "Crate"}]},
              {"template": "Fuzzed"}]})");
            break;
        case 2:
            WriteFile(c / "assets/Fuzzed.json", rest, restSize);
            WriteFile(scene, R"({"objects": [{"name": "Dino", "components": [
              {"type": "Animator", "controller": {"asset": "Fuzzed"}}]}, {"template": "Raptor"}]})");
            break;
        default:
            WriteFile(c / "assets/Fuzzed.json", rest, restSize);
            WriteFile(scene, R"({"objects": [{"name": "Rock", "components": [
              {"type": "MeshRenderer", "material": {"asset": "Fuzzed"}}]}, {"template": "Crate"}]})");
            break;
    }
    Runtime rt(RuntimeOptions{root.string(), 1});
    out.loaded = rt.LoadSceneNow(std::string("content/levels/fuzz.json"), &out.error);
    if (out.loaded) {
        if (!rt.activeScene()) out.problem = "loaded, but no active scene";
        else rt.Frames(3);
    } else {
        if (out.error.empty()) out.problem = "refused without a message";
        if (rt.activeScene()) out.problem = "refused, but a scene is active: " + out.error;
    }
    return out;
}

}  // namespace pd::fuzz
