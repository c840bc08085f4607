/*
 * Builds one ordered JSON object from the live scene, the store and the app's counters. DumpState
 * passes the same object to one Add function after another, and each writes its own top-level
 * keys, so the order of the calls is the order of the keys in the output. Sections for things a
 * scene may lack, such as the truck, the staff or the customers, are left out when it lacks them;
 * run, store, park and machines are written regardless. ReadProgress is a shorter route to the
 * cash, career and pen figures, without JSON.
 */
#include "app/headless/dump.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "app/headless/camera_view.h"
#include "app/headless/machines.h"
#include "app/headless/script.h"
#include "coins/coin_anim.h"
#include "core/game_types.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "core/trigger_zone.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_handler.h"
#include "dinos/zombie_ai_controller.h"
#include "flow/menus.h"
#include "platform/app.h"
#include "platform/game_time.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "player/cameras.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "production/building_controller.h"
#include "player/player_holder.h"
#include "production/building_holder.h"
#include "staff/staff_controller.h"
#include "stations/heli_pick_obj.h"
#include "stations/object_stack_controller.h"
#include "stations/track_drop.h"
#include "tutorial/tut_manager.h"
#include "tutorial/tutorial_manager.h"

namespace pd::app {
namespace {
using Json = nlohmann::ordered_json;

Json Vec(glm::vec3 p) { return Json::array({p.x, p.y, p.z}); }

// What a carrier holds, by kind (kinds it no longer carries left out).
Json Carried(const PlayerStackController* inv) {
    // Starts as an object so that an empty or missing carrier gives {}; a default Json would print
    // null.
    Json carried = Json::object();
    if (inv)
        for (const auto& [kind, count] : inv->itemsinStack)
            if (count > 0) carried[std::string(EnumName(kind))] = count;
    return carried;
}

// Frames, time, seed, scene, reloads, objects and the state hash.
void AddRun(Json& d, Runtime& rt, int64_t frames, uint64_t seed) {
    d["frames"] = frames;
    d["time"] = TicksToSeconds(rt.ticks());
    d["seed"] = seed;
    // Without an active scene the path is empty and the object count below is 0, so both keys are
    // still there for a reader.
    d["scene"] = rt.activeScene() ? rt.activeScene()->path() : std::string();
    d["reloads"] = rt.reloads();
    d["objects"] = rt.activeScene() ? rt.activeScene()->ObjectCount() : 0;
    // Sixteen zero-padded hex digits and the terminator fill the 17 bytes. As text the 64-bit hash
    // can't be rounded by a JSON reader that keeps numbers as doubles.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rt.StateHash()));
    d["hash"] = hex;
}

void AddStore(Json& d, const Store& store, const AppServices& app) {
    Json st = Json::object();
    // The visitor writes whichever type the entry's variant holds, so each value keeps its own
    // type in the JSON.
    for (const auto& e : store.Entries()) std::visit([&](const auto& v) { st[e.key] = v; }, e.value);
    d["store"] = st;
    d["events"] = app.eventsSent.ToVector();
    d["haptics"] = {{"light", app.hapticsLight}, {"medium", app.hapticsMedium}};
}

// Where the truck is and what it carries, when the scene has one.
void AddTruck(Json& d, Runtime& rt) {
    PlayerController* truck = rt.FindObjectOfType<PlayerController>();
    // No truck means no "truck" key at all, so a reader must test for it.
    if (!truck) return;
    GameObject* go = truck->gameObject();
    Json t;
    t["position"] = Vec(go->position());
    t["yaw"] = go->eulerAngles().y;
    t["health"] = truck->currentHealth;
    // The controller's own reference comes first; when it is empty, a stack on the truck's own
    // object serves. With neither, the truck is listed with nothing carried and a capacity of 0.
    PlayerStackController* inv = truck->playerStackController.get();
    if (!inv) inv = go->GetComponent<PlayerStackController>();
    t["carried"] = Carried(inv);
    t["capacity"] = inv ? inv->maxObjectsToStore : 0;
    d["truck"] = t;
}

Json Dino(GameObject* o, const ZombieAIController& ai) {
    // The dinosaur's kind is read from a stack controller on the same object; without one it is
    // reported as None.
    auto* st = o->GetComponent<ObjectStackController>();
    Json e;
    e["name"] = o->name();
    e["kind"] = std::string(EnumName(st ? st->ObjectToModify.itemType : ItemTypes::None));
    e["position"] = Vec(o->position());
    e["enemy"] = ai.isEnemyDino;
    return e;
}

// A pen is a station with a building record; it is found at its drop zone.
Json Pen(GameObject* o, const ObjectStackController& st) {
    // Three choices in order: the child named DropZone, the first direct child with a
    // PopupDetailShower, then the pen itself. The position below is taken from whichever is found
    // first.
    GameObject* zone = o->Find("DropZone");
    if (!zone)
        for (GameObject* c : o->children())
            if (c->GetComponent<PopupDetailShower>()) {
                zone = c;
                break;
            }
    Json e;
    e["name"] = o->name();
    e["kind"] = std::string(EnumName(st.ObjectToModify.itemType));
    // currentStackCount is the index of the top item, with -1 for an empty stack, so one is added
    // to get a number of items: -1 gives 0 and 4 gives 5.
    e["count"] = st.ObjectToModify.currentStackCount + 1;
    e["position"] = Vec((zone ? zone : o)->position());
    return e;
}

// A pad: what it sells, its level, what is left to pay and what was paid.
Json Pad(GameObject* o, const BuildingHolder& pad) {
    Json e;
    e["name"] = o->name();
    e["kind"] = std::string(EnumName(pad.buildingType));
    e["level"] = pad.CurrentUpgradeLevel();
    e["price"] = pad.RemainingPayment();
    e["paid"] = pad.pricePaid;
    // The position is that of the pad's popup when it has one, and the pad's own otherwise.
    const GameObject* zone = pad.detailPopup ? pad.detailPopup->gameObject() : nullptr;
    e["position"] = Vec((zone ? zone : o)->position());
    return e;
}

// The truck pad, in the same form: its kind is "Player".
Json Pad(GameObject* o, const PlayerHolder& pad) {
    Json e;
    e["name"] = o->name();
    e["kind"] = "Player";
    e["level"] = pad.CurrentUpgradeLevel();
    e["price"] = pad.RemainingPayment();
    e["paid"] = pad.pricePaid;
    // This pad keeps its popup in a field of another name and type, which is why the two Pad
    // overloads don't share a body.
    const GameObject* zone = pad.detailStackPopup ? pad.detailStackPopup->gameObject() : nullptr;
    e["position"] = Vec((zone ? zone : o)->position());
    return e;
}

// Cash, career, pens with what they hold, live dinosaurs and the pool coins now out.
void AddPark(Json& d, Runtime& rt, const Store& store) {
    ResourceManager* cash = ResourceManager::_instance.get();
    // A scene without a ResourceManager reports cash and active coins as 0 rather than dropping
    // the keys.
    d["cash"] = cash ? cash->startingCash : 0;
    d["career"] = store.GetInt("CurrentCareerPP", 0);
    Json pens = Json::array(), dinos = Json::array(), pads = Json::array();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            // Pads count hidden too: a bought one hides its children, not itself.
            if (auto* pad = o->GetComponent<BuildingHolder>()) pads.push_back(Pad(o, *pad));
            if (auto* pad = o->GetComponent<PlayerHolder>()) pads.push_back(Pad(o, *pad));
            // The order of the tests matters: pads are collected above this line whether active or
            // not, while pens and dinosaurs below it count only when active all the way up the
            // hierarchy.
            if (!o->activeInHierarchy()) return;
            // Dinosaurs are taken before pens because one can carry an ObjectStackController too;
            // the early return keeps it from being tested as a pen as well.
            if (auto* ai = o->GetComponent<ZombieAIController>()) {
                dinos.push_back(Dino(o, *ai));
                return;
            }
            auto* st = o->GetComponent<ObjectStackController>();
            // Building data is what tells a pen from the other stacks in the scene.
            if (st && st->buildingData) pens.push_back(Pen(o, *st));
        });
    d["pens"] = pens;
    d["pads"] = pads;
    d["dinos"] = dinos;
    // Counts pool coins whose own active flag is set; empty slots in the pool are passed over.
    int coins = 0;
    if (cash)
        for (const auto& c : cash->coinStack) coins += c && c->gameObject()->activeSelf();
    d["coins_active"] = coins;
}

