/*
 * Reads input scripts from JSON, writes them back as text, and plays them into the runtime.
 * LoadScript parses the file, lets ReadHeader take the run's settings when the root is an object,
 * and passes the list items one by one to ReadEntry, which checks and normalises them; ScriptText
 * goes the other way. ScriptPlayer walks the loaded entries once, in list order, and hands those
 * that are due to the input, the camera, the UI or the joysticks. It can stop at the first entry
 * not yet due because ReadEntry refuses decreasing times.
 */
#include "app/headless/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/output_file.h"
#include "app/headless/run_setup.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pd::app {

namespace {
using json = nlohmann::json;

// Returns false so that a check can fail with a single return statement. With "a.json", "entry 3"
// and "expected an object" the text is "a.json: entry 3: expected an object"; an empty `where`
// drops the middle part. A null `error` is accepted and the message is lost.
bool Fail(std::string* error, const std::string& path, const std::string& where, const std::string& what) {
    if (error) *error = path + (where.empty() ? "" : ": " + where) + ": " + what;
    return false;
}

// The keys of pointer entries, by kind.
constexpr std::pair<const char*, ScriptEntry::Kind> kPointerKeys[] = {
    {"press", ScriptEntry::Kind::Press}, {"move", ScriptEntry::Kind::Move}, {"release", ScriptEntry::Kind::Release}};

const char* PointerKey(ScriptEntry::Kind kind) {
    for (const auto& [name, k] : kPointerKeys)
        if (k == kind) return name;
    // ScriptText asks only for the three kinds in the table, so it does not get this far.
    return "";
}

// The pointer key an entry has, or null.
const std::pair<const char*, ScriptEntry::Kind>* PointerKeyOf(const json& e) {
    // The first match is enough: ReadEntry has already refused an entry with two kinds. The result
    // points into the static table, so it outlives the entry.
    for (const auto& p : kPointerKeys)
        if (e.contains(p.first)) return &p;
    return nullptr;
}

// Finiteness is tested after the narrowing to float, because 1e300 is a finite double but too
// large for a float. `out` has been overwritten by then, so a caller must not use it after false.
bool ReadPair(const json& j, glm::vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = glm::vec2(j[0].get<float>(), j[1].get<float>());
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// The keys of a script object besides its entries.
bool ReadHeader(const json& j, const std::string& path, InputScript& out, std::string* error) {
    // Unknown keys are refused, so a misspelt one cannot be silently ignored. "comment" is let
    // through but not stored, so it is lost when the script is written again.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "seed" && it.key() != "level" && it.key() != "input" && it.key() != "hashes" &&
            it.key() != "store" && it.key() != "settings" && it.key() != "comment" && it.key() != "frames")
            return Fail(error, path, "",
                        "unknown key \"" + it.key() + "\" (expected seed, level, frames, store, settings, input)");
    if (j.contains("seed")) {
        // The JSON library counts only whole literals without a minus sign as unsigned: 5 passes,
        // while -1 and 5.0 are refused.
        if (!j["seed"].is_number_unsigned()) return Fail(error, path, "field \"seed\"", "expected a whole number >= 0");
        out.seed = j["seed"].get<unsigned long long>();
    }
    if (j.contains("level")) {
        if (!j["level"].is_string()) return Fail(error, path, "field \"level\"", "expected a level path");
        out.level = j["level"].get<std::string>();
    }
    if (j.contains("frames")) {
        const json& f = j["frames"];
        // Compared as a double, so that a value beyond the signed 64-bit range is refused before
        // the conversion to int64_t could change it.
        if (!f.is_number_unsigned() || f.get<double>() > kMaxRunSeconds * 60)
            return Fail(error, path, "field \"frames\"", "expected a whole number of frames, 0 to 60000000000");
        out.frames = f.get<int64_t>();
    }
    if (j.contains("store")) {
        const json& st = j["store"];
        if (!st.is_object())
            return Fail(error, path, "field \"store\"", "expected {key: \"i:5\" | \"f:0.5\" | \"s:text\"}");
        for (auto it = st.begin(); it != st.end(); ++it) {
            // Decoding serves only as a check here. The typed text itself is kept, so ScriptText
            // can write it back unchanged.
            if (!it.value().is_string() || !DecodeStoreValue(it.value().get<std::string>()))
                return Fail(error, path, "store key \"" + it.key() + "\"",
                            "expected a typed value such as \"i:5\", \"f:0.5\" or \"s:text\"");
            out.store[it.key()] = it.value().get<std::string>();
        }
    }
    if (j.contains("settings")) {
        const json& st = j["settings"];
        if (!st.is_object()) return Fail(error, path, "field \"settings\"", "expected {\"sound\": true, ...}");
        for (auto it = st.begin(); it != st.end(); ++it) {
            // ScriptText writes just these three names, so a new switch has to be added in both
            // places or it is lost on saving.
            if (it.key() != "haptics" && it.key() != "sound" && it.key() != "music")
                return Fail(error, path, "settings key \"" + it.key() + "\"", "expected haptics, sound or music");
            if (!it.value().is_boolean())
                return Fail(error, path, "settings key \"" + it.key() + "\"", "expected true or false");
            out.settings[it.key()] = it.value().get<bool>();
        }
    }
    if (j.contains("hashes")) {
        const json& h = j["hashes"];
        if (!h.is_array())
            return Fail(error, path, "field \"hashes\"", "expected a list of {\"t\": second, \"hash\": hex}");
        for (size_t i = 0; i < h.size(); ++i) {
            // The order matters: indexing a const JSON object by a missing key is undefined, so
            // each contains() comes before its lookup. The hash is checked to be a string, not to
            // be hex.
            if (!h[i].is_object() || !h[i].contains("t") || !h[i]["t"].is_number_integer() || !h[i].contains("hash") ||
                !h[i]["hash"].is_string())
                return Fail(error, path, "hashes entry " + std::to_string(i),
                            "expected {\"t\": second, \"hash\": hex}");
            out.hashes.emplace_back(h[i]["t"].get<long long>(), h[i]["hash"].get<std::string>());
        }
    }
    return true;
}

// One input entry; `last` is the time of the one before.
bool ReadEntry(const json& e, const std::string& path, const std::string& where, double& last, ScriptEntry& s,
               std::string* error) {
    if (!e.is_object()) return Fail(error, path, where, "expected an object");
    if (!e.contains("t") || !e["t"].is_number() || !std::isfinite(e["t"].get<double>()) || e["t"].get<double>() < 0)
        return Fail(error, path, where + ", field \"t\"", "expected a time in seconds >= 0");
    s.t = e["t"].get<double>();
    // Equal times are allowed and keep their list order. After entries at 1.0 and 1.0, one at 0.5
    // is refused.
    if (s.t < last) return Fail(error, path, where + ", field \"t\"", "times must never decrease");
    last = s.t;
    static constexpr const char* kKinds[] = {"stick", "tap", "key", "screen", "press", "move", "release"};
    int kinds = 0;
    // Each key present adds 1. Demanding a sum of exactly 1 makes the order of the branches below
    // irrelevant and lets the final else stand for "key".
    for (const char* k : kKinds) kinds += e.contains(k);
    if (kinds != 1)
        return Fail(
            error, path, where,
            "expected exactly one of \"stick\", \"tap\", \"key\", \"screen\", \"press\", \"move\", \"release\"");
    // "down" and "pixelRatio" pass on an entry of any kind, though only key and screen entries
    // read them. "pointer" is held to its own kinds just below.
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it.key() != "t" && it.key() != "down" && it.key() != "pixelRatio" && it.key() != "pointer" &&
            std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return it.key() == k; }))
            return Fail(error, path, where, "unknown key \"" + it.key() + "\"");
    const auto* pointerKey = PointerKeyOf(e);
    if (e.contains("pointer") && !pointerKey)
        return Fail(error, path, where + ", field \"pointer\"", "only a press, move or release names a pointer");
    // Null has to be caught before the ordinary stick branch, where ReadPair would refuse it as
    // not being a pair.
    if (e.contains("stick") && e["stick"].is_null()) {
        s.kind = ScriptEntry::Kind::Stick;
        s.letGo = true;
    } else if (e.contains("stick")) {
        s.kind = ScriptEntry::Kind::Stick;
        if (!ReadPair(e["stick"], s.value)) return Fail(error, path, where + ", field \"stick\"", "expected [h, v]");
        // Only lengths above 1 are scaled: [3, 4] has length 5 and becomes [0.6, 0.8], while [0.3,
        // 0.4] has length 0.5 and stays as it is.
        float len = std::sqrt(s.value.x * s.value.x + s.value.y * s.value.y);
        if (!std::isfinite(len)) {
            // A huge stick keeps its direction: scaled by its larger part
            // first, its length no longer overflows.
            s.value /= std::max(std::abs(s.value.x), std::abs(s.value.y));
            // The larger part is now 1 or -1, so the length is between 1 and about 1.414 and the
            // clamp below finishes the job. [1e30, 1e30] becomes [1, 1], then about [0.707,
            // 0.707].
            len = std::sqrt(s.value.x * s.value.x + s.value.y * s.value.y);
        }
        if (len > 1.f) s.value /= len;
    } else if (e.contains("tap")) {
        s.kind = ScriptEntry::Kind::Tap;
        // Both edges count as inside. ReadPair runs first, so the range tests see only values that
        // were really read.
        if (!ReadPair(e["tap"], s.value) || s.value.x < 0 || s.value.x > 1 || s.value.y < 0 || s.value.y > 1)
            return Fail(error, path, where + ", field \"tap\"", "expected [x, y] within [0, 1]");
    } else if (pointerKey) {
        const char* name = pointerKey->first;
        s.kind = pointerKey->second;
        // Off the window is fine (a drag leaves it), but not past any screen.
        if (!ReadPair(e[name], s.value) || std::abs(s.value.x) > 1e6f || std::abs(s.value.y) > 1e6f)
            return Fail(error, path, where + ", field \"" + name + "\"", "expected [x, y] in pixels");
        if (e.contains("pointer")) {
            const json& p = e["pointer"];
            // Both bounds protect the conversion to int. An unsigned value too large for long
            // long, such as 18446744073709551615, reads as -1 and fails the first test.
            if (!p.is_number_integer() || p.get<long long>() < 0 || p.get<long long>() > INT32_MAX)
                return Fail(error, path, where + ", field \"pointer\"", "expected a whole number >= 0");
            s.pointer = p.get<int>();
        }
    } else if (e.contains("screen")) {
        s.kind = ScriptEntry::Kind::Screen;
        if (!ReadPair(e["screen"], s.value) || s.value.x < 1 || s.value.y < 1 || s.value.x > 16384 || s.value.y > 16384)
            return Fail(error, path, where + ", field \"screen\"", "expected [width, height] in pixels, 1 to 16384");
        // Without the key the ratio is 1; it is not carried over from an earlier screen entry.
        if (e.contains("pixelRatio")) {
            const json& r = e["pixelRatio"];
            if (!r.is_number() || !(r.get<double>() > 0) || r.get<double>() > 16)
                return Fail(error, path, where + ", field \"pixelRatio\"", "expected a number in (0, 16]");
            s.pixelRatio = r.get<float>();
        }
    } else {
        s.kind = ScriptEntry::Kind::Key;
        if (!e["key"].is_string() || e["key"].get<std::string>().empty())
            return Fail(error, path, where + ", field \"key\"", "expected a key name");
        s.key = e["key"].get<std::string>();
        // Leaving "down" out is not the same as true: ScriptPlayer lets go of such a key on its
        // next call, while true holds it until an entry with false.
        if (e.contains("down")) {
            if (!e["down"].is_boolean()) return Fail(error, path, where + ", field \"down\"", "expected true or false");
            s.down = e["down"].get<bool>();
        }
    }
    return true;
}
}  // namespace

