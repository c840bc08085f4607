// Store write cost on the desktop backend. Each write is timed on its own so
// the median and the tail (WAL checkpoints) show, not just the mean; the
// usual Time column is that mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store.h"

namespace {

struct BenchDir {
    BenchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-bench-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

template <typename Write>
void TimedWrites(benchmark::State& state, pd::Store& store, Write write) {
    std::vector<double> us;
    us.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = write(store, i++);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) state.SkipWithError("write failed");
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}

void OpenOrSkip(benchmark::State& state, const BenchDir& dir, pd::StoreOpenResult* r) {
    *r = pd::OpenStore(dir.path);
    if (!r->store) state.SkipWithError(r->error.c_str());
}

}  // namespace

// A counter bumped over and over: the common case in play.
static void StoreSqliteSetInt(benchmark::State& state) {
    BenchDir dir;
    pd::StoreOpenResult r;
    OpenOrSkip(state, dir, &r);
    if (!r.store) return;
    TimedWrites(state, *r.store, [](pd::Store& s, int i) { return s.SetInt("coins", i); });
}
BENCHMARK(StoreSqliteSetInt);

// Many keys and a mid-sized string: the table grows and pages split.
static void StoreSqliteSetStringManyKeys(benchmark::State& state) {
    BenchDir dir;
    pd::StoreOpenResult r;
    OpenOrSkip(state, dir, &r);
    if (!r.store) return;
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i) keys.push_back("dino." + std::to_string(i));
    std::string value(120, 'd');
    TimedWrites(state, *r.store, [&](pd::Store& s, int i) {
        // A new value each time: rewriting identical bytes leaves the page
        // clean and would measure a write that never reaches the WAL.
        value.replace(0, 13, std::to_string(1000000000000 + i));  // same length every time
        return s.SetString(keys[static_cast<size_t>(i % 500)], value);
    });
}
BENCHMARK(StoreSqliteSetStringManyKeys);

static void StoreSqliteGetInt(benchmark::State& state) {
    BenchDir dir;
    pd::StoreOpenResult r;
    OpenOrSkip(state, dir, &r);
    if (!r.store) return;
    for (int i = 0; i < 500; ++i) {
        std::string key = "k";
        key += std::to_string(i);  // not "k" + ...: gcc 12 -O3 warns falsely on that
        r.store->SetInt(key, i);
    }
    for (auto _ : state) benchmark::DoNotOptimize(r.store->GetInt("k250"));
}
BENCHMARK(StoreSqliteGetInt);

static void StoreMemorySetInt(benchmark::State& state) {
    pd::MemoryStore store;
    TimedWrites(state, store, [](pd::Store& s, int i) { return s.SetInt("coins", i); });
}
BENCHMARK(StoreMemorySetInt);
