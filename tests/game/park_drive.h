// Driving the park's truck the way a player does: every frame the truck's and
// the target's positions are turned into a stick value, for the park tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "coins/coin_anim.h"
#include "core/resource_manager.h"
#include "dinos/zombie_ai_controller.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "player/player_stack_controller.h"
#include "stations/object_stack_controller.h"

namespace pd::park {

// Stick toward the target on the ground plane: full deflection far away,
// easing off within 3 units, at rest within `arrive`. Stick up is world +Z.
inline glm::vec2 SteerTo(glm::vec3 truck, glm::vec3 target, float arrive = 0.5f) {
    glm::vec2 d(target.x - truck.x, target.z - truck.z);
    const float len = glm::length(d);
    if (len < arrive) return glm::vec2(0.f);
    return d / len * std::clamp(len / 3.f, 0.3f, 1.f);
}

// Full stick straight away from a point.
inline glm::vec2 SteerAway(glm::vec3 truck, glm::vec3 from) {
    glm::vec2 d(truck.x - from.x, truck.z - from.z);
    const float len = glm::length(d);
    return len > 1e-4f ? d / len : glm::vec2(0.f, -1.f);
}

// The fields are 12 by 12 with a gap in the middle of the south fence. A
// waypoint that takes the truck through the gap when the target lies on the
// other side of the fence, else the target itself.
inline glm::vec3 ThroughGap(glm::vec3 truck, glm::vec3 target, glm::vec3 fieldCentre) {
    auto inside = [&](glm::vec3 p) {
        return std::abs(p.x - fieldCentre.x) < 6.f && std::abs(p.z - fieldCentre.z) < 6.f;
    };
    const bool in = inside(truck), wantIn = inside(target);
    if (in == wantIn) return target;
    const float gapZ = fieldCentre.z - 6.f;
    const bool lined = std::abs(truck.x - fieldCentre.x) < 1.2f;
    if (wantIn) return lined ? glm::vec3(fieldCentre.x, 0.f, gapZ + 2.5f) : glm::vec3(fieldCentre.x, 0.f, gapZ - 2.f);
    return lined ? glm::vec3(fieldCentre.x, 0.f, gapZ - 2.5f) : glm::vec3(fieldCentre.x, 0.f, gapZ + 2.f);
}

// ---------------------------------------------------------------------------
// A player for the park, closed loop: empty, it drives over any coins lying
// about, else to the dinosaur holding the lasso, else to the nearest roaming
// dinosaur whose pen has room, and waits beside it for the catch; loaded, it
// drives to the pen of what it carries, turning away from any other
// dinosaur that starts lassoing it on the way.

class ParkPlayer {
public:
    // Sets the park's stick for this frame; call from a frame hook.
    void Drive(Runtime& rt) {
        glm::vec2 s = Stick(rt);
        if (GameObject* j = rt.Find("HUD/Joystick"))
            if (auto* stick = j->GetComponent<Joystick>()) stick->SetOverride(s);
    }

    glm::vec2 Stick(Runtime& rt) {
        Scan(rt);
        PlayerController* truck = rt.FindObjectOfType<PlayerController>();
        if (!truck || truck->dead() || !truck->playerStackController) return glm::vec2(0.f);
        const glm::vec3 at = truck->gameObject()->position();
        PlayerStackController& inv = *truck->playerStackController;
        if (inv.totalObjectsStored == 0) {
            if (const GameObject* coin = NearestCoin(at)) return SteerTo(at, Route(at, coin->position()), 0.2f);
            const ObjectStackController* dino = holder_ ? holder_ : NearestDino(at);
            if (!dino) return glm::vec2(0.f);
            const glm::vec3 p = dino->gameObject()->position();
            const glm::vec3 via = Route(at, p);
            return SteerTo(at, via, via == p ? 1.5f : 0.5f);
        }
        if (holder_) return SteerAway(at, holder_->gameObject()->position());
        for (const Pen& pen : pens_)
            if (inv.CountOf(pen.station->ObjectToModify.itemType) > 0) return SteerTo(at, Route(at, pen.zone), 0.4f);
        return glm::vec2(0.f);
    }

private:
    struct Pen {
        ObjectStackController* station;
        glm::vec3 zone;
    };

    void Scan(Runtime& rt) {
        dinos_.clear();
        pens_.clear();
        fields_.clear();
        holder_ = nullptr;
        if (!rt.activeScene()) return;
        if (GameObject* f = rt.Find("Fields"))
            for (GameObject* c : f->children()) fields_.push_back(c->position());
        rt.activeScene()->ForEach([&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            auto* st = o->GetComponent<ObjectStackController>();
            if (!st) return;
            if (st->buildingData) {
                GameObject* zone = o->Find("DropZone");
                pens_.push_back({st, (zone ? zone : o)->position()});
                return;
            }
            auto* ai = o->GetComponent<ZombieAIController>();
            if (!ai || !ai->enabled() || ai->isEnemyDino) return;
            if (!st->points.empty()) holder_ = st;
            dinos_.push_back(st);
        });
    }
    bool PenHasRoom(ItemTypes kind) const {
        for (const Pen& p : pens_)
            if (p.station->ObjectToModify.itemType == kind) return p.station->ObjectToModify.CanAddMoreObjects();
        return false;
    }
    const ObjectStackController* NearestDino(glm::vec3 at) const {
        const ObjectStackController* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (const ObjectStackController* d : dinos_) {
            if (!PenHasRoom(d->ObjectToModify.itemType)) continue;
            const float dist = glm::length(d->gameObject()->position() - at);
            if (dist < bestD) bestD = dist, best = d;
        }
        return best;
    }
    static const GameObject* NearestCoin(glm::vec3 at) {
        ResourceManager* cash = ResourceManager::_instance.get();
        if (!cash) return nullptr;
        const GameObject* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (const auto& c : cash->coinStack) {
            if (!c || !c->gameObject()->activeSelf() || c->canMove) continue;
            const float dist = glm::length(c->gameObject()->position() - at);
            if (dist < bestD) bestD = dist, best = c->gameObject();
        }
        return best;
    }
    glm::vec3 Route(glm::vec3 at, glm::vec3 target) const {
        for (const glm::vec3& f : fields_) {
            const glm::vec3 via = ThroughGap(at, target, f);
            if (via != target) return via;
        }
        return target;
    }

    std::vector<ObjectStackController*> dinos_;
    std::vector<Pen> pens_;
    std::vector<glm::vec3> fields_;
    const ObjectStackController* holder_ = nullptr;
};

}  // namespace pd::park
