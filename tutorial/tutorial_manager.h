// The step tutorial of a first play: a list of steps, each a line of dialogue,
// an amount of cash and the actions that switch on the next pad or point,
// point the guidance arrow at it, light a marker arrow and wait for what
// completes the step (a pad unlocked, an item picked up or dropped, cash
// received). The step reached is saved as it is shown, so a later launch or a
// death reload goes on from there and no reward is paid twice; when the last
// step is done the tutorial is saved as done and never runs again.
#pragma once
#include <string>
#include <vector>

#include "core/game_types.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class ArrowBar;
class BuildingHolder;
class PlayerStackController;
class Text;

PD_ENUM(CurrentStepEnum, None, PickCoins, UnlockPole, UnlockTieDye, AddCash, UnlockPaint, PickPigment,
        DropPigmentToPaintMachine, PickPaint, DropPaint, PickCloth, DropCloth, PickShirt, DropShirt, UnlockNextLevel)

struct TutorialSetps {
    std::string dialogue;
    int cashToAdd = 0;                      // paid by an AddCash action
    std::vector<CurrentStepEnum> stepEnum;  // performed in order
    ItemTypes item = ItemTypes::None;       // the kind a pick or drop step waits for; None: currentItem
    static void Describe(StructBuilder<TutorialSetps>& f) {
        f.Field("dialogue", &TutorialSetps::dialogue);
        f.Field("cashToAdd", &TutorialSetps::cashToAdd);
        f.Field("stepEnum", &TutorialSetps::stepEnum);
        f.Field("item", &TutorialSetps::item);
    }
};

class TutorialManager : public Behaviour {
public:
    Ref<GameObject> dialoguePanel;
    Ref<Text> dialogueText;
    Ref<ArrowBar> arrowBar;
    Ref<PlayerStackController> stackController;
    Ref<BuildingHolder> paintUnlock;
    Ref<BuildingHolder> dyeMachine;
    Ref<BuildingHolder> pole;
    Ref<BuildingHolder> levelUnlocker;
    Ref<GameObject> clothPickupTrigger;
    Ref<GameObject> pigmentPickupTrigger;
    Ref<GameObject> paintDropPoint;
    Ref<GameObject> paintPickPoint;
    Ref<GameObject> poleDropPoint;
    Ref<GameObject> dyePickPoint;
    Ref<GameObject> dyeDropPoint;
    std::vector<Ref<GameObject>> arrows;  // marker arrows, one lit at a time
    ItemTypes currentItem = ItemTypes::None;
    int currentTutorialStep = 0;
    std::vector<TutorialSetps> tutorialSetps;
    // The first step waits until this object is active (none: shown at scene
    // start), so a level can let its opening tours finish first.
    Ref<GameObject> startWhenActive;

    // A first launch (nothing of the game saved yet) starts from a clean
    // store, before any scene start reads it; a later launch keeps every
    // purchase and goes on from the saved step.
    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowTutorialStep();
    void PerformCurrentStepActions(const TutorialSetps& currentStep);
    void NextStep();
    void ItemPicked(ItemTypes item);
    void ItemDropped(ItemTypes item);
    void TutorialComnplete();

    // What the arrow points at while a step is shown; none otherwise.
    GameObject* GuideTarget() const;
    bool running() const { return running_; }

    // Removes every key of the saved-key catalogue from the store.
    static void ResetProgress();
    // Whether any key of the catalogue is stored.
    static bool AnyProgressStored();

private:
    PD_REGISTRY_FRIEND(TutorialManager);
    enum class Pass { Fresh, Resumed, Replayed };
    void Begin();
    void Perform(const TutorialSetps& step, Pass pass);
    void LightArrow(int index);
    void PointGuide(GameObject* at);
    void WaitForUnlock(BuildingHolder* pad, bool completes);
    void WaitForItem(bool dropped);
    void ClearAdded();
    void ClearDropped();
    void ClearCash();
    void Activate(GameObject* o);
    void MakeRoom();

    bool running_ = false;          // a step is shown and the tutorial is not done
    bool waiting_ = false;          // set up, waiting for startWhenActive
    bool unlockedAlready_ = false;  // the step's pad was unlocked before it was shown
    std::vector<ListenerId> added_, dropped_, cash_;
};

}  // namespace pd
