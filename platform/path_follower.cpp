/*
 * Moves its object at a steady speed along a smooth curve that passes through every control point.
 * StartMoving copies the points and measures the curve into a table of running lengths. Each
 * update then has Step advance a distance along that table, and Place turns the distance into a
 * position and, if asked, a heading. Step also raises the waypoint and path-end events, whose
 * listeners may call back into the follower, so state is settled before each event and checked
 * again after it.
 */
#include "platform/path_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

#include "platform/types.h"

namespace pd {

namespace {
// Arc-length samples per segment: enough for a steady speed on gentle curves.
constexpr int kSamples = 16;
// How near a waypoint counts as on it.
constexpr float kArrivalSlack = 1e-4f;
}  // namespace

// Room for the path and its samples, so a mover first set off in play allocates nothing.
void PathFollower::OnBuilt() {
    // Either list may supply the path, so room is made for the longer one.
    const size_t n = std::max(waypoints.size(), points.size());
    path_.reserve(n);
    // One length per sample plus the leading zero: four points need 3 * 16 + 1 = 49 entries when
    // open and 65 when looped. The test on n keeps the unsigned n - 1 from wrapping on an empty
    // list.
    cumulative_.reserve((loop ? n : n > 0 ? n - 1 : 0) * kSamples + 1);
}

void PathFollower::Start() {
    if (playOnStart) StartMoving();
}

void PathFollower::Update() { Step(kFrameTicks); }

// During a run this counts the copied path, which omits waypoints that were gone at the start. An
// open path that has ended still counts as moving here, since only finished_ is set then.
int PathFollower::WaypointCount() const {
    if (moving_) return static_cast<int>(path_.size());
    return static_cast<int>(waypoints.empty() ? points.size() : waypoints.size());
}

// A loop has one more segment, from the last point back to the first.
int PathFollower::Segments() const {
    const int n = static_cast<int>(path_.size());
    return loop ? n : n - 1;
}

// Neighbours beyond the ends wrap on a loop and repeat the end point on an open path. The second
// modulo handles negatives: with n = 4, i = -1 gives 3. The path must not be empty.
glm::vec3 PathFollower::Control(int i) const {
    const int n = static_cast<int>(path_.size());
    if (loop) return path_[static_cast<size_t>(((i % n) + n) % n)];
    return path_[static_cast<size_t>(std::clamp(i, 0, n - 1))];
}

// Uniform Catmull-Rom: t = 0 gives point s and t = 1 gives point s + 1, with the outer two points
// only shaping the bend.
glm::vec3 PathFollower::Curve(int s, float t) const {
    const glm::vec3 p0 = Control(s - 1), p1 = Control(s), p2 = Control(s + 1), p3 = Control(s + 2);
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.f * p1 + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * t3);
}

