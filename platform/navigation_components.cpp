#include "platform/navigation_components.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/gmath.h"
#include "platform/log.h"

namespace pd {

PD_COMPONENT(NavGround, Component) { t.Field("size", &NavGround::size); }
PD_COMPONENT(NavObstacle, Component) {
    t.Field("shape", &NavObstacle::shape);
    t.Field("size", &NavObstacle::size);
    t.Field("radius", &NavObstacle::radius);
}
PD_COMPONENT(NavSurface, Component) {
    t.Field("agentRadius", &NavSurface::agentRadius);
    t.Field("cellSize", &NavSurface::cellSize);
}
PD_COMPONENT(NavMeshAgent, Component) {
    t.Field("speed", &NavMeshAgent::speed);
    t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.Field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.Field("updateRotation", &NavMeshAgent::updateRotation);
    t.Field("baseOffset", &NavMeshAgent::baseOffset);
    t.Field("isStopped", &NavMeshAgent::isStopped);
    t.Op("SetStopped", &NavMeshAgent::SetStopped);
    t.Op("SetEnabled", &NavMeshAgent::SetEnabled);
    t.Op("ResetPath", &NavMeshAgent::ResetPath);
}

namespace {

NavigationSystem* System_() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetSystem<NavigationSystem>() : nullptr;
}

// Far more than a yaw read back from a rotation it was written into can be off by.
constexpr float kYawSlack = 1e-3f;

// std::remainder(a, 2 pi): a itself within half a turn, as remainder gives it, without the call.
float Wrapped(float a) {
    constexpr float kTurn = glm::two_pi<float>();
    return std::fabs(a) <= kTurn * 0.5f ? a : std::remainder(a, kTurn);
}

constexpr size_t kAhead = 4;  // walkers whose component and object are fetched ahead of the step

// Heading on XZ in the navigation convention: 0 faces +Z, positive toward +X.
float YawOf(const glm::quat& rotation) {
    const glm::vec3 f = rotation * glm::vec3(0, 0, 1);  // the object's forward
    return (f.x == 0.f && f.z == 0.f) ? 0.f : gm::Atan2(f.x, f.z);
}
float YawOf(const GameObject* o) { return YawOf(o->rotation()); }

}  // namespace

// The ground and obstacles only make sure the system exists by scene load.
void NavGround::OnActiveChanged(bool active) {
    if (active && Runtime::Current()) Runtime::Current()->EnsureSystem<NavigationSystem>();
}
void NavObstacle::OnActiveChanged(bool active) {
    if (active && Runtime::Current()) Runtime::Current()->EnsureSystem<NavigationSystem>();
}
void NavSurface::OnActiveChanged(bool active) {
    if (active && Runtime::Current()) Runtime::Current()->EnsureSystem<NavigationSystem>();
}

// ---------------------------------------------------------------- agent
void NavMeshAgent::OnActiveChanged(bool active) {
    awoken_ = true;  // also when added to a live object, so deactivation reaches us
    if (active == live_.active) return;
    live_.active = active;
    if (!enabled_) return;
    if (active) Join();
    else Leave();
}

// A walking agent leaves before its object goes, so the system never holds a
// component that is gone.
void NavMeshAgent::OnRemoved() {
    if (Walking()) Leave();
}

void NavMeshAgent::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!live_.active) return;
    if (on) Join();
    else Leave();
}

// A copy made while the scene plays (a pooled dinosaur) gets its walker now,
// so waking it later allocates nothing.
void NavMeshAgent::OnAttach() {
    Runtime* rt = Runtime::Current();
    NavigationSystem* sys = rt ? rt->GetSystem<NavigationSystem>() : nullptr;
    if (sys && !live_.agent) MakeWalker(*sys);
}

void NavMeshAgent::MakeWalker(NavigationSystem& sys) {
    live_.agent = std::make_unique<nav::Agent>(sys.mesh_);
    live_.onMesh = true;
}

