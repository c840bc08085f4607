#pragma once
#include <string>
#include <vector>

namespace pd::app {

extern const char* const kUsage;

// `sim` (and `play` until the window exists). Exit status: 0 ok, 2 usage or
// content error, 1 any other failure.
int RunSim(const std::vector<std::string>& args, bool play);

}  // namespace pd::app
