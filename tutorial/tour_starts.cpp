// When the tours start: the cash thresholds, the first catch and the first
// drops into a pen. The cash tours run on the cash manager and the drop step on
// the pen; the first catch's tour runs on the tour manager, because the caught
// dinosaur's station is destroyed the same frame.
#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "player/player_stack_controller.h"
#include "stations/object_stack_controller.h"
#include "tutorial/arrow_bar.h"
#include "tutorial/tut_manager.h"

namespace pd {

namespace {

void CashTour(int n, Routine& tour) {
    TutManager* tours = TutManager::instance.get();
    if (!tours) return;
    switch (n) {
        case 0: tour = tours->FirstTutorial(); break;
        case 1: tour = tours->SecondTutorial(); break;
        case 2: tour = tours->ThirdTutorial(); break;
        default: tour = tours->FourthTutorial(); break;
    }
}

// The first catch, until its tour has been seen.
void AfterCatch(ObjectStackController&) {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm || lm->GetInt(keys::kIntroTutorial2) == 1) return;
    if (TutManager* tours = TutManager::instance.get()) tours->StartInitialTutorial2();
}

// A drop once both intro tours have been seen.
void AfterDrop(ObjectStackController& pen) {
    LevelManager* lm = LevelManager::instance.get();
    if (!lm || lm->GetInt(keys::kIntroTutorial2) != 1 || lm->GetInt(keys::kIntroTutorial1) != 1) return;
    if (TutManager* tours = TutManager::instance.get()) pen.StartCoroutine(tours->InitialTutorial3());
}

void PointArrow(PlayerStackController& inventory, GameObject* pad) {
    if (ArrowBar* arrow = inventory.arrow.get()) arrow->SetTarget(pad);
}

const bool kConnected = [] {
    ResourceManager::CashTourWanted().Connect(CashTour);
    ObjectStackController::CatchLanded().Connect(AfterCatch);
    ObjectStackController::PlacedInPen().Connect(AfterDrop);
    PlayerStackController::PointArrowAt().Connect(PointArrow);
    return true;
}();

}  // namespace

}  // namespace pd
