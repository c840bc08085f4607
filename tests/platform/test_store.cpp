/*
 * Checks that a key-value store for ints, floats and strings gives back what was put in, first in
 * tests that run against each backend and then, off the browser, against the SQLite files on disk.
 * The desktop tests share a pattern: open a store in a fresh temporary directory, write, close it,
 * alter the files or their surroundings from outside, then open again and compare values, log
 * lines and file modes. Closing before the next open matters, because a directory held by one
 * store is refused to a second. Steps that would spoil the test process, such as a file-size limit
 * or a changed umask, run in a forked child that answers through its exit code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "tests/common/alloc_count.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/common/sqlite_check.h"
#endif

namespace fs = std::filesystem;
using pd::Store;
using pd::StoreEntry;
using pd::StoreValue;

namespace {

// A fresh directory under the temp dir, removed afterwards.
struct TempDir {
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer; the
    // pointer it returns is copied into path before tmpl goes away.
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "paddock-store-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    // Entries can't be removed from a directory its owner may not write, so the owner bits come
    // back first. That covers the top directory only: a test that locks a folder below it must
    // unlock it itself. The error_code forms keep a failed cleanup from throwing out of the
    // destructor.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string path;
};

// memcpy, not std::bit_cast: the browser toolchain's library lacks it.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values that tend to break a store: extremes, negative zero, text with a NUL and non-ASCII.
const std::vector<StoreEntry>& Samples() {
    // Built once, so the returned reference stays good for the whole run. Keys must stay unique,
    // since a test compares the number of stored entries with the size of this list. The text with
    // a NUL gives its length, 3, because the plain constructor would stop after the "a".
    static const std::vector<StoreEntry> samples = {
        {"int.max", std::numeric_limits<int32_t>::max()},
        {"int.min", std::numeric_limits<int32_t>::min()},
        {"int.zero", 0},
        {"float.tenth", 0.1f},
        {"float.negzero", -0.0f},
        {"float.huge", std::numeric_limits<float>::max()},
        {"float.tiny", std::numeric_limits<float>::denorm_min()},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"str.empty", std::string()},
        {"str.nul", std::string("a\0b", 3)},
        {"str.unicode", std::string("T-Rex \xc3\xa9t\xc3\xa9 \xf0\x9f\xa6\x96")},
        {"", std::string("empty key")},
    };
    return samples;
}

// An ASSERT that fails in here returns from the lambda only, so the caller carries on with the
// next entry and the failure is still recorded.
void Put(Store& s, const StoreEntry& e) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // T has to be the decayed type: v is a const reference, and comparing that with
            // int32_t would match none of the three branches and silently store nothing.
            if constexpr (std::is_same_v<T, int32_t>) {
                ASSERT_TRUE(s.SetInt(e.key, v));
            }
            if constexpr (std::is_same_v<T, float>) {
                ASSERT_TRUE(s.SetFloat(e.key, v));
            }
            if constexpr (std::is_same_v<T, std::string>) {
                ASSERT_TRUE(s.SetString(e.key, v));
            }
        },
        e.value);
}

// Reads back each typed value and checks the other two types give the caller's default.
void ExpectHolds(const Store& s, const StoreEntry& e) {
    // The defaults 7, 7.f and "x" are held by none of the samples, so a read that wrongly falls
    // back can't pass for a stored value. The key "int.zero" shows the difference: a held 0 must
    // come back as 0, not 7.
    SCOPED_TRACE("key '" + e.key + "'");
    EXPECT_TRUE(s.HasKey(e.key));
    if (auto* i = std::get_if<int32_t>(&e.value)) EXPECT_EQ(s.GetInt(e.key, 7), *i);
    else EXPECT_EQ(s.GetInt(e.key, 7), 7);
    // Compared by bits because NaN never equals itself, and because -0.0f == 0.0f would hide a
    // lost sign.
    if (auto* f = std::get_if<float>(&e.value)) EXPECT_TRUE(SameBits(s.GetFloat(e.key, 7.f), *f));
    else EXPECT_EQ(s.GetFloat(e.key, 7.f), 7.f);
    if (auto* t = std::get_if<std::string>(&e.value)) EXPECT_EQ(s.GetString(e.key, "x"), *t);
    else EXPECT_EQ(s.GetString(e.key, "x"), "x");
}

// Takes its argument by value so that the shared sample list is left in its own order. Keys
// compare by bytes, which puts the empty key first.
std::vector<StoreEntry> Sorted(std::vector<StoreEntry> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return v;
}

}  // namespace

TEST(StoreEncoding, EveryValueSurvivesTextAndJunkIsRejected) {
    for (const auto& e : Samples()) {
        auto back = pd::DecodeStoreValue(pd::EncodeStoreValue(e.value));
        ASSERT_TRUE(back.has_value()) << e.key;
        // The type is checked first and stops the test on a mismatch, so the std::get below can't
        // throw.
        ASSERT_EQ(back->index(), e.value.index()) << e.key;
        if (auto* f = std::get_if<float>(&e.value)) EXPECT_TRUE(SameBits(std::get<float>(*back), *f)) << e.key;
        else EXPECT_EQ(*back, e.value) << e.key;
    }
    // In turn: nothing at all, a type letter with no colon, an unknown type, no digits, trailing
    // letters, a number past the int32 limit of 2147483647, and the same missing and trailing
    // cases for floats.
    for (const char* junk : {"", "i", "x:1", "i:", "i:12a", "i:99999999999", "f:", "f:1.5z"})
        EXPECT_FALSE(pd::DecodeStoreValue(junk).has_value()) << junk;
}

// Each row drops the source that won before it. The command line and PADDOCK_SAVE_DIR are taken as
// they stand, while XDG_DATA_HOME gets "/paddock" added and HOME gets "/.local/share/paddock". An
// empty variable counts as unset, a relative XDG path is passed over, and with no source left the
// answer is nullopt.
TEST(SaveDir, CommandLineThenEnvironmentThenXdgThenHome) {
    struct Case {
        std::optional<std::string> cli;
        const char *save, *xdg, *home;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"/cli", "/env", "/xdg", "/home/u", "/cli"},
        {std::nullopt, "/env", "/xdg", "/home/u", "/env"},
        {std::nullopt, "", "/xdg", "/home/u", "/xdg/paddock"},
        {std::nullopt, nullptr, "relative", "/home/u", "/home/u/.local/share/paddock"},
        {std::nullopt, nullptr, nullptr, "/home/u", "/home/u/.local/share/paddock"},
        {std::nullopt, nullptr, nullptr, nullptr, std::nullopt},
    };
    // A null value removes the variable while "" leaves it set but empty; the rows need both.
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    // The environment belongs to the whole process, so the old values are put back after the loop.
    // They are copied into strings because setenv may invalidate what getenv returned. The loop
    // uses EXPECT, not ASSERT, so a failing row can't skip the restore.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* n : {"PADDOCK_SAVE_DIR", "XDG_DATA_HOME", "HOME"})
        saved[n] = getenv(n) ? std::optional<std::string>(getenv(n)) : std::nullopt;
    for (const auto& c : cases) {
        set("PADDOCK_SAVE_DIR", c.save);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(pd::ResolveSaveDir(c.cli), c.want) << (c.cli ? *c.cli : "(no cli)");
    }
    for (auto& [n, v] : saved) set(n.c_str(), v ? v->c_str() : nullptr);

    // The first number passed below is argc, which counts the program name. A trailing "--save"
    // with nothing after it gives nullopt and must not read past the end of the array.
    const char* spaced[] = {"game", "--seed", "3", "--save", "/a"};
    const char* joined[] = {"game", "--save=/b"};
    const char* none[] = {"game", "--save"};
    EXPECT_EQ(pd::SaveDirFromArgs(5, spaced), "/a");
    EXPECT_EQ(pd::SaveDirFromArgs(2, joined), "/b");
    EXPECT_EQ(pd::SaveDirFromArgs(2, none), std::nullopt);
}

// ---- behaviour every backend shares ---------------------------------------

class StoreBackend : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { store = Open(); }
    // Any parameter other than "memory" goes through OpenStore on this test's own directory. The
    // check is an EXPECT because ASSERT can't be used in a function that returns a value.
    std::unique_ptr<Store> Open() {
        if (GetParam() == "memory") return std::make_unique<pd::MemoryStore>();
        auto r = pd::OpenStore(dir.path);
        EXPECT_TRUE(r.store) << r.error;
        return std::move(r.store);
    }
    // Declared before store so that it is destroyed after it: the store closes while its directory
    // still exists.
    TempDir dir;
    std::unique_ptr<Store> store;
};

TEST_P(StoreBackend, TypedValuesReadBackAndOtherTypesGiveTheDefault) {
    // Everything is written before anything is read, so a write that disturbs another key shows
    // up.
    for (const auto& e : Samples()) Put(*store, e);
    for (const auto& e : Samples()) ExpectHolds(*store, e);
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing", -3), -3);
    EXPECT_EQ(store->GetString("missing", "dflt"), "dflt");
    auto entries = store->Entries();
    ASSERT_EQ(entries.size(), Samples().size());
    // Entries must come out in key order, so the samples are sorted to match. Only key and type
    // are compared here: ExpectHolds has already checked the values, and a plain comparison would
    // fail on NaN.
    auto want = Sorted(Samples());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, want[i].key);
        EXPECT_EQ(entries[i].value.index(), want[i].value.index());
    }
}

TEST_P(StoreBackend, OverwriteDeleteAndDeleteAll) {
    ASSERT_TRUE(store->SetInt("coins", 5));
    ASSERT_TRUE(store->SetString("coins", "many"));  // a new type replaces the old one
    // The int 5 must be gone, not hidden behind the string, so asking for an int gives the default
    // -1.
    EXPECT_EQ(store->GetInt("coins", -1), -1);
    EXPECT_EQ(store->GetString("coins"), "many");
    ASSERT_TRUE(store->SetFloat("volume", 0.5f));

    EXPECT_TRUE(store->DeleteKey("coins"));
    // Deleting a key that was never there counts as success.
    EXPECT_TRUE(store->DeleteKey("never-set"));
    EXPECT_FALSE(store->HasKey("coins"));
    EXPECT_EQ(store->GetString("coins", "gone"), "gone");
    EXPECT_EQ(store->Entries(), (std::vector<StoreEntry>{{"volume", 0.5f}}));

    EXPECT_TRUE(store->DeleteAll());
    EXPECT_TRUE(store->Entries().empty());
    // DeleteAll empties the store without closing it, so the next write must work as usual.
    ASSERT_TRUE(store->SetInt("after", 1));
    EXPECT_EQ(store->GetInt("after"), 1);
}

// Keys of every length come and go, past the room made up front and through
// the packing of erased keys' text; the store reads like a plain sorted map.
TEST_P(StoreBackend, ManyKeysComeAndGoAndReadBackSorted) {
    // Gets the same sets and deletes as the store, and so says what the store should hold at the
    // end.
    std::map<std::string, int32_t> model;
    // The fixed seed gives the same run of operations for each backend and each run, so a failure
    // can be repeated.
    pd::Random rng(7);
    auto keyOf = [](int n) {
        return n % 3 == 0 ? "k" + std::to_string(n) : "BuildingNumber" + std::to_string(n) + "CurrentItemCountPaint";
    };
    for (int op = 0; op < 1500; ++op) {
        const std::string key = keyOf(rng.Range(0, 700));
        if (rng.Range(0, 3) == 0) {
            // The random key may not be present, which must still return true; erasing it from the
            // model is then a no-op too.
            ASSERT_TRUE(store->DeleteKey(key));
            model.erase(key);
        } else {
            ASSERT_TRUE(store->SetInt(key, op));
            model[key] = op;
        }
        if (op == 900) {
            // Most keys go, so most of the key text is unused before new keys come.
            for (int n = 0; n < 700; n += 1)
                if (n % 5 != 0) {
                    // Four numbers in five are deleted, 560 of the 700, leaving only multiples of
                    // 5 that were present. The 599 operations after this one then add keys again.
                    ASSERT_TRUE(store->DeleteKey(keyOf(n)));
                    model.erase(keyOf(n));
                }
        }
    }
    // std::map walks its keys in byte order, the order Entries must use, so the two lists can be
    // compared whole.
    std::vector<StoreEntry> want;
    for (const auto& [k, v] : model) want.push_back({k, v});
    EXPECT_EQ(store->Entries(), want);
    EXPECT_EQ(store->KeyCount(), model.size());
    for (const auto& [k, v] : model) EXPECT_EQ(store->GetInt(k, -1), v) << k;
    // 701 lies above the numbers drawn, so this key was never written.
    EXPECT_FALSE(store->HasKey(keyOf(701)));
}

// A level saving a key for the first time in play (a tour seen, a pile's
// count) allocates nothing while the store has room; nor does saving it again.
TEST_P(StoreBackend, AFirstWriteOfANewKeyAllocatesNothing) {
    // The key strings are made before the count starts, since building them allocates too.
    std::vector<std::string> keys;
    for (int n = 0; n < 200; ++n) keys.push_back("Building" + std::to_string(n) + "CurrentItemCountPigment");
    bool saved = true;
    const long before = pd_test_allocations();
    // The store call stands to the left of && so that it still runs after an earlier write has
    // failed. Results are gathered in one flag and checked only after the count is taken, keeping
    // the test's own reporting out of it.
    for (size_t n = 0; n < keys.size(); ++n) saved = store->SetInt(keys[n], static_cast<int32_t>(n)) && saved;
    // The second pass changes each key from int to float, so replacing a value with another type
    // must not allocate either, and the key count stays at 200.
    for (const std::string& k : keys) saved = store->SetFloat(k, 0.5f) && saved;
    const long made = pd_test_allocations() - before;
    EXPECT_TRUE(saved);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(store->KeyCount(), keys.size());
}

#ifdef __EMSCRIPTEN__
// "web" is localStorage (a stand-in under node); its own tests are in test_store_web.cpp.
INSTANTIATE_TEST_SUITE_P(Store, StoreBackend, ::testing::Values("memory", "web"));
#else
INSTANTIATE_TEST_SUITE_P(Store, StoreBackend, ::testing::Values("memory", "sqlite"));

// ---- the desktop store on disk --------------------------------------------

namespace {

using pd::testing::IntegrityCheck;

std::string Prefs(const TempDir& d) { return d.path + "/prefs.sqlite"; }

// The -wal and -shm files that may lie beside a copy are skipped, so one damaged store counts as
// one.
std::vector<std::string> DamagedCopies(const TempDir& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d.path))
        if (e.path().filename().string().starts_with("prefs.sqlite.damaged-") && !e.path().string().ends_with("-wal") &&
            !e.path().string().ends_with("-shm"))
            out.push_back(e.path().string());
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// this returns.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `body` in a forked child and returns its exit code (-1 when it died).
int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    // _exit runs no static destructors or exit handlers and flushes no stdio buffers copied from
    // the parent. Objects the parent owns, such as its TempDir, are therefore not torn down by the
    // child. Failed checks in the child would not reach the parent's results, so body must report
    // through its return value.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ErrorLines(const pd::LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines) n += l.level == pd::LogLevel::Error;
    return n;
}

}  // namespace

TEST(SqliteStore, ReopenSeesEveryWriteAndFilesArePrivate) {
    TempDir dir;
    // Neither folder exists yet, so OpenStore has to make both, and the mode of each is checked
    // below.
    std::string saves = dir.path + "/nested/saves";
    {
        auto r = pd::OpenStore(saves);
        ASSERT_TRUE(r.store) << r.error;
        for (const auto& e : Samples()) Put(*r.store, e);
        // These changes follow the samples so that the reopened store must show the last state of
        // a key and not merely its first write.
        r.store->DeleteKey("int.zero");
        r.store->SetInt("int.max", 99);
    }
    auto r = pd::OpenStore(saves);
    ASSERT_TRUE(r.store) << r.error;
    for (const auto& e : Samples()) {
        if (e.key == "int.zero") EXPECT_FALSE(r.store->HasKey(e.key));
        else if (e.key == "int.max") EXPECT_EQ(r.store->GetInt(e.key), 99);
        else ExpectHolds(*r.store, e);
    }
    // st starts zeroed, so a missing file reads as mode 0 and fails the comparison.
    auto mode = [](const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir.path + "/nested"), 0700u);
    EXPECT_EQ(mode(saves), 0700u);
    EXPECT_EQ(mode(saves + "/prefs.sqlite"), 0600u);
    // This works only while r is open: SQLite removes the -wal file when the last connection
    // closes cleanly.
    EXPECT_EQ(mode(saves + "/prefs.sqlite-wal"), 0600u);
}

// A child writes keys in a loop, telling us before and after each write; we
// kill it at random points and check nothing acknowledged was lost.
TEST(SqliteStore, SurvivesBeingKilledMidWrite) {
    TempDir dir;
    pd::Random rng(20261223);
    std::map<std::string, int> known;  // what the store held after the previous cut
    const int kKeys = 6;
    for (int cut = 0; cut < 10; ++cut) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Drawn in the parent, so each child gets a different sequence of keys while the choices
        // as a whole repeat from run to run.
        uint64_t seed = rng.NextU32();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto r = pd::OpenStore(dir.path);
            if (!r.store) _exit(2);
            pd::Random pick(seed);
            for (int i = 0; i < 1000000; ++i) {
                // The value is unique across all cuts, so a value read back names the write it
                // came from: cut 3, step 25 gives 3000025. The largest, 9999999, fits an int32.
                std::string kv = "k" + std::to_string(pick.Range(0, kKeys)) + "=" + std::to_string(cut * 1000000 + i);
                std::string before = "writing " + kv + "\n", after = "wrote " + kv + "\n";
                // write goes straight to the pipe with no buffer in the child, so a line already
                // sent outlives the kill.
                if (write(fds[1], before.data(), before.size()) < 0) _exit(3);
                auto eq = kv.find('=');
                r.store->SetInt(kv.substr(0, eq), std::stoi(kv.substr(eq + 1)));
                if (write(fds[1], after.data(), after.size()) < 0) _exit(3);
            }
            _exit(0);
        }
        // The parent must drop its copy of the write end, or the draining read after the kill
        // would never see end of file and would hang.
        close(fds[1]);
        // Cut after a random number of acknowledged lines; the child keeps running meanwhile.
        int stopAfter = rng.Range(1, 400);
        std::string log;
        char buf[4096];
        int lines = 0;
        // Both kinds of line are counted, so the cut may come between a "writing" and its "wrote"
        // as well as after a finished write.
        while (lines < stopAfter) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
            log.append(buf, static_cast<size_t>(n));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that stopped by itself, for example with exit code 2 because the store didn't
        // open, has not tested a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
        // The child went on writing until the signal landed. Those last lines must be read too, or
        // the store would seem to hold values nobody announced.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<size_t>(n));
        close(fds[0]);

        // Starts from the state after the previous cut, because keys this child never wrote must
        // still hold their old values.
        std::map<std::string, int> acked = known;
        // The write announced but not acknowledged when the child died. At most one can be open,
        // since each "wrote" clears it.
        std::optional<std::pair<std::string, int>> inFlight;
        std::istringstream in(log);
        for (std::string word, kv; in >> word >> kv;) {
            auto eq = kv.find('=');
            std::pair<std::string, int> w{kv.substr(0, eq), std::stoi(kv.substr(eq + 1))};
            if (word == "writing") {
                inFlight = w;
            } else {
                acked[w.first] = w.second;
                inFlight.reset();
            }
        }

        // Checked before OpenStore, which sets a damaged file aside and starts a new one.
        EXPECT_EQ(IntegrityCheck(Prefs(dir)), "ok") << "cut " << cut;
        pd::LogCapture capture;
        auto r = pd::OpenStore(dir.path);
        ASSERT_TRUE(r.store) << r.error;
        EXPECT_EQ(ErrorLines(capture), 0) << capture.All();
        // Lies outside the int32 range, so it can't be mistaken for a stored value.
        constexpr int64_t kNothing = INT64_MIN;
        auto show = [](int64_t v) { return v == kNothing ? std::string("nothing") : std::to_string(v); };
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "k" + std::to_string(k);
            int64_t got = r.store->HasKey(key) ? r.store->GetInt(key) : kNothing;
            int64_t ack = acked.count(key) ? acked[key] : kNothing;
            // An unfinished write may have landed or not. If k2 was acknowledged at 3000017 and
            // 3000025 was in flight, either number passes; an older one, or nothing, fails.
            bool ok = got == ack || (inFlight && inFlight->first == key && got == inFlight->second);
            EXPECT_TRUE(ok) << "cut " << cut << " " << key << " holds " << show(got) << ", last acknowledged "
                            << show(ack);
            // Records what was actually found, not what was acknowledged, since an in-flight write
            // that did land is the value the next cut must preserve.
            if (got != kNothing) known[key] = static_cast<int>(got);
        }
    }
}

struct Damage {
    const char* name;
    // Gets the path of prefs.sqlite and is called while no store has it open.
    std::function<void(const std::string& path)> apply;
};

class DamagedPrefs : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPrefs, StartsFreshSaysSoAndKeepsTheBadFile) {
    TempDir dir;
    {
        auto r = pd::OpenStore(dir.path);
        ASSERT_TRUE(r.store) << r.error;
        // Enough rows to span many pages, so a cut lands inside the tree.
        for (int i = 0; i < 400; ++i) r.store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    GetParam().apply(Prefs(dir));
    bool wasDir = fs::is_directory(Prefs(dir));
    // Taken after the damage and before reopening, to prove later that the copy set aside has the
    // same bytes. A directory has no bytes to read, so only its kind is checked.
    std::string bad = wasDir ? std::string() : ReadAll(Prefs(dir));

    pd::LogCapture capture;
    {
        auto r = pd::OpenStore(dir.path);
        ASSERT_TRUE(r.store) << r.error;
        EXPECT_TRUE(r.store->Entries().empty());
        EXPECT_TRUE(r.store->SetInt("fresh", 1));
    }
    // One line in all must say "damaged", be an error and name the copy, so a player can find the
    // old file.
    ASSERT_EQ(capture.lines.size(), 1u) << capture.All();
    EXPECT_EQ(capture.lines[0].level, pd::LogLevel::Error);
    EXPECT_NE(capture.lines[0].text.find("damaged"), std::string::npos) << capture.lines[0].text;
    auto copies = DamagedCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(capture.lines[0].text.find(copies[0]), std::string::npos);
    if (wasDir) EXPECT_TRUE(fs::is_directory(copies[0]));
    else EXPECT_EQ(ReadAll(copies[0]), bad) << "the damaged file must be kept as it was";

    // The fresh store is sound and quiet from now on.
    capture.lines.clear();
    // The write of "fresh" was closed with the scope above, so this open must find it and log
    // nothing more.
    auto r = pd::OpenStore(dir.path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_EQ(r.store->GetInt("fresh"), 1);
    EXPECT_TRUE(capture.lines.empty()) << capture.All();
}

// The cases cover a file cut in half, one shorter than SQLite's 100-byte header, one of the right
// size with wrong contents, and a path that is no file at all. The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Store, DamagedPrefs,
    ::testing::Values(Damage{"Truncated", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
                      Damage{"CutInsideHeader", [](const std::string& p) { fs::resize_file(p, 60); }},
                      Damage{"ZeroFilled",
                             [](const std::string& p) { WriteAll(p, std::string(fs::file_size(p), '\0')); }},
                      Damage{"RandomBytes",
                             [](const std::string& p) {
                                 pd::Random r(5);
                                 std::string bytes(fs::file_size(p), '\0');
                                 for (auto& c : bytes) c = static_cast<char>(r.NextU32());
                                 WriteAll(p, bytes);
                             }},
                      Damage{"DirectoryInItsPlace",
                             [](const std::string& p) {
                                 fs::remove(p);
                                 fs::create_directory(p);
                                 // A file inside makes the directory non-empty, so it can't simply
                                 // be removed with rmdir and has to be moved aside whole.
                                 WriteAll(p + "/stray", "x");
                             }},
                      Damage{"SomeoneElsesDatabase",
                             [](const std::string& p) {
                                 fs::remove(p);
                                 sqlite3* db = nullptr;
                                 sqlite3_open(p.c_str(), &db);
                                 // A valid SQLite file whose prefs table has a different layout:
                                 // being readable as a database is not enough to be accepted as
                                 // this store.
                                 sqlite3_exec(db, "CREATE TABLE prefs(name TEXT)", nullptr, nullptr, nullptr);
                                 sqlite3_close(db);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file holds nothing to rescue, so unlike the zero-filled case it is used in place: one
// line below error level, and no copy set aside.
TEST(SqliteStore, ZeroLengthFileIsAnEmptyStore) {
    TempDir dir;
    WriteAll(Prefs(dir), "");
    pd::LogCapture capture;
    auto r = pd::OpenStore(dir.path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_TRUE(r.store->Entries().empty());
    EXPECT_TRUE(r.store->SetInt("a", 1));
    EXPECT_EQ(ErrorLines(capture), 0) << capture.All();
    ASSERT_EQ(capture.lines.size(), 1u) << "noted once: " << capture.All();
    EXPECT_NE(capture.lines[0].text.find(Prefs(dir) + " is empty"), std::string::npos) << capture.All();
    EXPECT_TRUE(DamagedCopies(dir).empty());
}

TEST(SqliteStore, SecondInstanceOnTheSameDirectoryIsRefused) {
    TempDir dir;
    auto first = pd::OpenStore(dir.path);
    ASSERT_TRUE(first.store) << first.error;
    first.store->SetInt("owner", 1);

    auto second = pd::OpenStore(dir.path);
    EXPECT_FALSE(second.store);
    EXPECT_NE(second.error.find("in use"), std::string::npos) << second.error;
    EXPECT_EQ(second.error.find('\n'), std::string::npos);
    // The child inherits the parent's open store but leaves through _exit, so that store is never
    // closed there. It only tries an open of its own and returns 0 when refused as in use.
    EXPECT_EQ(InChild([&] {
                  auto other = pd::OpenStore(dir.path);
                  return !other.store && other.error.find("in use") != std::string::npos ? 0 : 1;
              }),
              0)
        << "another process must be refused too";

    // Closing the first store must free the directory at once, with its data intact.
    first.store.reset();
    auto later = pd::OpenStore(dir.path);
    ASSERT_TRUE(later.store) << later.error;
    EXPECT_EQ(later.store->GetInt("owner"), 1);
}

struct Unusable {
    const char* name;
    bool needsPermissions;  // root writes anyway
    // When set, prepare has left a store holding "kept" = 1, and the test opens it again
    // afterwards to see that it survived.
    bool hadStore;
    std::function<std::string(const TempDir&)> prepare;  // returns the save dir to open
};

class UnusableDir : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableDir, IsAClearErrorNotACrash) {
    const Unusable& c = GetParam();
    // Permission bits don't stop root, so such a case would open normally and prove nothing.
    if (c.needsPermissions && geteuid() == 0) GTEST_SKIP() << "needs a non-root user";
    TempDir dir;
    std::string saves = c.prepare(dir);
    auto r = pd::OpenStore(saves);
    EXPECT_FALSE(r.store);
    // The message must name the directory that was asked for and fit on one line.
    EXPECT_NE(r.error.find(saves), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    EXPECT_TRUE(DamagedCopies(dir).empty());
    if (c.hadStore) {
        chmod(saves.c_str(), 0700);
        auto again = pd::OpenStore(saves);
        ASSERT_TRUE(again.store) << again.error;
        EXPECT_EQ(again.store->GetInt("kept"), 1) << "the old file must be untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(Store, UnusableDir,
                         ::testing::Values(Unusable{"PathUnderAFile", false, false,
                                                    [](const TempDir& d) {
                                                        // A regular file can't have children, whoever runs
                                                        // the test, so this case needs no permissions and
                                                        // leaves no store behind.
                                                        WriteAll(d.path + "/file", "x");
                                                        return d.path + "/file/saves";
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk, made with a file-size limit in a child: the failed write is
// reported, returns false, and the old value stays readable.
TEST(SqliteStore, FailedWriteKeepsTheOldValueAndSaysSo) {
    TempDir dir;
    // The limit can't be lifted again by an ordinary process, so it is set in a child. Each exit
    // code from 10 to 15 marks the step that went wrong.
    int code = InChild([&] {
        std::string logged;
        pd::log::SetSink([&](pd::LogLevel, std::string_view l) { logged += std::string(l) + "\n"; });
        auto r = pd::OpenStore(dir.path);
        if (!r.store || !r.store->SetString("name", "small")) return 10;
        // By default this signal kills a process that writes past its limit; ignored, the write
        // fails with an error the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{256 * 1024, 256 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 11;
        // The value is 1 MiB against a limit of 256 KiB for each file, so it can't fit.
        if (r.store->SetString("name", std::string(1 << 20, 'x'))) return 12;
        if (r.store->GetString("name") != "small") return 13;
        if (logged.find("could not save 'name'") == std::string::npos) return 14;
        // The failure must also remain visible in the store's own state after the log line has
        // gone by.
        if (!r.store->Unsaved() || r.store->Problem().find("could not save 'name'") == std::string::npos) return 15;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(IntegrityCheck(Prefs(dir)), "ok");
    auto r = pd::OpenStore(dir.path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_EQ(r.store->GetString("name"), "small");
}
namespace {

// Every entry of a directory tree with its mode, and each file's bytes.
std::map<std::string, std::pair<unsigned, std::string>> Snapshot(const std::string& dir) {
    std::map<std::string, std::pair<unsigned, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        // lstat describes a symbolic link itself, not its target, so a replaced or followed link
        // shows up as a difference. Bytes are read for regular files only.
        lstat(e.path().c_str(), &st);
        out[e.path().string()] = {st.st_mode & 07777, S_ISREG(st.st_mode) ? ReadAll(e.path().string()) : ""};
    }
    return out;
}

struct ReadOnly {
    const char* name;
    bool hadStore;
    // Both get the save directory. undo must give back the owner's write permission, or the final
    // open and the cleanup would fail.
    std::function<void(const std::string&saves)> prepare, undo;
};

class ReadOnlyStore : public ::testing::TestWithParam<ReadOnly> {};

}  // namespace

// A store the player made read-only is read, said once, played on in memory
// and left exactly as it was: never chmod-ed back, never written.
TEST_P(ReadOnlyStore, IsReadSaidOnceAndNeverWritten) {
    const ReadOnly& c = GetParam();
    TempDir dir;
    const std::string saves = dir.path + "/saves";
    if (c.hadStore) {
        auto r = pd::OpenStore(saves);
        ASSERT_TRUE(r.store) << r.error;
        r.store->SetInt("kept", 1);
    } else {
        fs::create_directory(saves);
    }
    c.prepare(saves);
    // Taken after prepare, so the test's own chmod isn't counted as a change.
    const auto before = Snapshot(dir.path);
    {
        // The scope closes the store before the second snapshot, so anything written on closing
        // would be caught as well.
        pd::LogCapture capture;
        auto r = pd::OpenStore(saves);
        ASSERT_TRUE(r.store) << r.error;
        EXPECT_EQ(r.store->GetInt("kept", -1), c.hadStore ? 1 : -1);
        EXPECT_TRUE(r.store->SetInt("new", 2));
        EXPECT_EQ(r.store->GetInt("new"), 2);
        // Nothing can reach the disk, yet this is no failure: a store that was read-only from the
        // start keeps new values in memory and promised no more. That is why Unsaved is false
        // while Problem still has text.
        EXPECT_TRUE(r.store->Flush());
        EXPECT_FALSE(r.store->Unsaved()) << "a store read-only from the start loses nothing it took";
        EXPECT_NE(r.store->Problem().find("read-only"), std::string::npos) << r.store->Problem();
        ASSERT_EQ(ErrorLines(capture), 1) << capture.All();
        EXPECT_TRUE(capture.Contains("read-only")) << capture.All();
    }
    EXPECT_EQ(Snapshot(dir.path), before) << "nothing in the folder may change";
    c.undo(saves);
    auto r = pd::OpenStore(saves);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_EQ(r.store->GetInt("kept", -1), c.hadStore ? 1 : -1);
    // The value set in memory ended with that store.
    EXPECT_FALSE(r.store->HasKey("new"));
    EXPECT_TRUE(r.store->Problem().empty()) << r.store->Problem();
}

// Mode 0500 lets the folder be listed and entered but no file be made in it. In the last case the
// folder stays writable and only the store file is locked, so replacing that file would be
// possible and must not happen.
INSTANTIATE_TEST_SUITE_P(
    Store, ReadOnlyStore,
    ::testing::Values(ReadOnly{"EmptyFolder", false, [](const std::string& s) { chmod(s.c_str(), 0500); },
                               [](const std::string& s) { chmod(s.c_str(), 0700); }},
                      ReadOnly{"FolderWithAStore", true, [](const std::string& s) { chmod(s.c_str(), 0500); },
                               [](const std::string& s) { chmod(s.c_str(), 0700); }},
                      ReadOnly{"StoreFile", true,
                               [](const std::string& s) { chmod((s + "/prefs.sqlite").c_str(), 0400); },
                               [](const std::string& s) { chmod((s + "/prefs.sqlite").c_str(), 0600); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A symbolic link in place of a store file is refused in one line; whatever it
// points at, outside the save directory, is not touched.
TEST(SqliteStore, ALinkInTheSaveDirectoryIsRefused) {
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm", "prefs.lock"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string saves = dir.path + "/saves", link = saves + "/" + name, target = dir.path + "/elsewhere";
        {
            auto r = pd::OpenStore(saves);
            ASSERT_TRUE(r.store) << r.error;
            r.store->SetInt("kept", 1);
        }
        // A file that closing the store left in place becomes the link's target. For one that is
        // gone, the target is filled with other text.
        if (fs::exists(link)) fs::rename(link, target);
        else WriteAll(target, "someone else's");
        // 0644 differs from the 0600 the store gives its own files, so a chmod that followed the
        // link would show in the snapshot.
        chmod(target.c_str(), 0644);
        fs::create_symlink(target, link);
        const auto before = Snapshot(dir.path);

        auto r = pd::OpenStore(saves);
        EXPECT_FALSE(r.store);
        EXPECT_NE(r.error.find(link + " is a symbolic link"), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        EXPECT_EQ(Snapshot(dir.path), before) << "the link and its target must be left as they were";

        // Removes the link only, never its target. Just prefs.sqlite is then moved back, as the
        // saved value must be read from it.
        fs::remove(link);
        if (std::string(name) == "prefs.sqlite") fs::rename(target, link);
        auto again = pd::OpenStore(saves);
        ASSERT_TRUE(again.store) << again.error;
        EXPECT_EQ(again.store->GetInt("kept"), 1);
    }
}

// Another program holding a write transaction (a backup tool, a database
// browser): saves made meanwhile are held, reported once, and written once it
// lets go; nothing the game set is lost.
TEST(SqliteStore, AHeldWriteTransactionLosesNothingOnceReleased) {
    TempDir dir;
    pd::LogCapture capture;
    auto r = pd::OpenStore(dir.path);
    ASSERT_TRUE(r.store) << r.error;
    ASSERT_TRUE(r.store->SetInt("cash", 1));
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing any data, and keeps it
    // until COMMIT. The caller must hand the connection to release.
    auto hold = [&] {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(Prefs(dir).c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        return other;
    };
    auto release = [](sqlite3* other) {
        EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    };

    sqlite3* other = hold();
    for (int i = 2; i <= 100; ++i) {
        // Every one of these 99 saves returns false, yet together they may log only one error.
        EXPECT_FALSE(r.store->SetInt("cash", i));
        r.store->SetInt("key" + std::to_string(i % 7), i);
    }
    // A delete is held like a save, and must win over the earlier values held for the same key.
    r.store->DeleteKey("key0");
    EXPECT_TRUE(r.store->Unsaved());
    EXPECT_NE(r.store->Problem().find("locked"), std::string::npos) << r.store->Problem();
    EXPECT_EQ(r.store->GetInt("cash"), 1) << "reads give what is saved";
    EXPECT_EQ(ErrorLines(capture), 1) << capture.All();
    release(other);
    // The next save writes what was held first.
    EXPECT_TRUE(r.store->SetInt("after", 1));
    EXPECT_FALSE(r.store->Unsaved());
    EXPECT_TRUE(r.store->Problem().empty()) << r.store->Problem();
    EXPECT_EQ(r.store->GetInt("cash"), 100);

    // Held through the end of a run: Flush says so, and once the other program
    // lets go, closing the store still writes everything.
    other = hold();
    // Held while the lock is taken a second time; the last value, 101, must reach the disk on
    // closing alone, with no further save to carry it.
    EXPECT_FALSE(r.store->SetInt("cash", 101));
    EXPECT_FALSE(r.store->Flush());
    EXPECT_TRUE(r.store->Unsaved());
    // The lock has to go before the store is closed, since closing is the last chance to write
    // what is held.
    release(other);
    r.store.reset();

    auto back = pd::OpenStore(dir.path);
    ASSERT_TRUE(back.store) << back.error;
    EXPECT_EQ(back.store->GetInt("cash"), 101);
    EXPECT_FALSE(back.store->HasKey("key0"));
    // Gives the last i up to 100 with i % 7 == k. For k = 3, (100 - 3) % 7 is 6, so key3 holds 94,
    // and 94 % 7 is 3; for k = 2 the remainder is 0 and key2 holds 100.
    for (int k = 1; k < 7; ++k) EXPECT_EQ(back.store->GetInt("key" + std::to_string(k)), 100 - (100 - k) % 7);
    EXPECT_EQ(back.store->GetInt("after"), 1);
    EXPECT_EQ(IntegrityCheck(Prefs(dir)), "ok");
}

// Whatever the umask, everything the game makes in the save directory is
// private: the folders 0700, every file 0600, the event log included.
TEST(SaveDir, EveryFileIsPrivateUnderAnyUmask) {
    TempDir dir;
    const std::string saves = dir.path + "/new/saves";
    int code = InChild([&] {
        // The umask belongs to the whole process, hence the child. At 0 it takes no bits away, so
        // a file made with default modes would come out open to others and be caught.
        umask(0);
        auto r = pd::OpenStore(saves);
        if (!r.store || !r.store->SetInt("k", 1)) return 10;
        pd::Services services = pd::MakeLocalServices(saves, nullptr);
        services.analytics->Initialize();
        // Initialize and one event give the event log something to record, and saving the settings
        // adds their file, before the tree is walked.
        services.analytics->DesignEvent("Started");
        if (!pd::SaveSettings(saves, pd::LoadSettings(saves))) return 11;
        int files = 0;
        // The walk begins inside "new", so that folder itself is not checked here, only what lies
        // below it. r is still open, which keeps the -wal and -shm files in place to be looked at.
        for (const auto& e : fs::recursive_directory_iterator(dir.path + "/new")) {
            struct stat st {};
            lstat(e.path().c_str(), &st);
            const unsigned want = S_ISDIR(st.st_mode) ? 0700 : 0600;
            files += S_ISREG(st.st_mode);
            // The mask 07777 takes in the setuid, setgid and sticky bits as well as the nine
            // permission bits.
            if ((st.st_mode & 07777) != want) {
                std::fprintf(stderr, "%s is %o\n", e.path().c_str(), st.st_mode & 07777);
                return 12;
            }
        }
        return files >= 5 ? 0 : 13;  // the store with its WAL files, its lock, the events, the settings
    });
    EXPECT_EQ(code, 0);
}
#endif
