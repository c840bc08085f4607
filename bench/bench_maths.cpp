#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/bench_world.h"
#include "platform/gmath.h"

// The game's maths against the C library's, over arguments a game uses (goal: within 1.5x).
namespace {
// Both sides go through a function pointer, so neither is inlined into the loop.
void Unary(benchmark::State& state, float (*f)(float), float lo, float hi) {
    float x = lo, step = (hi - lo) / 1024.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(x));
        x = x + step > hi ? lo : x + step;
    }
}
float LibSin(float x) { return std::sin(x); }
float LibAtan(float x) { return std::atan2(x, 0.7f); }
float GameAtan(float x) { return pd::gm::Atan2(x, 0.7f); }
float LibExp(float x) { return std::exp(x); }
float LibLog(float x) { return std::log(x); }
float LibPow(float x) { return std::pow(x, 2.5f); }
float GamePow(float x) { return pd::gm::Pow(x, 2.5f); }

// One sweep of `n` arguments through f, in seconds per call.
__attribute__((noinline)) double Sweep(float (*f)(float), float lo, float hi, int n) {
    float x = lo, step = (hi - lo) / 1024.f;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        benchmark::DoNotOptimize(f(x));
        x = x + step > hi ? lo : x + step;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// The game's function and the library's alternately, the same sweep each:
// the median of their times per call and of game / library, so a busy
// machine slows both sides of each pair alike.
void AgainstLibrary(benchmark::State& state, float (*game)(float), float (*lib)(float), float lo, float hi) {
    constexpr int kCalls = 2048;
    std::vector<double> games, libs, ratios;
    for (auto _ : state) {
        const double g = Sweep(game, lo, hi, kCalls), l = Sweep(lib, lo, hi, kCalls);
        games.push_back(g * 1e9);
        libs.push_back(l * 1e9);
        ratios.push_back(g / l);
    }
    state.counters["game_ns"] = pd::bench::Median(games);
    state.counters["lib_ns"] = pd::bench::Median(libs);
    state.counters["ratio"] = pd::bench::Median(ratios);
}
}  // namespace

BENCHMARK_CAPTURE(Unary, GameSin, pd::gm::Sin, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, LibSin, LibSin, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, GameAtan2, GameAtan, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, LibAtan2, LibAtan, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, GameExp, pd::gm::Exp, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, LibExp, LibExp, -10.f, 10.f);
BENCHMARK_CAPTURE(Unary, GameLog, pd::gm::Log, 0.01f, 100.f);
BENCHMARK_CAPTURE(Unary, LibLog, LibLog, 0.01f, 100.f);
BENCHMARK_CAPTURE(Unary, GamePow, GamePow, 0.01f, 10.f);
BENCHMARK_CAPTURE(Unary, LibPow, LibPow, 0.01f, 10.f);

BENCHMARK_CAPTURE(AgainstLibrary, Sin, pd::gm::Sin, LibSin, -10.f, 10.f)->Iterations(2000);
BENCHMARK_CAPTURE(AgainstLibrary, Atan2, GameAtan, LibAtan, -10.f, 10.f)->Iterations(2000);
BENCHMARK_CAPTURE(AgainstLibrary, Exp, pd::gm::Exp, LibExp, -10.f, 10.f)->Iterations(2000);
BENCHMARK_CAPTURE(AgainstLibrary, Log, pd::gm::Log, LibLog, 0.01f, 100.f)->Iterations(2000);
BENCHMARK_CAPTURE(AgainstLibrary, Pow, GamePow, LibPow, 0.01f, 10.f)->Iterations(2000);
