// Drawing cost on Mesa's software rasteriser through SDL's offscreen driver, at
// a phone's 390 x 844: CPU time of one drawn frame (glFinish included), draw
// calls, and start-up (window, level, renderer) to the first finished frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop/window.h"
#include "app/headless/run_setup.h"
#include "render/renderer.h"

namespace pd {
namespace {

using Clock = std::chrono::steady_clock;

// Members are destroyed in reverse order, so the renderer and session go before the window that
// holds the GL context.
struct Drawn {
    app::GlWindow win;
    app::Session session;
    render::Renderer renderer;
    int w = 0, h = 0;
    std::string error;

    bool Open(const std::string& level = "content/levels/test_drive.json") {
        // Set before the window opens, because SDL picks its video driver when video starts; the 1
        // overwrites any value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        app::WindowOptions wo;
        wo.width = 390;
        wo.height = 844;
        wo.hidden = true;
        wo.resizable = false;
        wo.vsync = false;
        if (!win.Open("bench", wo, &error)) return false;
        // The size actually obtained, not the one requested, goes to the session and later to
        // Render.
        win.DrawableSize(w, h);
        app::RunOptions opt;
        opt.level = app::RepoRoot() + "/" + level;
        app::RunFront front;
        front.window = true;
        front.screenWidth = w;
        front.screenHeight = h;
        if (session.Open(opt, front, &error) != 0) return false;
        // Comes last because GL function lookup needs the context made by win.Open.
        return renderer.Init(&app::GlWindow::GetProcAddress, &error);
    }
    // The body runs before any member is destroyed, so the context still exists. It also runs
    // after a failed Open, when Init may not have been reached.
    ~Drawn() { renderer.Shutdown(); }
};

void DrawFrames(benchmark::State& state, const std::string& level) {
    Drawn d;
    if (!d.Open(level)) {
        state.SkipWithError(("no GL context: " + d.error).c_str());
        return;
    }
    // Moves the level on before timing; the loop below runs no runtime frames, so simulation cost
    // stays out of the figures.
    d.session.runtime().Frames(120);
    for (int i = 0; i < 10; ++i) {  // warm caches and shader variants
        d.renderer.Render(d.w, d.h);
        d.renderer.Finish();
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        d.renderer.Render(d.w, d.h);
        d.renderer.Finish();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // Counts only because the registrations ask for UseManualTime.
        state.SetIterationTime(s);
        ms.push_back(s * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    // Needs at least one sample. With 300 sorted samples the median is index 150 and p95 is index
    // 300 * 95 / 100 = 285.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["draw_calls"] = d.renderer.drawCalls();
}

void RenderFrameTestDrive(benchmark::State& state) { DrawFrames(state, "content/levels/test_drive.json"); }
BENCHMARK(RenderFrameTestDrive)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The park two seconds in (the start-up scene's fade is over): fields, pens, paths, scenery and the HUD.
void RenderFramePark(benchmark::State& state) { DrawFrames(state, "content/levels/park.json"); }
BENCHMARK(RenderFramePark)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void RenderStartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Built anew inside the timed span; its teardown comes after SetIterationTime and is not
        // counted.
        Drawn d;
        if (!d.Open()) {
            state.SkipWithError(("no GL context: " + d.error).c_str());
            return;
        }
        d.renderer.Render(d.w, d.h);
        d.renderer.Finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(RenderStartupToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pd
