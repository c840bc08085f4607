#include "app/headless/perception.h"

#include <algorithm>
#include <string>

#include "coins/coin_anim.h"
#include "core/game_types.h"
#include "core/resource_manager.h"
#include "core/trigger_zone.h"
#include "dinos/zombie_ai_controller.h"
#include "platform/navigation_components.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "stations/object_stack_controller.h"

namespace pd::app {

namespace {

std::string Kind(ItemTypes t) { return std::string(EnumName(t)); }

// Where a pen's carriers unload: the zone whose enter event unloads into it.
glm::vec3 DropZoneOf(GameObject* pen) {
    GameObject* found = nullptr;
    std::vector<GameObject*> todo{pen};
    while (!todo.empty() && !found) {
        GameObject* o = todo.back();
        todo.pop_back();
        if (PopupDetailShower* z = o->GetComponent<PopupDetailShower>())
            for (const PersistentCall& call : z->OnPlayerEnter.persistent())
                if (call.method == "OnPlayerEnterDrop") found = o;
        for (GameObject* c : o->children()) todo.push_back(c);
    }
    if (!found) return pen->position();
    if (Collider* col = found->GetComponent<Collider>()) return found->TransformPoint(col->center);
    return found->position();
}

// How near the truck must come for a dinosaur's catch to start: its pick
// zone's radius and the truck's range together (the range ring on the ground).
float PickReach(GameObject* dino, float truckRange) {
    std::vector<GameObject*> todo{dino};
    while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        if (PopupDetailShower* z = o->GetComponent<PopupDetailShower>())
            for (const PersistentCall& call : z->OnPlayerEnter.persistent())
                if (call.method == "OnPlayerEnter")
                    if (SphereCollider* sphere = o->GetComponent<SphereCollider>()) {
                        const glm::vec3 sc = o->lossyScale();
                        return sphere->radius() * std::max({sc.x, sc.y, sc.z}) + truckRange;
                    }
        for (GameObject* c : o->children()) todo.push_back(c);
    }
    return 0.f;
}

void Hud(GameObject* o, const std::string& prefix, bot::Snapshot& s) {
    if (!o->activeInHierarchy()) return;
    const std::string path = prefix.empty() ? o->name() : prefix + "/" + o->name();
    if (Text* t = o->GetComponent<Text>()) s.hud[path] = t->text;
    for (GameObject* c : o->children()) Hud(c, path, s);
}

}  // namespace

bot::Snapshot Perceive(Runtime& rt) {
    bot::Snapshot s;
    s.time = TicksToSeconds(rt.ticks());
    Scene* scene = rt.activeScene();
    if (!scene) return s;
    // The walkable layout the dinosaurs use also shows the truck the gaps in the fences.
    if (NavigationSystem* nav = rt.GetSystem<NavigationSystem>(); nav && !nav->mesh().Empty()) {
        s.route = [nav](glm::vec3 from, glm::vec3 to) {
            static thread_local std::vector<glm::vec3> path;
            if (nav->mesh().FindPath(from, to, path) == nav::PathStatus::None || path.size() < 2) return to;
            // The first corner far enough ahead to steer by.
            for (size_t i = 1; i < path.size(); ++i) {
                glm::vec2 d(path[i].x - from.x, path[i].z - from.z);
                if (glm::length(d) > 0.75f) return path[i];
            }
            return to;
        };
    }

    float truckRange = 0.f;
    if (PlayerController* pc = rt.FindObjectOfType<PlayerController>(); pc && !pc->dead()) {
        GameObject* go = pc->gameObject();
        if (CapsuleCollider* range = pc->RangeCollider.get()) {
            const glm::vec3 sc = range->gameObject()->lossyScale();
            truckRange = range->radius() * std::max(sc.x, sc.z);
        }
        s.truck.present = true;
        s.truck.position = go->position();
        s.truck.heading = go->eulerAngles().y;
        s.truck.health = pc->currentHealth;
        PlayerStackController* inv = pc->playerStackController.get();
        if (!inv) inv = go->GetComponent<PlayerStackController>();
        if (inv) {
            s.truck.load = inv->totalObjectsStored;
            s.truck.capacity = inv->maxObjectsToStore;
            if (Stacking* st = inv->stack.get()) {
                for (ItemTypes k : st->items) s.truck.carried.push_back(Kind(k));
            } else {
                for (const auto& [k, n] : inv->itemsinStack)
                    for (int i = 0; i < n; ++i) s.truck.carried.push_back(Kind(k));
            }
        }
    }

    scene->ForEach([&](GameObject* o) {
        if (!o->activeInHierarchy() || o->destroyPending()) return;
        if (Canvas* c = o->GetComponent<Canvas>(); c && (!o->parent() || !o->parent()->GetComponent<Canvas>()))
            for (GameObject* child : o->children()) Hud(child, "", s);
        ObjectStackController* station = o->GetComponent<ObjectStackController>();
        if (ZombieAIController* ai = o->GetComponent<ZombieAIController>()) {
            bot::DinoView d;
            d.position = o->position();
            d.enemy = ai->isEnemyDino;
            d.id = (uint64_t{o->entityId().slot} << 32) | o->entityId().gen;
            if (station) {
                d.reach = PickReach(o, truckRange);
                Image* ring = station->pickUpObjectTemp.get();
                d.ringUp = ring && ring->gameObject()->activeInHierarchy();
                d.kind = Kind(station->ObjectToModify.itemType);
                // A caught dinosaur stops walking before it jumps onto the truck.
                d.catchable = station->ObjectToModify.currentStackCount >= 0 && ai->enabled() &&
                              (!station->ObjCollider || station->ObjCollider->enabled());
            }
            s.dinos.push_back(d);
            return;
        }
        if (station) {
            const RequiredItems& pile = station->ObjectToModify;
            bot::PenView p;
            int slots = 0;
            for (const auto& slotObj : pile.stackedRawMaterials) {
                StackSlot* slot = slotObj ? slotObj->GetComponent<StackSlot>() : nullptr;
                if (!slot) continue;
                ++slots;
                if (slot->isActive) continue;
                for (const Items& it : slot->item) {
                    std::string k = Kind(it.itemTypes);
                    if (std::find(p.accepts.begin(), p.accepts.end(), k) == p.accepts.end()) p.accepts.push_back(k);
                }
            }
            if (slots == 0) return;  // a pile, not a pen
            p.dropZone = DropZoneOf(o);
            p.kind = Kind(pile.itemType);
            p.count = pile.currentStackCount + 1;
            // A pass starts while the pile is below its capacity and then fills
            // every free place it has, so all places can be taken.
            p.capacity = pile.CanAddMoreObjects() ? slots : p.count;
            s.pens.push_back(p);
            return;
        }
        if (CoinAnim* coin = o->GetComponent<CoinAnim>()) {
            BoxCollider* trig = coin->Trigger();
            if (!coin->canMove && trig && trig->enabled()) s.coins.push_back(o->position());
        }
    });
    if (ResourceManager* cash = ResourceManager::_instance.get())
        if (Text* t = cash->cashText.get()) s.hud["cash"] = t->text;
    return s;
}

}  // namespace pd::app
