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

nlohmann::ordered_json DumpState(Runtime& rt, const Store& store, const AppServices& app, int64_t frames,
                                 uint64_t seed);

}  // namespace pd::app
