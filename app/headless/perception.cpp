/*
 * Builds the bot's picture of one frame from the live scene. Perceive stamps the time and sets up
 * a route finder, then one Walk over the active objects fills the snapshot's lists and notes which
 * station each zone calls. A zone and its station can be met in either order, so pens and
 * dinosaurs get their zones only after the walk. The truck, the cash text and the tutorial's guide
 * are added last.
 */
#include "app/headless/perception.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/headless/machines.h"
#include "coins/coin_anim.h"
#include "core/game_types.h"
#include "core/resource_manager.h"
#include "core/trigger_zone.h"
#include "customers/cloth_hanger.h"
#include "customers/customer_controller.h"
#include "dinos/zombie_ai_controller.h"
#include "platform/navigation_components.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "production/building_controller.h"
#include "player/player_holder.h"
#include "production/building_holder.h"
#include "staff/staff_holder.h"
#include "stations/object_stack_controller.h"
#include "stations/unload_zones.h"
#include "tutorial/tutorial_manager.h"

namespace pd::app {

namespace {

std::string Kind(ItemTypes t) { return std::string(EnumName(t)); }

// Both halves are kept, so ids that share a slot but differ in gen stay apart: slot 3 with gen 2
// becomes 0x300000002.
uint64_t Key(EntityId id) { return (uint64_t{id.slot} << 32) | id.gen; }

// Collects texts under paths of object names joined by "/". The walk starts it at a canvas's
// children with an empty prefix, so the canvas's own name is not part of the path. Where two texts
// have the same path, the later one replaces the earlier.
void Hud(GameObject* o, const std::string& prefix, bot::Snapshot& s) {
    if (!o->activeInHierarchy()) return;
    const std::string path = prefix.empty() ? o->name() : prefix + "/" + o->name();
    if (Text* t = o->GetComponent<Text>()) s.hud[path] = t->text;
    for (GameObject* c : o->children()) Hud(c, path, s);
}

// One walk over what is shown (inactive branches, such as the coin pool and
// pen places not taken yet, are passed over whole), one look at each
// component: this runs every frame.
struct Walk {
    explicit Walk(bot::Snapshot& into) : s(into) {}
    bot::Snapshot& s;
    // The first enabled PlayerController met; once it is set the walk looks for no other.
    PlayerController* truck = nullptr;
    // Zones by the station their enter event calls: a pen's drop zone (where
    // its carriers unload) and a dinosaur's pick zone (its radius).
    std::vector<std::pair<uint64_t, glm::vec3>> dropZones;
    // Already scaled to world units, so it can be added to the truck's range as it is.
    std::vector<std::pair<uint64_t, float>> pickRadii;
    // Entry i belongs to entry i of the snapshot's list, so each push there needs its push here,
    // or every later pen or dinosaur would get another one's zone.
    std::vector<uint64_t> penStations, dinoStations;  // beside s.pens and s.dinos
    // Runs beside s.pens too, and gives a position for a pen whose drop zone was not found.
    std::vector<GameObject*> penObjects;

    void Visit(GameObject* o) {
        if (!o->activeInHierarchy() || o->destroyPending()) return;
        See(o);
        for (size_t i = 0; i < o->children().size(); ++i) Visit(o->children()[i]);
    }

