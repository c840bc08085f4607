#include "tutorial/tut_manager.h"

#include "platform/types.h"

namespace pd {

Ref<TutManager> TutManager::instance;

void TutManager::Awake() {
    if (!instance) instance = this;
}

// Not built yet: each tour ends at once.
Routine TutManager::InitialTutorial() { co_return; }
Routine TutManager::InitialTutorial2() { co_return; }
Routine TutManager::InitialTutorial3() { co_return; }
Routine TutManager::FirstTutorial() { co_return; }
Routine TutManager::SecondTutorial() { co_return; }
Routine TutManager::ThirdTutorial() { co_return; }
Routine TutManager::FourthTutorial() { co_return; }

PD_COMPONENT(TutManager, Behaviour) {
    t.RoutineOp("InitialTutorial", &TutManager::InitialTutorial);
    t.RoutineOp("InitialTutorial2", &TutManager::InitialTutorial2);
    t.RoutineOp("InitialTutorial3", &TutManager::InitialTutorial3);
    t.RoutineOp("FirstTutorial", &TutManager::FirstTutorial);
    t.RoutineOp("SecondTutorial", &TutManager::SecondTutorial);
    t.RoutineOp("ThirdTutorial", &TutManager::ThirdTutorial);
    t.RoutineOp("FourthTutorial", &TutManager::FourthTutorial);
    t.Static("instance", &TutManager::instance);
}

}  // namespace pd
