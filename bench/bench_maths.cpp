#include <benchmark/benchmark.h>

#include <cmath>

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