// Derivative of Curve by t. It isn't unit length, so only its direction is of use as a heading.
glm::vec3 PathFollower::Tangent(int s, float t) const {
    const glm::vec3 p0 = Control(s - 1), p1 = Control(s), p2 = Control(s + 1), p3 = Control(s + 2);
    return 0.5f * ((p2 - p0) + 2.f * (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t +
                   3.f * (3.f * p1 - p0 - 3.f * p2 + p3) * t * t);
}

// World positions are copied here, so moving a waypoint object later doesn't alter the current
// run.
void PathFollower::StartMoving() {
    path_.clear();
    if (!waypoints.empty()) {
        for (const Ref<GameObject>& w : waypoints)
            if (GameObject* o = w.get()) path_.push_back(o->position());  // a waypoint that is gone is left out
    } else {
        path_.assign(points.begin(), points.end());
    }
    // Tells a Step that is in the middle of an event that its run is over.
    ++runs_;
    pauseLeft_ = 0;
    finished_ = false;
    distance_ = 0.f;
    reached_ = -1;
    cumulative_.clear();
    if (path_.size() < 2) {
        moving_ = false;
        return;
    }
    const int segments = Segments();
    cumulative_.reserve(static_cast<size_t>(segments * kSamples + 1));
    cumulative_.push_back(0.f);
    float total = 0.f;
    // Every segment adds exactly kSamples entries, so waypoint i sits at index i * kSamples; Step
    // relies on this.
    for (int s = 0; s < segments; ++s) {
        glm::vec3 prev = Curve(s, 0.f);
        for (int k = 1; k <= kSamples; ++k) {
            const glm::vec3 p = Curve(s, static_cast<float>(k) / kSamples);
            total += glm::length(p - prev);
            cumulative_.push_back(total);
            prev = p;
        }
    }
    moving_ = true;
    reached_ = 0;
    Place(0.f);
    // Raised last, so a listener may stop or restart the follower without this call overwriting
    // the result.
    OnWaypointReached.Invoke(0);
}

void PathFollower::Stop() {
    ++runs_;
    moving_ = false;
    pauseLeft_ = 0;
}

// Replaces any pause still running rather than adding to it. The cap comes before the cast so that
// a huge value can't overflow the int.
void PathFollower::Pause(float seconds) {
    if (!moving_) return;
    pauseLeft_ = static_cast<int>(std::min<Ticks>(SecondsToTicks(seconds), INT32_MAX));
}

void PathFollower::Place(float distance) {
    GameObject* o = gameObject();
    if (!o || cumulative_.size() < 2) return;
    distance = std::clamp(distance, 0.f, cumulative_.back());
    // The sample span that holds the distance, then the curve parameter inside it.
    const auto it = std::upper_bound(cumulative_.begin() + 1, cumulative_.end(), distance);
    // The search skips entry 0, so lo can't go below zero. A distance equal to the total finds no
    // larger entry and is held to the last span, where frac = 1 gives t = 1 on the final segment.
    const size_t hi = std::min(static_cast<size_t>(it - cumulative_.begin()), cumulative_.size() - 1);
    const size_t lo = hi - 1;
    const float span = cumulative_[hi] - cumulative_[lo];
    const float frac = span > 0.f ? (distance - cumulative_[lo]) / span : 0.f;
    // For example, lo = 20 with frac = 0.5 is segment 1 at t = 4.5 / 16.
    const int segment = static_cast<int>(lo / kSamples);
    const float t = (static_cast<float>(lo % kSamples) + frac) / kSamples;
    const glm::vec3 p = Curve(segment, t);
    o->SetPosition(p);
    if (!faceAlong) return;
    const glm::vec3 d = Tangent(segment, t);
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // Straight up or down has no heading: keep the last one.
    if (flat > 1e-4f * glm::length(d) && flat > 0.f) o->LookAt(p + d);
}

void PathFollower::Step(Ticks ticks) {
    if (!moving_ || finished_ || ticks <= 0) return;
    // A pause uses up ticks first and the rest still move the object: 3 left in a step of 5 moves
    // for 2.
    if (pauseLeft_ > 0) {
        const Ticks used = std::min<Ticks>(pauseLeft_, ticks);
        pauseLeft_ -= static_cast<int>(used);
        ticks -= used;
        if (ticks <= 0) return;
    }
    const float length = Length();
    float target = distance_ + speed * static_cast<float>(TicksToSeconds(ticks));
    // Written as a negation so that a NaN target is turned away along with zero or negative speed.
    if (!(target > distance_)) return;
    const int n = static_cast<int>(path_.size());
    const uint32_t run = runs_;
    // Each waypoint passed in this step, in order. A listener may stop, restart
    // or pause the follower: then the rest of the step is dropped.
    for (;;) {
        const int next = reached_ + 1;
        const bool lapEnd = next >= n;  // only a loop gets here: an open path ends at n - 1
        const float at = lapEnd ? length : cumulative_[static_cast<size_t>(next * kSamples)];
        if (target + kArrivalSlack < at) break;  // summed frame steps fall a hair short
        if (lapEnd) {
            // The overshoot carries into the next lap: 10.3 on a length of 10 goes on from 0.3.
            // The slack can accept a target just under the length, hence the floor at zero.
            target = std::max(0.f, target - length);
            distance_ = 0.f;
            reached_ = 0;
            Place(0.f);
            OnPathEnd.Invoke();
            if (runs_ != run || pauseLeft_ > 0) return;
            OnWaypointReached.Invoke(0);
        } else {
            // The object is put exactly on the waypoint before the event, so a listener that
            // pauses leaves it there.
            distance_ = at;
            reached_ = next;
            Place(at);
            const bool last = !loop && next == n - 1;
            if (last) finished_ = true;
            OnWaypointReached.Invoke(next);
            // Only a stop or restart suppresses the path-end event; a pause made at the last
            // waypoint doesn't.
            if (runs_ != run) return;
            if (last) {
                OnPathEnd.Invoke();
                return;
            }
        }
        if (runs_ != run || pauseLeft_ > 0) return;
        if (length <= 0.f) return;  // a path of coincident points goes nowhere
    }
    // This may fall a hair before a waypoint accepted through the slack, but reached_ has already
    // moved on, so its event isn't repeated.
    distance_ = target;
    Place(target);
}

PD_COMPONENT(PathFollower, Behaviour) {
    t.Field("waypoints", &PathFollower::waypoints);
    t.Field("points", &PathFollower::points);
    t.Field("speed", &PathFollower::speed);
    t.Field("playOnStart", &PathFollower::playOnStart);
    t.Field("loop", &PathFollower::loop);
    t.Field("faceAlong", &PathFollower::faceAlong);
    t.Field("OnWaypointReached", &PathFollower::OnWaypointReached);
    t.Field("OnPathEnd", &PathFollower::OnPathEnd);
    // The working values of a run. The run counter isn't registered; Step only compares it within
    // a single call.
    t.State("path", &PathFollower::path_);
    t.State("cumulative", &PathFollower::cumulative_);
    t.State("distance", &PathFollower::distance_);
    t.State("pauseLeft", &PathFollower::pauseLeft_);
    t.State("reached", &PathFollower::reached_);
    t.State("moving", &PathFollower::moving_);
    t.State("finished", &PathFollower::finished_);
    t.Op("StartMoving", &PathFollower::StartMoving);
    t.Op("Stop", &PathFollower::Stop);
    t.Op("Pause", &PathFollower::Pause);
}

}  // namespace pd
