// The diagnostic log: info and error lines. Quiet (errors only) by default;
// tests capture it to check what the game said.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

enum class LogLevel { Info = 0, Error = 1 };

namespace log {
void Info(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);

// Lines below this level are dropped. Default: Error.
void SetLevel(LogLevel level);
LogLevel Level();
// Whether a line at `level` would be written: guard lines that are built
// from strings, so a quiet log costs no allocation.
inline bool Enabled(LogLevel level) { return level >= Level(); }

// Replace the sink (stderr by default). Pass nullptr to restore stderr.
using Sink = std::function<void(LogLevel, std::string_view)>;
void SetSink(Sink sink);
}  // namespace log

// Collects every line (all levels) while it lives; tests read `lines`.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool Contains(std::string_view text) const;
    std::string All() const;
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
private:
    LogLevel previousLevel_;
};

}  // namespace pd
