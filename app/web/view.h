// What the browser front end draws with, behind one small seam: the game's
// renderer once it is part of the build, a placeholder view until then.
#pragma once
#include <memory>
#include <string>

namespace pd::web {

class View {
public:
    View();
    ~View();
    // Needs the WebGL2 context current. False with a message on failure.
    bool Init(std::string* error);
    // One frame of the current runtime's active scene, `width` x `height` pixels.
    void Draw(int width, int height);
    int drawCalls() const;
    // A dimmed screen with one line on top (pause); empty for none.
    void SetOverlay(std::string text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pd::web