void NavMeshAgent::Join() {
    Runtime* rt = Runtime::Current();
    if (!rt || !gameObject()) return;
    NavigationSystem& sys = rt->EnsureSystem<NavigationSystem>();
    if (!live_.agent) MakeWalker(sys);
    live_.wantsPath = false;
    sys.Add(this);
    PickUpTransform();
}

void NavMeshAgent::Leave() {
    // Like a disabled agent anywhere: the path is dropped.
    live_.wantsPath = false;
    if (live_.system) live_.system->Remove(this);
    if (live_.agent) live_.agent->ResetPath();
}

void NavMeshAgent::Push(nav::Agent& a) const {
    a.SetSpeed(speed);
    a.SetStoppingDistance(stoppingDistance);
    a.SetEnabled(!isStopped);
}

void NavMeshAgent::PickUpTransform() {
    GameObject* o = gameObject();
    nav::Agent& a = Walker();
    a.Warp(o->position() - glm::vec3(0.f, baseOffset, 0.f));
    if (live_.wantsPath) {
        Push(a);
        a.SetDestination(destination_);
    }
    Track(a);
    o->SetPosition(a.Position() + glm::vec3(0.f, baseOffset, 0.f));
    live_.system->walkers_[live_.index].written = o->position();
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    if (!Walking()) {
        log::Error("SetDestination can only be called on an active agent: '" +
                   (gameObject() ? gameObject()->name() : std::string("?")) + "'");
        return false;
    }
    destination_ = target;
    live_.wantsPath = true;
    nav::Agent& a = Walker();
    Push(a);
    const bool found = a.SetDestination(target);
    Track(a);
    return found;
}

glm::vec3 NavMeshAgent::velocity() const { return Walking() && !isStopped ? Walker().Velocity() : glm::vec3(0.f); }
bool NavMeshAgent::hasPath() const { return Walking() && Walker().HasPath(); }
nav::PathStatus NavMeshAgent::pathStatus() const { return Walking() ? Walker().Status() : nav::PathStatus::None; }

void NavMeshAgent::Warp(glm::vec3 position) {
    GameObject* o = gameObject();
    if (!o) return;
    if (!Walking()) {
        // Picked up from the transform once the agent walks again.
        o->SetPosition(position + glm::vec3(0.f, baseOffset, 0.f));
        return;
    }
    live_.wantsPath = false;
    nav::Agent& a = Walker();
    a.Warp(position);
    Track(a);
    o->SetPosition(a.Position() + glm::vec3(0.f, baseOffset, 0.f));
    live_.system->walkers_[live_.index].written = o->position();
}

void NavMeshAgent::ResetPath() {
    live_.wantsPath = false;
    if (!live_.agent) return;
    Walker().ResetPath();
    Track(Walker());
}

// ---------------------------------------------------------------- system
void NavigationSystem::Add(NavMeshAgent* a) {
    if (a->live_.system == this) return;
    a->live_.system = this;
    a->live_.index = static_cast<uint32_t>(walkers_.size());
    walkers_.push_back({a, a->gameObject(), glm::vec3(0.f), a->live_.facing, std::move(*a->live_.agent)});
    if (turns_.capacity() < walkers_.capacity()) turns_.reserve(walkers_.capacity());
}

void NavigationSystem::Remove(NavMeshAgent* a) {
    if (a->live_.system != this) return;
    Walker& w = walkers_[a->live_.index];
    *a->live_.agent = std::move(w.agent);
    a->live_.facing = w.facing;
    a->live_.system = nullptr;
    a->live_.remaining = 0.f;
    w.owner = nullptr;  // compacted after the next step
}

void NavigationSystem::SceneLoaded() { Rebuild(); }

void NavigationSystem::SceneUnloaded() {
    mesh_ = nav::NavMesh();  // nothing of the old scene stays walkable
    walkers_.clear();        // its agents left as their objects went
}

