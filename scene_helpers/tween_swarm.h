// Level-building helpers for test and benchmark levels: many looping tweens.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/object.h"
#include "platform/tween.h"
#include "platform/types.h"

namespace pd {

PD_ENUM(SwarmTween, Move, Scale)

// Makes `count` copies of `prefab` under its object at its start (spread over
// `area`, as a Crowd does) and keeps one endless yoyo tween on each: there and
// back over `seconds` a leg, either moving by `move` or scaling by `scaleTo`.
// Each loop waits a random part of a leg before its first, so the loops run
// out of step.
class TweenSwarm : public Behaviour {
public:
    Ref<GameObject> prefab;
    int count = 0;
    glm::vec2 area{10.f, 10.f};
    SwarmTween tween = SwarmTween::Move;
    glm::vec3 move{0.f, 1.f, 0.f};
    float scaleTo = 1.5f;
    float seconds = 1.f;
    Ease ease = Ease::InOutSine;

    void Start() override;

    // Copies whose loop is still running.
    int running() const;

private:
    PD_REGISTRY_FRIEND(TweenSwarm);
    void Leg(uint32_t i);
    struct Member {
        Ref<GameObject> object;
        glm::vec3 rest{0.f};  // local position or scale at the near end
        bool out = false;     // the next leg goes to the far end
        Tween current;
        static void Describe(StructBuilder<Member>& b) {
            b.Field("object", &Member::object);
            b.Field("rest", &Member::rest);
            b.Field("out", &Member::out);
        }
    };
    std::vector<Member> members_;
};

}  // namespace pd
