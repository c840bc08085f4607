// The menu side: looks browsed and kept, the screens shown one at a time,
// the settings switches, and the park's menu driven by taps end to end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/headless/runner.h"
#include "core/save_keys.h"
#include "flow/menus.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// A stored index shows as itself only when it lies in 0 to count - 1; anything else falls back to
// 0. The fallback does not depend on count, so an empty list also gives 0, and the result alone
// does not prove that a look exists at that index.
TEST(CharacterIndex, StoredValuesOutsideTheLooksShowLookZero) {
    struct Case {
        int stored, count, shown;
    };
    // With three looks, 2 is the last index that stands and 3 is the first that falls back. The
    // {0, 0, 0} row is the empty list.
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {99, 3, 0}, {-1, 3, 0}, {0, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(CharacterIndex(c.stored, c.count), c.shown) << c.stored << " of " << c.count;
}

class MenusTest : public testing::GameWorldTest {
protected:
    // Numbers the names from 0, so "Look" with n = 3 gives Look0 to Look2, and each object's place
    // in the vector equals the index the tests store or expect.
    std::vector<GameObject*> Objects(const char* prefix, int n, GameObject* parent = nullptr) {
        std::vector<GameObject*> out;
        for (int i = 0; i < n; ++i) out.push_back(rt->CreateObject(prefix + std::to_string(i), parent));
        return out;
    }
    static std::vector<Ref<GameObject>> Refs(const std::vector<GameObject*>& objects) {
        return {objects.begin(), objects.end()};
    }
    // Reads each object's own flag, not its parents', and keeps the order given. One comparison
    // then checks both that the right object is on and that the others are off.
    static std::vector<bool> Shown(const std::vector<GameObject*>& objects) {
        std::vector<bool> out;
        for (GameObject* o : objects) out.push_back(o->activeSelf());
        return out;
    }
};

TEST_F(MenusTest, BrowsingWrapsBothWaysAndKeepsTheChoice) {
    struct Case {
        int from;
        bool next;
        int to;
    };
    // With three looks the two wraps are 2 to 0 going forward and 0 to 2 going back; the other two
    // rows are plain steps.
    const Case cases[] = {{0, true, 1}, {2, true, 0}, {0, false, 2}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
        // The store outlives the runtime, so the index is written again for each case, before the
        // frame after which the look must show. Otherwise a case would start from the choice the
        // one before it saved.
        OpenRuntime();
        store.SetInt(keys::kSelectedCharacter, c.from);
        std::vector<GameObject*> looks = Objects("Look", 3);
        auto* sel = rt->CreateObject("Menu")->AddComponent<CharacterSelection>();
        sel->characters = Refs(looks);
        // The listener is attached before the first frame, so the single change expected at the
        // end also shows that displaying the stored look raises no event of its own.
        int changes = 0;
        sel->onCharacterChanged.AddListener([&] { ++changes; });
        rt->Frame();
        std::vector<bool> before(3, false);
        before[size_t(c.from)] = true;
        EXPECT_EQ(Shown(looks), before);
        c.next ? sel->NextCharacter() : sel->PreviousCharacter();
        std::vector<bool> after(3, false);
        after[size_t(c.to)] = true;
        EXPECT_EQ(Shown(looks), after);
        EXPECT_EQ(store.GetInt(keys::kSelectedCharacter, -1), c.to);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(MenusTest, LoadCharacterPlacesTheStoredLookAndLookZeroForAnUnknownOne) {
    struct Case {
        int stored;  // -1: nothing saved
        int placed;
    };
    for (const Case c : {Case{-1, 0}, Case{1, 1}, Case{2, 2}, Case{5, 0}, Case{-7, 0}}) {
        SCOPED_TRACE(c.stored);
        OpenRuntime();
        // OpenRuntime keeps the store, so it is emptied here; the "nothing saved" case then holds
        // wherever it stands in the list.
        store.DeleteAll();
        if (c.stored != -1) store.SetInt(keys::kSelectedCharacter, c.stored);
        std::vector<GameObject*> prefabs = {rt->CreateObject("Classic"), rt->CreateObject("Ranger"),
                                            rt->CreateObject("Safari")};
        for (GameObject* p : prefabs) p->SetActive(false);
        GameObject* truck = rt->CreateObject("Truck");
        // The spawn point gets no turn of its own, so the 90 degrees checked below can reach the
        // placed look only through the truck.
        truck->SetRotation(EulerToQuat({0.f, 90.f, 0.f}));
        GameObject* point = rt->CreateObject("Look", truck);
        auto* label = rt->CreateObject("Label")->AddComponent<Text>();
        auto* load = truck->AddComponent<LoadCharacter>();
        load->characterPrefabs = Refs(prefabs);
        load->spawnPoint = point;
        load->label = label;
        rt->Frame();
        // Stops the case unless exactly one look was placed, because the lines below index the
        // first child.
        ASSERT_EQ(point->children().size(), 1u);
        EXPECT_EQ(point->children()[0]->name(), prefabs[size_t(c.placed)]->name());
        EXPECT_EQ(label->text, prefabs[size_t(c.placed)]->name());
        EXPECT_EQ(load->shown(), c.placed);
        // Riding on the truck: turned with it, not against the world.
        EXPECT_NEAR(point->children()[0]->eulerAngles().y, 90.f, 0.01f);
    }
}

TEST_F(MenusTest, PlaceSwapsTheLookForTheOneStoredNow) {
    std::vector<GameObject*> prefabs = {rt->CreateObject("Classic"), rt->CreateObject("Ranger")};
    GameObject* point = rt->CreateObject("Look");
    auto* load = rt->CreateObject("Truck")->AddComponent<LoadCharacter>();
    load->characterPrefabs = Refs(prefabs);
    load->spawnPoint = point;
    rt->Frame();
    // Nothing tells the component about this write. The first frame placed look 0, as nothing was
    // saved, so Place has to read the store afresh to find 1.
    store.SetInt(keys::kSelectedCharacter, 1);
    load->Place();
    rt->Frame();  // the old look goes at the end of the frame
    ASSERT_EQ(point->children().size(), 1u);
    EXPECT_EQ(point->children()[0]->name(), "Ranger");
}

TEST_F(MenusTest, OneScreenAtATimeAndEscapeOpensOrClosesTheMenu) {
    std::vector<GameObject*> screens = Objects("Screen", 4);
    for (GameObject* s : screens) s->SetActive(false);
    auto* ui = rt->CreateObject("Menu")->AddComponent<UIReferences>();
    // The vectors compared below follow this order: game play, settings, skins, store.
    ui->gamePlay_Screen = screens[0];
    ui->setting_Screen = screens[1];
    ui->skin_Screen = screens[2];
    ui->store_Screen = screens[3];
    rt->Frame();
    EXPECT_EQ(UIReferences::instance.get(), ui);
    // No frame runs between the two calls or before the check, so each switch, including hiding
    // the screen before it, has to finish inside the call.
    ui->StoreScreen();
    ui->SkinScreen();
    EXPECT_EQ(Shown(screens), (std::vector<bool>{false, false, true, false}));
    ui->SkinScreen();  // its own button again: still shown
    EXPECT_EQ(Shown(screens), (std::vector<bool>{false, false, true, false}));

    // A handler that acted on every frame the key is down would toggle twice here and end where it
    // began. The last frame lets the release be seen, so that the next call counts as a new press.
    auto press = [&] {
        Input::Get().KeyDown("escape");
        rt->Frame();
        rt->Frame();  // held: counts once
        Input::Get().KeyUp("escape");
        rt->Frame();
    };
    // Escape with the skin screen open closes it and opens nothing in its place; with no screen
    // open, the next press brings up the game play screen.
    press();
    EXPECT_EQ(Shown(screens), (std::vector<bool>(4, false)));
    press();
    EXPECT_EQ(Shown(screens), (std::vector<bool>{true, false, false, false}));
}

struct SwitchRow {
    GameObject* row;
    Toggle* toggle;
    Text* label;
    Image* frame;
    GameObject* mark;
    ToggleController* style;
};

// Builds one row under the panel and returns plain pointers to its parts. Both callers pass an
// inactive panel, so every reference is wired before the row is switched on. An empty setting name
// leaves out SettingToggle, which gives a toggle that is styled but tied to no setting.
SwitchRow MakeRow(Runtime& rt, GameObject* panel, const std::string& setting) {
    SwitchRow r;
    r.row = rt.CreateObject(setting, panel);
    r.toggle = r.row->AddComponent<Toggle>();
    r.toggle->isOn = true;
    r.frame = r.row->AddComponent<Image>();
    if (!setting.empty()) {
        auto* s = r.row->AddComponent<SettingToggle>();
        s->toggle = r.toggle;
        s->setting = setting;
    }
    r.label = rt.CreateObject("Label", r.row)->AddComponent<Text>();
    r.mark = rt.CreateObject("On", r.row);
    r.style = r.row->AddComponent<ToggleController>();
    r.style->thisToggle = r.toggle;
    r.style->toggleText = r.label;
    r.style->toggleTextOutline = r.frame;
    r.style->objectToEnable = r.mark;
    return r;
}

TEST_F(MenusTest, AToggleOffWhenItsPanelOpensIsStyledOffAtOnce) {
    GameObject* panel = rt->CreateObject("Panel");
    panel->SetActive(false);
    SwitchRow r = MakeRow(*rt, panel, "");
    r.toggle->isOn = false;
    panel->SetActive(true);
    // No frame has run since the panel was switched on, so the styling must come from the
    // activation itself. The same holds for the flip below.
    EXPECT_FALSE(r.mark->activeSelf());
    EXPECT_EQ(r.label->color, r.style->toggleOffTextColor);
    EXPECT_EQ(r.frame->color, r.style->toggleOffOutlineColor);
    r.toggle->Flip();
    EXPECT_TRUE(r.mark->activeSelf());
    EXPECT_EQ(r.label->color, r.style->toggleOnTextColor);
    EXPECT_EQ(r.frame->color, r.style->toggleOnOutlineColor);
}

TEST_F(MenusTest, SwitchesShowTheSettingsWriteThemAndActAtOnce) {
    app.settings.sound = false;
    std::vector<Settings> saved;
    // Stands in for writing to disk: each call appends a copy, so the vector's size counts the
    // writes, and an earlier entry keeps its values when later switches change.
    app.saveSettings = [&](const Settings& s) {
        saved.push_back(s);
        return true;
    };
    GameObject* panel = rt->CreateObject("Panel");
    panel->SetActive(false);
    SwitchRow haptics = MakeRow(*rt, panel, "haptics"), sound = MakeRow(*rt, panel, "sound"),
              music = MakeRow(*rt, panel, "music");
    panel->SetActive(true);  // no frame: a menu opened while the game stands still works at once
    EXPECT_TRUE(haptics.toggle->isOn);
    EXPECT_FALSE(sound.toggle->isOn);
    EXPECT_FALSE(sound.mark->activeSelf()) << "styled as the setting, not as the toggle was";
    EXPECT_TRUE(music.toggle->isOn);
    // The sound toggle was built on and has just gone off to match the setting. That change must
    // not pass for a player's flip, or opening the menu would save.
    EXPECT_TRUE(saved.empty()) << "showing the settings writes nothing";

    haptics::Light();
    EXPECT_EQ(app.hapticsLight, 1);
    haptics.toggle->Flip();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].haptics);
    haptics::Light();
    haptics::Medium();
    EXPECT_EQ(app.hapticsLight, 1) << "haptics off stops every pulse";
    EXPECT_EQ(app.hapticsMedium, 0);
    sound.toggle->Flip();
    music.toggle->Flip();
    // Each flip saves once, and each save carries the whole set: the third holds the sound change
    // from the second flip as well as its own music change.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_TRUE(saved[2].sound);
    EXPECT_FALSE(saved[2].music);
    EXPECT_FALSE(app.settings.haptics);
}

// --- the park's menu by taps, through the command line -----------------------

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "paddock-menus-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    // Runs when a failed ASSERT leaves the test early too, so the directory goes either way.
    ~TempDir() { std::filesystem::remove_all(path); }
};

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    // The last argument turns exceptions off: a file that is absent or malformed gives a discarded
    // value, which is why callers check is_discarded before reading fields.
    return nlohmann::json::parse(in, nullptr, false);
}

