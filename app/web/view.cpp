// The browser's view: the game's renderer on the page's WebGL2 context. GL
// entry points come from emscripten's own GL library by name, so only the
// functions the renderer uses are linked.
#include <GLES3/gl3.h>

#include <cstring>

#include "app/web/view.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace pd::web {

namespace {
void* GetProc(const char* name) {
#define PD_WEB_PROC(ret, fn, args) \
    if (std::strcmp(name, "gl" #fn) == 0) return reinterpret_cast<void*>(&gl##fn);
    PD_GL_FUNCTIONS(PD_WEB_PROC)
#undef PD_WEB_PROC
    return nullptr;
}
}  // namespace

struct View::Impl {
    render::Renderer renderer;
};

View::View() : impl_(std::make_unique<Impl>()) {}
View::~View() = default;

bool View::Init(std::string* error) {
    render::RendererOptions options;
    options.fontPath = "/fonts/DejaVuSans.ttf";  // preloaded into the page's file system
    return impl_->renderer.Init(&GetProc, error, options);
}

void View::Draw(int width, int height) { impl_->renderer.Render(width, height); }
int View::drawCalls() const { return impl_->renderer.drawCalls(); }
void View::SetOverlay(std::string text) { impl_->renderer.SetOverlay(std::move(text)); }

}  // namespace pd::web
