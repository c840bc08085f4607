// The one option parser of paddock-game (and of the browser's page address):
// a table of options, each with the commands that take it, so every
// command's --help lists exactly what it accepts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/headless/run_setup.h"

namespace pd::app {
namespace {

// The command's number is used as a bit position, so one mask in the table can name several
// commands and a single AND tells whether an option belongs to one.
constexpr unsigned Bit(Command c) { return 1u << static_cast<unsigned>(c); }
constexpr unsigned kSim = Bit(Command::Sim), kPlay = Bit(Command::Play), kShot = Bit(Command::Shot),
                   kWeb = Bit(Command::Web);
constexpr unsigned kRuns = kSim | kPlay;

// The whole text must be a number: strtod stops at the first character it can't use, so "5s"
// leaves end on the "s" and is refused, while "1e3" passes as 1000. isfinite shuts out "inf",
// "nan" and values too big for a double.
bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

using Setter = std::string (*)(RunOptions&, const std::string&);

// ParseNumber has already refused NaN, which would slip through both range comparisons here, since
// any comparison with it is false.
std::string SetSeconds(RunOptions& o, const std::string& v) {
    double s;
    if (!ParseNumber(v, s) || s < 0 || s > kMaxRunSeconds)
        return "--seconds needs a number of seconds from 0 to 1000000000";
    o.seconds = s;
    // Kept beside the value because a typed --seconds 10 could not otherwise be told from a
    // default of the same length.
    o.secondsGiven = true;
    return {};
}

std::string SetSeed(RunOptions& o, const std::string& v) {
    // Digits only, since stoull would accept "-1" and wrap it to a huge number. Nineteen digits
    // reach at most 9999999999999999999, below the 64-bit limit of 18446744073709551615, so stoull
    // cannot throw. Leading zeros count towards the nineteen.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 19)
        return "--seed needs a whole number >= 0";
    o.seed = std::stoull(v);
    o.seedGiven = true;
    return {};
}

std::string SetSize(RunOptions& o, const std::string& v) {
    int w = 0, h = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "450x800" converts two values and passes, "450x800px"
    // converts three and "450" only one, and both are refused. The limits are tested on the same
    // line, so w and h are read only after both were set.
    if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
        return "--size needs WxH in pixels, such as 450x800";
    o.width = w, o.height = h;
    return {};
}

// An option sets a flag, a text (a file or folder, never empty) or, through
// `set`, anything that needs checking.
struct Option {
    // Also the key of the table search, dashes included; it need not be unique, as --seconds and
    // --save have an entry for each help text.
    const char* name;
    // Bits of the commands that accept this entry. Two entries of one name should not share a bit,
    // or the later one would be listed in the help but never parsed.
    unsigned commands;
    const char* arg;   // the value's name in the usage; nullptr: a flag
    const char* help;  // nullptr: hidden
    // Each entry fills just one of flag, text and set. Apply tries them in that order, so a second
    // one would be ignored.
    bool RunOptions::*flag = nullptr;
    std::string RunOptions::*text = nullptr;
    const char* needs = nullptr;  // a text's: what an empty one lacks
    Setter set = nullptr;
};

constexpr const char* kSaveHelpRuns =
    "keep saved progress, settings and events.jsonl in DIR (default: in memory,\n"
    "so a headless run never touches a player's save; a script's recorded\n"
    "progress is loaded only into the in-memory store)";

// An option may appear once per command with its own help; the first entry
// that names the command is the one parsed.
const Option kOptions[] = {
    {"--level", kRuns | kShot | kWeb, "FILE", "run this level instead of the start-up scene (build index 0)", nullptr,
     &RunOptions::level, "a file"},
    {"--seconds", kSim, "S",
     "simulated seconds, 0 to 1000000000 (default 10, or a recording's whole length);\n"
     "runs round(S * 60) frames of 1/60 s",
     nullptr, nullptr, nullptr, SetSeconds},
    {"--seconds", kPlay, "S", "stop after S seconds of play, 0 to 1000000000 (default: until stopped)", nullptr,
     nullptr, nullptr, SetSeconds},
    {"--seconds", kShot, "S", "seconds of play before the frame is drawn, 0 to 1000000000 (default 2)", nullptr,
     nullptr, nullptr, SetSeconds},
    {"--seed", kRuns | kShot | kWeb, "N", "seed of the game's random source (default 1, or the script's)", nullptr,
     nullptr, nullptr, SetSeed},
    {"--input", kRuns | kShot, "SCRIPT",
     "drive the game from an input script (stick, taps, keys; see README);\n"
     "--seed and --level on the command line override the script's",
     nullptr, &RunOptions::inputPath, "a script file"},
    {"--verify", kRuns, nullptr,
     "check the run against the hashes recorded in the input script; exit 3 at\n"
     "the first simulated second that differs",
     &RunOptions::verify},
    {"--autoplay", kRuns | kWeb, nullptr,
     "the autoplay bot drives the truck (catches, unloads, collects coins, flees\n"
     "aggressive dinosaurs); not with --input",
     &RunOptions::autoplay},
    {"--record", kRuns, "FILE",
     "write the run's input (the bot's or the player's stick and taps) with its\n"
     "seed, level, length, the saved progress it started from and per-second\n"
     "hashes, to replay with --input FILE --verify",
     nullptr, &RunOptions::recordPath, "a file"},
    {"--save", kSim | kShot, "DIR", kSaveHelpRuns, nullptr, &RunOptions::saveDir, "a directory"},
    {"--save", kPlay, "DIR",
     "keep saved progress, settings and events.jsonl in DIR (default: the\n"
     "player's save directory, see README; a replay's recorded progress stays in memory)",
     nullptr, &RunOptions::saveDir, "a directory"},
    {"--dump", kRuns, "FILE", "write the state at the end as JSON", nullptr, &RunOptions::dumpPath, "a file"},
    {"--trace", kSim, "FILE",
     "write one JSON line per simulated second: cash, career level, pens, pads,\n"
     "helicopter descents, machines' piles, orders served, keepers' levels, cash earned\n"
     "by source and spent so far (what ./paddock balance reads)",
     nullptr, &RunOptions::tracePath, "a file"},
    {"--state", kRuns, "FILE",
     "write the state at the end one hashed piece a line (object, component, field and its hash),\n"
     "to find the first difference between two runs",
     nullptr, &RunOptions::statePath, "a file"},
    {"--hash", kRuns, nullptr, "print {\"t\": second, \"hash\": ...} after every simulated second", &RunOptions::hash},
    {"--out", kShot, "FILE.png", "the picture to write (needed)", nullptr, &RunOptions::outPath, "a PNG file"},
    {"--size", kShot, "WxH", "the picture's size in pixels, 16 to 8192 each (default 450x800)", nullptr, nullptr,
     nullptr, SetSize},
    {"--verbose", kRuns | kShot, nullptr, "log info lines too (errors only by default)", &RunOptions::verbose},
    // Hidden: one line a second of what the bot sees and does; the crash
    // tests' lines around every store write; the soak.
    {"--bot-trace", kRuns, nullptr, nullptr, &RunOptions::botTrace},
    {"--report-writes", kRuns, nullptr, nullptr, &RunOptions::reportWrites},
    {"--check-invariants", kRuns, nullptr, nullptr, &RunOptions::checkInvariants},
};

// One option's value into `out`; an error line, or empty.
std::string Apply(const Option& o, const std::string& value, RunOptions& out) {
    // Flags take no value, so the parser passes an empty one and it is not looked at here.
    if (o.flag) {
        out.*o.flag = true;
        return {};
    }
    // An empty value arrives either from an empty argument or from the parser when the option
    // stands last with nothing after it; both get the same message.
    if (o.text) {
        if (value.empty()) return std::string(o.name) + " needs " + o.needs;
        out.*o.text = value;
        return {};
    }
    // Reached only by entries with neither flag nor text, which therefore must have a setter: the
    // pointer is called without a test.
    return o.set(out, value);
}

// Written by hand, unlike the option list that BuildUsage puts below it, so a new table entry does
// not appear in these lines until it is added here too.
const char* Synopsis(Command c) {
    switch (c) {
        case Command::Sim:
            return "usage: paddock-game sim [--level FILE] [--seconds S] [--seed N] [--input SCRIPT [--verify]]\n"
                   "                        [--autoplay] [--record FILE] [--save DIR] [--dump FILE] [--hash]\n"
                   "                        [--trace FILE] [--state FILE] [--verbose]\n"
                   "  runs the game headless as fast as the CPU allows.\n";
        case Command::Play:
            return "usage: paddock-game play [--level FILE] [--seconds S] [--seed N] [--input SCRIPT [--verify]]\n"
                   "                         [--autoplay] [--record FILE] [--save DIR] [--dump FILE] [--hash]\n"
                   "                         [--verbose]\n"
                   "  plays in a window when there is a display, else headless paced to real time, until the\n"
                   "  window is closed, Ctrl-C, SIGTERM or SIGHUP (each finishes the frame, saves and writes\n"
                   "  the recording and the dump) or --seconds pass.\n";
        case Command::Shot:
            return "usage: paddock-game shot --out FILE.png [--level FILE] [--seconds S] [--seed N] [--input SCRIPT]\n"
                   "                         [--save DIR] [--size WxH] [--verbose]\n"
                   "  plays S seconds headless, then renders one frame offscreen (SDL's offscreen driver:\n"
                   "  no display needed).\n";
        case Command::Web: return "The page takes ?level=FILE, ?seed=N and ?autoplay=1.\n";
    }
    return "";
}

const char* kExitStatus =
    "Exit status: 0 ok, 2 usage or content error, 3 a replay that differs, 1 any other failure.\n";
// Without status 3, because shot does not take --verify and so has no replay to compare.
const char* kShotExitStatus = "Exit status: 0 ok, 2 usage or content error, 1 any other failure.\n";

// Joins the synopsis, one entry for each visible option of the command in table order, and the
// exit status. FullUsage cuts the text at the exit status, so that part has to stay last.
std::string BuildUsage(Command c) {
    std::string text = Synopsis(c);
    text += "\n";
    for (const Option& o : kOptions) {
        if (!(o.commands & Bit(c)) || !o.help) continue;
        std::string head = std::string("  ") + o.name + (o.arg ? std::string(" ") + o.arg : std::string());
        std::string help = o.help;
        // Continuation lines line up under the first.
        std::string pad(18, ' ');
        // The option column is 17 wide and the space added after it makes 18, the width of pad. "
        // --seed N" has 10 characters and gets 7 spaces. A head of 17 or more keeps its own line,
        // and 17 spaces on the next line stand in for the column.
        if (head.size() < 17) head.resize(17, ' ');
        else head += "\n" + pad.substr(1);
        // After each insertion the search moves on by the newline and the 18 spaces, 19 in all, to
        // the first character of the continued text. Without that step it would find the same
        // newline again and never end.
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += pad.size() + 1)
            help.insert(at + 1, pad);
        text += head + " " + help + "\n";
    }
    text += "\n";
    text += c == Command::Shot ? kShotExitStatus : kExitStatus;
    return text;
}

const char* CommandName(Command c) {
    switch (c) {
        case Command::Sim: return "sim";
        case Command::Play: return "play";
        case Command::Shot: return "shot";
        case Command::Web: return "the page";
    }
    return "";
}

// The command's bit takes part in the match, so --seconds finds a different entry for sim, play
// and shot. Hidden options are found as well; only the help leaves them out. The pointer leads
// into the static table and stays valid.
const Option* Find(const std::string& name, Command c) {
    for (const Option& o : kOptions)
        if (name == o.name && (o.commands & Bit(c))) return &o;
    return nullptr;
}

// Only options with help count, so a hidden name given to the wrong command, such as shot
// --bot-trace, is reported as unknown and its existence is not given away.
bool TakenByAnother(const std::string& name) {
    for (const Option& o : kOptions)
        if (name == o.name && o.help) return true;
    return false;
}

}  // namespace

