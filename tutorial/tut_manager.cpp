/*
 * Runs the camera tours as coroutines and opens the gates. A tour with a viewpoint keeps a
 * TourHold and a CameraHold in its routine, so the tour count and the camera are released even if
 * it is cut short, and it saves its key as its last act. Start reads those keys to reopen gates
 * and to run the opening steps that still apply. toursUnderWay_ decides which tour saves the
 * camera's angles and viewsHeld_ which one restores them.
 */
#include "tutorial/tut_manager.h"

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "platform/log.h"
#include "platform/navigation_components.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "player/cameras.h"

namespace pd {

Ref<TutManager> TutManager::instance;

void OpenDoor::DoorOpen() {
    if (GameObject* d = Door1.get()) DoLocalRotate(d, Door1Pos, 1.f);
    if (GameObject* d = Door2.get()) DoLocalRotate(d, Door2Pos, 1.f);
    Collider* block = doorCollider.get();
    if (!block) return;
    block->SetEnabled(false);
    // The walkable ways the truck and the dinosaurs read open with the gate.
    if (block->gameObject()->GetComponent<NavObstacle>()) block->gameObject()->SetActive(false);
}

// Reads the collider, not the leaves: it is true as soon as DoorOpen has run, while they still
// swing. A gate without a collider reports false.
bool OpenDoor::IsOpen() const {
    const Collider* block = doorCollider.get();
    return block && (!block->enabled() || !block->gameObject()->activeInHierarchy());
}

namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

// Null for an index past the end as well as for an empty entry, so callers need one check.
GameObject* At(const std::vector<Ref<GameObject>>& list, size_t i) { return i < list.size() ? list[i].get() : nullptr; }

// A tour's hold on the gameplay camera: taken once, handed back once, also
// when the tour is cut short.
class CameraHold {
public:
    // Falls back to the shared instance when the object is missing or carries no GameplayCamera.
    explicit CameraHold(GameObject* cameraObject) {
        GameplayCamera* c = cameraObject ? cameraObject->GetComponent<GameplayCamera>() : nullptr;
        camera_ = c ? c : GameplayCamera::Instance();
    }
    // Not copyable: two holds on one take would hand the camera back twice.
    CameraHold(const CameraHold&) = delete;
    CameraHold& operator=(const CameraHold&) = delete;
    ~CameraHold() { Give(); }
    void Take() {
        if (held_) return;
        if (GameplayCamera* c = camera_.get()) c->TakeOver();
        held_ = true;
    }
    void Give() {
        // The destructor calls Give again after a tour has already given the camera back; held_
        // turns that second call into nothing.
        if (!held_) return;
        held_ = false;
        if (GameplayCamera* c = camera_.get()) c->HandBack();
    }

private:
    Ref<GameplayCamera> camera_;
    bool held_ = false;
};

void SaveKey(const char* key, int value) { SaveSavedInt(key, value); }
int LoadKey(const char* key) { return LoadSavedInt(key); }

// Indexed by tour number, 0 to 3. The value saved is the number plus one, so the entry at index 2
// holds 3 once that tour is done.
constexpr const char* kCashTourKeys[] = {keys::kTutorial1, keys::kTutorial2, keys::kTutorial3, keys::kTutorial4};

}  // namespace

// Counts a tour as under way from its start to its end, cut short included.
struct TourHold {
    explicit TourHold(TutManager* m) : manager(m) { ++m->toursUnderWay_; }
    TourHold(const TourHold&) = delete;
    TourHold& operator=(const TourHold&) = delete;
    ~TourHold() {
        // If the manager is gone before the routine, there is no count left to lower.
        if (TutManager* m = manager.get()) --m->toursUnderWay_;
    }
    Ref<TutManager> manager;
};

void TutManager::Awake() {
    if (!instance) instance = this;
}

void TutManager::Start() {
    for (size_t n = 0; n < std::size(kCashTourKeys); ++n)
        if (LoadKey(kCashTourKeys[n]) == static_cast<int>(n) + 1 && n < doors.size())
            if (OpenDoor* d = doors[n].get()) d->DoorOpen();
    const bool seen1 = LoadKey(keys::kIntroTutorial1) == 1;
    const bool spawnersOn = LoadKey(keys::kIntroTutorial3) == 1;
    if (!seen1) StartCoroutine(InitialTutorial());
    // Run again whenever its key is set, because this is what switches the regular spawners on
    // after a load.
    if (spawnersOn) StartCoroutine(InitialTutorial3());
    // Until the regular spawners are on, the tutorial spawner stays on: a
    // restart between the opening steps never leaves the park without dinosaurs.
    if (seen1 && !spawnersOn) Show(tutSpawner, true);
}

void TutManager::SaveTempCamPos() {
    if (GameObject* cam = MainCamera.get()) CamRotation = cam->eulerAngles();
}

void TutManager::StartInitialTutorial2() {
    // The key that stops further requests is saved only when the tour ends, about 4 s after its
    // start. Without this check another catch in that time would start a second one.
    if (intro2_.IsRunning()) return;
    intro2_ = StartCoroutine(InitialTutorial2());
}

