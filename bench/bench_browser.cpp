// The stress level in the browser build: build/wasm/paddock-game.js under
// node against the native release paddock-game, both playing the level
// headless. Each runs it for 5 s and for 25 s of game time; the difference of
// the two runs' CPU time over the 1,200 frames between is the mean frame at
// full load (everything is out after about 3 s), with the load and start-up
// cancelled out. Skips when node or the browser build is missing
// (`cmake --build --preset wasm --target paddock-game`).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kRoot = PADDOCK_SOURCE_DIR;

// CPU seconds (user and system) one run of the command took, or none when it failed.
std::optional<double> ChildSeconds(std::vector<std::string> argv) {
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (chdir(kRoot.c_str()) != 0) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Mean milliseconds of a full-load frame for a sim command (its first words).
std::optional<double> FrameMs(const std::vector<std::string>& sim) {
    auto run = [&](const char* seconds) {
        std::vector<std::string> argv = sim;
        for (const char* a : {"sim", "--level", "content/levels/stress.json", "--seconds", seconds}) argv.push_back(a);
        return ChildSeconds(argv);
    };
    const std::optional<double> shortRun = run("5"), longRun = run("25");
    if (!shortRun || !longRun) return std::nullopt;
    return (*longRun - *shortRun) * 1e3 / (20.0 * 60.0);
}

void StressFrameBrowserBuild(benchmark::State& state) {
    const std::string wasm = kRoot + "/build/wasm/paddock-game.js";
    const std::string native = kRoot + "/build/release/paddock-game";
    if (access(wasm.c_str(), R_OK) != 0 || access(native.c_str(), X_OK) != 0) {
        state.SkipWithError("no browser build (build/wasm/paddock-game.js) or no release paddock-game");
        return;
    }
    double wasmMs = 0, nativeMs = 0;
    for (auto _ : state) {
        const std::optional<double> w = FrameMs({"node", wasm});
        const std::optional<double> n = FrameMs({native});
        if (!w || !n) {
            state.SkipWithError("a sim run of the stress level failed (is node installed?)");
            return;
        }
        wasmMs = *w;
        nativeMs = *n;
    }
    state.counters["wasm_frame_ms"] = wasmMs;
    state.counters["native_frame_ms"] = nativeMs;
    state.counters["ratio"] = nativeMs > 0 ? wasmMs / nativeMs : 0.0;
}
BENCHMARK(StressFrameBrowserBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
