/*
 * Runs the menus: choosing and placing the truck's look, showing one screen at a time, and keeping
 * toggles in step with the settings. The look travels through the store: CharacterSelection writes
 * the chosen index and then raises its event, and LoadCharacter::Place reads the index back from
 * the store. UIReferences works out the pause from which screens are active, after each change and
 * again every frame. A toggle's change reaches its listeners, where SettingToggle writes and saves
 * the flag and ToggleController restyles the label.
 */
#include "flow/menus.h"

#include "core/save_keys.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/types.h"

namespace pd {

// With 3 looks, a stored 2 stays 2, while 3 or -1 gives 0. A count of 0 also gives 0, which is no
// valid index then, so callers must check for an empty list themselves.
int CharacterIndex(int stored, int count) { return stored >= 0 && stored < count ? stored : 0; }

namespace {
int StoredCharacter() { return App().store ? App().store->GetInt(keys::kSelectedCharacter, 0) : 0; }
}  // namespace

// ---------------------------------------------------------------- CharacterSelection
void CharacterSelection::Start() {
    // The look kept from an earlier game is the one the browsing starts at.
    const int n = int(characters.size());
    // HasKey tells a stored look 0 from no choice at all; without a stored choice the component's
    // own selectedCharacter stands.
    if (App().store && App().store->HasKey(keys::kSelectedCharacter))
        selectedCharacter = CharacterIndex(StoredCharacter(), n);
    else selectedCharacter = CharacterIndex(selectedCharacter, n);
    // Sets every look on or off, whatever the scene left active. Nothing is stored and no event is
    // raised, as this is not a new choice.
    for (int i = 0; i < n; ++i)
        if (GameObject* o = characters[size_t(i)].get()) o->SetActive(i == selectedCharacter);
}

// Expects an index already in range; NextCharacter and PreviousCharacter wrap it before calling.
void CharacterSelection::Show(int index) {
    const int n = int(characters.size());
    if (n == 0) return;
    // The old index is checked because selectedCharacter is a public field and may hold anything.
    if (selectedCharacter >= 0 && selectedCharacter < n)
        if (GameObject* o = characters[size_t(selectedCharacter)].get()) o->SetActive(false);
    selectedCharacter = index;
    if (GameObject* o = characters[size_t(selectedCharacter)].get()) o->SetActive(true);
    // Stored before the event is raised, because a listener such as LoadCharacter::Place reads the
    // choice from the store and would otherwise place the previous look.
    if (App().store) App().store->SetInt(keys::kSelectedCharacter, selectedCharacter);
    onCharacterChanged.Invoke();
}

void CharacterSelection::NextCharacter() {
    const int n = int(characters.size());
    if (n == 0) return;
    // The index is brought into range before the step: with 3 looks, 2 goes to 0, and an invalid 7
    // counts as 0 and goes to 1.
    Show((CharacterIndex(selectedCharacter, n) + 1) % n);
}

void CharacterSelection::PreviousCharacter() {
    const int n = int(characters.size());
    if (n == 0) return;
    int i = CharacterIndex(selectedCharacter, n) - 1;
    // Stepping back from 0 gives -1, which becomes 2 with 3 looks.
    if (i < 0) i += n;
    Show(i);
}

// ---------------------------------------------------------------- LoadCharacter
void LoadCharacter::Start() { Place(); }

void LoadCharacter::Place() {
    const int n = int(characterPrefabs.size());
    const int i = CharacterIndex(StoredCharacter(), n);
    GameObject* prefab = n > 0 ? characterPrefabs[size_t(i)].get() : nullptr;
    // An empty list or an unset prefab ends here, before the old model is touched, so the truck
    // keeps the look it has.
    if (!prefab) return;
    // Both parts are needed: if the placed model is gone, the same index must still be built
    // again.
    if (i == shown_ && placed_) return;
    if (GameObject* old = placed_.get()) {
        old->SetActive(false);  // gone from sight now, even while the game stands still
        Destroy(old);
    }
    GameObject* at = spawnPoint.get();
    // On a moving truck the look rides on its spawn point, unturned against it.
    GameObject* made = at ? Instantiate(prefab, at) : Instantiate(prefab, glm::vec3(0.f), glm::quat(1, 0, 0, 0));
    // The local pose is cleared so that an offset or turn kept in the prefab does not shift the
    // look. Without a spawn point it stands at the world's origin.
    if (at) {
        made->SetLocalPosition(glm::vec3(0.f));
        made->SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    placed_ = made;
    shown_ = i;
    if (Text* t = label.get()) t->SetText(prefab->name());
}

// ---------------------------------------------------------------- UIReferences
Ref<UIReferences> UIReferences::instance;

void UIReferences::Awake() {
    if (!instance) instance = this;
}

// GetKey tells whether the key is down, so the last frame's state is kept to act on the press
// alone. A key held for ten frames calls Escape once.
void UIReferences::Update() {
    const bool held = Input::Get().GetKey("escape");
    if (held && !escapeHeld_) Escape();
    escapeHeld_ = held;
    HoldPark();  // also when a screen was shown or hidden by other means
}

// A menu that goes away with a screen open would otherwise leave the game paused, with no Update
// left to release it. A second menu that is not the instance must not touch the pause.
void UIReferences::OnDisable() {
    if (instance.get() == this)
        if (Runtime* rt = Runtime::Current()) rt->SetPaused(false);
}

// The pause is set from the screens as they are now, not counted up and down, so calling this
// repeatedly does no harm.
void UIReferences::HoldPark() {
    if (instance.get() != this) return;
    if (Runtime* rt = Runtime::Current()) rt->SetPaused(AnyScreenShown());
}

void UIReferences::Escape() {
    if (AnyScreenShown()) DisableAllScreen();
    else GamePlayScreen();
}

void UIReferences::DisableAllScreen() {
    for (Ref<GameObject>* s : {&gamePlay_Screen, &setting_Screen, &skin_Screen, &store_Screen})
        if (GameObject* o = s->get()) o->SetActive(false);
    HoldPark();
}

// Everything is closed first, so activeSelf reads false here and the chosen screen opens, even if
// it was the one showing. The pause is lifted and set again within the same call, so no frame runs
// in between.
void UIReferences::Open(Ref<GameObject>& screen) {
    DisableAllScreen();
    if (GameObject* o = screen.get()) o->SetActive(!o->activeSelf());
    HoldPark();
}

void UIReferences::GamePlayScreen() { Open(gamePlay_Screen); }
void UIReferences::SettingScreen() { Open(setting_Screen); }
void UIReferences::SkinScreen() { Open(skin_Screen); }
void UIReferences::StoreScreen() { Open(store_Screen); }

// Looks at each screen's own active flag, so a screen under a hidden parent still counts as shown.
bool UIReferences::AnyScreenShown() const {
    for (const Ref<GameObject>* s : {&gamePlay_Screen, &setting_Screen, &skin_Screen, &store_Screen})
        if (const GameObject* o = s->get(); o && o->activeSelf()) return true;
    return false;
}

// ---------------------------------------------------------------- ToggleController
void ToggleController::Awake() {
    // The listener holds a Ref and not a bare pointer, as the toggle may still report changes
    // after this component is gone.
    if (Toggle* t = thisToggle.get())
        t->onValueChanged.AddListener([self = Ref<ToggleController>(this)](bool v) {
            if (ToggleController* c = self.get()) c->OnToggleValueChanged(v);
        });
}

void ToggleController::OnEnable() {
    // Styled as the toggle stands before the first change.
    if (Toggle* t = thisToggle.get()) OnToggleValueChanged(t->isOn);
}

void ToggleController::OnToggleValueChanged(bool val) {
    if (GameObject* o = objectToEnable.get()) o->SetActive(val);
    if (Text* t = toggleText.get()) t->color = val ? toggleOnTextColor : toggleOffTextColor;
    if (Image* i = toggleTextOutline.get()) i->color = val ? toggleOnOutlineColor : toggleOffOutlineColor;
}

// ---------------------------------------------------------------- SettingToggle
bool* SettingToggle::Flag() const {
    // Gives a pointer into the live settings, so callers read and write the value in use and not a
    // copy. The names must match exactly; any other text gives null.
    Settings& s = App().settings;
    if (setting == "haptics") return &s.haptics;
    if (setting == "sound") return &s.sound;
    if (setting == "music") return &s.music;
    return nullptr;
}

void SettingToggle::Awake() {
    // An unknown name is reported here; after that OnEnable and Apply quietly do nothing.
    if (!Flag()) log::Error("SettingToggle: no setting named '" + setting + "'");
    if (Toggle* t = toggle.get())
        t->onValueChanged.AddListener([self = Ref<SettingToggle>(this)](bool v) {
            if (SettingToggle* s = self.get()) s->Apply(v);
        });
}

void SettingToggle::OnEnable() {
    // If setting the toggle raises its change event, Apply finds the flag already equal and
    // returns, so showing a setting does not save it.
    if (bool* f = Flag(); f && toggle) toggle->SetIsOn(*f);
}

void SettingToggle::Apply(bool on) {
    bool* f = Flag();
    if (!f || *f == on) return;
    *f = on;  // read at every pulse and every sound, so it holds from now on
    // A failed save does not undo the change: the new value holds until the game ends.
    if (!SaveAppSettings()) log::Error("settings: the " + setting + " switch is not kept after this game");
}

// ---------------------------------------------------------------- registry
PD_COMPONENT(CharacterSelection, Behaviour) {
    // Only the two browsing steps are registered as operations; Show takes an unchecked index and
    // stays private.
    t.Field("characters", &CharacterSelection::characters);
    t.Field("selectedCharacter", &CharacterSelection::selectedCharacter);
    t.Field("onCharacterChanged", &CharacterSelection::onCharacterChanged);
    t.Op("NextCharacter", &CharacterSelection::NextCharacter);
    t.Op("PreviousCharacter", &CharacterSelection::PreviousCharacter);
}

PD_COMPONENT(LoadCharacter, Behaviour) {
    t.Field("characterPrefabs", &LoadCharacter::characterPrefabs);
    t.Field("spawnPoint", &LoadCharacter::spawnPoint);
    t.Field("label", &LoadCharacter::label);
    t.Op("Place", &LoadCharacter::Place);
    t.State("placed", &LoadCharacter::placed_);
    t.State("shown", &LoadCharacter::shown_);
}

PD_COMPONENT(UIReferences, Behaviour) {
    t.Field("gamePlay_Screen", &UIReferences::gamePlay_Screen);
    t.Field("setting_Screen", &UIReferences::setting_Screen);
    t.Field("skin_Screen", &UIReferences::skin_Screen);
    t.Field("store_Screen", &UIReferences::store_Screen);
    t.Op("DisableAllScreen", &UIReferences::DisableAllScreen);
    t.Op("GamePlayScreen", &UIReferences::GamePlayScreen);
    t.Op("SettingScreen", &UIReferences::SettingScreen);
    t.Op("SkinScreen", &UIReferences::SkinScreen);
    t.Op("StoreScreen", &UIReferences::StoreScreen);
    t.State("escapeHeld", &UIReferences::escapeHeld_);
    t.Static("instance", &UIReferences::instance);
}

PD_COMPONENT(ToggleController, Behaviour) {
    t.Field("thisToggle", &ToggleController::thisToggle);
    t.Field("toggleTextOutline", &ToggleController::toggleTextOutline);
    t.Field("toggleText", &ToggleController::toggleText);
    t.Field("objectToEnable", &ToggleController::objectToEnable);
    t.Field("toggleOnTextColor", &ToggleController::toggleOnTextColor);
    t.Field("toggleOffTextColor", &ToggleController::toggleOffTextColor);
    t.Field("toggleOnOutlineColor", &ToggleController::toggleOnOutlineColor);
    t.Field("toggleOffOutlineColor", &ToggleController::toggleOffOutlineColor);
    t.Op("OnToggleValueChanged", &ToggleController::OnToggleValueChanged);
}

PD_COMPONENT(SettingToggle, Behaviour) {
    t.Field("toggle", &SettingToggle::toggle);
    t.Field("setting", &SettingToggle::setting);
    // Called by name, Apply changes and saves the setting but does not move the toggle, which
    // catches up at its next OnEnable.
    t.Op("Apply", &SettingToggle::Apply);
}

}  // namespace pd
