// A save the game cannot write follows one rule. Not writable when the game
// opens it (a folder the player made read-only): said once, the run plays on
// in memory and succeeds. Values the game set but could not write by the end
// (another program holding a write transaction throughout): said, and the run
// fails; once that program lets go, nothing acknowledged as saved is missing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/store.h"
#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

namespace fs = std::filesystem;

int Lines(const std::string& text, const std::string& word) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(word) != std::string::npos;
    return n;
}

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, false);
}

class UnwritableSave : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/paddock-unwritable-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        saves = root / "saves";
        auto r = OpenStore(saves.string());
        ASSERT_TRUE(r.store) << r.error;
        r.store->SetInt("CurrentCoinCollected", 7);
    }
    void TearDown() override {
        chmod(saves.c_str(), 0700);
        fs::remove_all(root);
    }
    fs::path root, saves;
};

// Every file of a folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return out;
}

TEST_F(UnwritableSave, AReadOnlyFolderIsSaidOncePlayedInMemoryAndLeftAlone) {
    std::ofstream(saves / "events.jsonl") << "{\"t\": 0, \"event\": \"Earlier\"}\n";
    chmod(saves.c_str(), 0500);
    const auto before = Files(saves);
    int status = 0;
    std::string err;
    const fs::path dump = root / "dump.json";
    RunGame({"sim", "--save", saves.string(), "--seconds", "3", "--dump", dump.string()}, &status, &err);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(Lines(err, "read-only"), 1) << err;
    EXPECT_EQ(ReadJson(dump)["cash"], 7) << "the saved progress is read";
    EXPECT_EQ(Files(saves), before) << "nothing in the folder may change, its event log included";
    chmod(saves.c_str(), 0700);
    auto r = OpenStore(saves.string());
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_FALSE(r.store->HasKey("CurrentCareerPP")) << "nothing was written";
}

TEST_F(UnwritableSave, ValuesNotWrittenByTheEndFailTheRunAndAreKeptOnceReleased) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((saves / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int status = 0;
    std::string err;
    RunGame({"sim", "--save", saves.string(), "--seconds", "3"}, &status, &err);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(Lines(err, "locked"), 2) << "once when it happened, once at the end: " << err;
    EXPECT_EQ(Lines(err, "progress not saved"), 1) << err;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Released: the next run saves again and what it acknowledged is there.
    RunGame({"sim", "--save", saves.string(), "--seconds", "3"}, &status, &err);
    EXPECT_EQ(status, 0) << err;
    auto r = OpenStore(saves.string());
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_EQ(r.store->GetInt("CurrentCoinCollected"), 7);
    EXPECT_EQ(r.store->GetInt("CurrentCareerPP", -1), 0);
}

}  // namespace
}  // namespace pd::testing
