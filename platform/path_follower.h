// A path follower: moves its object at a steady speed along a smooth curve
// (Catmull-Rom) through a list of waypoints, facing along the way. It raises
// an event with the waypoint's index as each waypoint is reached and another
// at the path's end; it can pause for a while and resumes by itself.
//
// The path is read when it starts: the waypoints' world positions at that
// moment (scene objects, or plain points when no object is given).
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/event.h"
#include "platform/game_time.h"
#include "platform/object.h"
#include "platform/types.h"

namespace pd {

class PathFollower : public Behaviour {
public:
    std::vector<Ref<GameObject>> waypoints;  // the path's points, in order
    std::vector<glm::vec3> points;           // world points, used when there are no waypoint objects
    float speed = 5.f;                       // world units per second along the curve
    bool playOnStart = false;                // start the path at scene start
    bool loop = false;                       // closed path: after the last waypoint it runs on to the first
    bool faceAlong = true;                   // turn the object to look along the path
    Event<int> OnWaypointReached;            // the index of the waypoint just reached (0 when the path starts)
    Event<> OnPathEnd;                       // the last waypoint of an open path, or each lap of a loop

    void OnBuilt() override;
    void Start() override;
    void Update() override;

    // Starts the path over from its first waypoint (the object is put there).
    // Fewer than two points make no path and nothing moves.
    void StartMoving();
    // Stops where it is; also ends a pause.
    void Stop();
    // Halts for that long, then goes on by itself. Only while moving; a new
    // pause replaces the one running.
    void Pause(float seconds);
    // From the start of a path until Stop, pauses and a finished path included.
    bool IsMoving() const { return moving_; }
    bool IsPaused() const { return pauseLeft_ > 0; }
    // Distance travelled along the current lap, and the lap's length.
    float Distance() const { return distance_; }
    float Length() const { return cumulative_.empty() ? 0.f : cumulative_.back(); }
    // Index of the last waypoint reached on the current lap.
    int CurrentWaypoint() const { return reached_; }
    // The path's point count (the captured one once it has started).
    int WaypointCount() const;

    // Advances by `ticks` of game time; Update calls it with one frame.
    void Step(Ticks ticks);

private:
    PD_REGISTRY_FRIEND(PathFollower);
    glm::vec3 Control(int i) const;
    glm::vec3 Curve(int segment, float t) const;
    glm::vec3 Tangent(int segment, float t) const;
    void Place(float distance);
    int Segments() const;

    // Captured at start; reused, so a step never allocates.
    std::vector<glm::vec3> path_;
    std::vector<float> cumulative_;  // arc length at each sample, kSamples per segment
    float distance_ = 0.f;
    int pauseLeft_ = 0;  // ticks
    int reached_ = -1;
    bool moving_ = false;
    bool finished_ = false;  // an open path at its end: resting at the last waypoint
    uint32_t runs_ = 0;      // bumped by every start and stop, so a listener's call is seen
};

}  // namespace pd
