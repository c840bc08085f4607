// The hook a scripted or recorded run calls before every frame to hold the
// scene's joysticks at the script's stick: on the park (one joystick, about
// 500 objects) and on the stress level (18,368 objects, none), each call
// timed on its own with the frame run in between, untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/headless/script.h"
#include "bench/bench_world.h"

namespace {

void ScriptedInputHook(benchmark::State& state, const char* level) {
    pd::bench::BenchApp base;
    std::unique_ptr<pd::Runtime> rt = pd::bench::MakeRuntime();
    rt->AddFrameHook([&base] { base.services.Pump(); });
    std::string error;
    if (!rt->LoadSceneNow(std::string(level), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 60; ++i) rt->Frame();
    pd::app::SceneJoysticks sticks;
    std::vector<double> us;
    us.reserve(1 << 12);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pd::app::OverrideJoysticks(*rt, glm::vec2(0.f, 1.f), sticks);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        rt->Frame();
    }
    state.counters["median_us"] = pd::bench::Median(us);
    state.counters["max_us"] = us.back();  // the first call walks the scene
    state.counters["joysticks"] = double(sticks.Get(*rt).size());
}
BENCHMARK_CAPTURE(ScriptedInputHook, park, "content/levels/park.json")->Iterations(600);
BENCHMARK_CAPTURE(ScriptedInputHook, stress, "content/levels/stress.json")->Iterations(300);

}  // namespace
