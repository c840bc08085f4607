/*
 * Owns an SDL window with its GL ES context, and tests whether a real display is there. Open
 * acquires the video subsystem, the window and the context in turn, and Close gives back whatever
 * was acquired, so a failure at any stage cleans up the same way.
 */
#include "app/desktop/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace pd::app {

bool GlWindow::Open(const char* title, const WindowOptions& o, std::string* error) {
    // Lets an open window be opened again without leaking the first one.
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Set only after success, so Close balances exactly the initialisations that worked.
    sdl_ = true;
    // SDL applies these when it creates the window and context, so they come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
        if (error) *error = std::string("SDL window: ") + SDL_GetError();
        Close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = std::string("no GL ES 3.0 context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    return true;
}

void GlWindow::Close() {
    // Released in reverse order of creation. Clearing each member makes a second call do nothing,
    // as when the destructor follows an explicit Close.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdl_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl_ = false;
}

void GlWindow::DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
void GlWindow::WindowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }
void* GlWindow::GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool DisplayAvailable(std::string* why) {
#if defined(__linux__)
    // Without a display server SDL would only find its offscreen driver (after
    // a noisy Wayland probe), so say so directly.
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment skips this shortcut and is judged by the check below.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(forced && *forced)) {
        if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no display SDL falls back to drivers that show nothing.
    bool shown = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    if (!shown && why) *why = std::string("SDL video driver \"") + (driver ? driver : "?") + "\" shows no window";
    // Ends only this probe's use of video; SDL counts initialisations, so another user's stays up.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

}  // namespace pd::app