// A pile: items held (as pens report them) and its capacity.
Json Pile(const RequiredItems& p) {
    // The count is again a top index plus one, while maxStack is written as it stands: a
    // currentStackCount of 2 with a maxStack of 10 reads as 3 of 10.
    return {{"kind", std::string(EnumName(p.itemType))}, {"count", p.currentStackCount + 1}, {"max", p.maxStack}};
}

// The machines behind the park's machine pads, bought or not.
void AddMachines(Json& d, Runtime& rt) {
    Json machines = Json::array();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            const auto* pad = o->GetComponent<BuildingHolder>();
            // The type is read from the pad, not from the building, so other kinds of pad are
            // dropped before their building is looked at.
            if (!pad || (pad->buildingType != BuildingType::Paint && pad->buildingType != BuildingType::Cloth)) return;
            GameObject* building = pad->spawnedBuilding.get();
            const auto* m = building ? building->GetComponent<BuildingController>() : nullptr;
            // A pad with no spawned building, or one whose building has no BuildingController,
            // adds no entry; the list can thus be shorter than the number of machine pads.
            if (!m) return;
            Json inputs = Json::array();
            for (const RequiredItems& p : m->itemsInInventory) inputs.push_back(Pile(p));
            const MachineZones z = ZonesOf(*m);
            machines.push_back({{"name", building->name()},
                                {"kind", std::string(EnumName(pad->buildingType))},
                                {"inputs", inputs},
                                {"products", Pile(m->completedProduct)},
                                {"busy", m->IsBusy()},
                                {"under_way", m->cyclesUnderWay},
                                {"position", Vec(z.drop)},
                                {"pick_position", Vec(z.pick)}});
        });
    d["machines"] = machines;
}

