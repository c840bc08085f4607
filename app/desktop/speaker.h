// The desktop's sound: the game's sounds made at start-up and played through
// SDL's audio device. Without a device it stays silent and says so once.
#pragma once
#include <cstdint>
#include <memory>

#include "app/sound/cues.h"
#include "app/sound/mixer.h"
#include "app/sound/synth.h"

namespace pd {
class Runtime;
}

namespace pd::app {

class Speaker {
public:
    Speaker() = default;
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    bool Open();
    // After the frames of a display frame: what the game did is heard; a game
    // standing still (paused) hums at rest.
    void Listen(Runtime& rt, bool still);

private:
    static void Fill(void* self, uint8_t* stream, int bytes);
    sound::Bank bank_;
    std::unique_ptr<sound::Mixer> mixer_;
    sound::Listener listener_;
    uint32_t device_ = 0;
};

}  // namespace pd::app