const char* UsageText(Command c) {
    // One text per command, built at the first request and not changed afterwards, which keeps the
    // returned pointers valid. The command's number is the index, so a new command needs a place
    // in this array.
    static std::string texts[4];
    std::string& t = texts[static_cast<int>(c)];
    if (t.empty()) t = BuildUsage(c);
    return t.c_str();
}

const char* FullUsage() {
    static std::string text;
    if (text.empty()) {
        for (Command c : {Command::Sim, Command::Play, Command::Shot}) {
            std::string one = BuildUsage(c);
            // The search finds the newline that makes the blank line before the exit status, so
            // the cut leaves the last option's line whole and the newline added next restores the
            // gap. Every exit status text must begin with "Exit status:", or rfind finds nothing
            // and resize throws.
            one.resize(one.rfind("\nExit status:"));  // said once, at the end
            text += one + "\n";
        }
        text += kExitStatus;
    }
    return text.c_str();
}

// Returns 0 to go on, 2 for a usage error and -1 once help was printed, which main turns into exit
// status 0. Options are applied to `out` as they are read, so after an error it holds those that
// came before.
int ParseRunOptions(const std::vector<std::string>& args, Command c, RunOptions& out, std::string* error) {
    // A caller that passes `error` gets the bare line and nothing is printed; otherwise the line
    // goes to stderr with the program's prefix.
    auto Problem = [error](const std::string& line) {
        if (error) *error = line;
        else std::fprintf(stderr, "paddock: %s\n", line.c_str());
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Arguments are read in order, so an error before --help is reported instead of the help.
        if (a == "--help" || a == "-h") {
            std::fputs(UsageText(c), stdout);
            return -1;
        }
        const Option* o = Find(a, c);
        if (!o) {
            if (TakenByAnother(a)) return Problem(a + " is not an option of " + CommandName(c) + " (see --help)");
            return Problem("unknown option \"" + a + "\" (see --help)");
        }
        std::string value;
        if (o->arg) {
            if (i + 1 >= args.size()) {
                // The option's own message says what it needs.
                RunOptions ignored;
                // Applied to a throwaway so that `out` stays untouched. This relies on every
                // setter refusing an empty value, as the three above do; one that accepted it
                // would end in a blank error line.
                return Problem(Apply(*o, std::string(), ignored));
            }
            // The next argument is taken as it stands, even if it looks like an option: --level
            // --help runs with a level named "--help".
            value = args[++i];
        }
        // A repeated option simply overwrites, so the last value given counts.
        if (std::string why = Apply(*o, value, out); !why.empty()) return Problem(why);
    }
    // Rules between options wait until all are read, so that --verify may stand before its
    // --input.
    if (c == Command::Shot && out.outPath.empty()) return Problem("shot needs --out FILE.png");
    if (out.autoplay && !out.inputPath.empty()) return Problem("--autoplay drives the game itself; leave out --input");
    if (out.verify && out.inputPath.empty()) return Problem("--verify needs an --input script with recorded hashes");
    return 0;
}

}  // namespace pd::app
