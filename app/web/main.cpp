// The browser front end: a WebGL2 canvas that fills the page, html5 touch,
// mouse and key events into pd::Input, and emscripten's main loop. Game time
// moves in frames of 1/60 s, at most four per display frame; a hidden page
// pauses and a long gap (a background tab, a debugger) is never made up.
//
// The page may pass ?level=content/levels/NAME.json (else the start-up scene,
// which loads the park), ?seed=N and ?autoplay=1 (an attract mode: the bot
// drives until the player first touches the screen).
//
// The run is recorded as it is played, in the same format as --record (every
// touch, mouse and key event as the game took it, the screen and each
// second's hash); the page's "Save replay" button downloads it for
// `paddock-game sim --input FILE [--verify]`.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/run_setup.h"
#include "app/sound/cues.h"
#include "app/sound/synth.h"
#include "app/web/view.h"
#include "core/resource_manager.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "coins/coin_anim.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/menus.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "stations/object_stack_controller.h"

// clang-format off
EM_JS(void, pd_web_vibrate, (int ms), {
    if (typeof navigator !== "undefined" && navigator.vibrate) {
        try { navigator.vibrate(ms); } catch (e) {}
    }
});

// The settings item, as JSON text (empty when there is none).
EM_JS(int, pd_web_settings_length, (), {
    try {
        var s = localStorage.getItem("paddock-settings");
        return s === null ? 0 : lengthBytesUTF8(s);
    } catch (e) { return 0; }
});
EM_JS(void, pd_web_settings_copy, (char* out, int size), {
    stringToUTF8(localStorage.getItem("paddock-settings"), out, size);
});
EM_JS(void, pd_web_settings_save, (const char* json), {
    try { localStorage.setItem("paddock-settings", UTF8ToString(json)); } catch (e) {}
});

// Web Audio. The clips made at start-up are handed over once; browsers let
// sound start only from a touch or a key, so the context is made on the
// first one. The hum and the music are looped buffers whose loudness the
// game sets every display frame.
EM_JS(void, pd_web_audio_clip, (int id, const float* data, int n, int rate), {
    var s = Module.paddockSound || (Module.paddockSound = {clips: [], buffers: [], active: [], played: 0, ctx: null});
    s.clips[id] = {data: HEAPF32.slice(data >> 2, (data >> 2) + n), rate: rate};
});
EM_JS(void, pd_web_audio_listen, (int humId, int musicId), {
    var s = Module.paddockSound;
    if (!s) return;
    var start = function() {
        if (s.ctx) {
            if (s.ctx.state === 'suspended') s.ctx.resume();
            return;
        }
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        try { s.ctx = new AC(); } catch (e) { return; }
        s.buffers = s.clips.map(function(c) {
            var b = s.ctx.createBuffer(1, c.data.length, c.rate);
            b.copyToChannel(c.data, 0);
            return b;
        });
        var loop = function(id) {
            var src = s.ctx.createBufferSource(), g = s.ctx.createGain();
            src.buffer = s.buffers[id];
            src.loop = true;
            g.gain.value = 0;
            src.connect(g);
            g.connect(s.ctx.destination);
            src.start();
            return {src: src, gain: g};
        };
        s.hum = loop(humId);
        s.music = loop(musicId);
    };
    ['pointerdown', 'touchstart', 'keydown'].forEach(function(t) { window.addEventListener(t, start, true); });
});
EM_JS(void, pd_web_audio_play, (int id, float gain), {
    var s = Module.paddockSound;
    if (!s || !s.ctx || s.ctx.state !== 'running') return;
    var src = s.ctx.createBufferSource(), g = s.ctx.createGain();
    src.buffer = s.buffers[id];
    g.gain.value = gain;
    src.connect(g);
    g.connect(s.ctx.destination);
    src.onended = function() { s.active = s.active.filter(function(a) { return a !== src; }); };
    s.active.push(src);
    src.start();
    s.played++;
});
EM_JS(void, pd_web_audio_levels, (int soundOn, float hum, float rate, float music), {
    var s = Module.paddockSound;
    if (!s || !s.ctx || !s.hum) return;
    var t = s.ctx.currentTime;
    if (!soundOn) {  // switched off: what is still sounding stops now
        s.active.forEach(function(a) { try { a.stop(); } catch (e) {} });
        s.active = [];
    }
    s.hum.gain.gain.setTargetAtTime(hum, t, soundOn ? 0.05 : 0.005);
    s.hum.src.playbackRate.setTargetAtTime(rate, t, 0.05);
    s.music.gain.gain.setTargetAtTime(music, t, music > 0 ? 0.3 : 0.005);
});

