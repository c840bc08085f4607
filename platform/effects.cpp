/*
 * Keeps the play state of particle bursts and the point and colour data of lines and meshes, and
 * registers their fields by name. A burst starts in Play, called directly or through
 * OnActiveChanged, and Play hands it to EffectsSystem. FrameStep then advances the tracked bursts
 * and drops those that have stopped or ended. Stop only resets the burst's own state, so its entry
 * stays in the list until the next FrameStep.
 */
#include "platform/effects.h"

#include <algorithm>

#include "platform/random.h"

namespace pd {

PD_COMPONENT(ParticleSystem, Component) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("loop", &ParticleSystem::loop);
    t.Field("duration", &ParticleSystem::duration);
    t.Field("color", &ParticleSystem::color);
    t.Field("kind", &ParticleSystem::kind);
    t.Op("Play", &ParticleSystem::Play);
    t.Op("Stop", &ParticleSystem::Stop);
}

PD_COMPONENT(LineRenderer, Component) {
    t.Field("width", &LineRenderer::width);
    t.Field("color", &LineRenderer::color);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.Field("positions", &LineRenderer::points);
}

PD_ASSET(Material, Asset) {
    t.Field("color", &Material::color);
    t.Field("textureOffset", &Material::textureOffset);
    t.Field("texture", &Material::texture);
}

PD_COMPONENT(MeshRenderer, Component) {
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("material", &MeshRenderer::material);
    t.Field("color", &MeshRenderer::color);
    t.Field("visible", &MeshRenderer::visible);
}

// ---------------------------------------------------------------- particles
void ParticleSystem::Play() {
    const GameObject* o = gameObject();
    // Templates are never played, so one with playOnAwake set does not enter the system's list.
    if (!o || o->isTemplate() || !o->activeInHierarchy()) return;
    state_.playing = true;
    state_.elapsed = 0;
    state_.seed = VisualRandom().NextU32();
    if (Runtime* rt = Runtime::Current()) rt->EnsureSystem<EffectsSystem>().Track(this);
}

void ParticleSystem::Stop() {
    state_.playing = false;
    state_.elapsed = 0;
}

// Hidden objects show nothing, even before the next frame step notices.
bool ParticleSystem::isPlaying() const {
    const GameObject* o = gameObject();
    return state_.playing && o && o->activeInHierarchy();
}

void ParticleSystem::OnActiveChanged(bool active) {
    if (!active) Stop();
    else if (playOnAwake) Play();
}

void EffectsSystem::Track(ParticleSystem* p) {
    // A replayed burst may already be listed; a second entry would add the frame's step to it
    // twice.
    for (const auto& r : playing_)
        if (r == p) return;
    playing_.emplace_back(p);
}

// Compacts the list while walking it: kept entries move down to index keep, which never passes i,
// so their order holds and no second list is needed.
void EffectsSystem::FrameStep(float dt) {
    Ticks step = SecondsToTicks(dt);
    size_t keep = 0;
    for (size_t i = 0; i < playing_.size(); ++i) {
        ParticleSystem* p = playing_[i].get();
        if (!p || !p->state_.playing) continue;
        // Deactivation stops a burst even when no activity call reached it.
        const GameObject* o = p->gameObject();
        if (!o || !o->activeInHierarchy()) {
            p->Stop();
            continue;
        }
        p->state_.elapsed += step;
        Ticks cycle = SecondsToTicks(p->duration);
        if (p->state_.elapsed >= cycle) {
            if (!p->loop) {
                p->Stop();
                continue;
            }
            // Carries the overshoot into the next cycle: with a cycle of 100 ticks, 95 plus a step
            // of 10 gives 105 and wraps to 5. A zero duration skips this, since the modulo would
            // divide by zero.
            if (cycle > 0) p->state_.elapsed %= cycle;
        }
        playing_[keep++] = playing_[i];
    }
    playing_.resize(keep);
}

// ---------------------------------------------------------------- lines
void LineRenderer::SetPositionCount(int n) { points.resize(static_cast<size_t>(std::max(0, n)), glm::vec3(0.f)); }

void LineRenderer::SetPosition(int i, const glm::vec3& p) {
    if (i >= 0 && i < positionCount()) points[static_cast<size_t>(i)] = p;
}

glm::vec3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && i < positionCount() ? points[static_cast<size_t>(i)] : glm::vec3(0.f);
}

// ---------------------------------------------------------------- meshes
glm::vec4 MeshRenderer::drawColor() const {
    if (const Material* m = material.get()) return m->color;
    return color;
}

}  // namespace pd
