/*
 * Exercises settings storage and the service backends through real files in throwaway directories
 * and through captured log lines. The settings tests write, damage and reload settings.json, then
 * look at the returned values, the bytes on disk and the log, with the usage key coming from the
 * file or from the environment. The service tests drive a local backend, which appends events to a
 * file, and a memory backend, which keeps them in a list. Social state outlives a Services object,
 * so its fixture resets it around each test. Helper objects undo their changes to the disk and
 * environment when their scope ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for one scope. Objects that use the directory are declared after it, so
// they are destroyed before it is removed.
struct TempDir {
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "paddock-services-XXXXXX").string();
        // mkdtemp replaces the X characters in place and returns a pointer to the same buffer. It
        // therefore needs a writable string, and the result is copied into path before tmpl goes
        // away.
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // With an error code remove_all reports failure instead of throwing, which matters inside
        // a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// Sets (or clears) an environment variable for one scope.
struct ScopedEnv {
    // Keeps only the pointer to the name, so the name must outlive the object; the callers pass
    // literals. The old value is copied before the variable changes, because the pointer from
    // getenv may not survive that.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // An empty old_ means the variable did not exist, so it is removed again. A variable that
    // existed with an empty value is put back as empty.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    const char* name_;
    std::optional<std::string> old_;
};

// Binary mode keeps the bytes as they are, which the comparison with damaged files needs. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Made up at run time so no credential-looking literal sits in the tree.
std::string FakeKey(const char* tag) { return std::string(tag) + "-" + std::to_string(getpid()) + "-a1b2c3"; }

// The comparison adds 1 for an error line and 0 for any other.
int ErrorLines(const pd::LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines) n += l.level == pd::LogLevel::Error;
    return n;
}

// Matches on the prefix alone, so the tests do not depend on what follows it in the name of the
// file set aside.
std::vector<std::string> DamagedSettings(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("settings.json.damaged-")) out.push_back(e.path().string());
    return out;
}

}  // namespace

// ---- settings ---------------------------------------------------------------

TEST(Settings, MissingFileIsCreatedWithDefaultsAndSavesRoundTrip) {
    TempDir dir;
    // A key in the tester's own environment would win over the file and break the check for an
    // empty key.
    ScopedEnv noKey("PADDOCK_USAGE_KEY", std::nullopt);
    pd::LogCapture capture;
    // The saves directory does not exist yet, so loading has to create it as well as the file.
    pd::Settings s = pd::LoadSettings(dir.path + "/saves");
    EXPECT_TRUE(s.haptics);
    EXPECT_EQ(s.usageKey, "");
    std::string file = dir.path + "/saves/settings.json";
    // The last argument turns exceptions off. Text that does not parse gives a discarded value,
    // which then fails the comparison instead of ending the test with a throw.
    auto j = nlohmann::json::parse(ReadAll(file), nullptr, false);
    EXPECT_EQ(j, nlohmann::json({{"haptics", true}, {"sound", true}, {"music", true}, {"usageKey", ""}}));
    struct stat st {};
    stat(file.c_str(), &st);
    // The mask keeps only the permission bits. 0600 lets the owner alone read and write, since the
    // file can hold a key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ErrorLines(capture), 0) << capture.All();

    // sound stays true while its neighbours change, which shows that the switches are stored
    // separately.
    s.haptics = false;
    s.music = false;
    s.usageKey = FakeKey("file");
    ASSERT_TRUE(pd::SaveSettings(dir.path + "/saves", s));
    pd::Settings back = pd::LoadSettings(dir.path + "/saves");
    EXPECT_FALSE(back.haptics);
    EXPECT_TRUE(back.sound);
    EXPECT_FALSE(back.music);
    EXPECT_EQ(back.usageKey, s.usageKey);
}

TEST(Settings, DamagedFileIsReportedKeptAsideAndReplacedWithDefaults) {
    ScopedEnv noKey("PADDOCK_USAGE_KEY", std::nullopt);
    const std::string key = FakeKey("leak");
    struct Case {
        const char* name;
        // A std::string because the last case starts with a zero byte, which would end a C string
        // at once. That case also gives its length of 3 for the same reason.
        std::string text;
    };
    // One bad field discards the whole file. In the sound case haptics is false and the key is
    // valid, yet the load must return haptics true and an empty key.
    const Case cases[] = {
        {"not JSON", "{\"haptics\": tr"},
        {"not an object", "[true, \"" + key + "\"]"},
        {"haptics of the wrong type", "{\"haptics\": \"yes\", \"usageKey\": \"" + key + "\"}"},
        {"key of the wrong type", "{\"haptics\": false, \"usageKey\": 12}"},
        {"sound of the wrong type", "{\"haptics\": false, \"sound\": 0, \"usageKey\": \"" + key + "\"}"},
        {"binary junk", std::string("\x00\xff\x13", 3) + key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path + "/settings.json", std::ios::binary) << c.text;
        pd::LogCapture capture;
        pd::Settings s = pd::LoadSettings(dir.path);
        EXPECT_TRUE(s.haptics);
        EXPECT_EQ(s.usageKey, "");
        // Exactly one line, so the damage is reported once and replacing the file adds no further
        // messages.
        ASSERT_EQ(capture.lines.size(), 1u) << capture.All();
        EXPECT_EQ(capture.lines[0].level, pd::LogLevel::Error);
        EXPECT_NE(capture.lines[0].text.find("damaged"), std::string::npos) << capture.lines[0].text;
        EXPECT_EQ(capture.All().find(key), std::string::npos) << "the key leaked into the log";
        auto aside = DamagedSettings(dir.path);
        ASSERT_EQ(aside.size(), 1u);
        // The file set aside must match the damaged input byte for byte, so nothing the user had
        // is lost.
        EXPECT_EQ(ReadAll(aside[0]), c.text);
        auto j = nlohmann::json::parse(ReadAll(dir.path + "/settings.json"), nullptr, false);
        EXPECT_EQ(j, nlohmann::json({{"haptics", true}, {"sound", true}, {"music", true}, {"usageKey", ""}}));
    }
}

// The key from the environment wins, is not copied into the file, and no path
// through settings or services writes either key to the log.
TEST(Settings, EnvironmentKeyWinsAndNoKeyIsEverLogged) {
    TempDir dir;
    const std::string fileKey = FakeKey("file"), envKey = FakeKey("env");
    pd::LogCapture capture;
    {
        // The variable is cleared only in this block, so that fileKey is stored as the file's own
        // key. It must be restored before envKey is set below.
        ScopedEnv noKey("PADDOCK_USAGE_KEY", std::nullopt);
        pd::Settings s = pd::LoadSettings(dir.path);
        s.usageKey = fileKey;
        ASSERT_TRUE(pd::SaveSettings(dir.path, s));
    }
    ScopedEnv env("PADDOCK_USAGE_KEY", envKey);
    pd::Settings s = pd::LoadSettings(dir.path);
    EXPECT_EQ(s.usageKey, envKey);
    // s now holds the key from the environment. Saving it must update haptics but leave the file's
    // own key in place, which the two searches on the saved text confirm.
    s.haptics = false;
    ASSERT_TRUE(pd::SaveSettings(dir.path, s));
    std::string onDisk = ReadAll(dir.path + "/settings.json");
    EXPECT_NE(onDisk.find(fileKey), std::string::npos);
    EXPECT_EQ(onDisk.find(envKey), std::string::npos) << "the environment's key was written to disk";

    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types and could not share one braced list otherwise.
    for (auto make : {+[](const std::string& d) { return pd::MakeLocalServices(d, nullptr); },
                      +[](const std::string&) { return pd::MakeMemoryServices(nullptr); }}) {
        pd::Services services = make(dir.path);
        // Logging is switched on before Build receives the key, so a backend that printed its
        // arguments would be caught by the capture.
        EXPECT_TRUE(services.usage->WithCrashReporting(true).WithLogEnabled(true).WithLogLevel(3).Build(s.usageKey));
    }
    // A damaged file holding the key is reported without it.
    std::ofstream(dir.path + "/settings.json") << "{\"haptics\": 1, \"usageKey\": \"" << fileKey << "\"}";
    // haptics is 1 and not a boolean, so the file counts as damaged. The environment key is still
    // set, which puts both keys within reach of the message.
    pd::LoadSettings(dir.path);
    EXPECT_TRUE(capture.Contains("damaged"));
    EXPECT_FALSE(capture.Contains(fileKey)) << capture.All();
    EXPECT_FALSE(capture.Contains(envKey)) << capture.All();
}

// ---- services ---------------------------------------------------------------

TEST(Services, LocalAnalyticsAppendsOneJsonLinePerEventWithGameTime) {
    TempDir dir;
    double now = 0;
    // Captures now by reference, so the test moves time forward just by assigning to it.
    auto clock = [&] { return now; };
    {
        // The block ends the first backend before a second one opens the same file.
        pd::Services s = pd::MakeLocalServices(dir.path, clock);
        s.analytics->Initialize();
        now = 1.5;
        s.analytics->DesignEvent("park:open");
        now = 62.25;
        s.analytics->DesignEvent("dino \"rex\" hatched");
    }
    pd::Services again = pd::MakeLocalServices(dir.path, clock);  // appends, never truncates
    // Set after the second backend was made at 62.25. The event must carry 100, so the clock is
    // read when an event is recorded and not when the backend is built.
    now = 100;
    again.analytics->DesignEvent("coins:collect");

    auto lines = Lines(dir.path + "/events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    // The first line is compared as text to pin the exact layout. The loop then parses every line,
    // which also proves that the quotes inside a name were escaped.
    EXPECT_EQ(lines[0], R"({"t": 1.5, "event": "park:open"})");
    const std::pair<double, const char*> want[] = {
        {1.5, "park:open"}, {62.25, "dino \"rex\" hatched"}, {100.0, "coins:collect"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        auto j = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_TRUE(j.is_object()) << lines[i];
        EXPECT_EQ(j["t"], want[i].first);
        EXPECT_EQ(j["event"], want[i].second);
    }
    // The local backend writes to the file only; the recorded list belongs to the memory backend.
    EXPECT_TRUE(again.RecordedEvents().empty());
}

TEST(Services, UnwritableEventsFileIsLoggedOnceAndNotFatal) {
    TempDir dir;
    fs::create_directory(dir.path + "/events.jsonl");  // in the way of the file
    pd::LogCapture capture;
    pd::Services s = pd::MakeLocalServices(dir.path, [] { return 0.0; });
    s.analytics->Initialize();
    // Six calls could fail here, counting Initialize, but together they may log only one error.
    for (int i = 0; i < 5; ++i) s.analytics->DesignEvent("tick");
    EXPECT_EQ(ErrorLines(capture), 1) << capture.All();
    EXPECT_TRUE(capture.Contains("events.jsonl"));
}

TEST(Services, MemoryAnalyticsRecordsNamesInOrder) {
    pd::Services s = pd::MakeMemoryServices([] { return 0.0; });
    s.analytics->Initialize();
    // The repeated name must appear twice, so the list is a sequence and not a set.
    for (const char* e : {"b", "a", "b"}) s.analytics->DesignEvent(e);
    EXPECT_EQ(s.RecordedEvents(), (std::vector<std::string>{"b", "a", "b"}));
    s.attribution->Start();
    EXPECT_TRUE(s.attribution->Started());
    EXPECT_FALSE(s.usage->Build("")) << "no key, no usage analytics";
    // The refused Build does not use up the object: options can still be set on it and the next
    // Build succeeds.
    s.usage->WithMessaging(true).WithPerformanceMetrics(pd::PerformanceMetrics::All);
    EXPECT_TRUE(s.usage->Build("k"));
    EXPECT_TRUE(s.usage->Options().messaging);
    EXPECT_EQ(s.usage->Options().performance, pd::PerformanceMetrics::All);
}

class SocialBackend : public ::testing::TestWithParam<const char*> {
protected:
    pd::Services Make() {
        // Any parameter other than "local" selects the memory backend.
        return std::string(GetParam()) == "local" ? pd::MakeLocalServices(dir.path, nullptr)
                                                  : pd::MakeMemoryServices(nullptr);
    }
    // Social state is shared across the process. It is reset before a test in case something left
    // it initialised, and after it so that later tests start clean.
    void SetUp() override { pd::ResetSocialForTests(); }
    void TearDown() override { pd::ResetSocialForTests(); }
    TempDir dir;
};

// Init only queues its report and Pump delivers it, so completed goes 0, 1, stays 1 on the second
// Pump, and reaches 2 after the second Init and Pump.
TEST_P(SocialBackend, ReportsOnTheNextFrameAndStaysUpAcrossSceneReloads) {
    int completed = 0;
    {
        pd::Services scene = Make();
        EXPECT_FALSE(scene.social->IsInitialized());
        scene.social->Init([&] { ++completed; }, [](bool) {});
        EXPECT_EQ(completed, 0) << "never from inside Init";
        EXPECT_FALSE(scene.social->IsInitialized());
        scene.Pump();
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(scene.social->IsInitialized());
        scene.Pump();
        EXPECT_EQ(completed, 1) << "reported once";
        scene.social->ActivateApp();
    }
    pd::Services reloaded = Make();
    // A new Services object is initialised from the start because the state outlived the one
    // destroyed above. Calling Init again is still allowed and reports once more.
    EXPECT_TRUE(reloaded.social->IsInitialized());
    reloaded.social->Init([&] { ++completed; }, nullptr);
    EXPECT_EQ(completed, 1);
    reloaded.Pump();
    EXPECT_EQ(completed, 2);
}

// Runs each test of the fixture twice, once per backend name.
INSTANTIATE_TEST_SUITE_P(Services, SocialBackend, ::testing::Values("local", "memory"));

TEST(Services, EventLogReadsBackEveryTextPastTheRoomSetAside) {
    pd::EventLog log(2, 4);  // room for two short texts: the rest grows the buffers
    // Empty texts at both ends check that an entry without characters still counts as one, and the
    // text of 300 characters outgrows the room set aside.
    const std::vector<std::string> texts = {"", "ObjectDroped:Pen Raptor", "a", std::string(300, 'x'), ""};
    for (const auto& t : texts) log.push_back(t);
    EXPECT_EQ(log, texts);
    // Dropping the first and last entries checks that iterators can be moved in both directions
    // and still give the right texts.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end() - 1),
              std::vector<std::string>(texts.begin() + 1, texts.end() - 1));
    log.clear();
    EXPECT_TRUE(log.empty());
    // Written after clear, so back must find the new text and not something left from the earlier
    // entries.
    log.push_back("b");
    EXPECT_EQ(log.back(), "b");
}