    // Sorts an object's components in one pass, then handles what it found. The zone, pads and
    // machine come first, because the dinosaur and station branches return early.
    void See(GameObject* o) {
        Canvas* canvas = nullptr;
        ObjectStackController* station = nullptr;
        ZombieAIController* ai = nullptr;
        CoinAnim* coin = nullptr;
        PopupDetailShower* zone = nullptr;
        BuildingHolder* pad = nullptr;
        BuildingController* machine = nullptr;
        StaffHolder* staffPad = nullptr;
        PlayerHolder* truckPad = nullptr;
        for (const auto& comp : o->components()) {
            Component* c = comp.get();
            // Canvas is the one wanted type that is not a behaviour, so it is tested apart. In the
            // chain below, a failed cast stores null again and leaves that place open for the next
            // component, while a filled place is no longer tested. The first component of each
            // type therefore wins.
            if (!c->IsBehaviour()) {
                if (!canvas) canvas = dynamic_cast<Canvas*>(c);
            } else if (!station && (station = dynamic_cast<ObjectStackController*>(c))) {
            } else if (!ai && (ai = dynamic_cast<ZombieAIController*>(c))) {
            } else if (!zone && (zone = dynamic_cast<PopupDetailShower*>(c))) {
            } else if (!pad && (pad = dynamic_cast<BuildingHolder*>(c))) {
            } else if (!machine && (machine = dynamic_cast<BuildingController*>(c))) {
            } else if (!staffPad && (staffPad = dynamic_cast<StaffHolder*>(c))) {
            } else if (!truckPad && (truckPad = dynamic_cast<PlayerHolder*>(c))) {
            } else if (!coin && (coin = dynamic_cast<CoinAnim*>(c))) {
            } else if (!truck) {
                // Last in the chain, so the cast is tried only on components that matched nothing
                // above. A disabled controller is passed over and a later enabled one can still be
                // taken.
                auto* pc = dynamic_cast<PlayerController*>(c);
                if (pc && pc->enabled()) truck = pc;
            }
        }
        // A canvas directly under another is skipped, since the outer one's pass already goes down
        // into it and names its texts by the longer path.
        if (canvas && (!o->parent() || !o->parent()->GetComponent<Canvas>()))
            for (GameObject* child : o->children()) Hud(child, "", s);
        if (zone) Zone(o, *zone);
        if (pad) Pad(*pad);
        if (machine) Machine(*machine);
        if (staffPad) StaffPad(*staffPad);
        if (truckPad) Pad(*truckPad);
        if (ai) {
            bot::DinoView d;
            d.position = o->position();
            d.enemy = ai->isEnemyDino;
            d.id = Key(o->entityId());
            // Without a station the view keeps its defaults for the ring, kind and catchable. The
            // stack count is the index of the last item, so 0 means one is there and -1 means
            // none.
            if (station) {
                Image* ring = station->pickUpObjectTemp.get();
                d.ringUp = ring && ring->gameObject()->activeInHierarchy();
                d.kind = Kind(station->ObjectToModify.itemType);
                // A caught dinosaur stops walking before it jumps onto the truck.
                d.catchable = station->ObjectToModify.currentStackCount >= 0 && ai->enabled() &&
                              (!station->ObjCollider || station->ObjCollider->enabled());
            }
            s.dinos.push_back(d);
            // A dinosaur without a station still takes a place here, which keeps the two lists in
            // step. The return after it keeps its station from being read as a pen.
            dinoStations.push_back(station ? Key(station->entityId()) : 0);
            return;
        }
        if (station) {
            // A hanger's station is where products go, not dinosaurs.
            if (ClothHanger* hanger = o->GetComponent<ClothHanger>();
                hanger && hanger->stackController.get() == station)
                Hanger(*hanger, *station);
            else Pen(o, *station);
            return;
        }
        if (coin) {
            BoxCollider* trig = coin->Trigger();
            if (!coin->canMove && trig && trig->enabled()) s.coins.push_back(o->position());
        }
    }

    void Zone(GameObject* o, const PopupDetailShower& zone) {
        // The handler's name tells drop from pick and the call's target tells whose zone it is.
        // One zone may have several calls and so add several entries.
        for (const PersistentCall& call : zone.OnPlayerEnter.persistent()) {
            if (call.method == "OnPlayerEnterDrop") {
                const Collider* col = o->GetComponent<Collider>();
                const glm::vec3 at = col ? o->TransformPoint(col->center) : o->position();
                // A drop zone that calls a GetAllitems is a place to unload and goes straight into
                // the snapshot; the others wait under their target's key to be matched with pens.
                if (dynamic_cast<GetAllitems*>(Entity::Lookup(call.target))) s.unloadZones.push_back(at);
                else dropZones.emplace_back(Key(call.target), at);
            } else if (call.method == "OnPlayerEnter") {
                if (const SphereCollider* sphere = o->GetComponent<SphereCollider>()) {
                    const glm::vec3 sc = o->lossyScale();
                    // A sphere takes the largest of its three scales, so a radius of 1.5 under a
                    // scale of (1, 2, 1) reaches 3.
                    pickRadii.emplace_back(Key(call.target), sphere->radius() * std::max({sc.x, sc.y, sc.z}));
                }
            }
        }
    }

