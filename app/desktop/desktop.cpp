/*
 * Turns SDL events, elapsed time and a GL window into a running game, either live in a loop or as
 * a single offscreen frame. WindowLoop repeats one cycle: events go into the shared Input, the
 * pacer says how many 1/60 s steps are due, the session's runtime takes them, sound and overlay
 * text follow, then the frame is drawn and swapped. PlayInWindow and CaptureShot both bring up
 * window, session and renderer in that order, because the session needs the drawable size and the
 * renderer needs a GL context. Failures come back as exit statuses or error text.
 */
#include "app/desktop/desktop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "app/headless/run_setup.h"
#include "app/headless/stop_signals.h"
#include "app/desktop/speaker.h"
#include "app/desktop/window.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "render/renderer.h"

namespace pd::app {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Four steps cover about 67 ms, so the cap is reached once five or more steps (83 ms) are owed.
constexpr int kMaxFramesPerDisplayFrame = 4;

// Lower-cases SDL's name, so "Left Shift" becomes "left shift". The unsigned char cast matters
// because tolower is undefined for negative values, which UTF-8 bytes can be where char is signed.
std::string KeyName(SDL_Keycode key) {
    std::string n = SDL_GetKeyName(key);
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// Feeds SDL's events to the game's input. A touch arrives both as a finger
// and as a synthesised mouse event; only the finger counts.
class EventPump {
public:
    bool quit = false;
    // Change it through SetPaused, which also lets go of whatever is held.
    bool paused = false;

    void Handle(const SDL_Event& e, GlWindow& win) {
        Input& in = Input::Get();
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                // Getting the focus back does not resume; that takes Escape, a click or a touch.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SetPaused(true);
                break;
            case SDL_KEYDOWN:
                // Without this, holding the Escape that ended a pause would repeat into the game
                // as a fresh key press.
                if (e.key.repeat) break;
                // Escape ends a pause; in play it reaches the game, which opens or closes its menu.
                if (e.key.keysym.sym == SDLK_ESCAPE && paused) SetPaused(false);
                else if (!paused) in.KeyDown(KeyName(e.key.keysym.sym));
                break;
            // Not gated on the pause as key-down is, so the Escape that resumes play delivers a
            // release with no press before it.
            case SDL_KEYUP: in.KeyUp(KeyName(e.key.keysym.sym)); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (paused) {  // a click resumes and is not passed on
                    SetPaused(false);
                    break;
                }
                // Set only for a press that was passed on. The click that ends a pause leaves it
                // false, so its drag and release are dropped below.
                mouseDown_ = true;
                in.Press(0, Px(win, e.button.x), Py(win, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                in.Move(0, Px(win, e.motion.x), Py(win, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                in.Release(0, Px(win, e.button.x), Py(win, e.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int dw, dh;
                win.DrawableSize(dw, dh);
                // SDL gives finger positions as fractions of the window, so they scale straight to
                // drawable pixels: 0.5 on a 900 pixel wide drawable is 450.
                float x = e.tfinger.x * float(dw), y = e.tfinger.y * float(dh);
                if (e.type == SDL_FINGERDOWN) {
                    if (paused) {
                        // Leaving here without a map entry makes the rest of this touch, its moves
                        // and its lift, fall through the lookup below.
                        SetPaused(false);
                        break;
                    }
                    // Each touch takes a new number, so a finger id that SDL uses again is still a
                    // new pointer to the game.
                    int id = nextId_++;
                    fingers_[e.tfinger.fingerId] = id;
                    in.Press(id, x, y);
                    break;
                }
                auto it = fingers_.find(e.tfinger.fingerId);
                // A finger is unknown when its touch ended a pause or when a pause already
                // released it.
                if (it == fingers_.end()) break;
                if (e.type == SDL_FINGERMOTION) {
                    in.Move(it->second, x, y);
                } else {
                    in.Release(it->second, x, y);
                    fingers_.erase(it);
                }
                break;
            }
            default: break;
        }
    }

    void SetPaused(bool on) {
        if (on == paused) return;
        paused = on;
        if (on) {  // nothing stays held across a pause
            Input& in = Input::Get();
            in.ReleaseAllKeys();
            // These releases carry the point (0, 0), not the last position. Clearing the map and
            // the flag afterwards means the real lift, when it comes, is not sent a second time.
            if (mouseDown_) in.Release(0, 0, 0);
            for (auto& [finger, id] : fingers_) in.Release(id, 0, 0);
            fingers_.clear();
            mouseDown_ = false;
        }
    }

private:
    // Window points to drawable pixels (high-DPI screens have more pixels).
    static float Px(GlWindow& w, int x) {
        int ww, wh, dw, dh;
        w.WindowSize(ww, wh);
        w.DrawableSize(dw, dh);
        // With a 450 point window on a 900 pixel drawable, x = 100 becomes 200. A zero width skips
        // the division.
        return ww > 0 ? float(x) * float(dw) / float(ww) : float(x);
    }
    static float Py(GlWindow& w, int y) {
        int ww, wh, dw, dh;
        w.WindowSize(ww, wh);
        w.DrawableSize(dw, dh);
        return wh > 0 ? float(y) * float(dh) / float(wh) : float(y);
    }
    bool mouseDown_ = false;
    int nextId_ = 1;  // 0 is the mouse
    // SDL's finger to the game's pointer id; an entry lasts from a passed-on press until its
    // release or a pause.
    std::map<SDL_FingerID, int> fingers_;
};

// Run every display frame before the game steps, so a resize or a change of pixel density is seen
// by the next step. The ratio comes from the widths: 900 pixels over 450 points is 2.
void SetScreen(GlWindow& win) {
    int dw, dh, ww, wh;
    win.DrawableSize(dw, dh);
    win.WindowSize(ww, wh);
    Camera::SetScreenSize(dw, dh);
    Input::Get().SetScreen({float(dw), float(dh)}, ww > 0 ? float(dw) / float(ww) : 1.f);
}

}  // namespace

namespace {

// Whole 1/60 s frames owed since the last display frame: at most four, past
// which the game slows down instead of stepping unevenly; none while paused.
class FramePacer {
public:
    // Uses up the time it reports, so call it once per display frame. With 40 ms owed it returns 2
    // and keeps the remaining 6.7 ms for the next call.
    int Owed(bool paused) {
        auto now = std::chrono::steady_clock::now();
        owed_ += std::chrono::duration<double>(now - last_).count();
        last_ = now;
        int n = int(owed_ / kFrameSeconds);
        if (paused) {
            n = 0;
            // Dropping the debt keeps the game from racing to catch up after a pause.
            owed_ = 0.0;
        } else if (n > kMaxFramesPerDisplayFrame) {
            // After a 210 ms stall 12 steps are due; 4 run and the rest of the time is forgotten.
            n = kMaxFramesPerDisplayFrame;
            owed_ = 0.0;
        } else {
            // Keeping the fraction is what makes the steps average 60 a second on displays of
            // other rates.
            owed_ -= n * kFrameSeconds;
        }
        return n;
    }

private:
    double owed_ = 0.0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Frames and draws until the window closes, a stop signal arrives or the
// frames run out. 0, or the exit status to stop with.
int WindowLoop(GlWindow& win, Session& session, render::Renderer& renderer, Speaker* speaker, int64_t& frames) {
    Runtime& rt = session.runtime();
    EventPump pump;
    FramePacer pacer;
    StopSignals signals;  // after SDL's own, which only know SIGINT and SIGTERM
    const int64_t lastFrame = session.RunFrames();
    StoreNotice notice;
    const auto opened = std::chrono::steady_clock::now();
    while (!pump.quit && !StopRequested() && frames < lastFrame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) pump.Handle(e, win);
        SetScreen(win);
        const int n = pacer.Owed(pump.paused);
        // The frame limit is checked again here, or a burst of catch-up steps could run past it.
        for (int i = 0; i < n && frames < lastFrame; ++i) {
            rt.Frame();
            // Counted before the call, so the first step is reported as frame 1. The count is the
            // caller's variable and later goes to the recording.
            if (int rc = session.AfterFrame(++frames); rc != 0) return rc;
        }
        if (speaker) speaker->Listen(rt, n == 0);
        if (!rt.lastLoadError().empty()) {
            std::fprintf(stderr, "paddock: %s\n", rt.lastLoadError().c_str());
            return 2;
        }
        // Real time, which runs on during a pause, unlike the game's frame count.
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
        const std::string saving = notice.Text(session.store(), now, pump.paused);
        const std::string paused = "Paused - tap or press Esc to go on";
        renderer.SetOverlay(pump.paused ? paused + (saving.empty() ? "" : "\n" + saving) : saving);
        int dw, dh;
        win.DrawableSize(dw, dh);
        renderer.Render(dw, dh);
        win.Swap();
        // With no step due, a short sleep keeps the loop from spinning where the swap does not
        // wait.
        if (n == 0) SDL_Delay(1);
    }
    return 0;
}

int PlayInWindow(const RunOptions& opt, std::string* noDisplay, bool hidden) {
    // Must come before SDL's video starts, which reads the variable; the 1 replaces a value
    // already set.
    if (hidden) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else if (!DisplayAvailable(noDisplay)) return kNoDisplay;
    // Stops SDL from turning mouse events into finger events, which the pump would pass on as a
    // second pointer beside pointer 0.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Declared before the session and the renderer, so on every return path it is destroyed after
    // them.
    GlWindow win;
    std::string err;
    WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    wo.hidden = hidden;
    // Failing to get a window or context counts as having no display: the reason goes to the
    // caller and nothing is printed here.
    if (!win.Open("Paddock", wo, &err)) {
        if (noDisplay) *noDisplay = err;
        return kNoDisplay;
    }
    RunFront front;
    front.command = Command::Play;
    front.playerSave = true;
    front.window = true;
    win.DrawableSize(front.screenWidth, front.screenHeight);
    Session session;
    if (int rc = session.Open(opt, front, &err); rc != 0) {
        std::fprintf(stderr, "paddock: %s\n", err.c_str());
        return rc;
    }
    render::Renderer renderer;
    if (!renderer.Init(&GlWindow::GetProcAddress, &err)) {
        std::fprintf(stderr, "paddock: %s\n", err.c_str());
        return 1;
    }
    // A hidden window (tests) stays silent.
    std::unique_ptr<Speaker> speaker;
    if (!hidden) {
        // Sound is optional, so the result of Open is ignored; without a mixer Listen plays
        // nothing.
        speaker = std::make_unique<Speaker>();
        speaker->Open();
    }
    int64_t frames = 0;
    const int rc = WindowLoop(win, session, renderer, speaker.get(), frames);
    // Done while the window still holds its GL context.
    renderer.Shutdown();
    // A nonzero status skips the recording, the dump and the store flush below.
    if (rc != 0) return rc;
    if (!session.SaveRecording(frames, &err) || !session.SaveDump(frames, &err) || !session.FlushStore(&err)) {
        std::fprintf(stderr, "paddock: %s\n", err.c_str());
        return 1;
    }
    if (!opt.recordPath.empty())
        std::fprintf(stderr, "paddock: recorded %.1f s of play to %s (replay: paddock sim --input %s --verify)\n",
                     double(frames) / 60.0, opt.recordPath.c_str(), opt.recordPath.c_str());
    return 0;
}
}  // namespace

int RunWindowedPlay(const RunOptions& options, std::string* noDisplay) {
    return PlayInWindow(options, noDisplay, false);
}

int RunHiddenWindowPlay(const std::vector<std::string>& args, std::string* noDisplay) {
    RunOptions options;
    // A negative status means the help was shown, which is a normal exit.
    if (int rc = ParseRunOptions(args, Command::Play, options); rc != 0) return rc < 0 ? 0 : rc;
    return PlayInWindow(options, noDisplay, true);
}

// Runs the steps back to back with no pacing, events or sound, then draws once. noContext
// separates a machine that cannot draw from a run that failed.
bool CaptureShot(const ShotRequest& req, ShotResult& res, const std::function<void(Runtime&)>& inspect) {
    // The offscreen driver draws through EGL with no display server.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GlWindow win;
    WindowOptions wo;
    wo.width = req.width;
    wo.height = req.height;
    wo.hidden = true;
    wo.resizable = false;
    wo.vsync = false;
    std::string err;
    if (!win.Open("Paddock shot", wo, &err)) {
        res.noContext = true;
        res.error = err;
        return false;
    }
    int w, h;
    win.DrawableSize(w, h);
    Session session;
    RunOptions opt;
    opt.level = req.level;
    opt.inputPath = req.inputPath;
    opt.saveDir = req.saveDir;
    opt.verbose = req.verbose;
    opt.seed = req.seed;
    opt.seedGiven = req.seedGiven;
    RunFront front;
    front.command = Command::Shot;
    front.window = true;
    front.screenWidth = w;
    front.screenHeight = h;
    if (session.Open(opt, front, &err) != 0) {
        res.error = err;
        return false;
    }
    render::Renderer renderer;
    if (!renderer.Init(&GlWindow::GetProcAddress, &err)) {
        res.noContext = true;
        res.error = err;
        return false;
    }
    Runtime& rt = session.runtime();
    StoreNotice notice;  // a saving problem, as the window shows it, on game time
    notice.Text(session.store(), 0.0, false);
    // Rounded rather than cut, so a product just under a whole number does not lose a step: 2.0 s
    // is 120 steps, 0.99 s is 59.
    rt.Frames(int(std::llround(req.seconds * 60.0)));
    if (!rt.lastLoadError().empty()) {
        res.error = rt.lastLoadError();
        return false;
    }
    renderer.SetOverlay(notice.Text(session.store(), req.seconds, false));
    renderer.Render(w, h);
    renderer.Finish();
    res.width = w;
    res.height = h;
    res.drawCalls = renderer.drawCalls();
    bool ok = renderer.ReadPixels(w, h, res.rgba);
    if (!ok) res.error = "reading the frame back failed";
    // Called only when the pixels were read, while runtime and renderer are still up.
    if (ok && inspect) inspect(rt);
    renderer.Shutdown();
    return ok;
}

int RunShot(const RunOptions& opt) {
    ShotRequest req;
    req.level = opt.level;
    req.inputPath = opt.inputPath;
    req.saveDir = opt.saveDir;
    req.verbose = opt.verbose;
    // Otherwise the request keeps its own default of 2 seconds.
    if (opt.secondsGiven) req.seconds = opt.seconds;
    req.seed = opt.seed;
    req.width = opt.width;
    req.height = opt.height;
    req.seedGiven = opt.seedGiven;
    ShotResult res;
    if (!CaptureShot(req, res)) {
        std::fprintf(stderr, "paddock: shot failed: %s\n", res.error.c_str());
        // 1 when no GL context or renderer could be made, 2 for any other failure.
        return res.noContext ? 1 : 2;
    }
    if (!WritePng(opt.outPath, res.width, res.height, res.rgba)) {
        std::fprintf(stderr, "paddock: cannot write %s\n", opt.outPath.c_str());
        return 1;
    }
    std::fprintf(stderr, "paddock: wrote %s (%dx%d, %d draw calls)\n", opt.outPath.c_str(), res.width, res.height,
                 res.drawCalls);
    return 0;
}

}  // namespace pd::app
