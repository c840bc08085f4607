// Draws the current runtime's active scene through GL ES 3.0 / WebGL2: sky,
// instanced flat-shaded models, blob shadows, particles, lines and the UI.
// It only reads scene state and never calls game code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/gl.h"

namespace pd::render {

struct RendererOptions {
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL ES 3 context. False with a message when a function or
    // a shader is missing. A missing font only means no text (logged once).
    bool Init(GetProcAddressFn getProc, std::string* error, const RendererOptions& options = {});
    // Frees GL objects; the context must still be current.
    void Shutdown();

    // One frame of Runtime::Current()'s active scene into the bound framebuffer.
    void Render(int widthPixels, int heightPixels);
    // Draw calls issued by the last Render.
    int drawCalls() const;
    // A dimmed screen with one line on top (pause), drawn after the frame; empty for none.
    void SetOverlay(std::string text);

    void Finish();
    // The framebuffer as RGBA rows, top row first.
    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pd::render
