// libFuzzer target: bytes as a scene file, a template or a data asset (the
// first byte chooses; see scene_input.h), loaded with Runtime::LoadSceneNow.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/scene_input.h"
#include "platform/log.h"

namespace {
std::filesystem::path g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-fuzz-scene-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_root = tmpl;
    pd::fuzz::MakeSceneRoot(g_root);
    std::atexit(RemoveRoot);
    pd::log::SetSink([](pd::LogLevel, std::string_view) {});  // refusals are expected; keep the output clean
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pd::fuzz::SceneOutcome out = pd::fuzz::RunSceneInput(g_root, data, size);
    if (!out.problem.empty()) {
        std::fprintf(stderr, "fuzz_scene: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