// Appends to `out` without clearing it, so callers should pass a fresh InputScript. On failure it
// keeps whatever was read before the error, so its contents count only when the result is true.
bool LoadScript(const std::string& path, InputScript& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path, "", "cannot be read (missing or not permitted)");
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns parse exceptions off; bad text yields a discarded value instead,
    // which the next line tests.
    json j = json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) return Fail(error, path, "", "not valid JSON");
    const json* list = &j;
    if (j.is_object()) {
        if (!ReadHeader(j, path, out, error)) return false;
        if (!j.contains("input")) return Fail(error, path, "", "expected \"input\": [entries]");
        list = &j["input"];
    }
    if (!list->is_array()) return Fail(error, path, "", "expected a list of input entries");
    double last = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        // A new entry each time round, so fields that the JSON leaves out get their defaults and
        // not the previous entry's values.
        ScriptEntry s;
        if (!ReadEntry((*list)[i], path, "entry " + std::to_string(i), last, s, error)) return false;
        out.entries.push_back(std::move(s));
    }
    return true;
}

// Uses ordered_json so that keys come out in the order they are set here, not sorted. Optional
// header parts are written only when present; "input" and "hashes" are written even when empty.
std::string ScriptText(const InputScript& script) {
    nlohmann::ordered_json j;
    if (script.seed) j["seed"] = *script.seed;
    if (script.level) j["level"] = *script.level;
    if (script.frames) j["frames"] = *script.frames;
    if (!script.store.empty()) {
        nlohmann::ordered_json st = nlohmann::ordered_json::object();
        for (const auto& [k, v] : script.store) st[k] = v;
        j["store"] = st;
    }
    if (!script.settings.empty()) {
        nlohmann::ordered_json st = nlohmann::ordered_json::object();
        for (const char* name : {"haptics", "sound", "music"})
            if (auto it = script.settings.find(name); it != script.settings.end()) st[name] = it->second;
        j["settings"] = st;
    }
    nlohmann::ordered_json input = nlohmann::ordered_json::array();
    for (const auto& e : script.entries) {
        nlohmann::ordered_json o;
        o["t"] = e.t;
        switch (e.kind) {
            case ScriptEntry::Kind::Stick:
                // Null is what ReadEntry turns back into letGo. Writing the value instead would
                // read back as a stick held at [0, 0].
                if (e.letGo) o["stick"] = nullptr;
                else o["stick"] = {e.value.x, e.value.y};
                break;
            case ScriptEntry::Kind::Tap: o["tap"] = {e.value.x, e.value.y}; break;
            case ScriptEntry::Kind::Key:
                o["key"] = e.key;
                // Written only when set, so a one-frame press does not turn into a held key after
                // a round trip.
                if (e.down) o["down"] = *e.down;
                break;
            case ScriptEntry::Kind::Screen:
                o["screen"] = {e.value.x, e.value.y};
                // Left out at 1, the default that ReadEntry's fresh entry starts with; a pointer
                // of 0 is dropped below for the same reason.
                if (e.pixelRatio != 1.f) o["pixelRatio"] = e.pixelRatio;
                break;
            case ScriptEntry::Kind::Press:
            case ScriptEntry::Kind::Move:
            case ScriptEntry::Kind::Release:
                o[PointerKey(e.kind)] = {e.value.x, e.value.y};
                if (e.pointer != 0) o["pointer"] = e.pointer;
                break;
        }
        input.push_back(o);
    }
    j["input"] = input;
    nlohmann::ordered_json hashes = nlohmann::ordered_json::array();
    // The JSON library makes an object of a braced list of pairs that start with strings, as here,
    // and an array of a braced pair of numbers, as in the entries above.
    for (const auto& [t, h] : script.hashes) hashes.push_back({{"t", t}, {"hash", h}});
    j["hashes"] = hashes;
    return j.dump(1) + "\n";
}

