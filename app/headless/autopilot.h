// What drives a run besides a script: the autoplay bot at the wheel, and the
// recorder that keeps a run's input (the bot's or a player's) as an input
// script that replays it exactly (see script.h).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/headless/script.h"
#include "bot/bot.h"
#include "platform/object.h"
#include "platform/settings.h"

namespace pd {
class Joystick;
class Runtime;
class Store;
struct PointerEvent;
}  // namespace pd

namespace pd::app {

// Keeps a run's seed, level, starting store, input and a hash of every
// simulated second.
class Recorder {
public:
    // Before the level loads: the seed, the progress and the switches the run starts from.
    void Begin(uint64_t seed, const Store& store, const Settings& settings);
    // Once the level is loaded: the scene a replay must load.
    void SetLevel(std::optional<std::string> level) { script_.level = std::move(level); }
    // A script's own input, for a replay that is recorded again.
    void SetEntries(std::vector<ScriptEntry> entries) { script_.entries = std::move(entries); }
    // Only changes are kept; `t` is the frame's game time.
    void Stick(double t, glm::vec2 value);
    // The stick back to the player's pointer and keys (the bot handed over).
    void LetGoOfStick(double t);
    void Tap(double t, glm::vec2 point);
    // A pointer event as it reached the game, in pixels.
    void Pointer(double t, const PointerEvent& e);
    // A key held or let go since the frame before.
    void Key(double t, const std::string& name, bool down);
    // The window's size in pixels (layouts follow it); only changes are kept.
    void Screen(double t, glm::vec2 pixels, float pixelRatio);
    // After every frame: keeps the state hash at each whole simulated second.
    void AfterFrame(Runtime& rt, int64_t frame);
    // The same, for a caller that has the second's hash already.
    void Hash(long long second, std::string hex) { script_.hashes.emplace_back(second, std::move(hex)); }
    // At the end: how many frames the run lasted, so a replay runs as long.
    void SetLength(int64_t frames) { script_.frames = frames; }
    bool Save(const std::string& path, std::string* error) const { return SaveScript(path, script_, error); }
    std::string Text() const { return ScriptText(script_); }

private:
    InputScript script_;
    std::optional<glm::vec2> lastStick_;
    std::optional<glm::vec3> lastScreen_;
};

// The autoplay bot: every frame it reads the scene as a player sees it, and its
// stick and taps go in where a player's would (and into `recorder`, if any).
class Autopilot {
public:
    using Watch = std::function<void(const bot::Snapshot&, const bot::Command&)>;
    // Adds the frame hook; `watch` (optional) sees every decision, for traces.
    void Attach(Runtime& rt, Recorder* recorder, Watch watch = {});
    // One decision, fed in at once: for callers that drive between frames
    // themselves (a benchmark keeps the bot's work out of the timed frame).
    void Drive(Runtime& rt, Recorder* recorder = nullptr, const Watch& watch = {});
    // A player's touch takes the wheel: from the next frame the bot lets go
    // of the stick for good.
    void HandOver() { driving_ = false; }
    bool driving() const { return attached_ && driving_; }
    const bot::Bot& bot() const { return bot_; }

private:
    bot::Bot bot_;
    SceneJoysticks sticks_;
    bool attached_ = false;
    bool driving_ = true;
    bool letGo_ = false;
};

// Records what reached the game from a player: every pointer event as the
// UI took it and every key change, each at the frame that saw it. A replay
// feeds the same events in, so the floating stick shows, follows the thumb
// and steers exactly as it did.
void RecordPlayerInput(Runtime& rt, Recorder& recorder);

// Records the window's size whenever it changes (a resize re-lays the HUD).
void RecordScreen(Runtime& rt, Recorder& recorder);

}  // namespace pd::app
