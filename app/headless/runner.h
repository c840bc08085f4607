#pragma once
#include <string>
#include <vector>

#include "app/headless/run_setup.h"

namespace pd::app {

// `sim`, and `play` when there is no display (paced to real time, until
// stopped). Exit status: 0 ok, 2 usage or content error, 3 a replay that
// differs, 1 any other failure.
int RunHeadless(const RunOptions& options, bool play);
// The same from command-line arguments.
int RunSim(const std::vector<std::string>& args, bool play);

}  // namespace pd::app
