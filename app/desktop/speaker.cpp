/*
 * Makes the game's sounds at start-up and mixes them on demand for SDL. Listen hands what the game
 * did to the mixer, and SDL's audio thread pulls samples through Fill.
 */
#include "app/desktop/speaker.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/app.h"
#include "platform/log.h"

namespace pd::app {

namespace {
constexpr int kRate = 48000;
}

Speaker::~Speaker() {
    // Closing the device stops the callback before the mixer it uses is destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (device_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Speaker::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::Info(std::string("sound: no audio (") + SDL_GetError() + "); playing silently");
        return false;
    }
    bank_ = sound::Synthesize(kRate);
    // Must exist before the device opens, since the callback uses it.
    mixer_ = std::make_unique<sound::Mixer>(bank_);
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = [](void* self, Uint8* stream, int bytes) { Fill(self, stream, bytes); };
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        log::Info(std::string("sound: no audio device (") + SDL_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixer_.reset();
        return false;
    }
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Speaker::Fill(void* self, uint8_t* stream, int bytes) {
    auto* s = static_cast<Speaker*>(self);
    // Samples are mono floats, so 4096 bytes ask for 1024.
    s->mixer_->Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

void Speaker::Listen(Runtime& rt, bool still) {
    sound::Heard heard = listener_.After(rt);
    if (still) heard.engine = 0.f;
    if (!mixer_) return;
    const Settings& s = App().settings;
    mixer_->Hear(heard, s.sound, s.music);
}

}  // namespace pd::app
