// Pointer and keyboard input. Front ends (and headless scripts) feed it; the
// pointer events wait in a queue and reach the UI at the top of the next frame,
// so a whole frame always sees the same pointer state.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/runtime.h"

namespace pd {

struct PointerEvent {
    enum class Kind { Press, Move, Release };
    Kind kind = Kind::Press;
    int id = 0;
    glm::vec2 position{0.f};  // pixels, origin top-left, y down
};

class Input : public System {
public:
    // Made by EnsureSystem on the current runtime; it joins that runtime's frame.
    Input();

    // The current runtime's input (made on first use).
    static Input& Get();

    // --- screen (set by the front end)
    void SetScreen(glm::vec2 pixels, float pixelRatio = 1.f);
    glm::vec2 screenSize() const { return screen_; }
    float pixelRatio() const { return pixelRatio_; }

    // --- pointers: queued, dispatched to the UI at the top of the next frame
    void Press(int id, float x, float y);
    void Move(int id, float x, float y);
    void Release(int id, float x, float y);
    size_t QueuedPointerEvents() const { return queue_.size(); }
    // Hands the queue to the UI now (the frame hook calls this).
    void DispatchPointers();
    bool PointerHeld(int id) const;
    // Sees each pointer event as it reaches the UI (a recorder); empty: none.
    void SetPointerWatch(std::function<void(const PointerEvent&)> watch) { watch_ = std::move(watch); }

    // --- keys: lower-case names ("w", "up", "escape", "space"); state changes at once
    void KeyDown(std::string_view name);
    void KeyUp(std::string_view name);
    bool GetKey(std::string_view name) const;
    void ReleaseAllKeys();
    // Every key seen so far, held or let go (a recorder compares frames).
    const std::unordered_map<std::string, bool>& keys() const { return keys_; }
    // WASD or arrows as a unit-length direction (+y is up), (0, 0) at rest.
    glm::vec2 KeyboardAxis() const;

    void SceneUnloaded() override;  // pointers held across a reload are dropped

private:
    glm::vec2 screen_{1080.f, 1920.f};
    float pixelRatio_ = 1.f;
    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> dispatching_;  // kept to reuse its storage
    std::vector<int> held_;
    std::function<void(const PointerEvent&)> watch_;
    std::unordered_map<std::string, bool> keys_;
};

}  // namespace pd