bool SaveScript(const std::string& path, const InputScript& script, std::string* error) {
    return WriteOutputFile(path, ScriptText(script), error);
}

// Worked out afresh from the frame count, not summed frame by frame, so rounding errors do not
// build up. At 1/60 s a frame, 90 frames give 1.5.
double RunSeconds(const Runtime& rt) { return TicksToSeconds(rt.frameCount() * kFrameTicks); }

void ApplyScreen(const ScriptEntry& e) {
    // The camera gets whole pixels, cut towards zero (800.7 becomes 800), while the input gets the
    // size as written.
    Camera::SetScreenSize(int(e.value.x), int(e.value.y));
    Input::Get().SetScreen(e.value, e.pixelRatio);
}

void ApplyOpeningScreen(const InputScript& script) {
    // Stopping at the first later time relies on the sorted entries. With several screens at 0 the
    // last one wins. Nothing is consumed: ScriptPlayer applies the same entries again on its first
    // call.
    for (const ScriptEntry& e : script.entries) {
        if (e.t > 0) break;
        if (e.kind == ScriptEntry::Kind::Screen) ApplyScreen(e);
    }
}

const std::vector<Ref<Joystick>>& SceneJoysticks::Get(Runtime& rt) {
    const Scene* s = rt.activeScene();
    // The scene's address alone is not enough, since a new scene can be allocated where the old
    // one was. The first root tells them apart, because the reference to the old root is then
    // empty.
    GameObject* first = s && !s->roots().empty() ? s->roots().front() : nullptr;
    bool same = s == scene_ && anchor_.get() == first && (!s || s->ObjectCount() == objects_);
    // The object count misses a swap: one object destroyed and one made leaves it equal. A
    // destroyed joystick shows up here as an empty reference and forces a new walk.
    for (size_t i = 0; same && i < sticks_.size(); ++i) same = bool(sticks_[i]);
    if (same) return sticks_;
    scene_ = s;
    anchor_ = first;
    objects_ = s ? s->ObjectCount() : 0;
    // GetComponents adds to the list it is given, so it is emptied before the walk. It is a member
    // so that its memory is reused; its raw pointers are not read after the copy into references.
    scratch_.clear();
    if (s) s->ForEach([&](GameObject* o) { o->GetComponents(scratch_); });
    sticks_.assign(scratch_.begin(), scratch_.end());
    return sticks_;
}

