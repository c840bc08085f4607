// `play` stopped by a signal (Ctrl-C, SIGTERM from a service manager, SIGHUP
// when the terminal closes) finishes its frame, saves and writes its
// recording, which then replays exactly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

// Starts headless `play` (no display) and sends `sig` once it has played a
// second; its exit status (-1 when the signal killed it).
int PlayUntilSignalled(const std::vector<std::string>& args, int sig, std::string* err) {
    int errPipe[2];
    if (pipe(errPipe) != 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        // After this the game's stderr goes into the pipe. The child drops both original
        // descriptors, so the write end closes when the game exits.
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::string bin = GameBinary();
        // execv wants writable, null-terminated char pointers, so the arguments are copied and the
        // copies stay alive until the call.
        std::vector<std::string> copy = args;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers inherited from the test
        // process, and 127 comes back as a failing status.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report end of file after the
    // game exits.
    close(errPipe[1]);
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    for (;;) {
        // The 200 ms timeout lets the deadline below be checked even while the game prints
        // nothing.
        pollfd fd{errPipe[0], POLLIN, 0};
        if (poll(&fd, 1, 200) > 0) {
            ssize_t n = read(errPipe[0], buf, sizeof buf);
            if (n <= 0) break;
            err->append(buf, static_cast<size_t>(n));
        }
        // Searches all the text so far, because one read may end in the middle of the progress
        // line. The flag keeps later passes from signalling again.
        if (!sent && err->find("0:01 played") != std::string::npos) {
            kill(pid, sig);
            sent = true;
        }
        // A game that never reaches its first second, or ignores the signal, is killed after 60 s,
        // so waitpid below returns and the result is -1.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(errPipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(StopSignals, PlayStoppedBySignalWritesARecordingThatVerifies) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        // Process id and signal number in the name keep the three rounds, and test runs going on
        // at once, in separate folders.
        const auto dir = std::filesystem::temp_directory_path() /
                         ("paddock-signal-" + std::to_string(getpid()) + "-" + std::to_string(sig));
        std::filesystem::remove_all(dir);
        const std::string rec = (dir / "run.json").string();
        std::string err;
        const int status = PlayUntilSignalled(
            {"play", "--level", kPark, "--autoplay", "--save", (dir / "save").string(), "--record", rec}, sig, &err);
        EXPECT_EQ(status, 0) << strsignal(sig) << ": " << err;
        // Fatal, since the replay below has nothing to read without the recording.
        ASSERT_TRUE(std::filesystem::exists(rec)) << strsignal(sig) << ": " << err;
        int replay = 0;
        std::string replayErr;
        RunGame({"sim", "--input", rec, "--verify"}, &replay, &replayErr);
        EXPECT_EQ(replay, 0) << strsignal(sig) << ": " << replayErr;
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace pd::testing