// A query parameter of the page's address, or "".
EM_JS(int, pd_web_param_length, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    return v === null ? 0 : lengthBytesUTF8(v);
});
EM_JS(void, pd_web_param_copy, (const char* name, char* out, int size), {
    stringToUTF8(new URLSearchParams(location.search).get(UTF8ToString(name)) || "", out, size);
});
// A file the page hands the player to keep.
EM_JS(void, pd_web_download, (const char* name, const char* text), {
    var blob = new Blob([UTF8ToString(text)], {type: "application/json"});
    var a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = UTF8ToString(name);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
});
// clang-format on

namespace pd::web {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kMaxFramesPerDisplayFrame = 4;
constexpr double kLongGapSeconds = 0.25;  // a longer display frame counts as one game frame
constexpr float kMaxPixelRatio = 2.f;
// Recording is on as with --record; the page hands the run over itself and never writes this.
constexpr const char* kReplayPath = "/replay.json";

std::string Param(const char* name) {
    int n = pd_web_param_length(name);
    if (n <= 0) return {};
    std::string out(size_t(n) + 1, '\0');
    pd_web_param_copy(name, out.data(), n + 1);
    out.resize(size_t(n));
    return out;
}

nlohmann::ordered_json SettingsJson(const Settings& s) {
    return {{"haptics", s.haptics}, {"sound", s.sound}, {"music", s.music}};
}

bool SaveWebSettings(const Settings& s) {
    pd_web_settings_save(SettingsJson(s).dump().c_str());
    return true;
}

// Every switch on by default; the player's choices are kept in localStorage as
// {"haptics": true, "sound": true, "music": true}. Anything unreadable there
// means the defaults; a switch the item does not name keeps its default.
Settings LoadWebSettings() {
    Settings s;
    int n = pd_web_settings_length();
    if (n > 0) {
        std::string text(size_t(n) + 1, '\0');
        pd_web_settings_copy(text.data(), n + 1);
        text.resize(size_t(n));
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        bool ok = j.is_object() && j.contains("haptics") && j["haptics"].is_boolean();
        for (const char* name : {"sound", "music"}) ok = ok && (!j.contains(name) || j[name].is_boolean());
        if (ok) {
            s.haptics = j["haptics"].get<bool>();
            s.sound = j.value("sound", true);
            s.music = j.value("music", true);
            return s;
        }
        log::Error("settings: the saved settings are unreadable; using the defaults");
    }
    SaveWebSettings(s);
    return s;
}

std::string KeyName(const char* key) {
    std::string k = key;
    if (k == "ArrowUp") return "up";
    if (k == "ArrowDown") return "down";
    if (k == "ArrowLeft") return "left";
    if (k == "ArrowRight") return "right";
    if (k == " ") return "space";
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

void Fail(const std::string& why) {
    std::fprintf(stderr, "paddock: %s\n", why.c_str());
    EM_ASM(
        {
            if (Module.paddockFailed) Module.paddockFailed(UTF8ToString($0));
        },
        why.c_str());
}

struct Game {
    app::Session session;
    Runtime* rt = nullptr;    // the session's
    app::StoreNotice notice;  // a saving problem, on screen
    sound::Listener ears;     // what the park sounds like, after each display frame's frames
    View view;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;

    int width = 0, height = 0;  // canvas pixels
    float pixelRatio = 1.f;     // canvas pixels per CSS pixel
    bool resized = true;
    bool hidden = false;
    double last = -1.0;  // seconds, from emscripten_get_now
    double owed = 0.0;   // game time not yet run
    long long frames = 0, displayFrames = 0, drawn = 0;
    double updateMs = 0, drawMs = 0;  // the game's and the draw call's share of a display frame (running means)
    std::map<long, int> fingers;      // touch identifier -> pointer id
    int nextPointer = 1;
    bool mouseDown = false;
    std::string level;
    bool loadFailed = false;  // reported once

    // Canvas size follows its CSS size times the device pixel ratio (at most 2).
    void FitCanvas() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH);
        float ratio = std::min(float(emscripten_get_device_pixel_ratio()), kMaxPixelRatio);
        if (ratio <= 0.f) ratio = 1.f;
        int w = std::max(1, int(std::lround(cssW * ratio)));
        int h = std::max(1, int(std::lround(cssH * ratio)));
        if (!resized && w == width && h == height && ratio == pixelRatio) return;
        resized = false;
        width = w, height = h, pixelRatio = ratio;
        emscripten_set_canvas_element_size("#canvas", w, h);
        Camera::SetScreenSize(w, h);
        Input::Get().SetScreen({float(w), float(h)}, ratio);
    }

