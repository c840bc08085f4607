#include "scene_helpers/tween_swarm.h"

#include <algorithm>

#include "platform/content.h"
#include "platform/runtime.h"
#include "scene_helpers/crowd.h"

namespace pd {

void TweenSwarm::Start() {
    std::vector<GameObject*> made;
    made.reserve(static_cast<size_t>(std::max(count, 0)));
    MakeCopies(prefab.get(), gameObject(), count, area, &made);
    members_.clear();
    members_.reserve(made.size());
    for (GameObject* o : made)
        members_.push_back({o, tween == SwarmTween::Move ? o->localPosition() : o->localScale(), true, {}});
    Random& rng = RT().random();
    for (uint32_t i = 0; i < members_.size(); ++i) {
        Leg(i);
        // The first leg waits a random part of a leg: the loops run out of
        // step, so their legs do not all end in the same frame.
        members_[i].current.SetDelay(rng.Range(0.f, seconds));
    }
}

void TweenSwarm::Leg(uint32_t i) {
    if (i >= members_.size()) return;
    Member& m = members_[i];
    GameObject* o = m.object.get();
    if (!o) return;
    const bool out = m.out;
    m.out = !out;
    Tween t;
    if (tween == SwarmTween::Move) t = DoLocalMove(o, out ? m.rest + move : m.rest, seconds);
    else t = DoScale(o, out ? m.rest * scaleTo : m.rest, seconds);
    Ref<TweenSwarm> self = this;
    // Two handles: small enough that the callback never allocates.
    t.SetEase(ease).OnComplete([self, i] {
        if (TweenSwarm* s = self.get()) s->Leg(i);
    });
    m.current = t;
}

int TweenSwarm::running() const {
    int n = 0;
    for (const Member& m : members_) n += m.current.IsActive();
    return n;
}

PD_COMPONENT(TweenSwarm, Behaviour) {
    t.Field("prefab", &TweenSwarm::prefab);
    t.Field("count", &TweenSwarm::count);
    t.Field("area", &TweenSwarm::area);
    t.Field("tween", &TweenSwarm::tween);
    t.Field("move", &TweenSwarm::move);
    t.Field("scaleTo", &TweenSwarm::scaleTo);
    t.Field("seconds", &TweenSwarm::seconds);
    t.Field("ease", &TweenSwarm::ease);
    t.State("members", &TweenSwarm::members_);
}
PD_COUNT_LIMIT(TweenSwarm, count, 10000);

}  // namespace pd
