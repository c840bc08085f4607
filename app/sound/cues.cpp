/*
 * Turns changes in the park into cues by comparing it with values kept from the call before. After
 * reads the design events added since then, next the lasso, cash, pads and truck, and keeps what
 * it read as the baseline for the following call. When the scene or the reload count differs,
 * Rebase replaces all the baselines and that call returns no cues.
 */
#include "app/sound/cues.h"

#include <algorithm>
#include <string_view>

#include <glm/geometric.hpp>

#include "core/resource_manager.h"
#include "platform/app.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "player/player_controller.h"
#include "production/building_holder.h"
#include "stations/line_renderer_controller.h"

namespace pd::sound {
namespace {

int Cash() {
    const ResourceManager* cash = ResourceManager::_instance.get();
    return cash ? cash->startingCash : 0;
}

int Paid(const std::vector<Ref<BuildingHolder>>& pads) {
    int sum = 0;
    for (const Ref<BuildingHolder>& p : pads)
        if (const BuildingHolder* h = p.get()) sum += h->pricePaid;
    return sum;
}

void Add(Heard& h, Cue c) {
    if (std::find(h.cues.begin(), h.cues.end(), c) == h.cues.end()) h.cues.push_back(c);
}

}  // namespace

void Listener::Rebase(Runtime& rt) {
    scene_ = rt.activeScene();
    reloads_ = rt.reloads();
    // The pads are gathered only here, so Paid sums this same list until the next rebase.
    pads_.clear();
    if (const Scene* s = rt.activeScene())
        s->ForEach([&](GameObject* o) {
            if (auto* h = o->GetComponent<BuildingHolder>()) pads_.push_back(h);
        });
    events_ = App().eventsSent.size();
    cash_ = Cash();
    paid_ = Paid(pads_);
    const PlayerController* truck = rt.FindObjectOfType<PlayerController>();
    // With no truck the health baseline is 0, so one that appears later does not count as bitten.
    health_ = truck ? truck->currentHealth : 0;
    dead_ = truck && truck->dead();
    lasso_ = LineRendererController::isPickable;
}

Heard Listener::After(Runtime& rt) {
    Heard h;
    // A new scene starts quiet: what it sets up at the start is not heard.
    if (rt.activeScene() != scene_ || rt.reloads() != reloads_) {
        Rebase(rt);
        return h;
    }
    const EventLog& events = App().eventsSent;
    // If the log has shrunk, say from 40 entries to 3, the loop starts at 3 and adds nothing;
    // reading goes on from there next time.
    for (size_t i = std::min(events_, events.size()); i < events.size(); ++i) {
        const std::string_view e = events[i];
        if (e.starts_with("ObjectPicked:")) Add(h, Cue::Catch);
        else if (e.starts_with("ObjectDroped:")) Add(h, Cue::Drop);
        else if (e.starts_with("BuildingUnlocked:") || e.starts_with("BuildingUpgraded:") || e.starts_with("Upgrade:"))
            Add(h, Cue::Purchase);
    }
    events_ = events.size();
    if (LineRendererController::isPickable && !lasso_) Add(h, Cue::Lasso);
    lasso_ = LineRendererController::isPickable;
    const int cash = Cash();
    if (cash > cash_) Add(h, Cue::Coin);
    // The baseline follows cash down too: after spending takes 200 to 150, a rise to 160 still
    // gives a coin.
    cash_ = cash;
    const int paid = Paid(pads_);
    if (paid > paid_) Add(h, Cue::PadTick);
    paid_ = paid;
    if (const PlayerController* truck = rt.FindObjectOfType<PlayerController>()) {
        if (truck->currentHealth < health_) Add(h, Cue::Bite);
        health_ = truck->currentHealth;
        if (truck->dead() && !dead_) Add(h, Cue::Explosion);
        dead_ = truck->dead();
        const Rigidbody* body = truck->rb.get();
        h.truck = !dead_;
        // Under the menu the park stands: the body keeps its speed, the engine rests.
        if (body && !dead_ && !rt.paused()) {
            // Vertical speed is left out: velocity (3, 9, 4) with forwardSpeed 10 gives 5 / 10 =
            // 0.5. The floor of 1 prevents a division by zero.
            const glm::vec3 v = body->velocity();
            h.engine = std::clamp(glm::length(glm::vec2(v.x, v.z)) / std::max(truck->forwardSpeed, 1.f), 0.f, 1.f);
        }
    }
    return h;
}

}  // namespace pd::sound
