// paddock-game: `sim` runs the game loop headless as fast as the CPU allows;
// `play` opens a window when there is a display (else plays headless, paced
// to real time); `shot` renders one frame offscreen to a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless/run_setup.h"
#include "app/headless/runner.h"
#ifdef PADDOCK_DESKTOP
#include "app/desktop/desktop.h"
#endif

int main(int argc, char** argv) {
    using namespace pd::app;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::fputs(FullUsage(), stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string cmd = args[0];
    args.erase(args.begin());
    Command command;
    if (cmd == "sim") command = Command::Sim;
    else if (cmd == "play") command = Command::Play;
    else if (cmd == "shot") command = Command::Shot;
    else {
        std::fprintf(stderr, "paddock: unknown command \"%s\" (try: paddock-game help)\n", cmd.c_str());
        return 2;
    }
    RunOptions options;
    if (int rc = ParseRunOptions(args, command, options); rc != 0) return rc < 0 ? 0 : rc;
    if (command == Command::Sim) return RunHeadless(options, false);
#ifdef PADDOCK_DESKTOP
    if (command == Command::Shot) return RunShot(options);
    std::string why;
    int rc = RunWindowedPlay(options, &why);
    if (rc != kNoDisplay) return rc;
    std::fprintf(stderr, "paddock: no display (%s); running the level headless\n", why.c_str());
#else
    if (command == Command::Shot) {
        std::fputs("paddock: shot needs the desktop build\n", stderr);
        return 2;
    }
#endif
    return RunHeadless(options, true);
}
