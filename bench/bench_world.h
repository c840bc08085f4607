// What the scene benchmarks stand on: the app's store and services in memory,
// a runtime on the repository's content, and the statistics they report.
#pragma once
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"

namespace pd::bench {

// Set up first and torn down last, so the runtime always finds its app.
struct BenchApp {
    MemoryStore store;
    Services services = MakeMemoryServices([] { return 0.0; });
    AppServices app;
    BenchApp() {
        app.store = &store;
        app.services = &services;
        SetApp(&app);
    }
    ~BenchApp() { SetApp(nullptr); }
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;
};

// A fresh runtime, seed 1, with the input system made before any scene (a
// stick made during the scene's load would join the system list while it is
// being walked).
inline std::unique_ptr<Runtime> MakeRuntime() {
    auto rt = std::make_unique<Runtime>(RuntimeOptions{PADDOCK_SOURCE_DIR, 1});
    Input::Get();
    return rt;
}

inline double Median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// After Median (sorted): the value below which `percent` of them lie.
inline double Percentile(const std::vector<double>& sorted, int percent) {
    if (sorted.empty()) return 0.0;
    return sorted[std::min(sorted.size() - 1, sorted.size() * size_t(percent) / 100)];
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace pd::bench