Routine TutManager::InitialTutorial() {
    // Must come before the toursUnderWay_ test below, which expects this tour to be counted
    // already: 1 means that no other is running.
    TourHold tour(this);
    CameraHold camera(MainCamera.get());
    // An overlapping tour keeps the angles the first one saved.
    if (toursUnderWay_ == 1) SaveTempCamPos();
    Show(tutSpawnerArrow, true);
    co_await Wait(1.f);
    camera.Take();
    if (GameObject* cam = MainCamera.get())
        if (GameObject* view = At(camPos, 4)) DoLocalMove(cam, view->position(), 1.f);
    Show(tutSpawner, true);
    // The camera move takes 1 s of these 3, which leaves about 2 s at the viewpoint.
    co_await Wait(3.f);
    camera.Give();
    Show(tutSpawnerArrow, false);
    // Saved last, so a tour cut short leaves no key and runs again at the next Start.
    SaveKey(keys::kIntroTutorial1, 1);
}

Routine TutManager::InitialTutorial2() {
    TourHold tour(this);
    CameraHold camera(MainCamera.get());
    if (toursUnderWay_ == 1) SaveTempCamPos();
    co_await Wait(1.f);
    camera.Take();
    if (GameObject* cam = MainCamera.get())
        if (GameObject* view = At(camPos, 5)) DoLocalMove(cam, view->position(), 1.f);
    Show(HAngerArrow, true);
    co_await Wait(3.f);
    camera.Give();
    // The tutorial spawner stays on until the regular spawners come: a first
    // drop made during this tour would otherwise leave no dinosaur to catch.
    Show(HAngerArrow, false);
    SaveKey(keys::kIntroTutorial2, 1);
}

// Needs no camera and is not counted as a tour under way. The regular spawners go on before the
// tutorial one goes off.
Routine TutManager::InitialTutorial3() {
    for (const auto& s : Spawners) Show(s, true);
    Show(tutSpawner, false);
    SaveKey(keys::kIntroTutorial3, 1);
    // The co_await makes this function a coroutine; its work is already done by here.
    co_await Wait(1.f);
}

// n must be 0 to 3, since kCashTourKeys is indexed unchecked. arrows, camPos and doors may be
// shorter; what they lack is skipped.
Routine TutManager::CashTour(int n) {
    const size_t i = static_cast<size_t>(n);
    TourHold tour(this);
    CameraHold camera(MainCamera.get());
    Show(i < arrows.size() ? arrows[i] : Ref<GameObject>(), true);
    if (toursUnderWay_ == 1) SaveTempCamPos();
    co_await Wait(1.f);
    camera.Take();
    // Counted while the view is held. With tours started at 0 s and 2 s, the first reaches its
    // decrement at 4 s, leaves 1 and turns nothing; the second leaves 0 at 6 s and restores the
    // angles.
    ++viewsHeld_;
    GameObject* view = At(camPos, i);
    if (GameObject* cam = MainCamera.get(); cam && view) {
        DoLocalRotate(cam, view->localEulerAngles(), 1.f);
        DoLocalMove(cam, view->position(), 1.f);
    }
    // The gate opens even when the tour has no viewpoint or camera to show it.
    if (i < doors.size())
        if (OpenDoor* d = doors[i].get()) d->DoorOpen();
    co_await Wait(3.f);
    // Only the last tour holding a view turns the camera back, to the angles
    // from before the first one.
    if (--viewsHeld_ == 0)
        if (GameObject* cam = MainCamera.get()) DoLocalRotate(cam, CamRotation, 1.f);
    camera.Give();
    // Covers the 1 s turn back before the arrow goes and the key is saved.
    co_await Wait(1.f);
    Show(i < arrows.size() ? arrows[i] : Ref<GameObject>(), false);
    SaveKey(kCashTourKeys[i], n + 1);
}

Routine TutManager::FirstTutorial() { return CashTour(0); }
Routine TutManager::SecondTutorial() { return CashTour(1); }
Routine TutManager::ThirdTutorial() { return CashTour(2); }
Routine TutManager::FourthTutorial() { return CashTour(3); }

PD_COMPONENT(OpenDoor, Behaviour) {
    t.Field("Door1", &OpenDoor::Door1);
    t.Field("Door2", &OpenDoor::Door2);
    t.Field("Door1Pos", &OpenDoor::Door1Pos);
    t.Field("Door2Pos", &OpenDoor::Door2Pos);
    t.Field("doorCollider", &OpenDoor::doorCollider);
    t.Op("DoorOpen", &OpenDoor::DoorOpen);
}

PD_COMPONENT(TutManager, Behaviour) {
    t.Field("camPos", &TutManager::camPos);
    t.Field("MainCamera", &TutManager::MainCamera);
    t.Field("arrows", &TutManager::arrows);
    t.Field("doors", &TutManager::doors);
    t.State("CamRotation", &TutManager::CamRotation);
    t.Field("Spawners", &TutManager::Spawners);
    t.Field("tutSpawner", &TutManager::tutSpawner);
    t.Field("tutSpawnerArrow", &TutManager::tutSpawnerArrow);
    t.Field("HAngerArrow", &TutManager::HAngerArrow);
    t.State("toursUnderWay", &TutManager::toursUnderWay_);
    t.State("viewsHeld", &TutManager::viewsHeld_);
    t.RoutineOp("InitialTutorial", &TutManager::InitialTutorial);
    t.RoutineOp("InitialTutorial2", &TutManager::InitialTutorial2);
    t.RoutineOp("InitialTutorial3", &TutManager::InitialTutorial3);
    t.RoutineOp("FirstTutorial", &TutManager::FirstTutorial);
    t.RoutineOp("SecondTutorial", &TutManager::SecondTutorial);
    t.RoutineOp("ThirdTutorial", &TutManager::ThirdTutorial);
    t.RoutineOp("FourthTutorial", &TutManager::FourthTutorial);
    t.Op("SaveTempCamPos", &TutManager::SaveTempCamPos);
    t.Static("instance", &TutManager::instance);
}

}  // namespace pd
