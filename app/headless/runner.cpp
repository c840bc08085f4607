#include "app/headless/runner.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/headless/dump.h"
#include "app/headless/invariants.h"
#include "app/headless/stop_signals.h"
#include "app/headless/trace.h"
#include "platform/game_time.h"
#include "platform/runtime.h"

namespace pd::app {

namespace {

int Fail(int status, const std::string& line) {
    std::fprintf(stderr, "paddock: %s\n", line.c_str());
    return status;
}

// The headless frame loop: the frames, the soak's invariants, the second's
// hashes, and for `play` real-time pacing with a progress line.
class Loop {
public:
    Loop(Session& session, bool play) : session_(session), play_(play) {}

    // false with a message when --trace names a file that does not open.
    bool OpenTrace(std::string* error) {
        const std::string& path = session_.options().tracePath;
        return path.empty() || trace_.Open(path, error);
    }
    bool CloseTrace(std::string* error) { return trace_.Close(error); }

    // The frames run so far; the exit status the loop stopped with, if not 0.
    int Run(int64_t frames) {
        Runtime& rt = session_.runtime();
        const bool checkInvariants = session_.options().checkInvariants;
        const auto wallStart = std::chrono::steady_clock::now();
        for (int64_t f = 1; f <= frames && !StopRequested(); ++f) {
            rt.Frame();
            ran_ = f;
            if (!rt.lastLoadError().empty()) break;  // reported once the run is wound up
            if (checkInvariants) {
                if (std::string broken = invariants_.Check(rt); !broken.empty()) {
                    std::fprintf(stderr, "paddock: invariant broken at frame %lld (t=%.2f s): %s\n",
                                 static_cast<long long>(f), TicksToSeconds(rt.ticks()), broken.c_str());
                    return 1;
                }
            }
            if (int rc = session_.AfterFrame(f); rc != 0) return rc;
            if (trace_.open() && f % 60 == 0) trace_.Write(rt, session_.store(), f / 60);
            if (play_) {
                // The front end, not the game, keeps pace with real time.
                std::this_thread::sleep_until(wallStart + std::chrono::microseconds(f * 1000000 / 60));
                if (f % 60 == 0) ShowProgress(f);
            }
        }
        if (checkInvariants) std::fprintf(stderr, "paddock: %s\n", invariants_.Summary(ran_).c_str());
        if (play_) std::fprintf(stderr, "\n");
        return 0;
    }
    int64_t ran() const { return ran_; }

    // What a newcomer needs to know before the first progress line.
    void Introduce() const {
        const RunOptions& o = session_.options();
        const std::string who = o.autoplay             ? "the autoplay bot is driving"
                                : !o.inputPath.empty() ? "the script " + o.inputPath + " is driving"
                                                       : "nobody is driving (--autoplay lets the bot drive)";
        const std::string where = session_.saveDir().empty() ? "progress is kept in memory only"
                                                             : "progress is saved in " + session_.saveDir();
        std::fprintf(stderr, "paddock: playing headless: %s; %s; Ctrl-C stops and saves\n", who.c_str(), where.c_str());
    }

private:
    // One line, rewritten each second: time, cash, career level, pens filled.
    void ShowProgress(int64_t frame) const {
        const ParkProgress p = ReadProgress(session_.runtime(), session_.store());
        const long long s = static_cast<long long>(frame / 60);
        std::fprintf(stderr, "\rpaddock: %lld:%02lld played, cash %d, career level %d, pens filled %d/%d (%d %s)  ",
                     s / 60, s % 60, p.cash, p.career, p.pensFull, p.pens, p.penned,
                     p.penned == 1 ? "dinosaur" : "dinosaurs");
    }

    Session& session_;
    bool play_;
    int64_t ran_ = 0;
    Invariants invariants_;
    TraceWriter trace_;
};

}  // namespace

int RunHeadless(const RunOptions& options, bool play) {
    Session session;
    RunFront front;
    front.command = play ? Command::Play : Command::Sim;
    front.playerSave = play;
    std::string err;
    if (int rc = session.Open(options, front, &err); rc != 0) return Fail(rc, err);
    Loop loop(session, play);
    if (!loop.OpenTrace(&err)) return Fail(1, err);
    if (play) loop.Introduce();
    int rc;
    {
        // Ctrl-C, SIGTERM and SIGHUP end play cleanly, so recordings are written.
        StopSignals signals(play);
        rc = loop.Run(session.RunFrames());
    }
    if (rc != 0) return rc;
    if (!session.SaveRecording(loop.ran(), &err)) return Fail(1, err);
    Runtime& rt = session.runtime();
    if (!rt.lastLoadError().empty()) return Fail(2, rt.lastLoadError());
    if (!session.SaveDump(loop.ran(), &err)) return Fail(1, err);
    if (!loop.CloseTrace(&err)) return Fail(1, err);
    if (!session.FlushStore(&err)) return Fail(1, err);
    return 0;
}

int RunSim(const std::vector<std::string>& args, bool play) {
    RunOptions options;
    if (int rc = ParseRunOptions(args, play ? Command::Play : Command::Sim, options); rc != 0) return rc < 0 ? 0 : rc;
    return RunHeadless(options, play);
}

}  // namespace pd::app