    // A pad still selling, where its zone is.
    void Pad(const BuildingHolder& pad) {
        const PopupDetailShower* zone = pad.detailPopup.get();
        if (pad.AtTop() || !zone || !zone->gameObject()->activeInHierarchy()) return;
        bot::PadView p;
        p.zone = zone->gameObject()->position();
        p.price = pad.RemainingPayment();
        p.pen = pad.buildingType == BuildingType::RawMaterial;
        p.kind = std::string(EnumName(pad.buildingType));
        s.pads.push_back(p);
    }

    // currentStackCount is an index, -1 when empty, so one is added to get the number of items: 4
    // means five.
    static bot::PileView Pile(const RequiredItems& p) {
        return {Kind(p.itemType), p.currentStackCount + 1, p.maxStack};
    }
    void Machine(const BuildingController& m) {
        bot::MachineView v;
        const MachineZones z = ZonesOf(m);
        v.dropZone = z.drop;
        v.pickZone = z.pick;
        for (const RequiredItems& p : m.itemsInInventory) v.inputs.push_back(Pile(p));
        v.product = Pile(m.completedProduct);
        // A machine with no inputs makes its product from nothing, so the bot has nothing to bring
        // to it.
        v.supply = m.itemsInInventory.empty();
        s.machines.push_back(v);
    }
    // A staff pad with a step left to buy, and the whole price it asks.
    void StaffPad(const StaffHolder& pad) {
        const PopupDetailShower* zone = pad.detailPopup.get();
        const StaffController* keeper = pad.staffController.get();
        // The keeper is needed as well as the zone, because its floor names the pad's kind.
        if (!pad.CanUpgrade() || !keeper || !zone || !zone->gameObject()->activeInHierarchy()) return;
        bot::PadView p;
        p.zone = zone->gameObject()->position();
        p.price = pad.RemainingPayment();
        p.kind = std::string(EnumName(keeper->staffFloor));
        s.staffPads.push_back(p);
    }

    void Pad(const PlayerHolder& pad) {
        const PopupDetailShower* zone = pad.detailStackPopup.get();
        if (pad.AtTop() || !zone || !zone->gameObject()->activeInHierarchy()) return;
        bot::PadView p;
        p.zone = zone->gameObject()->position();
        p.price = pad.RemainingPayment();
        // Listed among the building pads, so this fixed kind is what tells the truck's own upgrade
        // from them.
        p.kind = "Player";
        s.pads.push_back(p);
    }

    // Describes a station with slots as a pen. It may return without adding anything, so the key
    // and the object are pushed only at the end, together with the view.
    void Pen(GameObject* o, const ObjectStackController& station) {
        // A locked pen takes nothing: its drop zone is off.
        if (station.dropZone && !station.dropZone->activeInHierarchy()) return;
        const RequiredItems& pile = station.ObjectToModify;
        bot::PenView p;
        int slots = 0;
        for (const auto& slotObj : pile.stackedRawMaterials) {
            StackSlot* slot = slotObj ? slotObj->GetComponent<StackSlot>() : nullptr;
            if (!slot) continue;
            // Taken slots are counted too, as they belong to the capacity, but only free ones add
            // to what the pen accepts. A pen with every slot taken therefore accepts nothing.
            ++slots;
            if (slot->isActive) continue;
            for (const Items& it : slot->item) {
                std::string k = Kind(it.itemTypes);
                if (std::find(p.accepts.begin(), p.accepts.end(), k) == p.accepts.end()) p.accepts.push_back(k);
            }
        }
        if (slots == 0) return;  // a pile, not a pen
        p.kind = Kind(pile.itemType);
        // Capacity is set against this count: a pen of 6 slots holding 4 shows room for 2 while
        // its pile takes more, and room for none once the pile refuses, whatever slots are still
        // free.
        p.count = pile.currentStackCount + 1;
        // A pass starts while the pile is below its capacity and then fills
        // every free place it has, so all places can be taken.
        p.capacity = pile.CanAddMoreObjects() ? slots : p.count;
        s.pens.push_back(p);
        penStations.push_back(Key(station.entityId()));
        penObjects.push_back(o);
    }

