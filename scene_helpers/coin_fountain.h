// Level-building helpers for test and benchmark levels: coins kept in the air.
#pragma once
#include <glm/vec3.hpp>

#include "platform/object.h"

namespace pd {

class CoinAnim;

// Keeps `count` coins of the cash manager's pool in flight: each is thrown
// from a random point within `spread` of `from` to one within `spread` of
// `to`, on an arc `height` high that lasts `seconds`. A coin that lands goes
// back to the pool (hidden) and the next free pool coin is thrown at once.
// At the start, coins go out a leg's worth at a time (count / frames of a
// flight per frame), so the landings are spread over the frames. A pool with
// fewer free coins than `count` keeps fewer in flight.
class CoinFountain : public Behaviour {
public:
    Ref<GameObject> from;  // none: the fountain's own object
    Ref<GameObject> to;    // none: the fountain's own object
    int count = 0;
    float spread = 3.f;
    float height = 3.f;
    float seconds = 1.f;
    int inFlight = 0;  // working value
    int landed = 0;    // working value: coins back in the pool so far

    void Update() override;

private:
    bool Throw();
    void Landed(CoinAnim* coin);
    glm::vec3 Near(const GameObject* o);
};

}  // namespace pd