void OverrideJoysticks(Runtime& rt, std::optional<glm::vec2> stick, SceneJoysticks& sticks) {
    for (const Ref<Joystick>& j : sticks.Get(rt)) j->SetOverride(stick);
}

// Call once a frame, before the runtime's frame. Last call's one-frame keys go up first, then due
// entries apply in list order, then the joystick override, and pointer events are dispatched last.
void ScriptPlayer::Apply(Runtime& rt) {
    Input& input = Input::Get();
    // Done before any new entry, so a key entry due now can press the same key again.
    for (const auto& k : release_) input.KeyUp(k);
    release_.clear();
    const double now = RunSeconds(rt);
    bool pointers = false, letGo = false;
    // The small margin absorbs rounding in stored times, so an entry stamped with a frame's own
    // time is not put off by one. It is far shorter than a frame, so it brings nothing forward
    // noticeably. An entry at 0.02 waits at 0.0167 and applies at 0.0333; all entries due by then
    // apply together.
    while (next_ < script_.entries.size() && script_.entries[next_].t <= now + 1e-9) {
        const ScriptEntry& e = script_.entries[next_++];
        switch (e.kind) {
            case ScriptEntry::Kind::Stick:
                // Set only if a stick was held, so the override is lifted once and the joysticks
                // are then left alone.
                if (e.letGo && stick_) letGo = true;
                stick_ = e.letGo ? std::nullopt : std::optional<glm::vec2>(e.value);
                break;
            case ScriptEntry::Kind::Press:
                input.Press(e.pointer, e.value.x, e.value.y);
                pointers = true;
                break;
            case ScriptEntry::Kind::Move:
                input.Move(e.pointer, e.value.x, e.value.y);
                pointers = true;
                break;
            case ScriptEntry::Kind::Release:
                input.Release(e.pointer, e.value.x, e.value.y);
                pointers = true;
                break;
            case ScriptEntry::Kind::Tap: rt.EnsureSystem<UISystem>().Tap(e.value.x, e.value.y); break;
            case ScriptEntry::Kind::Key:
                // An absent "down" and true both press the key, but only the absent one queues it
                // for release on the next call.
                if (!e.down || *e.down) input.KeyDown(e.key);
                else input.KeyUp(e.key);
                if (!e.down) release_.push_back(e.key);
                break;
            case ScriptEntry::Kind::Screen: ApplyScreen(e); break;
        }
    }
    // Repeated on every call while a stick is held, so joysticks of a newly loaded scene get the
    // override too. If a let-go and a new stick fall in the same call, the new stick is what is
    // set.
    if (stick_ || letGo) OverrideJoysticks(rt, stick_, sticks_);
    // The frame that recorded them dispatched them before any behaviour ran,
    // wherever the input's own hook sits, after its screen changes.
    if (pointers) input.DispatchPointers();
}

}  // namespace pd::app
