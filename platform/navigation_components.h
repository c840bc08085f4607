// Scene glue for pd::nav: ground and obstacle components the mesh is built
// from at scene load, agents that walk it, and the system that steps them.
#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/navigation.h"
#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(NavObstacleShape, Box, Circle)

// A walkable rectangle centred on the object, level at the object's height.
// Scale applies; rotation does not (rectangles stay aligned to X and Z).
class NavGround : public Component {
public:
    glm::vec2 size{10.f, 10.f};

protected:
    void OnActiveChanged(bool active) override;
};

// A footprint agents walk around, at the object's world position and yaw.
class NavObstacle : public Component {
public:
    NavObstacleShape shape = NavObstacleShape::Box;
    glm::vec2 size{1.f, 1.f};  // box: full extent along local X and Z
    float radius = 0.5f;       // circle

protected:
    void OnActiveChanged(bool active) override;
};

// Build settings for the scene's mesh; the first active one counts.
class NavSurface : public Component {
public:
    float agentRadius = 0.5f;
    float cellSize = 0.5f;

protected:
    void OnActiveChanged(bool active) override;
};

class NavigationSystem;

class NavMeshAgent : public Component {
public:
    // Written by the game at any time; read every step.
    float speed = 3.5f;
    float stoppingDistance = 0.f;
    float angularSpeed = 120.f;  // degrees per second of turning; 0 turns at once
    float baseOffset = 0.f;      // object height above the ground it stands on
    bool updateRotation = true;
    bool isStopped = false;

    // False when the agent is not walking (disabled or inactive) or no path exists.
    bool SetDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    glm::vec3 velocity() const;
    float remainingDistance() const;  // read every frame by whoever waits for arrival
    bool hasPath() const;
    bool pathPending() const { return false; }
    nav::PathStatus pathStatus() const;
    void Warp(glm::vec3 position);
    void SetStopped(bool stopped) { isStopped = stopped; }
    void ResetPath();
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isOnNavMesh() const { return live_.onMesh; }

protected:
    void OnAttach() override;
    void OnActiveChanged(bool active) override;
    void OnRemoved() override;

private:
    friend class NavigationSystem;
    // How the object was last turned: the rotation written is read back to
    // tell a turn of ours from one the game made.
    struct Facing {
        bool turned = false;  // rotationWritten holds our last write
        float yawWritten = 0.f;
        glm::quat rotationWritten{1.f, 0.f, 0.f, 0.f};
    };
    // Per-copy walking state: a template copy starts fresh. While the agent
    // walks, its walker and facing live in the system's list, at index.
    // What the step and an arrival check read each frame comes first, beside the public fields.
    struct Live {
        // The walker's remaining distance, kept up to date at every change of it (0 while not
        // walking): whoever waits for arrival reads it each frame without touching the walker.
        float remaining = 0.f;
        bool wantsPath = false;              // a destination to re-issue after a rebuild or teleport
        bool active = false;                 // object active in the scene
        bool onMesh = false;                 // has its walker: agent is set, and stays so
        std::unique_ptr<nav::Agent> agent;   // the walker while it is not walking
        NavigationSystem* system = nullptr;  // the list it walks in, or none
        uint32_t index = 0;
        Facing facing;
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    bool Walking() const { return live_.system != nullptr; }
    nav::Agent& Walker() const;
    void MakeWalker(NavigationSystem& sys);
    void Join();             // became active and enabled
    void Leave();            // disabled or inactive
    void PickUpTransform();  // warp to wherever the object is
    void Push(nav::Agent& a) const;
    void Track(const nav::Agent& a) { live_.remaining = a.RemainingDistance(); }
    bool enabled_ = true;
    Live live_;
    glm::vec3 destination_{0.f};
};

// Builds the mesh at scene load and steps agents after Update.
class NavigationSystem : public System {
public:
    NavigationSystem() {  // agents waking mid-play list without allocating
        walkers_.reserve(256);
        turns_.reserve(256);
    }
    void SceneLoaded() override;
    void SceneUnloaded() override;
    void FrameStep(float dt) override;
    int Order() const override { return 100; }  // before animation

    // Rebuilds from the active ground and obstacles; agents are put back on
    // the new mesh and keep their destinations.
    void Rebuild();
    nav::NavMesh& mesh() { return mesh_; }
    bool built() const { return !mesh_.Empty(); }

private:
    friend class NavMeshAgent;
    // A walking agent: its walker moved in from the component, so the step
    // runs through one array, apart from the components and objects. Whole
    // cache lines: a straight step reads the first two only, what the glue
    // keeps and the agent's first.
    struct alignas(64) Walker {
        NavMeshAgent* owner;  // none once it left; dropped after the next step
        GameObject* object;
        glm::vec3 written{0.f};  // object position after our last write
        NavMeshAgent::Facing facing;
        alignas(64) nav::Agent agent;
    };
    void Add(NavMeshAgent* a);
    void Remove(NavMeshAgent* a);
    // A root object's turn, put off until the walkers have stepped so the
    // turns' sines and arc tangents run one after another.
    struct TurnJob {
        uint32_t walker;
        bool outright;  // reaches the heading without reading its yaw back
        float step;     // the most it turns this frame
        float yaw;
    };
    void Turn(Walker& w, float dt) const;
    static bool Settled(const Walker& w, float heading, float step);
    void QueueTurn(uint32_t index, float dt);
    void FinishTurns();
    nav::NavMesh mesh_;  // one object for the runtime's life: agents point at it
    std::vector<Walker> walkers_;
    std::vector<TurnJob> turns_;  // room for every walker
};

inline nav::Agent& NavMeshAgent::Walker() const {
    return live_.system ? live_.system->walkers_[live_.index].agent : *live_.agent;
}
inline float NavMeshAgent::remainingDistance() const { return live_.remaining; }

namespace navigation {
// The closest walkable point to p when it lies within maxDistance (3D).
bool SamplePosition(glm::vec3 p, glm::vec3& out, float maxDistance);
// A walkable point within radius of center on XZ, drawn from pd::GameRandom().
bool RandomPointNear(glm::vec3 center, float radius, glm::vec3& out);
}  // namespace navigation

}  // namespace pd
