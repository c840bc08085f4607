/*
 * Times one ranged draw from a generator with a fixed seed.
 */
#include <benchmark/benchmark.h>

#include "platform/random.h"

static void BM_RandomRange(benchmark::State& state) {
    pd::Random r(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.Range(0, 100));
}
BENCHMARK(BM_RandomRange);
