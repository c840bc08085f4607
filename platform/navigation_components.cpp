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

// Heading on XZ in the navigation convention: 0 faces +Z, positive toward +X.
float YawOf(const GameObject* o) {
    glm::vec3 f = o->forward();
    return (f.x == 0.f && f.z == 0.f) ? 0.f : gm::Atan2(f.x, f.z);
}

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
bool NavMeshAgent::Walking() const { return live_.active && enabled_ && live_.agent; }

void NavMeshAgent::OnActiveChanged(bool active) {
    awoken_ = true;  // also when added to a live object, so deactivation reaches us
    if (active == live_.active) return;
    live_.active = active;
    if (!enabled_) return;
    if (active) Join();
    else Leave();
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
    if (sys && !live_.agent) live_.agent = std::make_unique<nav::Agent>(sys->mesh_);
}

void NavMeshAgent::Join() {
    Runtime* rt = Runtime::Current();
    if (!rt || !gameObject()) return;
    NavigationSystem& sys = rt->EnsureSystem<NavigationSystem>();
    if (!live_.agent) live_.agent = std::make_unique<nav::Agent>(sys.mesh_);
    live_.wantsPath = false;
    sys.Add(this);
    PickUpTransform();
}

void NavMeshAgent::Leave() {
    // Like a disabled agent anywhere: the path is dropped.
    live_.wantsPath = false;
    if (live_.agent) live_.agent->ResetPath();
    if (NavigationSystem* sys = System_()) sys->Remove(this);
}

void NavMeshAgent::Push() {
    nav::Agent& a = *live_.agent;
    a.SetSpeed(speed);
    a.SetStoppingDistance(stoppingDistance);
    a.SetEnabled(!isStopped);
}

void NavMeshAgent::PickUpTransform() {
    GameObject* o = gameObject();
    live_.agent->Warp(o->position() - glm::vec3(0.f, baseOffset, 0.f));
    if (live_.wantsPath) {
        Push();
        live_.agent->SetDestination(destination_);
    }
    o->SetPosition(live_.agent->Position() + glm::vec3(0.f, baseOffset, 0.f));
    live_.written = o->position();
}

void NavMeshAgent::WriteTransform(float dt) {
    GameObject* o = gameObject();
    const nav::Agent& a = *live_.agent;
    o->SetPosition(a.Position() + glm::vec3(0.f, baseOffset, 0.f));
    live_.written = o->position();
    glm::vec3 v = a.Velocity();
    if (!updateRotation || (v.x == 0.f && v.z == 0.f)) return;
    const float heading = a.Yaw();
    const float step = glm::radians(angularSpeed) * dt;
    // Still facing what we last wrote, so its yaw is that one give or take a
    // rounding error; a heading well within this frame's turn of it is reached
    // outright, which needs no read-back of the yaw.
    const bool ours = live_.turned && o->rotation() == live_.rotationWritten;
    float yaw;
    if (angularSpeed <= 0.f || (ours && std::fabs(heading - live_.yawWritten) + kYawSlack <= step)) {
        if (ours && heading == live_.yawWritten && !o->parent()) return;  // the very same rotation again
        yaw = heading;
    } else {
        const float from = YawOf(o);
        const float diff = std::remainder(heading - from, glm::two_pi<float>());
        yaw = std::fabs(diff) <= step ? heading : from + (diff > 0.f ? step : -step);
    }
    o->SetRotation(gm::AngleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)));
    live_.turned = true;
    live_.yawWritten = yaw;
    live_.rotationWritten = o->rotation();
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    if (!Walking()) {
        log::Error("SetDestination can only be called on an active agent: '" +
                   (gameObject() ? gameObject()->name() : std::string("?")) + "'");
        return false;
    }
    destination_ = target;
    live_.wantsPath = true;
    Push();
    return live_.agent->SetDestination(target);
}

glm::vec3 NavMeshAgent::velocity() const { return Walking() && !isStopped ? live_.agent->Velocity() : glm::vec3(0.f); }
float NavMeshAgent::remainingDistance() const { return Walking() ? live_.agent->RemainingDistance() : 0.f; }
bool NavMeshAgent::hasPath() const { return Walking() && live_.agent->HasPath(); }
nav::PathStatus NavMeshAgent::pathStatus() const { return Walking() ? live_.agent->Status() : nav::PathStatus::None; }

void NavMeshAgent::Warp(glm::vec3 position) {
    GameObject* o = gameObject();
    if (!o) return;
    if (!Walking()) {
        // Picked up from the transform once the agent walks again.
        o->SetPosition(position + glm::vec3(0.f, baseOffset, 0.f));
        return;
    }
    live_.wantsPath = false;
    live_.agent->Warp(position);
    o->SetPosition(live_.agent->Position() + glm::vec3(0.f, baseOffset, 0.f));
    live_.written = o->position();
}

void NavMeshAgent::ResetPath() {
    live_.wantsPath = false;
    if (live_.agent) live_.agent->ResetPath();
}

// ---------------------------------------------------------------- system
void NavigationSystem::Add(NavMeshAgent* a) {
    for (auto& r : agents_)
        if (r == a) return;
    agents_.push_back(a);
}

void NavigationSystem::Remove(NavMeshAgent* a) {
    for (auto& r : agents_)
        if (r == a) r.reset();  // compacted after the next step
}

void NavigationSystem::SceneLoaded() { Rebuild(); }

void NavigationSystem::SceneUnloaded() {
    mesh_ = nav::NavMesh();  // nothing of the old scene stays walkable
    agents_.clear();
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
    for (auto& r : agents_)
        if (NavMeshAgent* a = r.get(); a && a->Walking()) a->PickUpTransform();
}

void NavigationSystem::FrameStep(float dt) {
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent* a = agents_[i].get();
        if (!a || !a->Walking()) continue;
        // Moved by the game since our last write: walk on from there.
        if (a->gameObject()->position() != a->live_.written) a->PickUpTransform();
        a->Push();
        a->live_.agent->Step(dt);
        a->WriteTransform(dt);
    }
    size_t w = 0;
    for (size_t i = 0; i < agents_.size(); ++i)
        if (agents_[i]) agents_[w++] = agents_[i];
    agents_.resize(w);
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