// State names in lower case: "up", "descending", ..., "waiting".
std::string Lower(std::string_view name) {
    std::string s(name);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The helicopter and the delivery truck, when the scene has them.
void AddTransport(Json& d, Runtime& rt) {
    // The helicopter and the delivery truck are looked up separately, so either key can appear
    // without the other.
    if (HeliPickObj* heli = HeliPickObj::instance.get())
        d["helicopter"] = {{"position", Vec(heli->gameObject()->position())},
                           {"state", Lower(EnumName(heli->state))},
                           {"cargo", heli->CargoShown()},
                           {"descents", heli->descents}};
    if (TrackDrop* truck = rt.FindObjectOfType<TrackDrop>()) {
        d["delivery_truck"] = {{"position", Vec(truck->gameObject()->position())},
                               {"state", Lower(EnumName(truck->state))},
                               {"carried", Carried(truck->playerStackController.get())}};
    }
}

// The settings screen's switches (nothing else settings.json holds) and the
// truck's look: the one placed, else the stored choice.
void AddMenus(Json& d, Runtime& rt, const Store& store, const AppServices& app) {
    d["settings"] = {{"haptics", app.settings.haptics}, {"sound", app.settings.sound}, {"music", app.settings.music}};
    const LoadCharacter* look = rt.FindObjectOfType<LoadCharacter>();
    // A negative shown() means no look has been placed yet. A shown() of 2 is written as 2
    // whatever the store says; at -1 the stored choice is used, or 0 when nothing is stored.
    d["character"] = look && look->shown() >= 0 ? look->shown() : store.GetInt(keys::kSelectedCharacter, 0);
}

// Every keeper, bought or not: its state, its level (0 until bought), what it carries.
void AddStaff(Json& d, Runtime& rt) {
    Json staff = Json::array();
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            auto* s = o->GetComponent<StaffController>();
            if (!s) return;
            // helperData can be empty, in which case the level is written as 0 and the keeper
            // stays in the list.
            const HelperData* data = s->helperData.get();
            staff.push_back({{"name", o->name()},
                             {"state", std::string(EnumName(s->helperState))},
                             {"level", data ? data->currentUpgradeLevel : 0},
                             {"carried", Carried(s->playerStackController.get())},
                             {"position", Vec(o->position())}});
        });
    // An empty list writes no key, unlike pens, pads and machines, which appear even when empty.
    if (!staff.empty()) d["staff"] = staff;
}

// Customers in play with what they still want, and the hangers in play with
// their places; a hanger's position is its drop zone, where products are hung up.
void AddCustomers(Json& d, Runtime& rt) {
    CustomerHandler* pool = CustomerHandler::_instance.get();
    // Without a customer pool the hangers are left out too, even if the scene has some.
    if (!pool) return;
    Json customers = Json::array(), hangers = Json::array();
    for (const auto& ref : pool->pool()) {
        CustomerController* c = ref.get();
        // The pool also holds customers that are not in play; those, and empty references, are
        // skipped.
        if (!c || !c->gameObject()->activeInHierarchy()) continue;
        Json wants = Json::object();
        // A customer's order has no kind of its own here: the kind is that of the stack behind its
        // target hanger. One without a target, or with nothing left to receive, keeps an empty
        // "wants" object.
        ClothHanger* h = c->targetHanger();
        ObjectStackController* st = h ? h->stackController.get() : nullptr;
        // OwedTo may be 0 and still pass, so for a customer the hanger accepts it is the remaining
        // order that decides whether a want is listed.
        if (h && st && h->OwedTo(c) >= 0 && c->GetRemainingOrder() > 0)
            wants[std::string(EnumName(st->ObjectToModify.itemType))] = c->GetRemainingOrder();
        customers.push_back({{"name", c->gameObject()->name()},
                             {"state", Lower(EnumName(c->GetCustomerState()))},
                             {"position", Vec(c->gameObject()->position())},
                             {"wants", wants}});
    }
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            auto* h = o->GetComponent<ClothHanger>();
            if (!h || !o->activeInHierarchy()) return;
            const ObjectStackController* st = h->stackController.get();
            // A hanger without a stack, or whose stack has no drop zone, is placed at its own
            // position.
            const GameObject* zone = st && st->dropZone ? st->dropZone.get() : o;
            hangers.push_back({{"name", o->name()},
                               {"places", h->totalSpaceForCustomers},
                               {"free", h->availableSpace()},
                               {"position", Vec(zone->position())}});
        });
    d["customers"] = customers;
    d["hangers"] = hangers;
}

