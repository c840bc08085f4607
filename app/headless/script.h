// Input scripts for headless runs and replays:
//   {"seed": n, "level": path, "frames": n, "store": {key: "i:5"},
//    "settings": {"haptics": b, "sound": b, "music": b}, "input": [entries]}
// or a bare list of entries. "store" is the saved progress the run started
// from, each value in the store's typed text form; "settings" the player's
// switches it started with (the settings screen shows them); "frames" a
// recording's length in frames of 1/60 s.
// Entries, with "t" never decreasing, apply at the first frame whose run time
// (frames so far / 60: the game's time, counting on while the menu pauses
// the park) is at least t:
//   {"t": s, "stick": [h, v]}   joystick output, clamped to the unit disc, held (null: let go)
//   {"t": s, "tap": [x, y]}     a tap at a normalised screen point (origin top-left)
//   {"t": s, "key": name}       a key pressed for one frame ("down": true/false holds it)
//   {"t": s, "screen": [w, h]}  the window's size in pixels from then on ("pixelRatio": r)
//   {"t": s, "press": [x, y]}   a pointer event in pixels (origin top-left) as it reached the game;
//   {"t": s, "move": [x, y]}    "pointer": n names the finger (0 by default; the mouse is 0)
//   {"t": s, "release": [x, y]}
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/object.h"

namespace pd {
class Joystick;
class Runtime;
class Scene;
}  // namespace pd

namespace pd::app {

struct ScriptEntry {
    enum class Kind { Stick, Tap, Key, Screen, Press, Move, Release } kind = Kind::Stick;
    double t = 0;
    glm::vec2 value{0.f};
    float pixelRatio = 1.f;  // screens
    int pointer = 0;         // presses, moves and releases
    bool letGo = false;      // sticks: back to the pointer and keys
    std::string key;
    std::optional<bool> down;  // keys: absent = press for one frame
};

struct InputScript {
    std::optional<unsigned long long> seed;
    std::optional<std::string> level;
    std::optional<int64_t> frames;  // a recording's length
    // The saved progress the run started from ("i:5", "f:0.5", "s:text").
    std::map<std::string, std::string> store;
    // The settings screen's switches the run started with, by name.
    std::map<std::string, bool> settings;
    std::vector<ScriptEntry> entries;
    // Recorded state hashes by simulated second, for --verify.
    std::vector<std::pair<long long, std::string>> hashes;
};

// Writes a script (seed, level, entries, hashes) that LoadScript reads back.
bool SaveScript(const std::string& path, const InputScript& script, std::string* error);
// The same text that SaveScript writes.
std::string ScriptText(const InputScript& script);

// False with one line naming the file, the entry and the field.
bool LoadScript(const std::string& path, InputScript& out, std::string* error);

// The time entries are stamped with and applied at: the frames run so far as
// seconds. It is the game's time until the menu first pauses the park and
// keeps counting through a pause, so what a player does in the menu replays
// at the frame it was done.
double RunSeconds(const Runtime& rt);

// Sets the screen (camera and input) as a screen entry says.
void ApplyScreen(const ScriptEntry& e);
// The screen entries at t = 0, which held before the level loaded.
void ApplyOpeningScreen(const InputScript& script);

// The scene's joysticks, found by one walk of the scene and kept by
// reference; walked again only when the scene changes (another scene, or
// objects made or destroyed), so a frame costs a few lookups.
class SceneJoysticks {
public:
    const std::vector<Ref<Joystick>>& Get(Runtime& rt);

private:
    const Scene* scene_ = nullptr;
    Ref<GameObject> anchor_;  // the scene's first root: none once that scene is gone
    size_t objects_ = 0;
    std::vector<Ref<Joystick>> sticks_;
    std::vector<Joystick*> scratch_;
};

// Every joystick in the scene reports exactly `stick` (none: back to its
// pointer and keys).
void OverrideJoysticks(Runtime& rt, std::optional<glm::vec2> stick, SceneJoysticks& sticks);

// Feeds a script into the runtime's input, frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(const InputScript& script) : script_(script) {}
    void Apply(Runtime& rt);  // call at the top of every frame

private:
    const InputScript& script_;
    size_t next_ = 0;
    std::optional<glm::vec2> stick_;    // held until the next stick entry, across reloads
    std::vector<std::string> release_;  // keys to let go of next frame
    SceneJoysticks sticks_;
};

}  // namespace pd::app
