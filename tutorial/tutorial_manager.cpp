/*
 * Plays a list of tutorial steps, each with a line of dialogue, an item and a list of actions.
 * Begin resumes from the saved step: it replays the earlier ones to switch their objects on, then
 * performs the current one. Perform turns actions into markers, a guide target and listeners on
 * the inventory, the building pads or the cash. When a listener sees what the step waits for, it
 * leads to NextStep, which saves the new index and shows that step, or to TutorialComnplete.
 * Progress events count only while running_ is set.
 */
#include "tutorial/tutorial_manager.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "flow/design_events.h"
#include "flow/service_startup.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "player/player_stack_controller.h"
#include "production/building_holder.h"
#include "tutorial/arrow_bar.h"

namespace pd {

namespace {
void SetShown(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}
}  // namespace

// Deletes just the catalogued keys; entries outside the catalogue stay in the store.
void TutorialManager::ResetProgress() {
    Store* store = App().store;
    if (!store) return;
    for (const StoreEntry& e : store->Entries())
        if (keys::IsCatalogued(e.key)) store->DeleteKey(e.key);
}

// Reports false without a store. Awake then goes on to ResetProgress, which returns for the same
// reason.
bool TutorialManager::AnyProgressStored() {
    Store* store = App().store;
    if (!store) return false;
    for (const StoreEntry& e : store->Entries())
        if (keys::IsCatalogued(e.key)) return true;
    return false;
}

void TutorialManager::Awake() {
    // Only the very first launch is cleaned: once anything is saved, the
    // player's progress is theirs, tutorial or not.
    if (!GameUtils::IsTutorialDone() && !AnyProgressStored()) ResetProgress();
}

void TutorialManager::Start() {
    if (GameUtils::IsTutorialDone()) return;
    // Markers, locked pads and the pick and drop points are hidden first. Begin has to come after
    // this, because its replay switches on again what earlier steps had shown.
    for (const auto& a : arrows) SetShown(a, false);
    // A pad whose building is bought already stays on: switched off before its
    // scene start, it would keep that building out of play.
    for (BuildingHolder* pad : {paintUnlock.get(), dyeMachine.get(), pole.get(), levelUnlocker.get()})
        if (pad && pad->IsObjectLocked()) pad->gameObject()->SetActive(false);
    for (const Ref<GameObject>* p :
         {&clothPickupTrigger, &pigmentPickupTrigger, &paintDropPoint, &paintPickPoint, &dyePickPoint, &dyeDropPoint})
        SetShown(*p, false);
    // With no steps the tutorial neither runs nor is marked as done.
    if (tutorialSetps.empty()) return;
    MakeRoom();
    // Set before the check below: if startWhenActive is not active yet, Update keeps looking at it
    // and calls Begin later.
    waiting_ = true;
    if (!startWhenActive || startWhenActive->activeInHierarchy()) Begin();
}

void TutorialManager::Update() {
    if (waiting_ && startWhenActive && startWhenActive->activeInHierarchy()) Begin();
}

void TutorialManager::Begin() {
    // Cleared first, so Update cannot begin the tutorial a second time.
    waiting_ = false;
    // A negative value is taken as nothing saved yet, so step 0 runs as Fresh. With 5 steps and 2
    // saved, steps 0 and 1 are replayed and step 2 is resumed; with 5 saved the tutorial completes
    // at once.
    const int saved = LoadSavedInt(keys::kTutorialStep);
    const int count = static_cast<int>(tutorialSetps.size());
    if (saved >= count) return TutorialComnplete();
    // What the steps before the saved one switched on comes back on; their
    // listeners and rewards do not.
    currentTutorialStep = saved > 0 ? saved : 0;
    for (int i = 0; i < currentTutorialStep; ++i) Perform(tutorialSetps[static_cast<size_t>(i)], Pass::Replayed);
    // Stored before Perform pays the first step's reward, so a reload resumes step 0 without
    // paying it again.
    if (saved < 0) SaveSavedInt(keys::kTutorialStep, 0);
    running_ = true;
    SetShown(dialoguePanel, true);
    if (Text* t = dialogueText.get()) t->text = tutorialSetps[static_cast<size_t>(currentTutorialStep)].dialogue;
    // Comes last on purpose. If the step's pad is already unlocked, Perform goes straight on to
    // NextStep, which needs running_ set and puts its own line in place of the one above.
    Perform(tutorialSetps[static_cast<size_t>(currentTutorialStep)], saved >= 0 ? Pass::Resumed : Pass::Fresh);
}

// Performs the current step as Fresh, so a call from outside pays its reward again. An index
// outside the list does nothing.
void TutorialManager::ShowTutorialStep() {
    if (currentTutorialStep < 0 || currentTutorialStep >= static_cast<int>(tutorialSetps.size())) return;
    running_ = true;
    SetShown(dialoguePanel, true);
    const TutorialSetps& step = tutorialSetps[static_cast<size_t>(currentTutorialStep)];
    if (Text* t = dialogueText.get()) t->text = step.dialogue;
    PerformCurrentStepActions(step);
}

void TutorialManager::PerformCurrentStepActions(const TutorialSetps& currentStep) { Perform(currentStep, Pass::Fresh); }

void TutorialManager::NextStep() {
    // Drops events that arrive before the tutorial begins or after it has ended.
    if (!running_) return;
    ++currentTutorialStep;
    if (currentTutorialStep >= static_cast<int>(tutorialSetps.size())) return TutorialComnplete();
    log::Info("Building Unlocked Lets show next step");
    // Saved before the step's reward is paid: a reload resumes here without paying it again.
    SaveSavedInt(keys::kTutorialStep, currentTutorialStep);
    // Can come back into NextStep through Perform when the new step's pad is already unlocked, so
    // one call may pass several steps.
    ShowTutorialStep();
}

void TutorialManager::ItemPicked(ItemTypes item) {
    if (item == currentItem) NextStep();
}

void TutorialManager::ItemDropped(ItemTypes item) {
    if (item == currentItem) NextStep();
}

void TutorialManager::TutorialComnplete() {
    // Begin can also arrive here, when the saved step is already past the list.
    if (GameUtils::IsTutorialDone()) return;  // sent once per save
    // Unlock listeners on the pads are not removed below; they find running_ false and return.
    running_ = false;
    ClearAdded();
    ClearDropped();
    ClearCash();
    GAEventManager::Send(events::kTutorialComplete);
    if (ArrowBar* a = arrowBar.get()) a->gameObject()->SetActive(false);
    SetShown(dialoguePanel, false);
    for (const auto& a : arrows) SetShown(a, false);
    log::Info("Tutorial Complete");
    GameUtils::SetTutorialDone();
    // A value equal to the step count is what Begin reads as finished.
    SaveSavedInt(keys::kTutorialStep, static_cast<int>(tutorialSetps.size()));
}

// Null while the tutorial is not running or the arrow is hidden, for example between handing over
// the shirt and the payment that follows.
GameObject* TutorialManager::GuideTarget() const {
    if (!running_) return nullptr;
    const ArrowBar* a = arrowBar.get();
    return a && a->gameObject()->activeInHierarchy() ? a->target.get() : nullptr;
}

// An index that matches no marker, such as one past a shorter list, turns them all off.
void TutorialManager::LightArrow(int index) {
    // One marker lit at a time, whatever steps a level leaves out.
    for (size_t i = 0; i < arrows.size(); ++i) SetShown(arrows[i], static_cast<int>(i) == index);
}

// A null point leaves the arrow on its previous target. Otherwise SetTarget also switches the
// arrow's object back on, which undoes the hiding done in the DropShirt step.
void TutorialManager::PointGuide(GameObject* at) {
    if (ArrowBar* a = arrowBar.get(); a && at) a->SetTarget(at);
}

// A step shown in play adds listeners and shows its line: room for all of it
// now, so moving on to the next step allocates nothing.
void TutorialManager::MakeRoom() {
    // The sum over all steps bounds every listener list for one pass through the tutorial, because
    // an action adds at most one listener to any list. Steps with 2 and 3 actions reserve 5.
    size_t actions = 0, longest = 0;
    for (const TutorialSetps& s : tutorialSetps) {
        actions += s.stepEnum.size();
        longest = std::max(longest, s.dialogue.size());
    }
    for (std::vector<ListenerId>* ids : {&added_, &dropped_, &cash_}) ids->reserve(actions);
    if (PlayerStackController* inv = stackController.get()) {
        inv->OnObjectAdded.ReserveListeners(actions);
        inv->OnObjectDrop.ReserveListeners(actions);
    }
    if (ResourceManager* cash = ResourceManager::_instance.get()) cash->OnResourceAdded.ReserveListeners(actions);
    for (BuildingHolder* pad : {paintUnlock.get(), dyeMachine.get(), pole.get(), levelUnlocker.get()})
        if (pad) pad->OnBuildingUnlock.ReserveListeners(actions);
    if (Text* t = dialogueText.get()) t->text.reserve(longest);
}

void TutorialManager::Activate(GameObject* o) {
    if (o) o->SetActive(true);
}

void TutorialManager::WaitForUnlock(BuildingHolder* pad, bool completes) {
    if (!pad) return;
    // A pad already unlocked (bought before its step came) completes the step at once.
    if (!pad->IsObjectLocked()) {
        // Only noted here. Calling NextStep now would start the next step while Perform is still
        // looping over this one's actions, so Perform acts on the flag after its loop.
        unlockedAlready_ = true;
        return;
    }
    // The listener's id is not kept, so it stays on the pad. The captured number silences it once
    // the tutorial moves on: added in step 3, it does nothing when currentTutorialStep is 4.
    const int step = currentTutorialStep;
    // Captured as a Ref rather than this, because the pad may call the listener after the manager
    // is gone.
    Ref<TutorialManager> self(this);
    pad->OnBuildingUnlock.AddListener([self, step, completes] {
        TutorialManager* m = self.get();
        if (!m || !m->running_ || m->currentTutorialStep != step) return;  // a step long done
        if (completes) m->TutorialComnplete();
        else m->NextStep();
    });
}

// Picks and drops both go through ItemPicked, which makes the same comparison with currentItem as
// ItemDropped. The ids are kept so that ClearAdded and ClearDropped can remove them.
void TutorialManager::WaitForItem(bool dropped) {
    PlayerStackController* inv = stackController.get();
    if (!inv) return;
    Ref<TutorialManager> self(this);
    auto fn = [self](ItemTypes item) {
        if (TutorialManager* m = self.get()) m->ItemPicked(item);
    };
    if (dropped) dropped_.push_back(inv->OnObjectDrop.AddListener(fn));
    else added_.push_back(inv->OnObjectAdded.AddListener(fn));
}

// Only the listeners this tutorial added go; anyone else's stay.
void TutorialManager::ClearAdded() {
    if (PlayerStackController* inv = stackController.get())
        for (ListenerId id : added_) inv->OnObjectAdded.RemoveListener(id);
    // The ids are forgotten even if the inventory is gone, since they mean nothing without it.
    added_.clear();
}

void TutorialManager::ClearDropped() {
    if (PlayerStackController* inv = stackController.get())
        for (ListenerId id : dropped_) inv->OnObjectDrop.RemoveListener(id);
    dropped_.clear();
}

void TutorialManager::ClearCash() {
    if (ResourceManager* cash = ResourceManager::_instance.get())
        for (ListenerId id : cash_) cash->OnResourceAdded.RemoveListener(id);
    cash_.clear();
}

// Runs a step's actions in list order. A Replayed pass only switches pads and points on; Resumed
// also lights markers, aims the guide and adds listeners; Fresh pays the AddCash reward on top of
// that.
void TutorialManager::Perform(const TutorialSetps& step, Pass pass) {
    const bool live = pass != Pass::Replayed;
    if (live) {
        unlockedAlready_ = false;
        // A step whose item is None keeps waiting for the item of the step before it.
        if (step.item != ItemTypes::None) currentItem = step.item;
    }
    for (CurrentStepEnum action : step.stepEnum) {
        switch (action) {
            case CurrentStepEnum::None:
            case CurrentStepEnum::PickCoins: break;
            case CurrentStepEnum::AddCash:
                if (pass == Pass::Fresh)
                    if (ResourceManager* cash = ResourceManager::_instance.get())
                        cash->AddCashFrom(step.cashToAdd, CashSource::Rewards);
                break;
            case CurrentStepEnum::UnlockPole:
            case CurrentStepEnum::UnlockTieDye:
            case CurrentStepEnum::UnlockPaint:
            case CurrentStepEnum::UnlockNextLevel: {
                BuildingHolder* pad = action == CurrentStepEnum::UnlockPole     ? pole.get()
                                      : action == CurrentStepEnum::UnlockTieDye ? dyeMachine.get()
                                      : action == CurrentStepEnum::UnlockPaint  ? paintUnlock.get()
                                                                                : levelUnlocker.get();
                // Marker numbers are positions in arrows. Together with the cases below they use 0
                // to 11 once each, so reordering the scene's list would light the wrong markers.
                const int arrow = action == CurrentStepEnum::UnlockPole     ? 4
                                  : action == CurrentStepEnum::UnlockTieDye ? 3
                                  : action == CurrentStepEnum::UnlockPaint  ? 0
                                                                            : 11;
                if (pad) Activate(pad->gameObject());
                // Leaves the switch, not the loop: a replayed step goes on to its next action.
                if (!live) break;
                log::Info(action == CurrentStepEnum::UnlockPole     ? "UnlockPole"
                          : action == CurrentStepEnum::UnlockTieDye ? "UnlockDyeMAchine"
                          : action == CurrentStepEnum::UnlockPaint  ? "UnlockPaint"
                                                                    : "UnlockNextLevel");
                LightArrow(arrow);
                // Ends the wait of an earlier step. Drop listeners left in place would still call
                // NextStep for a matching item while this step waits for its pad.
                if (action == CurrentStepEnum::UnlockTieDye) ClearDropped();
                if (action == CurrentStepEnum::UnlockNextLevel) ClearCash();
                // Unlocking the next level's pad completes the tutorial; the other pads lead to
                // the next step.
                WaitForUnlock(pad, action == CurrentStepEnum::UnlockNextLevel);
                if (pad) PointGuide(pad->gameObject());
                break;
            }
            case CurrentStepEnum::PickPigment:
            case CurrentStepEnum::PickPaint:
            case CurrentStepEnum::PickCloth:
            case CurrentStepEnum::PickShirt: {
                GameObject* point = action == CurrentStepEnum::PickPigment ? pigmentPickupTrigger.get()
                                    : action == CurrentStepEnum::PickPaint ? paintPickPoint.get()
                                    : action == CurrentStepEnum::PickCloth ? clothPickupTrigger.get()
                                                                           : dyePickPoint.get();
                Activate(point);
                if (!live) break;
                log::Info(action == CurrentStepEnum::PickPigment ? "PickPigment"
                          : action == CurrentStepEnum::PickPaint ? "PickPaint"
                                                                 : "DropPaint");
                LightArrow(action == CurrentStepEnum::PickPigment ? 1
                           : action == CurrentStepEnum::PickPaint ? 5
                           : action == CurrentStepEnum::PickCloth ? 7
                                                                  : 9);
                // The cloth and shirt picks end an earlier drop wait, so that dropping the item
                // cannot advance the step in place of picking it up. The pigment and paint picks
                // leave drop listeners alone.
                if (action != CurrentStepEnum::PickPigment && action != CurrentStepEnum::PickPaint) ClearDropped();
                WaitForItem(false);
                PointGuide(point);
                break;
            }
            case CurrentStepEnum::DropPigmentToPaintMachine:
            case CurrentStepEnum::DropPaint:
            case CurrentStepEnum::DropCloth: {
                // Paint and cloth go to the same drop point and differ only in their markers, 6
                // and 8.
                GameObject* point =
                    action == CurrentStepEnum::DropPigmentToPaintMachine ? paintDropPoint.get() : dyeDropPoint.get();
                Activate(point);
                if (!live) break;
                log::Info(action == CurrentStepEnum::DropPigmentToPaintMachine ? "DropPigment" : "DropPaint");
                LightArrow(action == CurrentStepEnum::DropPigmentToPaintMachine ? 2
                           : action == CurrentStepEnum::DropPaint               ? 6
                                                                                : 8);
                // Removed before the drop wait is added; otherwise picking the same item up again
                // would also advance the step.
                ClearAdded();
                WaitForItem(true);
                PointGuide(point);
                break;
            }
            case CurrentStepEnum::DropShirt: {
                Activate(poleDropPoint.get());
                if (!live) break;
                log::Info("DropPaint");
                LightArrow(10);
                ClearAdded();
                if (PlayerStackController* inv = stackController.get()) {
                    Ref<TutorialManager> self(this);
                    // The shirt handed over hides the arrow; the customer's payment
                    // that follows advances the step.
                    dropped_.push_back(inv->OnObjectDrop.AddListener([self](ItemTypes item) {
                        TutorialManager* m = self.get();
                        if (!m || item != m->currentItem) return;
                        if (ArrowBar* a = m->arrowBar.get()) a->gameObject()->SetActive(false);
                        // With the drop listeners gone, later drops no longer touch the arrow, so
                        // it can be shown again for the next step.
                        m->ClearDropped();
                    }));
                }
                PointGuide(poleDropPoint.get());
                if (ResourceManager* cash = ResourceManager::_instance.get()) {
                    Ref<TutorialManager> self(this);
                    // Cash added after the tutorial has moved on must not advance it again. The
                    // listener itself stays until ClearCash runs, at the UnlockNextLevel step or
                    // at completion.
                    const int at = currentTutorialStep;
                    cash_.push_back(cash->OnResourceAdded.AddListener([self, at] {
                        TutorialManager* m = self.get();
                        if (m && m->currentTutorialStep == at) m->NextStep();
                    }));
                }
                break;
            }
        }
    }
    if (live && unlockedAlready_) {
        // Cleared before moving on, because NextStep performs another step that uses the same
        // flag.
        unlockedAlready_ = false;
        // The last step's pad bought already ends the tutorial, like its unlock would.
        const bool last = !step.stepEnum.empty() && step.stepEnum.back() == CurrentStepEnum::UnlockNextLevel;
        // Only the final action decides: a step listing UnlockPaint and then UnlockNextLevel
        // completes the tutorial, while one ending in any other action goes to the next step.
        if (last) TutorialComnplete();
        else NextStep();
    }
}

// The listener id lists have no entry here; Perform fills them again when Begin runs.
PD_COMPONENT(TutorialManager, Behaviour) {
    t.Field("dialoguePanel", &TutorialManager::dialoguePanel);
    t.Field("dialogueText", &TutorialManager::dialogueText);
    t.Field("arrowBar", &TutorialManager::arrowBar);
    t.Field("stackController", &TutorialManager::stackController);
    t.Field("paintUnlock", &TutorialManager::paintUnlock);
    t.Field("dyeMachine", &TutorialManager::dyeMachine);
    t.Field("pole", &TutorialManager::pole);
    t.Field("levelUnlocker", &TutorialManager::levelUnlocker);
    t.Field("clothPickupTrigger", &TutorialManager::clothPickupTrigger);
    t.Field("pigmentPickupTrigger", &TutorialManager::pigmentPickupTrigger);
    t.Field("paintDropPoint", &TutorialManager::paintDropPoint);
    t.Field("paintPickPoint", &TutorialManager::paintPickPoint);
    t.Field("poleDropPoint", &TutorialManager::poleDropPoint);
    t.Field("dyePickPoint", &TutorialManager::dyePickPoint);
    t.Field("dyeDropPoint", &TutorialManager::dyeDropPoint);
    t.Field("arrows", &TutorialManager::arrows);
    t.Field("currentItem", &TutorialManager::currentItem);
    t.State("currentTutorialStep", &TutorialManager::currentTutorialStep);
    t.Field("tutorialSetps", &TutorialManager::tutorialSetps);
    t.Field("startWhenActive", &TutorialManager::startWhenActive);
    t.State("waiting", &TutorialManager::waiting_);
    t.State("running", &TutorialManager::running_);
    t.State("unlockedAlready", &TutorialManager::unlockedAlready_);
    t.Op("ShowTutorialStep", &TutorialManager::ShowTutorialStep);
    t.Op("NextStep", &TutorialManager::NextStep);
    t.Op("ItemPicked", &TutorialManager::ItemPicked);
    t.Op("ItemDropped", &TutorialManager::ItemDropped);
    t.Op("TutorialComnplete", &TutorialManager::TutorialComnplete);
}

}  // namespace pd
