// The level-wide holder of a few values and the game's thin wrapper over the
// preferences store. Only integers are ever stored, each at the moment it
// changes; nothing is saved on a timer or at exit.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace pd {

class LevelManager : public Behaviour {
public:
    static Ref<LevelManager> instance;  // the first one created while none is live

    Ref<GameObject> confettiParticle;  // template spawned by ShowConfetiParticle
    bool canLoadLevelOnStart = false;
    int maxShirtsToOrder = 1;
    int hangerDropCount = 0;  // pen drops since the helicopter last came
    const std::string upgradeLevelPref = "CurrentUpgradeLevel";
    const std::string currentItemCountPref = "CurrentItemCount";
    const std::string tutorial1 = "tutorial1";
    const std::string tutorial2 = "tutorial2";
    const std::string tutorial3 = "tutorial3";
    const std::string tutorial4 = "tutorial4";

    void Awake() override;
    void Start() override;

    void SaveInt(std::string_view key, int value);
    void SaveFloat(std::string_view key, float value);
    void SaveString(std::string_view key, std::string_view value);
    int GetInt(std::string_view key) const;      // -1 when never saved
    int GetIntRaw(std::string_view key) const;   // 0 when never saved
    float GetFloat(std::string_view key) const;  // -1 when never saved
    std::string GetString(std::string_view key) const;
    bool HasKey(std::string_view key) const;

    void ShowConfetiParticle(GameObject* pos);
    void SaveLevel();
    void LoadNextScene();
};

// A saved integer through the level's store wrapper when there is one, the
// store itself otherwise: behaviours whose scene start may come before the
// wrapper's still read and write the same values.
int LoadSavedInt(std::string_view key);  // -1 when never saved
void SaveSavedInt(std::string_view key, int value);

class GameUtils {
public:
    static constexpr const char* tutorialPrefKey = "tutorialDone";
    static void SetActiveObjects(const std::vector<Ref<GameObject>>& objects, bool val);
    static void SetTutorialDone();
    static bool IsTutorialDone();
};

}  // namespace pd