    // Nothing stays held across a pause.
    void ReleaseAll() {
        Input& in = Input::Get();
        in.ReleaseAllKeys();
        if (mouseDown) in.Release(0, 0, 0);
        mouseDown = false;
        for (auto& [finger, id] : fingers) in.Release(id, 0, 0);
        fingers.clear();
    }

    void Tick() {
        const double now = emscripten_get_now() / 1000.0;
        double dt = last < 0 ? kFrameSeconds : now - last;
        last = now;
        if (dt > kLongGapSeconds || dt < 0) dt = kFrameSeconds;
        ++displayFrames;
        FitCanvas();
        if (hidden) {
            owed = 0;
        } else {
            owed += dt;
            int n = int(owed / kFrameSeconds);
            if (n > kMaxFramesPerDisplayFrame) {
                n = kMaxFramesPerDisplayFrame;
                owed = 0;
            } else {
                owed -= n * kFrameSeconds;
            }
            for (int i = 0; i < n; ++i) {
                rt->Frame();
                session.AfterFrame(++frames);  // the recording's hash of each second
            }
        }
        Hear(hidden);
        if (!loadFailed && !rt->lastLoadError().empty()) {
            loadFailed = true;
            Fail(rt->lastLoadError());
        }
        const double t1 = emscripten_get_now();
        const std::string saving = notice.Text(*session.app().store, now, hidden);
        view.SetOverlay(hidden ? "Paused" + (saving.empty() ? "" : "\n" + saving) : saving);
        view.Draw(width, height);
        ++drawn;
        const double t2 = emscripten_get_now();
        updateMs += 0.05 * ((t1 - now * 1000.0) - updateMs);
        drawMs += 0.05 * ((t2 - t1) - drawMs);
    }

    static bool MenuShown() {
        const UIReferences* menu = UIReferences::instance.get();
        return menu && menu->AnyScreenShown();
    }

    void Hear(bool still) {
        const sound::Heard heard = ears.After(*rt);
        const Settings& s = session.app().settings;
        if (s.sound)
            for (sound::Cue c : heard.cues) pd_web_audio_play(int(c), 0.55f);
        const float engine = still ? 0.f : heard.engine;
        const float hum = s.sound && heard.truck ? 0.05f + 0.1f * engine : 0.f;
        pd_web_audio_levels(s.sound, hum, 0.8f + 0.9f * engine, s.music ? 0.16f : 0.f);
    }

    // The run so far as a recording, downloaded; false when nothing is recorded.
    bool SaveReplay() {
        const std::string text = session.RecordingText(frames);
        if (text.empty()) return false;
        pd_web_download("paddock-replay.json", text.c_str());
        return true;
    }

