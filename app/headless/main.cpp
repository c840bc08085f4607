// paddock-game: `sim` runs the game loop headless as fast as the CPU allows;
// `play` opens a window when there is a display (else plays headless, paced
// to real time); `shot` renders one frame offscreen to a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless/runner.h"
#ifdef PADDOCK_DESKTOP
#include "app/desktop/desktop.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::fputs(pd::app::kUsage, stdout);
        return args.empty() ? 2 : 0;
    }
    std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "sim") return pd::app::RunSim(args, false);
    if (cmd == "play") {
        bool help = false;
        for (const auto& a : args) help = help || a == "--help" || a == "-h";
#ifdef PADDOCK_DESKTOP
        if (!help) {
            std::string why;
            int rc = pd::app::RunWindowedPlay(args, &why);
            if (rc != pd::app::kNoDisplay) return rc;
            std::fprintf(stderr, "paddock: no display (%s); running the level headless\n", why.c_str());
        }
#endif
        return pd::app::RunSim(args, true);
    }
    if (cmd == "shot") {
#ifdef PADDOCK_DESKTOP
        return pd::app::RunShot(args);
#else
        std::fputs("paddock: shot needs the desktop build\n", stderr);
        return 2;
#endif
    }
    std::fprintf(stderr, "paddock: unknown command \"%s\" (try: paddock-game help)\n", cmd.c_str());
    return 2;
}
