/*
 * Drives the game with a bot and records input as script entries for a later replay. Both work
 * through frame hooks on the runtime: the autopilot perceives, decides and acts at each frame,
 * while the Record functions watch the player's input and the screen. The Recorder collects it all
 * in one script, stamped with run time, and drops stick and screen values that have not changed.
 * Begin must come first, because it clears the script.
 */
#include "app/headless/autopilot.h"

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/headless/perception.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pd::app {

void Recorder::Begin(uint64_t seed, const Store& store, const Settings& settings) {
    script_ = {};
    lastStick_.reset();
    lastScreen_.reset();
    script_.seed = seed;
    // The settings screen shows the switches, so a replay starts with the same.
    script_.settings = {{"haptics", settings.haptics}, {"sound", settings.sound}, {"music", settings.music}};
    for (const StoreEntry& e : store.Entries()) script_.store[e.key] = EncodeStoreValue(e.value);
}

void Recorder::Stick(double t, glm::vec2 value) {
    // A stick held still for 100 frames leaves one entry, not 100.
    if (lastStick_ && *lastStick_ == value) return;
    lastStick_ = value;
    script_.entries.push_back({.kind = ScriptEntry::Kind::Stick, .t = t, .value = value});
}

void Recorder::LetGoOfStick(double t) {
    // Forgetting the value means the same position is recorded again if the stick is taken up
    // later.
    lastStick_.reset();
    script_.entries.push_back({.kind = ScriptEntry::Kind::Stick, .t = t, .letGo = true});
}

void Recorder::Pointer(double t, const PointerEvent& e) {
    ScriptEntry::Kind kind = e.kind == PointerEvent::Kind::Press  ? ScriptEntry::Kind::Press
                             : e.kind == PointerEvent::Kind::Move ? ScriptEntry::Kind::Move
                                                                  : ScriptEntry::Kind::Release;
    script_.entries.push_back({.kind = kind, .t = t, .value = e.position, .pointer = e.id});
}

void Recorder::Key(double t, const std::string& name, bool down) {
    script_.entries.push_back({.kind = ScriptEntry::Kind::Key, .t = t, .key = name, .down = down});
}

void Recorder::Tap(double t, glm::vec2 point) {
    script_.entries.push_back({.kind = ScriptEntry::Kind::Tap, .t = t, .value = point});
}

void Recorder::Screen(double t, glm::vec2 pixels, float pixelRatio) {
    const glm::vec3 now(pixels, pixelRatio);
    if (lastScreen_ && *lastScreen_ == now) return;
    lastScreen_ = now;
    script_.entries.push_back({.kind = ScriptEntry::Kind::Screen, .t = t, .value = pixels, .pixelRatio = pixelRatio});
}

void Recorder::AfterFrame(Runtime& rt, int64_t frame) {
    // One hash per 60 frames: frame 60 is stored under 1, frame 120 under 2.
    if (frame <= 0 || frame % 60 != 0) return;
    // Sixteen hex digits and the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rt.StateHash()));
    Hash(static_cast<long long>(frame / 60), hex);
}

void Autopilot::Attach(Runtime& rt, Recorder* recorder, Watch watch) {
    attached_ = true;
    // The hook keeps references, so this object and the recorder must outlive the runtime's use of
    // it.
    rt.AddFrameHook([this, &rt, recorder, watch = std::move(watch)] { Drive(rt, recorder, watch); });
}

void Autopilot::Drive(Runtime& rt, Recorder* recorder, const Watch& watch) {
    if (!driving_) {
        // When the bot is not driving, the stick is let go once; later frames leave the joysticks
        // alone.
        if (!letGo_) {
            OverrideJoysticks(rt, std::nullopt, sticks_);
            if (recorder) recorder->LetGoOfStick(RunSeconds(rt));
        }
        letGo_ = true;
        return;
    }
    const bot::Snapshot seen = Perceive(rt);
    const bot::Command cmd = bot_.Step(seen);
    if (watch) watch(seen, cmd);
    const double now = RunSeconds(rt);
    // Recorded with the same time and values that are applied, stick before taps, so the script
    // keeps the order of play.
    if (recorder) recorder->Stick(now, cmd.stick);
    OverrideJoysticks(rt, cmd.stick, sticks_);
    for (const glm::vec2& tap : cmd.taps) {
        if (recorder) recorder->Tap(now, tap);
        rt.EnsureSystem<UISystem>().Tap(tap.x, tap.y);
    }
}

void RecordPlayerInput(Runtime& rt, Recorder& recorder) {
    Input& input = Input::Get();
    input.SetPointerWatch([&rt, &recorder](const PointerEvent& e) { recorder.Pointer(RunSeconds(rt), e); });
    // Keys change between frames and hold for the whole next one: compared
    // at the top of each frame, before any behaviour reads them.
    auto seen = std::make_shared<std::unordered_map<std::string, bool>>();
    rt.AddFrameHook([&rt, &recorder, &input, seen] {
        const double t = RunSeconds(rt);
        // Releases are found first, by asking for the keys last seen down; then keys newly down
        // are added. A key pressed and released between two frames is not seen by this comparison.
        for (auto& [name, down] : *seen)
            if (down && !input.GetKey(name)) {
                down = false;
                recorder.Key(t, name, false);
            }
        for (const auto& [name, down] : input.keys()) {
            if (!down) continue;
            bool& was = (*seen)[name];
            if (was) continue;
            was = true;
            recorder.Key(t, name, true);
        }
    });
}

void RecordScreen(Runtime& rt, Recorder& recorder) {
    // Runs every frame, but Screen stores an entry only when the size or pixel ratio differs from
    // the last.
    rt.AddFrameHook([&rt, &recorder] {
        const Input& in = Input::Get();
        recorder.Screen(RunSeconds(rt), in.screenSize(), in.pixelRatio());
    });
}

}  // namespace pd::app