    std::string State() const {
        nlohmann::ordered_json d;
        d["frames"] = frames;
        d["displayFrames"] = displayFrames;
        d["drawn"] = drawn;
        d["drawCalls"] = view.drawCalls();
        d["updateMs"] = updateMs;
        d["drawMs"] = drawMs;
        d["time"] = TicksToSeconds(rt->ticks());
        d["level"] = level;
        d["scene"] = rt->activeScene() ? rt->activeScene()->path() : std::string();
        d["canvas"] = {width, height};
        d["pixelRatio"] = pixelRatio;
        d["hidden"] = hidden;
        const AppServices& services = session.app();
        d["autoplay"] = session.autopilot().driving();
        d["haptics"] = {
            {"on", services.settings.haptics}, {"light", services.hapticsLight}, {"medium", services.hapticsMedium}};
        d["settings"] = SettingsJson(services.settings);
        if (ResourceManager* cash = ResourceManager::_instance.get()) d["cash"] = cash->startingCash;
        else d["cash"] = nullptr;
        nlohmann::ordered_json st = nlohmann::ordered_json::object();
        for (const auto& e : services.store->Entries()) std::visit([&](const auto& v) { st[e.key] = v; }, e.value);
        d["store"] = st;
        if (PlayerController* truck = rt->FindObjectOfType<PlayerController>()) {
            glm::vec3 p = truck->gameObject()->position();
            nlohmann::ordered_json t;
            t["position"] = {p.x, p.y, p.z};
            t["yaw"] = truck->gameObject()->eulerAngles().y;
            if (Joystick* stick = truck->joystick.get()) {
                glm::vec2 dir = stick->Direction();
                t["stick"] = {dir.x, dir.y};
                t["stickHeld"] = stick->held();
            }
            if (Camera* cam = Camera::main()) {
                glm::vec3 s = cam->WorldToScreenPoint(p);
                t["screen"] = {s.x / pixelRatio, s.y / pixelRatio};  // CSS pixels
            }
            if (PlayerStackController* inv = truck->playerStackController.get()) {
                nlohmann::ordered_json carried = nlohmann::ordered_json::object();
                for (const auto& [kind, count] : inv->itemsinStack)
                    if (count > 0) carried[std::string(EnumName(kind))] = count;
                t["carried"] = carried;
                t["load"] = inv->totalObjectsStored;
            }
            t["dead"] = truck->dead();
            d["truck"] = t;
        } else {
            d["truck"] = nullptr;
        }
        d["world"] = World();
        d["menu"] = Menu();
        return d.dump();
    }

    // The game's menu for a test that taps through it: whether a screen is
    // open, the truck's look, and every button and switch on screen with its
    // rectangle in CSS pixels (x, y, width, height).
    nlohmann::ordered_json Menu() const {
        nlohmann::ordered_json m;
        const UIReferences* menu = UIReferences::instance.get();
        m["open"] = MenuShown();
        const LoadCharacter* look = rt->FindObjectOfType<LoadCharacter>();
        m["character"] = look ? look->shown() : -1;
        nlohmann::ordered_json targets = nlohmann::ordered_json::array();
        if (menu) {
            const UISystem& ui = UISystem::Get();
            std::vector<const GameObject*> todo = {menu->gameObject()};
            while (!todo.empty()) {
                const GameObject* o = todo.back();
                todo.pop_back();
                if (!o->activeInHierarchy()) continue;
                for (const GameObject* c : o->children()) todo.push_back(c);
                if (!o->GetComponent<Button>() && !o->GetComponent<Toggle>()) continue;
                const std::optional<UIRect> r = ui.ScreenRect(o);
                if (!r) continue;
                targets.push_back(
                    {{"name", o->name()},
                     {"rect",
                      {r->min.x / pixelRatio, r->min.y / pixelRatio, r->size.x / pixelRatio, r->size.y / pixelRatio}}});
            }
        }
        m["targets"] = targets;
        return m;
    }

    // Where things are, for a test that plays by touch: roaming dinosaurs
    // (and the one lassoing the truck), pens with their drop zones and room,
    // coins lying ready, and the fields' centres. Read only.
    nlohmann::ordered_json World() const {
        nlohmann::ordered_json w;
        auto xz = [](glm::vec3 p) { return nlohmann::ordered_json::array({p.x, p.z}); };
        nlohmann::ordered_json dinos = nlohmann::ordered_json::array(), pens = nlohmann::ordered_json::array();
        if (rt->activeScene())
            rt->activeScene()->ForEach([&](GameObject* o) {
                if (!o->activeInHierarchy()) return;
                auto* st = o->GetComponent<ObjectStackController>();
                if (!st) return;
                const std::string kind(EnumName(st->ObjectToModify.itemType));
                if (st->buildingData) {
                    // A locked pen takes nothing until its pad is bought: not a place to deliver.
                    if (st->dropZone && !st->dropZone->activeInHierarchy()) return;
                    GameObject* zone = o->Find("DropZone");
                    pens.push_back({{"kind", kind},
                                    {"at", xz((zone ? zone : o)->position())},
                                    {"room", st->ObjectToModify.CanAddMoreObjects()}});
                    return;
                }
                auto* ai = o->GetComponent<ZombieAIController>();
                if (!ai || !ai->enabled() || ai->isEnemyDino) return;
                dinos.push_back({{"kind", kind}, {"at", xz(o->position())}, {"lassoing", !st->points.empty()}});
            });
        nlohmann::ordered_json coins = nlohmann::ordered_json::array(), fields = nlohmann::ordered_json::array();
        if (ResourceManager* cash = ResourceManager::_instance.get())
            for (const auto& c : cash->coinStack)
                if (c && c->gameObject()->activeSelf() && !c->canMove) coins.push_back(xz(c->gameObject()->position()));
        if (GameObject* f = rt->Find("Fields"))
            for (GameObject* c : f->children()) fields.push_back(xz(c->position()));
        w["dinos"] = dinos;
        w["pens"] = pens;
        w["coins"] = coins;
        w["fields"] = fields;
        return w;
    }
};

