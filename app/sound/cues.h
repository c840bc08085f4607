// What the park sounds like this frame, read from the game after each frame:
// its design events, the lasso, cash, pads and the truck. Reading only, so a
// game with sound plays exactly as one without.
#pragma once
#include <cstdint>
#include <vector>

#include "app/sound/synth.h"
#include "platform/object.h"

namespace pd {
class Runtime;
class BuildingHolder;
}  // namespace pd

namespace pd::sound {

struct Heard {
    std::vector<Cue> cues;  // started this frame, each at most once
    bool truck = false;     // a live truck is in the scene (the hum is heard)
    float engine = 0.f;     // its speed, 0 (still) to 1 (full speed)
};

class Listener {
public:
    Heard After(Runtime& rt);

private:
    void Rebase(Runtime& rt);
    const void* scene_ = nullptr;
    int reloads_ = -1;
    size_t events_ = 0;
    int cash_ = 0, paid_ = 0, health_ = 0;
    bool lasso_ = false, dead_ = false;
    std::vector<Ref<BuildingHolder>> pads_;
};

}  // namespace pd::sound
