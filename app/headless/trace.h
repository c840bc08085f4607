// The balance trace (--trace FILE): one JSON line per game second with what
// the park's economy looks like then. Each figure is one entry in a table in
// trace.cpp; a figure whose part of the park the scene lacks is left out.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace pd {
class Runtime;
class Store;
}  // namespace pd

namespace pd::app {

// The figures at game second `second`.
nlohmann::ordered_json TraceLine(Runtime& rt, const Store& store, int64_t second);

class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // false with a message when the file does not open.
    bool Open(const std::string& path, std::string* error);
    bool open() const { return file_ != nullptr; }
    void Write(Runtime& rt, const Store& store, int64_t second);
    // false when a line was not written whole.
    bool Close(std::string* error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace pd::app