    void Hanger(const ClothHanger& hanger, const ObjectStackController& station) {
        if (station.dropZone && !station.dropZone->activeInHierarchy()) return;
        bot::HangerView h;
        const RequiredItems& pile = station.ObjectToModify;
        h.kind = Kind(pile.itemType);
        for (const auto& slotObj : pile.stackedRawMaterials) {
            StackSlot* slot = slotObj ? slotObj->GetComponent<StackSlot>() : nullptr;
            // Adds one for each slot that exists and is free.
            h.room += slot && !slot->isActive;
        }
        if (!pile.CanAddMoreObjects()) h.room = 0;
        // Customers that are gone are passed over, and one whose remaining order is below zero
        // counts as owed nothing, so it cannot lower what the others are owed.
        for (const CustomerOwed& w : hanger.waiting())
            if (const CustomerController* c = w.customer.get()) h.owed += std::max(0, c->GetRemainingOrder());
        h.owed -= pile.currentStackCount + 1;  // what is on the rack already serves them
        // Orders of 3 and 2 with 4 on the rack leave 1 owed; with 6 on the rack the sum is -1 and
        // is raised to 0.
        if (h.owed < 0) h.owed = 0;
        const GameObject* zone = station.dropZone.get();
        h.dropZone = zone ? zone->position() : station.gameObject()->position();
        s.hangers.push_back(h);
    }

