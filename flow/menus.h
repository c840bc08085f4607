// The menu side of the game: browsing the truck's looks, placing the chosen
// look on the truck, switching between the four menu screens and styling the
// settings switches, which keep the player's choices in the settings.
#pragma once
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pd {

// The stored choice as an index into `count` looks: a value from a build with
// more looks, or a damaged save, shows look 0.
int CharacterIndex(int stored, int count);

// Shows one of `characters` at a time; the buttons browse them and the choice
// is kept under "selectedCharacter".
class CharacterSelection : public Behaviour {
public:
    std::vector<Ref<GameObject>> characters;
    int selectedCharacter = 0;
    Event<> onCharacterChanged;  // after every change (the truck takes the new look)

    void Start() override;
    void NextCharacter();
    void PreviousCharacter();

private:
    void Show(int index);
};

// Places the chosen look's model at `spawnPoint` and names it on `label`.
class LoadCharacter : public Behaviour {
public:
    std::vector<Ref<GameObject>> characterPrefabs;
    Ref<GameObject> spawnPoint;
    Ref<Text> label;

    void Start() override;
    // Replaces the placed model with the one the store names now.
    void Place();
    int shown() const { return shown_; }  // the index placed, -1 before the first

private:
    PD_REGISTRY_FRIEND(LoadCharacter);
    Ref<GameObject> placed_;
    int shown_ = -1;
};

// The four menu screens; at most one shows at a time. Escape opens the
// gameplay screen and closes whichever is open. The park stands still while
// any of them shows, as a phone game's pause menu does.
class UIReferences : public Behaviour {
public:
    static Ref<UIReferences> instance;  // the first one created while none is live
    Ref<GameObject> gamePlay_Screen, setting_Screen, skin_Screen, store_Screen;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    // Escape still reaches the menu while it holds the park.
    bool UpdatesWhilePaused() const override { return true; }
    void DisableAllScreen();
    void GamePlayScreen();
    void SettingScreen();
    void SkinScreen();
    void StoreScreen();
    bool AnyScreenShown() const;
    // What Escape does: closes the screen shown, else opens the gameplay screen.
    void Escape();

private:
    PD_REGISTRY_FRIEND(UIReferences);
    void Open(Ref<GameObject>& screen);
    void HoldPark();  // paused from the next frame while a screen shows
    bool escapeHeld_ = false;
};

// Styles a toggle's label on and off and shows `objectToEnable` while it is on.
// It listens to its toggle from its creation, so a toggle answers even before
// the next frame gives it its start (a menu opened outside a frame).
class ToggleController : public Behaviour {
public:
    Ref<Toggle> thisToggle;
    Ref<Image> toggleTextOutline;  // the frame around the label
    Ref<Text> toggleText;
    Ref<GameObject> objectToEnable;
    glm::vec4 toggleOnTextColor{1.f}, toggleOffTextColor{0.6f, 0.6f, 0.6f, 1.f};
    glm::vec4 toggleOnOutlineColor{0.2f, 0.7f, 0.3f, 1.f}, toggleOffOutlineColor{0.3f, 0.3f, 0.3f, 1.f};

    void Awake() override;
    void OnEnable() override;
    void OnToggleValueChanged(bool val);
};

// Ties a toggle to one of the player's settings ("haptics", "sound" or
// "music"): it shows the setting whenever it is enabled, and a flip writes
// the settings at once. Sits before the toggle's ToggleController, so that
// styles what the setting says.
class SettingToggle : public Behaviour {
public:
    Ref<Toggle> toggle;
    std::string setting;

    void Awake() override;
    void OnEnable() override;
    void Apply(bool on);  // the toggle's change: the setting follows and is saved

private:
    bool* Flag() const;
};

}  // namespace pd