void NavigationSystem::Rebuild() {
    nav::BuildDesc desc;
    bool haveSettings = false;
    if (Scene* scene = Runtime::Current() ? Runtime::Current()->activeScene() : nullptr)
        scene->ForEach([&](GameObject* o) {
            if (!o->activeInHierarchy()) return;
            const glm::vec3 pos = o->position();
            const glm::vec3 scale = glm::abs(o->lossyScale());
            for (const auto& c : o->components()) {
                if (auto* g = dynamic_cast<NavGround*>(c.get())) {
                    desc.ground.push_back({pos, g->size * glm::vec2(scale.x, scale.z)});
                } else if (auto* ob = dynamic_cast<NavObstacle*>(c.get())) {
                    if (ob->shape == NavObstacleShape::Box)
                        desc.boxes.push_back({pos, ob->size * glm::vec2(scale.x, scale.z), YawOf(o)});
                    else desc.circles.push_back({pos, ob->radius * std::max(scale.x, scale.z)});
                } else if (auto* s = dynamic_cast<NavSurface*>(c.get()); s && !haveSettings) {
                    haveSettings = true;
                    desc.agentRadius = s->agentRadius;
                    desc.cellSize = s->cellSize;
                }
            }
        });
    if (desc.ground.empty()) {
        mesh_ = nav::NavMesh();
    } else {
        auto t0 = std::chrono::steady_clock::now();
        mesh_.Build(desc);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char buf[160];
        std::snprintf(buf, sizeof buf, "navigation: mesh built in %.2f ms (%zu ground, %zu obstacles)", ms,
                      desc.ground.size(), desc.boxes.size() + desc.circles.size());
        log::Info(buf);
    }
    for (size_t i = 0; i < walkers_.size(); ++i)
        if (NavMeshAgent* a = walkers_[i].owner) a->PickUpTransform();
}

// Turns the object toward the walker's heading, by at most angularSpeed.
void NavigationSystem::Turn(Walker& w, float dt) const {
    const NavMeshAgent& c = *w.owner;
    GameObject* o = w.object;
    NavMeshAgent::Facing& f = w.facing;
    const float heading = w.agent.Yaw();
    const float step = glm::radians(c.angularSpeed) * dt;
    // Still facing what we last wrote, so its yaw is that one give or take a
    // rounding error; a heading well within this frame's turn of it is reached
    // outright, which needs no read-back of the yaw.
    // A root object's rotation is its local one, read and written without a call.
    const bool root = !o->parent();
    const glm::quat now = root ? o->localRotation() : o->rotation();
    const bool ours = f.turned && now == f.rotationWritten;
    float yaw;
    if (c.angularSpeed <= 0.f || (ours && std::fabs(heading - f.yawWritten) + kYawSlack <= step)) {
        if (ours && heading == f.yawWritten && root) return;  // the very same rotation again
        yaw = heading;
    } else {
        const float from = YawOf(now);
        const float diff = Wrapped(heading - from);
        yaw = std::fabs(diff) <= step ? heading : from + (diff > 0.f ? step : -step);
    }
    const glm::quat q = gm::AngleAxis(yaw, glm::vec3(0.f, 1.f, 0.f));
    f.turned = true;
    f.yawWritten = yaw;
    if (root) {
        o->SetLocalRotation(q);
        f.rotationWritten = q;
    } else {
        o->SetRotation(q);
        f.rotationWritten = o->rotation();
    }
}

// The same decisions as Turn, for an object without a parent that is not
// Settled: what it needs is read now, the turn itself made in FinishTurns.
void NavigationSystem::QueueTurn(uint32_t index, float dt) {
    const Walker& w = walkers_[index];
    const NavMeshAgent& c = *w.owner;
    const NavMeshAgent::Facing& f = w.facing;
    const float heading = w.agent.Yaw();
    const float step = glm::radians(c.angularSpeed) * dt;
    const bool ours = f.turned && w.object->localRotation() == f.rotationWritten;
    const bool outright = c.angularSpeed <= 0.f || (ours && std::fabs(heading - f.yawWritten) + kYawSlack <= step);
    turns_.push_back({index, outright, step, heading});
}

