// A save directory whose prefs.sqlite went bad (cut short, zeroed, garbage)
// after it held progress: the game still starts, says so in one line on
// stderr, keeps the bad file as it was next to the new one, and plays on
// from a fresh store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/random.h"
#include "platform/store.h"
#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;  // good bytes -> bad bytes
};

TEST(DamagedSave, TheGameSaysSoKeepsTheBadFileAsideAndStartsFresh) {
    char tmpl[] = "/tmp/paddock-damaged-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;

    // Progress first: the bot plays until a delivery has paid.
    const fs::path played = root / "played";
    int status = 0;
    RunGame({"sim", "--level", kPark, "--autoplay", "--seconds", "40", "--save", played.string()}, &status);
    ASSERT_EQ(status, 0);
    {
        auto r = pd::OpenStore(played.string());
        ASSERT_TRUE(r.store) << r.error;
        ASSERT_GT(r.store->GetInt("CareerLevelCash", 0), 0) << "no progress to lose";
    }
    const std::string good = ReadAll(played / "prefs.sqlite");

    const Damage cases[] = {
        {"truncated", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"zero-filled", [](const std::string& b) { return std::string(b.size(), '\0'); }},
        {"random garbage",
         [](const std::string& b) {
             pd::Random r(11);
             std::string bytes(b.size(), '\0');
             for (char& c : bytes) c = static_cast<char>(r.NextU32());
             return bytes;
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::copy(played, dir, fs::copy_options::recursive);
        const std::string bad = c.apply(good);
        WriteAll(dir / "prefs.sqlite", bad);

        std::string err;
        const std::string dump = (dir / "dump.json").string();
        RunGame({"sim", "--save", dir.string(), "--seconds", "2", "--dump", dump}, &status, &err);
        EXPECT_EQ(status, 0) << err;

        std::vector<std::string> said;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("damaged") != std::string::npos) said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << err;

        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(aside[0]), bad) << "the bad file must be kept as it was";
        EXPECT_NE(said[0].find(aside[0].filename().string()), std::string::npos) << said[0];

        // A fresh start: no cash, and the lost progress is not in the new store.
        EXPECT_EQ(nlohmann::json::parse(ReadAll(dump)).value("cash", -1), 0);
        auto r = pd::OpenStore(dir.string());
        ASSERT_TRUE(r.store) << r.error;
        EXPECT_EQ(r.store->GetInt("CareerLevelCash", -1), -1);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace pd::testing