Game* g_game = nullptr;

// --- html5 events -------------------------------------------------------------
// The canvas fills the page from its top-left corner, so client coordinates are
// canvas coordinates in CSS pixels.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    Game& g = *static_cast<Game*>(data);
    Input& in = Input::Get();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const float x = float(t.clientX) * g.pixelRatio, y = float(t.clientY) * g.pixelRatio;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (g.hidden) continue;
            g.session.autopilot().HandOver();
            int id = g.nextPointer++;
            g.fingers[t.identifier] = id;
            in.Press(id, x, y);
            continue;
        }
        auto it = g.fingers.find(t.identifier);
        if (it == g.fingers.end()) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            in.Move(it->second, x, y);
        } else {  // end or cancel
            in.Release(it->second, x, y);
            g.fingers.erase(it);
        }
    }
    return EM_TRUE;  // no scrolling, zooming or synthesised mouse events
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    Game& g = *static_cast<Game*>(data);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    Input& in = Input::Get();
    const float x = float(e->clientX) * g.pixelRatio, y = float(e->clientY) * g.pixelRatio;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (g.hidden || g.mouseDown) return EM_TRUE;
            g.session.autopilot().HandOver();
            g.mouseDown = true;
            in.Press(0, x, y);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (g.mouseDown) in.Move(0, x, y);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!g.mouseDown) return EM_FALSE;
            g.mouseDown = false;
            in.Release(0, x, y);
            return EM_TRUE;
    }
    return EM_FALSE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
    Game& g = *static_cast<Game*>(data);
    if (e->repeat) return EM_TRUE;
    std::string name = KeyName(e->key);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && !g.hidden) Input::Get().KeyDown(name);
    if (type == EMSCRIPTEN_EVENT_KEYUP) Input::Get().KeyUp(name);
    return EM_FALSE;  // the page's own keys (reload, devtools) keep working
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    Game& g = *static_cast<Game*>(data);
    bool hide = e->hidden != 0;
    if (hide == g.hidden) return EM_FALSE;
    g.hidden = hide;
    if (hide) g.ReleaseAll();
    g.last = -1.0;  // the gap while hidden is not game time
    g.owed = 0;
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* data) {
    static_cast<Game*>(data)->ReleaseAll();
    return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* data) {
    static_cast<Game*>(data)->resized = true;
    return EM_FALSE;
}

EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* data) {
    Game& g = *static_cast<Game*>(data);
    g.resized = true;
    g.ReleaseAll();  // a turned phone moves every finger's place
    return EM_FALSE;
}

EM_BOOL OnContextLost(int, const void*, void*) {
    log::Error("web: the WebGL context was lost");
    return EM_TRUE;
}

void Tick() { g_game->Tick(); }

// The store: localStorage, or memory for this visit when the browser keeps none.
int OpenWebStorage(app::RunStorage& out, std::string*) {
    StoreOpenResult opened = OpenStore("/");
    if (opened.store) {
        out.store = std::move(opened.store);
    } else {
        const std::string why = "store: " + opened.error + "; progress lasts this visit only";
        log::Error(why);
        out.store = std::make_unique<MemoryStore>(why);
    }
    out.services = MakeMemoryServices([] { return static_cast<double>(Time::time()); });
    out.settings = LoadWebSettings();
    return 0;
}