    // Returns the first entry with the key, or null. The pointer leads into the list, so it holds
    // only while the list is not changed, which is why it is used after the walk.
    template <class V>
    static const V* Find(const std::vector<std::pair<uint64_t, V>>& list, uint64_t key) {
        for (const auto& [k, v] : list)
            if (k == key) return &v;
        return nullptr;
    }
};

// What the tutorial's step on show asks for, from its actions, and where the arrow points.
void Guide(Runtime& rt, bot::GuideView& g) {
    const TutorialManager* steps = rt.FindObjectOfType<TutorialManager>();
    const GameObject* target = steps ? steps->GuideTarget() : nullptr;
    if (!target) return;
    const auto step = static_cast<size_t>(steps->currentTutorialStep);
    // The step is used as an index twice below, so one past the end of the list leaves the guide
    // absent.
    if (step >= steps->tutorialSetps.size()) return;
    // A step may ask for several actions and the last one that matches counts. PickCoins is left
    // out on purpose of the "Pick" test, so a step with only that action leaves the guide not
    // present.
    for (CurrentStepEnum a : steps->tutorialSetps[step].stepEnum) {
        const std::string_view n = EnumName(a);
        if (n.rfind("Unlock", 0) == 0) g.action = "unlock";
        else if (n.rfind("Pick", 0) == 0 && a != CurrentStepEnum::PickCoins) g.action = "pick";
        else if (n.rfind("Drop", 0) == 0) g.action = "drop";
    }
    g.present = !g.action.empty();
    g.target = target->position();
    const ItemTypes item = steps->tutorialSetps[step].item;
    // A step that names no item falls back on the manager's current one.
    g.item = Kind(item != ItemTypes::None ? item : steps->currentItem);
}

}  // namespace

bot::Snapshot Perceive(Runtime& rt) {
    bot::Snapshot s;
    // Set before the scene is looked for, so a snapshot taken with no scene still carries the
    // time.
    s.time = TicksToSeconds(rt.ticks());
    Scene* scene = rt.activeScene();
    if (!scene) return s;
    // The walkable layout the dinosaurs use also shows the truck the gaps in the fences.
    if (NavigationSystem* nav = rt.GetSystem<NavigationSystem>(); nav && !nav->mesh().Empty()) {
        // The function holds a plain pointer to the navigation system, so the snapshot's route may
        // be called only while that system lives. With no mesh it stays unset.
        s.route = [nav](glm::vec3 from, glm::vec3 to) {
            // Kept between calls so that its memory is reused; its old contents do not matter to
            // the caller, who gets a point by value.
            static thread_local std::vector<glm::vec3> path;
            if (nav->mesh().FindPath(from, to, path) == nav::PathStatus::None || path.size() < 2) return to;
            // The first corner far enough ahead to steer by.
            for (size_t i = 1; i < path.size(); ++i) {
                // Distance is measured on the ground, without height. With corners 0.5 and 2 away,
                // the first is too near to steer by and the second is returned; if none is beyond
                // 0.75, the goal itself is.
                glm::vec2 d(path[i].x - from.x, path[i].z - from.z);
                if (glm::length(d) > 0.75f) return path[i];
            }
            return to;
        };
    }

    Walk walk(s);
    for (GameObject* r : scene->roots()) walk.Visit(r);

    // Stays 0 without a living truck or a range collider, and a dinosaur's reach is then its
    // zone's radius alone.
    float truckRange = 0.f;
    if (PlayerController* pc = walk.truck; pc && !pc->dead()) {
        GameObject* go = pc->gameObject();
        if (CapsuleCollider* range = pc->RangeCollider.get()) {
            // The capsule's radius is widened by the sideways scales only; y is left out, as it
            // would stretch the height.
            const glm::vec3 sc = range->gameObject()->lossyScale();
            truckRange = range->radius() * std::max(sc.x, sc.z);
        }
        s.truck.present = true;
        s.truck.position = go->position();
        s.truck.heading = go->eulerAngles().y;
        s.truck.health = pc->currentHealth;
        PlayerStackController* inv = pc->playerStackController.get();
        // The controller's own link comes first, and the component on the same object stands in
        // when that link is empty.
        if (!inv) inv = go->GetComponent<PlayerStackController>();
        if (inv) {
            s.truck.load = inv->totalObjectsStored;
            s.truck.capacity = inv->maxObjectsToStore;
            if (Stacking* st = inv->stack.get()) {
                for (ItemTypes k : st->items) s.truck.carried.push_back(Kind(k));
            } else {
                // Without a stack only the number of each kind is known, so the kinds come out
                // grouped and not in the order they were loaded.
                for (const auto& [k, n] : inv->itemsinStack)
                    for (int i = 0; i < n; ++i) s.truck.carried.push_back(Kind(k));
            }
        }
    }
    // How near the truck must come for a catch to start: the pick zone's
    // radius and the truck's range together (the range ring on the ground).
    for (size_t i = 0; i < s.dinos.size(); ++i)
        if (const float* r = Walk::Find(walk.pickRadii, walk.dinoStations[i])) s.dinos[i].reach = *r + truckRange;
    // A pen whose station no zone calls is given its own object's position, so dropZone is filled
    // in for every pen.
    for (size_t i = 0; i < s.pens.size(); ++i) {
        const glm::vec3* at = Walk::Find(walk.dropZones, walk.penStations[i]);
        s.pens[i].dropZone = at ? *at : walk.penObjects[i]->position();
    }
    // Stored under a fixed name besides any path the walk gave it, so a reader need not know where
    // the text sits in the canvas.
    if (ResourceManager* cash = ResourceManager::_instance.get())
        if (Text* t = cash->cashText.get()) s.hud["cash"] = t->text;
    Guide(rt, s.guide);
    return s;
}

}  // namespace pd::app
