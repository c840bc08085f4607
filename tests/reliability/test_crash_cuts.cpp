// Crash cuts with real play: the autoplay bot plays the park with its saves
// on disk and says "writing k=v" before and "wrote k=v" after every store
// write; we kill it with SIGKILL at random moments, then reopen the store
// and check it: SQLite's integrity check passes, and every key holds the
// last acknowledged value or the one in flight. Each child plays on from the
// save the last cut left. 50 cuts; PADDOCK_LONG=1: 200.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/random.h"
#include "platform/store.h"
#include "tests/common/sqlite_check.h"
#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

TEST(CrashCuts, EveryKeyHoldsItsLastAcknowledgedValueOrTheOneInFlight) {
    const char* longRun = std::getenv("PADDOCK_LONG");
    const int cuts = longRun && std::string(longRun) == "1" ? 200 : 50;
    char tmpl[] = "/tmp/paddock-cuts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    pd::Random rng(20261224);
    std::map<std::string, std::string> known;  // what the store held after the previous cut
    int writesSeen = 0;
    for (int cut = 0; cut < cuts; ++cut) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string seed = std::to_string(rng.Range(1, 1000000));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::string bin = GameBinary();
            std::vector<std::string> args{bin,    "sim",    "--level", kPark,    "--autoplay", "--seconds",
                                          "3600", "--seed", seed,      "--save", dir,          "--report-writes"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        // Cut after a random number of lines, a moment later still: the child plays on meanwhile.
        const int stopAfter = rng.Range(1, 100);
        const int extraMicros = rng.Range(0, 3000);
        std::string log;
        char buf[4096];
        int lines = 0;
        while (lines < stopAfter) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
            log.append(buf, static_cast<size_t>(n));
        }
        usleep(static_cast<useconds_t>(extraMicros));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "cut " << cut << ": the child ended on its own, status " << status << "\n"
                                         << log;
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<size_t>(n));
        close(fds[0]);

        std::map<std::string, std::string> acked = known;
        std::optional<std::pair<std::string, std::string>> inFlight;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (in.eof() && !log.empty() && log.back() != '\n') break;  // a line cut short
            auto space = line.find(' '), eq = line.find('=');
            ASSERT_TRUE(space != std::string::npos && eq != std::string::npos && eq > space) << line;
            std::string word = line.substr(0, space), key = line.substr(space + 1, eq - space - 1),
                        value = line.substr(eq + 1);
            if (word == "writing") {
                inFlight = {key, value};
            } else {
                ASSERT_EQ(word, "wrote") << line;
                acked[key] = value;
                inFlight.reset();
                ++writesSeen;
            }
        }

        ASSERT_EQ(IntegrityCheck(dir + "/prefs.sqlite"), "ok") << "cut " << cut;
        auto r = pd::OpenStore(dir);
        ASSERT_TRUE(r.store) << r.error;
        std::map<std::string, std::string> got;
        for (const auto& e : r.store->Entries()) got[e.key] = pd::EncodeStoreValue(e.value);
        r.store.reset();  // let the next child lock the directory
        for (const auto& [key, value] : got) {
            auto a = acked.find(key);
            bool ok = (a != acked.end() && a->second == value) ||
                      (inFlight && inFlight->first == key && inFlight->second == value);
            EXPECT_TRUE(ok) << "cut " << cut << ": " << key << " holds " << value << ", last acknowledged "
                            << (a == acked.end() ? std::string("nothing") : a->second);
        }
        for (const auto& [key, value] : acked)
            EXPECT_TRUE(got.count(key)) << "cut " << cut << ": acknowledged " << key << "=" << value << " is gone";
        known = got;
    }
    EXPECT_GT(writesSeen, cuts) << "the bot hardly wrote anything: is it still playing?";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pd::testing