// The first play's guidance, when the scene has it: the tours seen, the
// step shown (null when none is), the tutorial done, a tour holding the camera.
void AddTutorial(Json& d, Runtime& rt, const Store& store) {
    TutorialManager* steps = rt.FindObjectOfType<TutorialManager>();
    // Either of the two managers is enough for the section; it is left out only when both are
    // absent.
    if (!TutManager::instance && !steps) return;
    Json done = Json::array();
    // A tour counts as seen when its key holds exactly 1. The default of -1 keeps a key that was
    // never stored from matching.
    for (const char* key : {keys::kIntroTutorial1, keys::kIntroTutorial2, keys::kIntroTutorial3})
        if (store.GetInt(key, -1) == 1) done.push_back(key);
    // Each step's key must hold the step's own number: the first 1, the second 2, and so on. The
    // n++ sits in the comparison, so it advances whether or not the step matched; a third key
    // holding 3 is listed, and one holding 1 is not.
    int n = 1;
    for (const char* key : {keys::kTutorial1, keys::kTutorial2, keys::kTutorial3, keys::kTutorial4})
        if (store.GetInt(key, -1) == n++) done.push_back(key);
    // For this key being present is enough; its value is not looked at.
    if (store.HasKey(keys::kReceptionShown)) done.push_back(keys::kReceptionShown);
    const GameplayCamera* camera = GameplayCamera::Instance();
    // The step is wrapped in Json on both sides of its condition because the two branches need one
    // common type. "camera_taken" is false when there is no gameplay camera.
    d["tutorial"] = {{"tours_done", done},
                     {"step", steps && steps->running() ? Json(steps->currentTutorialStep) : Json(nullptr)},
                     {"completed", store.HasKey(keys::kTutorialDone)},
                     {"camera_taken", camera && camera->taken()}};
}
}  // namespace

// Uses the pen test of AddPark, building data on an active object, and starts from a zeroed
// struct, so a missing scene or ResourceManager leaves its figures at 0.
ParkProgress ReadProgress(Runtime& rt, const Store& store) {
    ParkProgress p;
    if (ResourceManager* cash = ResourceManager::_instance.get()) p.cash = cash->startingCash;
    p.career = store.GetInt("CurrentCareerPP", 0);
    if (Scene* scene = rt.activeScene())
        scene->ForEach([&](GameObject* o) {
            auto* st = o->GetComponent<ObjectStackController>();
            if (!st || !st->buildingData || !o->activeInHierarchy()) return;
            ++p.pens;
            // The negated bool adds 1 for a pen that can take no more and 0 for the others.
            p.pensFull += !st->ObjectToModify.CanAddMoreObjects();
            // Adding one turns the top index into a number of animals; an empty pen at -1 adds 0.
            p.penned += st->ObjectToModify.currentStackCount + 1;
        });
    return p;
}

nlohmann::ordered_json DumpState(const DumpInput& in) {
    Json d;
    AddRun(d, in.rt, in.frames, in.seed);
    AddStore(d, in.store, in.app);
    AddTruck(d, in.rt);
    // The camera needs a screen size to place the truck, and the run's script settles which one.
    d["camera"] = CameraState(in.rt, RunScreen(in.script));
    AddPark(d, in.rt, in.store);
    AddMachines(d, in.rt);
    AddTransport(d, in.rt);
    AddStaff(d, in.rt);
    AddCustomers(d, in.rt);
    AddMenus(d, in.rt, in.store, in.app);
    AddTutorial(d, in.rt, in.store);
    return d;
}

}  // namespace pd::app
