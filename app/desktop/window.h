// An SDL window with a GL ES 3.0 context (the same API WebGL2 offers).
#pragma once
#include <string>

struct SDL_Window;

namespace pd::app {

struct WindowOptions {
    int width = 450, height = 800;  // window points (pixels may be more on high-DPI screens)
    bool hidden = false;
    bool resizable = true;
    bool vsync = true;
};

class GlWindow {
public:
    GlWindow() = default;
    ~GlWindow() { Close(); }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Initialises SDL video first; false with a one-line reason.
    bool Open(const char* title, const WindowOptions& options, std::string* error);
    void Close();
    SDL_Window* window() const { return window_; }
    void DrawableSize(int& w, int& h) const;
    void WindowSize(int& w, int& h) const;
    void Swap();
    static void* GetProcAddress(const char* name);

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdl_ = false;
};

// True when SDL's video comes up on a real display, with the reason when not.
bool DisplayAvailable(std::string* why);

}  // namespace pd::app