// The page's address as options: ?level=FILE, ?seed=N, ?autoplay=1.
std::vector<std::string> PageOptions() {
    std::vector<std::string> args;
    for (const char* name : {"level", "seed"})
        if (std::string v = Param(name); !v.empty()) args.insert(args.end(), {std::string("--") + name, v});
    if (Param("autoplay") == "1") args.push_back("--autoplay");
    return args;
}

bool MakeContext(Game& g) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    // Multisampling only on low-density screens: at a pixel ratio of 2 the edges
    // are fine without it, and it would cost a phone (or SwiftShader) dearly.
    attrs.antialias = emscripten_get_device_pixel_ratio() < 1.5 ? EM_TRUE : EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    g.gl = emscripten_webgl_create_context("#canvas", &attrs);
    if (g.gl <= 0) return false;
    emscripten_webgl_make_context_current(g.gl);
    return true;
}

void ListenToThePage(Game& g) {
    emscripten_set_touchstart_callback("#canvas", &g, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback("#canvas", &g, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback("#canvas", &g, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback("#canvas", &g, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback("#canvas", &g, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(&g, EM_TRUE, OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnBlur);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g, EM_TRUE, OnResize);
    emscripten_set_orientationchange_callback(&g, EM_TRUE, OnOrientation);
    emscripten_set_webglcontextlost_callback("#canvas", &g, EM_TRUE, OnContextLost);
}

int Start() {
    log::SetLevel(LogLevel::Error);
    auto game = std::make_unique<Game>();
    Game& g = *game;
    app::RunOptions options;
    std::string err;
    if (app::ParseRunOptions(PageOptions(), app::Command::Web, options, &err) != 0) {
        Fail("the page's address: " + err);
        return 2;
    }
    haptics::SetPulseHook([](bool medium) { pd_web_vibrate(medium ? 40 : 15); });
    {
        const sound::Bank bank = sound::Synthesize(22050);
        for (size_t i = 0; i < sound::kCueCount; ++i)
            pd_web_audio_clip(int(i), bank.cues[i].data(), int(bank.cues[i].size()), bank.rate);
        pd_web_audio_clip(int(sound::kCueCount), bank.engine.data(), int(bank.engine.size()), bank.rate);
        pd_web_audio_clip(int(sound::kCueCount) + 1, bank.music.data(), int(bank.music.size()), bank.rate);
        pd_web_audio_listen(int(sound::kCueCount), int(sound::kCueCount) + 1);
    }
    if (!MakeContext(g)) {
        Fail("this browser has no WebGL2");
        return 1;
    }
    g.level = options.level;
    options.recordPath = kReplayPath;
    g.FitCanvas();
    app::RunFront front;
    front.command = app::Command::Web;
    // Recorded like a desktop window: the canvas size and the player's touches.
    front.window = true;
    front.screenWidth = g.width;
    front.screenHeight = g.height;
    front.root = "/";
    front.openStorage = OpenWebStorage;
    // Before the level loads, so its first layout fits the screen.
    front.beforeLoad = [&g](Runtime& rt) {
        g.rt = &rt;
        g.resized = true;  // the session set the screen without the pixel ratio
        g.FitCanvas();
    };
    // As on the desktop: the start-up scene (build index 0), which loads the park.
    if (int rc = g.session.Open(options, front, &err); rc != 0) {
        Fail(err);
        return rc;
    }
    g.rt = &g.session.runtime();
    g.session.app().saveSettings = SaveWebSettings;
    if (!g.view.Init(&err)) {
        Fail("renderer: " + err);
        return 1;
    }
    ListenToThePage(g);
    g_game = game.release();  // lives as long as the page
    EM_ASM({
        if (Module.paddockStarted) Module.paddockStarted();
    });
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}

}  // namespace
}  // namespace pd::web

// The page's state hook (Module.paddockState() in the shell): JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* paddock_state() {
    static std::string text;
    text = pd::web::g_game ? pd::web::g_game->State() : std::string("null");
    return text.c_str();
}

// The page's "Save replay" button: 1 when the recording was handed over.
extern "C" EMSCRIPTEN_KEEPALIVE int paddock_save_replay() {
    if (!pd::web::g_game) return 0;
    if (pd::web::g_game->SaveReplay()) return 1;
    std::fprintf(stderr, "paddock: save replay: nothing is recorded\n");
    return 0;
}

// The page goes on after main returns: the main loop keeps the game running.
int main() { return pd::web::Start(); }
