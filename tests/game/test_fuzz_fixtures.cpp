// Input scripts that once broke LoadScript or the script player under the
// fuzzer (tests/fixtures/fuzz/script/): each must now be refused with a message
// naming the file, or parse and play. Replayed as fuzz/fuzz_script.cpp runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/script_input.h"

namespace pd {
namespace {
namespace fs = std::filesystem;

TEST(FuzzFixtures, ScriptInputsParseOrAreRefusedCleanly) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(PADDOCK_SOURCE_DIR) / "tests/fixtures/fuzz/script", ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    const fs::path file = fs::temp_directory_path() / ("paddock-fuzz-script-" + std::to_string(::getpid()) + ".json");
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        fuzz::ScriptOutcome out = fuzz::RunScriptInput(PADDOCK_SOURCE_DIR, file,
                                                       reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(out.problem, "") << f.filename();
    }
    fs::remove(file, ec);
}

}  // namespace
}  // namespace pd