// On the default 390 x 844 screen: the menu button, Settings, Sound, Back,
// Truck looks, the next look, Back, Resume.
const char* kMenuTaps = R"({"seed": 1, "input": [
    {"t": 3.5, "tap": [0.8825, 0.1157]}, {"t": 3.7, "tap": [0.5, 0.4764]}, {"t": 3.9, "tap": [0.5, 0.4906]},
    {"t": 4.1, "tap": [0.5, 0.67]}, {"t": 4.3, "tap": [0.5, 0.5614]}, {"t": 4.5, "tap": [0.8624, 0.8206]},
    {"t": 4.7, "tap": [0.5, 0.9339]}, {"t": 4.9, "tap": [0.5, 0.3914]}]})";

TEST(MenuSim, TapsFlipASwitchAndPickALookThatARestartKeeps) {
    TempDir dir;
    const std::string script = dir.path + "/menu.json", first = dir.path + "/first.json",
                      second = dir.path + "/second.json", save = dir.path + "/save";
    // The temporary stream closes at the end of the statement, so the script is fully on disk
    // before the run opens it.
    std::ofstream(script) << kMenuTaps;
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--input", script, "--seconds", "5.5", "--save", save, "--dump", first}, false), 0);
    const nlohmann::json a = ReadJson(first);
    ASSERT_FALSE(a.is_discarded());
    EXPECT_EQ(a["settings"], nlohmann::json({{"haptics", true}, {"sound", false}, {"music", true}}));
    EXPECT_EQ(a["character"], 1);
    // The menu held the park from the first tap (3.5 s) to Resume (4.9 s).
    EXPECT_EQ(a["frames"], 330);
    // Frames go on while the menu is open but game time does not: 5.5 s at 60 a second is 330
    // frames, and 5.5 - (4.9 - 3.5) = 4.1 s.
    EXPECT_DOUBLE_EQ(a["time"].get<double>(), 4.1);
    const nlohmann::json file = ReadJson(save + "/settings.json");
    EXPECT_EQ(file["sound"], false);

    ResetSocialForTests();
    // This run gets no input script, so the switch and the look can only come from the save
    // directory the first run left.
    ASSERT_EQ(app::RunSim({"--seconds", "4", "--save", save, "--dump", second}, false), 0);
    const nlohmann::json b = ReadJson(second);
    ASSERT_FALSE(b.is_discarded());
    EXPECT_EQ(b["settings"], a["settings"]);
    EXPECT_EQ(b["character"], 1);
    // The key is spelled out instead of taken from the constants, so renaming it, which would lose
    // the choice in existing saves, fails here.
    EXPECT_EQ(b["store"]["selectedCharacter"], 1);
}

