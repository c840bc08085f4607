#include "app/headless/autopilot.h"

#include <cstdio>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/headless/perception.h"
#include "platform/game_time.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pd::app {

void Recorder::Begin(uint64_t seed, const Store& store) {
    script_ = {};
    lastStick_.reset();
    lastScreen_.reset();
    script_.seed = seed;
    for (const StoreEntry& e : store.Entries()) script_.store[e.key] = EncodeStoreValue(e.value);
}

void Recorder::Stick(double t, glm::vec2 value) {
    if (lastStick_ && *lastStick_ == value) return;
    lastStick_ = value;
    script_.entries.push_back({.kind = ScriptEntry::Kind::Stick, .t = t, .value = value});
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
    if (frame <= 0 || frame % 60 != 0) return;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rt.StateHash()));
    Hash(static_cast<long long>(frame / 60), hex);
}

void Autopilot::Attach(Runtime& rt, Recorder* recorder, Watch watch) {
    attached_ = true;
    rt.AddFrameHook([this, &rt, recorder, watch = std::move(watch)] { Drive(rt, recorder, watch); });
}

void Autopilot::Drive(Runtime& rt, Recorder* recorder, const Watch& watch) {
    if (!driving_) {
        if (!letGo_) OverrideJoysticks(rt, std::nullopt, sticks_);
        letGo_ = true;
        return;
    }
    const bot::Snapshot seen = Perceive(rt);
    const bot::Command cmd = bot_.Step(seen);
    if (watch) watch(seen, cmd);
    const double now = TicksToSeconds(rt.ticks());
    if (recorder) recorder->Stick(now, cmd.stick);
    OverrideJoysticks(rt, cmd.stick, sticks_);
    for (const glm::vec2& tap : cmd.taps) {
        if (recorder) recorder->Tap(now, tap);
        rt.EnsureSystem<UISystem>().Tap(tap.x, tap.y);
    }
}

void RecordPlayerInput(Runtime& rt, Recorder& recorder) {
    struct Seen {
        Ref<Joystick> stick;
        SceneJoysticks all;
    };
    auto seen = std::make_shared<Seen>();
    rt.AddFrameHook([&rt, &recorder, seen] {
        Joystick* j = seen->stick.get();
        if (!j || !j->gameObject()->activeInHierarchy()) {
            j = nullptr;
            for (const Ref<Joystick>& s : seen->all.Get(rt))
                if (s->gameObject()->activeInHierarchy()) {
                    j = s.get();
                    break;
                }
            seen->stick = j;
        }
        // No stick on screen (a menu, a load): the stick is at rest.
        recorder.Stick(TicksToSeconds(rt.ticks()), j ? j->Direction() : glm::vec2(0.f));
    });
}

void RecordScreen(Runtime& rt, Recorder& recorder) {
    rt.AddFrameHook([&rt, &recorder] {
        const Input& in = Input::Get();
        recorder.Screen(TicksToSeconds(rt.ticks()), in.screenSize(), in.pixelRatio());
    });
}

}  // namespace pd::app