// A root object facing the heading we last gave it, with nothing more to turn:
// left as it is (the very same rotation again), told with the fewest reads.
bool NavigationSystem::Settled(const Walker& w, float heading, float step) {
    const NavMeshAgent::Facing& f = w.facing;
    return f.turned && heading == f.yawWritten && w.object->localRotation() == f.rotationWritten &&
           (w.owner->angularSpeed <= 0.f || kYawSlack <= step);
}

void NavigationSystem::FinishTurns() {
    for (TurnJob& t : turns_) {
        if (t.outright) continue;
        const float from = YawOf(walkers_[t.walker].object->localRotation());
        const float diff = Wrapped(t.yaw - from);
        t.yaw = std::fabs(diff) <= t.step ? t.yaw : from + (diff > 0.f ? t.step : -t.step);
    }
    for (const TurnJob& t : turns_) {
        Walker& w = walkers_[t.walker];
        const glm::quat q = gm::AngleAxis(t.yaw, glm::vec3(0.f, 1.f, 0.f));
        w.object->SetLocalRotation(q);
        w.facing = {true, t.yaw, q};
    }
    turns_.clear();
}

void NavigationSystem::FrameStep(float dt) {
    // Nothing here calls game code, so the list holds still while it is walked.
    turns_.clear();
    const size_t count = walkers_.size();
    for (size_t i = 0; i < count; ++i) {
        // The components and objects lie apart from the list: ask for a few
        // walkers' ahead while this one steps.
        if (i + kAhead < count) {
            const Walker& next = walkers_[i + kAhead];
            if (const NavMeshAgent* c = next.owner) {  // the fields read each frame, in one line or two
                __builtin_prefetch(&c->speed);
                __builtin_prefetch(&c->live_.remaining);
            }
            __builtin_prefetch(next.object);
        }
        Walker& w = walkers_[i];
        NavMeshAgent* c = w.owner;
        if (!c) continue;
        GameObject* o = w.object;
        // A parent may be a walker turned this frame: its turn is made first,
        // as the order of the list has it.
        const bool root = !o->parent();
        if (!root) FinishTurns();
        // Moved by the game since our last write: walk on from there.
        if (o->position() != w.written) c->PickUpTransform();
        nav::Agent& a = w.agent;
        c->Push(a);
        a.Step(dt);
        c->Track(a);
        const glm::vec3 p = a.Position() + glm::vec3(0.f, c->baseOffset, 0.f);
        o->SetPosition(p);
        w.written = root ? p : o->position();  // a root object holds what it was given
        const glm::vec3 v = a.Velocity();
        if (c->updateRotation && (v.x != 0.f || v.z != 0.f)) {
            if (!root) Turn(w, dt);
            else if (!Settled(w, a.Yaw(), glm::radians(c->angularSpeed) * dt)) QueueTurn(static_cast<uint32_t>(i), dt);
        }
    }
    FinishTurns();
    size_t n = 0;
    for (size_t i = 0; i < walkers_.size(); ++i) {
        if (!walkers_[i].owner) continue;
        if (n != i) {
            walkers_[n] = std::move(walkers_[i]);
            walkers_[n].owner->live_.index = static_cast<uint32_t>(n);
        }
        ++n;
    }
    walkers_.erase(walkers_.begin() + static_cast<std::ptrdiff_t>(n), walkers_.end());
}

// ---------------------------------------------------------------- queries
namespace navigation {

bool SamplePosition(glm::vec3 p, glm::vec3& out, float maxDistance) {
    NavigationSystem* sys = System_();
    if (!sys || !sys->built()) return false;
    std::optional<glm::vec3> q = sys->mesh().NearestWalkable(p);
    if (!q || glm::distance(p, *q) > maxDistance) return false;
    out = *q;
    return true;
}

bool RandomPointNear(glm::vec3 center, float radius, glm::vec3& out) {
    NavigationSystem* sys = System_();
    if (!sys || !sys->built()) return false;
    std::optional<glm::vec3> q = sys->mesh().RandomPointNear(center, radius, GameRandom());
    if (!q) return false;
    out = *q;
    return true;
}

}  // namespace navigation
}  // namespace pd
