// paddock-game's command line run in-process: bad input gives one line and
// the documented exit status, each command's --help names exactly what it
// takes, and the files a run writes at its end are never left half written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/run_setup.h"
#include "app/headless/runner.h"
#include "platform/services.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = 0;
    std::string err;
};

Outcome RunGame(const std::vector<std::string>& args, bool play = false) {
    ResetSocialForTests();
    testing::internal::CaptureStderr();
    Outcome o;
    o.status = app::RunSim(args, play);
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// A scratch folder of the test's own, gone at the end.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("paddock-cli-" + std::to_string(getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

constexpr const char* kDrive = "content/levels/test_drive.json";

TEST(CommandLine, BadInputGivesOneLineAndItsExitStatus) {
    Scratch s;
    const std::string noLevel = s.Write("gone.json", R"({"level": "content/levels/gone.json", "input": []})");
    const std::string script = s.Write("drive.json", R"([{"t": 0, "stick": [0, 1]}])");
    struct Case {
        std::vector<std::string> args;
        bool play;
        int status;
        std::string says;
    } cases[] = {
        {{"--seconds", "soon"}, false, 2, "--seconds needs a number of seconds from 0 to 1000000000"},
        {{"--seconds", "1e17"}, false, 2, "from 0 to 1000000000"},  // once ran no frame and said nothing
        {{"--seconds", "1000000001"}, true, 2, "from 0 to 1000000000"},
        {{"--seconds", "-1"}, false, 2, "from 0 to 1000000000"},
        {{"--seconds"}, false, 2, "--seconds needs"},
        {{"--seed", "x"}, false, 2, "--seed needs a whole number"},
        {{"--bogus"}, false, 2, "unknown option \"--bogus\""},
        {{"--out", "x.png"}, false, 2, "--out is not an option of sim"},
        {{"--size", "100x100"}, true, 2, "--size is not an option of play"},
        {{"--verify"}, false, 2, "--verify needs an --input script"},
        {{"--input", script, "--verify"}, false, 2, "--verify needs an --input script with recorded hashes"},
        {{"--autoplay", "--input", script}, false, 2, "leave out --input"},
        {{"--level", "content/levels/no-such-level.json"}, false, 2, "content/levels/no-such-level.json"},
        // A script's level is the repository's, wherever the run starts from.
        {{"--input", noLevel}, false, 2, "paddock: content/levels/gone.json: cannot be read"},
        {{"--level", kDrive, "--seconds", "0.1", "--dump", "/dev/full"}, false, 1, "cannot write /dev/full"},
        {{"--level", kDrive, "--seconds", "0.1", "--record", "/dev/full"}, false, 1, "cannot write /dev/full"},
        {{"--level", kDrive, "--seconds", "0.1", "--dump", s.dir.string()}, false, 1, "Is a directory"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunGame(c.args, c.play);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(o.status, c.status) << shown << o.err;
        EXPECT_EQ(Lines(o.err), 1u) << shown << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << shown << o.err;
    }
}

// Every option a command's usage names is one it accepts; every other
// documented option is refused by name.
TEST(CommandLine, EachCommandsHelpNamesExactlyWhatItTakes) {
    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> all;
    for (app::Command c : {app::Command::Sim, app::Command::Play, app::Command::Shot}) {
        const std::string usage = app::UsageText(c);
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) all.insert(it->str());
    }
    for (app::Command c : {app::Command::Sim, app::Command::Play, app::Command::Shot}) {
        const std::string usage = app::UsageText(c);
        EXPECT_NE(usage.find("1000000000"), std::string::npos) << "the largest --seconds";
        for (const std::string& name : all) {
            const bool listed = std::regex_search(usage, std::regex(name + "([^a-z-]|$)"));
            app::RunOptions o;
            std::string err;
            app::ParseRunOptions({name}, c, o, &err);
            const bool refused = err.find(name + " is not an option") != std::string::npos;
            EXPECT_EQ(listed, !refused) << name << " in " << usage << err;
        }
    }
}

// A dump or recording that cannot be written whole leaves the file that was
// there as it was, and no half-written file beside it.
TEST(CommandLine, AFailedWriteLeavesTheOldFileWhole) {
    Scratch s;
    const std::string old(100, 'x');
    for (const char* option : {"--dump", "--record"}) {
        const std::string file = s.Write("out.json", old);
        struct rlimit was;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        struct rlimit small = was;
        small.rlim_cur = 200;  // smaller than the dump or recording: the write fails part way
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Outcome o = RunGame({"--level", kDrive, "--seconds", "3", option, file});
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(o.status, 1) << option << o.err;
        EXPECT_EQ(Lines(o.err), 1u) << o.err;
        EXPECT_NE(o.err.find("cannot write " + file), std::string::npos) << o.err;
        std::stringstream now;
        now << std::ifstream(file).rdbuf();
        EXPECT_EQ(now.str(), old) << option;
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1) << "a temp file left";
    }
}

// The start-up scene hands over to build index 1: when there is none, or
// its file is missing, the run fails as a content error, said once.
TEST(CommandLine, ALevelTheStartUpSceneCannotLoadIsAContentErrorSaidOnce) {
    Scratch s;
    const fs::path root = s.dir / "repo";
    fs::create_directories(root);
    fs::copy(fs::path(PADDOCK_SOURCE_DIR) / "tests/fixtures/flow/content", root / "content",
             fs::copy_options::recursive);
    const char* was = std::getenv("PADDOCK_ROOT");
    const std::string previous = was ? was : "";
    setenv("PADDOCK_ROOT", root.c_str(), 1);
    struct Case {
        nlohmann::json scenes;
        std::string says;
    } cases[] = {
        {nlohmann::json::array({"content/levels/startup.json"}), "content/build.json: no scene at build index 1"},
        {nlohmann::json::array({"content/levels/startup.json", "content/levels/missing.json"}),
         "content/levels/missing.json"},
    };
    for (const Case& c : cases) {
        std::ofstream(root / "content/build.json") << nlohmann::json({{"scenes", c.scenes}}).dump();
        const Outcome o = RunGame({"--seconds", "3"});
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(Lines(o.err), 1u) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    if (was) setenv("PADDOCK_ROOT", previous.c_str(), 1);
    else unsetenv("PADDOCK_ROOT");
}

}  // namespace
}  // namespace pd
