/*
 * Filters lines by a global level and passes the rest to one replaceable sink, or to stderr when
 * none is set. LogCapture takes over both globals for its lifetime, collecting lines through its
 * own sink.
 */
#include "platform/log.h"

#include <cstdio>

namespace pd::log {
namespace {
LogLevel g_level = LogLevel::Error;
Sink g_sink;
}  // namespace

void Write(LogLevel level, std::string_view line) {
    if (level < g_level) return;
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(line.size()),
                 line.data());
}
void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }
void SetLevel(LogLevel level) { g_level = level; }
LogLevel Level() { return g_level; }
void SetSink(Sink sink) { g_sink = std::move(sink); }
}  // namespace pd::log

namespace pd {
LogCapture::LogCapture() : previousLevel_(log::Level()) {
    log::SetLevel(LogLevel::Info);
    // The sink holds this object's address, so the destructor has to remove it before the object
    // goes.
    log::SetSink([this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); });
}
LogCapture::~LogCapture() {
    log::SetSink(nullptr);
    log::SetLevel(previousLevel_);
}
bool LogCapture::Contains(std::string_view text) const {
    for (const auto& l : lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
std::string LogCapture::All() const {
    std::string out;
    for (const auto& l : lines) out += l.text + "\n";
    return out;
}
}  // namespace pd
