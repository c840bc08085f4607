/*
 * Gives the game typed access to the preferences store and holds the shared LevelManager instance
 * that other code reaches it through. The free functions at the end go through that instance when
 * it is live and straight to the store when it is not, with the same key and default either way.
 * Confetti, the tutorial flag and switching lists of objects on or off are small helpers beside
 * this.
 */
#include "core/level_manager.h"

#include "core/save_keys.h"
#include "platform/app.h"
#include "platform/runtime.h"

namespace pd {

Ref<LevelManager> LevelManager::instance;

void LevelManager::Awake() {
    if (!instance) instance = this;
}

void LevelManager::Start() {
    // The method is given by name as text, so renaming LoadNextScene means changing this string
    // too.
    if (canLoadLevelOnStart) Invoke("LoadNextScene", 0.5f);
}

// These wrappers use the store without testing for it, so it must be set up before the first call.
void LevelManager::SaveInt(std::string_view key, int value) { App().store->SetInt(key, value); }
void LevelManager::SaveFloat(std::string_view key, float value) { App().store->SetFloat(key, value); }
void LevelManager::SaveString(std::string_view key, std::string_view value) { App().store->SetString(key, value); }
int LevelManager::GetInt(std::string_view key) const { return App().store->GetInt(key, -1); }
int LevelManager::GetIntRaw(std::string_view key) const { return App().store->GetInt(key, 0); }
float LevelManager::GetFloat(std::string_view key) const { return App().store->GetFloat(key, -1.f); }
std::string LevelManager::GetString(std::string_view key) const { return App().store->GetString(key, ""); }
bool LevelManager::HasKey(std::string_view key) const { return App().store->HasKey(key); }

// Spawns the effect 5 units above the given object; without an object or a template nothing
// happens.
void LevelManager::ShowConfetiParticle(GameObject* pos) {
    if (!pos || !confettiParticle) return;
    RT().Instantiate(confettiParticle.get(), pos->position() + glm::vec3(0.f, 5.f, 0.f), glm::quat(1, 0, 0, 0));
}

void LevelManager::SaveLevel() {}

void LevelManager::LoadNextScene() {
    // Which scene follows a level is still open; the level number is read and kept.
    (void)App().store->GetInt(keys::kLevelNo, 1);
}

void GameUtils::SetActiveObjects(const std::vector<Ref<GameObject>>& objects, bool val) {
    for (const auto& o : objects)
        if (o) o->SetActive(val);
}
void GameUtils::SetTutorialDone() { App().store->SetInt(tutorialPrefKey, 1); }
// Tests that the key exists, not what it holds: a stored 0 would count as done too.
bool GameUtils::IsTutorialDone() { return App().store->HasKey(tutorialPrefKey); }

PD_COMPONENT(LevelManager, Behaviour) {
    t.Field("confettiParticle", &LevelManager::confettiParticle);
    t.Field("canLoadLevelOnStart", &LevelManager::canLoadLevelOnStart);
    t.Field("maxShirtsToOrder", &LevelManager::maxShirtsToOrder);
    t.Field("hangerDropCount", &LevelManager::hangerDropCount);
    t.Op("SaveLevel", &LevelManager::SaveLevel);
    t.Op("LoadNextScene", &LevelManager::LoadNextScene);
    t.Op("ShowConfetiParticle", &LevelManager::ShowConfetiParticle);
    t.Static("instance", &LevelManager::instance);
}

// With neither an instance nor a store the answer is also -1, the same as for a key never saved.
int LoadSavedInt(std::string_view key) {
    if (LevelManager* lm = LevelManager::instance.get()) return lm->GetInt(key);
    return App().store ? App().store->GetInt(key, -1) : -1;
}

void SaveSavedInt(std::string_view key, int value) {
    // Returning here keeps the value from being written twice.
    if (LevelManager* lm = LevelManager::instance.get()) return lm->SaveInt(key, value);
    if (App().store) App().store->SetInt(key, value);
}

}  // namespace pd
