// The headless front end: `sim` runs the game loop as fast as the CPU allows,
// `play` runs it until a window front end exists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless/runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::fputs(pd::app::kUsage, stdout);
        return args.empty() ? 2 : 0;
    }
    std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "sim") return pd::app::RunSim(args, false);
    if (cmd == "play") return pd::app::RunSim(args, true);
    std::fprintf(stderr, "paddock: unknown command \"%s\" (try: paddock-game help)\n", cmd.c_str());
    return 2;
}
