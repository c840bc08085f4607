/*
 * Runs a program in a child process and collects what it prints. RunGame picks the binary through
 * GameBinary and hands over to RunBinary, which forks, redirects the child's output into pipes,
 * reads until they close and only then reaps the child for its exit status.
 */
#include "tests/reliability/child.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace pd::testing {

std::string GameBinary() {
    const char* g = std::getenv("PADDOCK_GAME");
    return g ? g : "paddock-game";
}

std::string RunBinary(const std::string& binary, const std::vector<std::string>& args, int* status, std::string* err) {
    int out[2], errPipe[2] = {-1, -1};
    if (pipe(out) != 0) return {};
    if (err && pipe(errPipe) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (err) {
            dup2(errPipe[1], 2);
            close(errPipe[0]);
            close(errPipe[1]);
        }
        std::string bin = binary;
        std::vector<char*> argv{bin.data()};
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    // The parent must drop its write ends, or the reads would never see end of file.
    close(out[1]);
    if (err) close(errPipe[1]);
    // Both pipes at once, so a child that fills one never stalls on it.
    std::string text;
    std::vector<pollfd> fds{{out[0], POLLIN, 0}};
    if (err) fds.push_back({errPipe[0], POLLIN, 0});
    char buf[4096];
    while (!fds.empty()) {
        if (poll(fds.data(), fds.size(), -1) < 0) break;
        // Runs backwards so that erasing an entry does not shift those still to be visited.
        for (size_t i = fds.size(); i-- > 0;) {
            if (!fds[i].revents) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<long>(i));
                continue;
            }
            (fds[i].fd == out[0] ? text : *err).append(buf, static_cast<size_t>(n));
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

std::string RunGame(const std::vector<std::string>& args, int* status, std::string* err) {
    return RunBinary(GameBinary(), args, status, err);
}

}  // namespace pd::testing
