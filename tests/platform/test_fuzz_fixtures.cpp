// Scene-loader inputs that once broke the loader under the fuzzer
// (tests/fixtures/fuzz/scene/): each must now load or be refused with a
// message, with nothing half-loaded. Replayed as fuzz/fuzz_scene.cpp runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/scene_input.h"

namespace pd {
namespace {
namespace fs = std::filesystem;

std::vector<fs::path> Fixtures(const char* kind) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(PADDOCK_SOURCE_DIR) / "tests/fixtures/fuzz" / kind;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzFixtures, SceneInputsLoadOrAreRefusedCleanly) {
    const fs::path root = fs::temp_directory_path() / ("paddock-fuzz-replay-" + std::to_string(::getpid()));
    fuzz::MakeSceneRoot(root);
    for (const fs::path& f : Fixtures("scene")) {
        const std::string bytes = Bytes(f);
        fuzz::SceneOutcome out =
            fuzz::RunSceneInput(root, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(out.problem, "") << f.filename();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace pd