// The settings screen shows the player's switches, so a recording starts a
// replay with them: one made with sound off verifies where sound is on.
TEST(MenuSim, ARecordingStartsItsReplayWithTheSwitchesItWasMadeWith) {
    TempDir dir;
    const std::string script = dir.path + "/menu.json", rec = dir.path + "/rec.json", dump = dir.path + "/dump.json",
                      save = dir.path + "/save";
    std::ofstream(script) << kMenuTaps;
    // An output stream does not create directories, so this must come before the settings file is
    // written.
    std::filesystem::create_directories(save);
    std::ofstream(save + "/settings.json") << R"({"haptics": true, "sound": false, "music": false})";
    ResetSocialForTests();
    ASSERT_EQ(app::RunSim({"--input", script, "--seconds", "6", "--save", save, "--record", rec}, false), 0);
    const nlohmann::json recorded = ReadJson(rec);
    // The recording holds the switches as they were at the start: sound is off here although the
    // Sound tap turned it on during the run.
    EXPECT_EQ(recorded["settings"], nlohmann::json({{"haptics", true}, {"sound", false}, {"music", false}}));
    ResetSocialForTests();
    EXPECT_EQ(app::RunSim({"--input", rec, "--verify", "--dump", dump}, false), 0);
    // The replay is given no save directory. From the recorded start the Sound tap turns sound
    // from off to on; from a start with sound on, the same tap would end with it off. No tap
    // touches music, so its off state also comes from the recording.
    EXPECT_EQ(ReadJson(dump)["settings"], nlohmann::json({{"haptics", true}, {"sound", true}, {"music", false}}))
        << "the replay flipped sound back on from the recorded start";
}

}  // namespace
}  // namespace pd
