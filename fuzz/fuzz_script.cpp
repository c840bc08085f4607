// libFuzzer target: bytes as an input script (LoadScript), played for a few
// frames of the test level when it parses; see script_input.h.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/script_input.h"
#include "platform/log.h"

namespace {
std::filesystem::path g_dir;

void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-fuzz-script-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_dir = tmpl;
    std::atexit(RemoveDir);
    pd::log::SetSink([](pd::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pd::fuzz::ScriptOutcome out = pd::fuzz::RunScriptInput(PADDOCK_SOURCE_DIR, g_dir / "script.json", data, size);
    if (!out.problem.empty()) {
        std::fprintf(stderr, "fuzz_script: %s\n", out.problem.c_str());
        std::abort();
    }
    return 0;
}
