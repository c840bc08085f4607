// Files a run writes at its end (--dump, --record). A regular file (or a new
// one) is written beside itself and renamed over, so a failure never leaves
// half a file where a good one was; a device or pipe (/dev/stdout) is written
// directly. Every write and the close are checked.
#pragma once
#include <string>

namespace pd::app {

// False with `error` set to one line naming the file and the reason.
bool WriteOutputFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace pd::app
