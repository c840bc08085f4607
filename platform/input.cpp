/*
 * Buffers pointer events from the front end and replays them to the UI in arrival order, through a
 * frame hook the constructor registers. Key state skips that queue and changes at once, under
 * lower-cased names. The list of held pointer ids is updated just before the UI gets a press or
 * release, so a handler that asks already sees the new state.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>

#include <glm/geometric.hpp>

#include "platform/ui.h"

namespace pd {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for most negative values, which a plain char can hold, hence the
    // unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

Input::Input() {
    if (auto* rt = Runtime::Current()) rt->AddFrameHook([this] { DispatchPointers(); });
}

Input& Input::Get() {
    if (auto* rt = Runtime::Current()) return rt->EnsureSystem<Input>();
    static Input spare;  // no runtime: keeps state, nothing dispatches it
    return spare;
}

void Input::SetScreen(glm::vec2 pixels, float pixelRatio) {
    screen_ = glm::max(pixels, glm::vec2(1.f));
    // Zero, negative and NaN ratios all fail the test and become 1.
    pixelRatio_ = pixelRatio > 0.f ? pixelRatio : 1.f;
}

void Input::Press(int id, float x, float y) { queue_.push_back({PointerEvent::Kind::Press, id, {x, y}}); }
void Input::Move(int id, float x, float y) { queue_.push_back({PointerEvent::Kind::Move, id, {x, y}}); }
void Input::Release(int id, float x, float y) { queue_.push_back({PointerEvent::Kind::Release, id, {x, y}}); }

bool Input::PointerHeld(int id) const { return std::find(held_.begin(), held_.end(), id) != held_.end(); }

void Input::DispatchPointers() {
    if (queue_.empty()) return;
    // Swapped out first: a handler may queue more events, which wait for the next frame.
    dispatching_.swap(queue_);
    UISystem& ui = UISystem::Get();
    for (const PointerEvent& e : dispatching_) {
        if (watch_) watch_(e);
        switch (e.kind) {
            case PointerEvent::Kind::Press:
                // A repeated press keeps the id listed once but still reaches the UI.
                if (!PointerHeld(e.id)) held_.push_back(e.id);
                ui.Press(e.id, e.position);
                break;
            case PointerEvent::Kind::Move: ui.Move(e.id, e.position); break;
            case PointerEvent::Kind::Release:
                held_.erase(std::remove(held_.begin(), held_.end(), e.id), held_.end());
                ui.Release(e.id, e.position);
                break;
        }
    }
    dispatching_.clear();
}

void Input::KeyDown(std::string_view name) { keys_[Lower(name)] = true; }
void Input::KeyUp(std::string_view name) { keys_[Lower(name)] = false; }
void Input::ReleaseAllKeys() { keys_.clear(); }

bool Input::GetKey(std::string_view name) const {
    auto it = keys_.find(Lower(name));
    return it != keys_.end() && it->second;
}

glm::vec2 Input::KeyboardAxis() const {
    glm::vec2 v(0.f);
    if (GetKey("d") || GetKey("right")) v.x += 1.f;
    if (GetKey("a") || GetKey("left")) v.x -= 1.f;
    if (GetKey("w") || GetKey("up")) v.y += 1.f;
    if (GetKey("s") || GetKey("down")) v.y -= 1.f;
    // Opposite keys cancel to zero, which normalize would turn into NaN; W and D together give
    // about (0.71, 0.71).
    return v == glm::vec2(0.f) ? v : glm::normalize(v);
}

// Only the held ids go; events already queued stay for the next dispatch.
void Input::SceneUnloaded() { held_.clear(); }

}  // namespace pd
