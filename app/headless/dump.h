// The state a run ends with, as JSON (--dump): the run, the store, events and
// haptics, then one section per part of the park. A new section is one
// function in dump.cpp and one line in DumpState.
#pragma once
#include <cstdint>

#include <nlohmann/json.hpp>

namespace pd {
class Runtime;
class Store;
struct AppServices;
}  // namespace pd

namespace pd::app {
struct InputScript;

// What a dump reads.
struct DumpInput {
    Runtime& rt;
    const Store& store;
    const AppServices& app;
    const InputScript& script;
    int64_t frames = 0;
    uint64_t seed = 0;
};

nlohmann::ordered_json DumpState(const DumpInput& in);

// What a player watches: cash, career level, pens filled, dinosaurs in them.
struct ParkProgress {
    int cash = 0, career = 0;
    int pens = 0, pensFull = 0, penned = 0;
};
ParkProgress ReadProgress(Runtime& rt, const Store& store);

}  // namespace pd::app
