// The sounds made at start-up, the mixer's switches, and the park played with
// sound heard and without: the same game either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/headless/run_setup.h"
#include "app/sound/cues.h"
#include "app/sound/mixer.h"
#include "app/sound/synth.h"
#include "flow/menus.h"
#include "platform/services.h"

namespace pd {
namespace {

float Peak(const std::vector<float>& v) {
    float p = 0.f;
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

TEST(Sound, EveryClipIsShortAudibleAndWithinRange) {
    const sound::Bank bank = sound::Synthesize(22050);
    for (size_t i = 0; i < sound::kCueCount; ++i) {
        const std::vector<float>& clip = bank.cues[i];
        SCOPED_TRACE(sound::CueName(sound::Cue(i)));
        EXPECT_GT(clip.size(), 0u);
        EXPECT_LE(clip.size(), size_t(1.5 * 22050));
        EXPECT_GT(Peak(clip), 0.1f);
        EXPECT_LE(Peak(clip), 1.f);
        EXPECT_EQ(clip.back(), 0.f) << "ends without a click";
    }
    EXPECT_EQ(bank.engine.size(), 22050u);
    EXPECT_LE(Peak(bank.music), 1.f);
    EXPECT_GT(Peak(bank.music), 0.1f);
}

float Energy(sound::Mixer& m, int n = 2048) {
    std::vector<float> out(static_cast<size_t>(n));
    m.Mix(out.data(), n);
    float e = 0.f;
    for (float s : out) e += s * s;
    return e;
}

TEST(Sound, SwitchedOffSoundAndMusicAreSilentAtOnce) {
    const sound::Bank bank = sound::Synthesize(22050);
    sound::Mixer m(bank);
    sound::Heard loud{{sound::Cue::Explosion, sound::Cue::Coin}, true, 1.f};
    m.Hear(loud, true, true);
    EXPECT_GT(Energy(m), 1.f);
    EXPECT_EQ(m.playing(), 2);
    m.Hear(loud, false, false);  // both switched off in the middle of the explosion
    EXPECT_EQ(m.playing(), 0);
    Energy(m, 22050);  // the music's own short fade
    EXPECT_EQ(Energy(m), 0.f);
    m.Hear({{}, true, 0.f}, false, true);  // music alone
    Energy(m, 22050);
    EXPECT_GT(Energy(m), 0.f);
}

// The park with the bot at the wheel, its hash every second. With `ears`,
// what happens is heard and mixed after every frame.
std::vector<uint64_t> PlayPark(bool ears, bool soundOn, std::set<sound::Cue>* heard) {
    ResetSocialForTests();
    app::RunOptions o;
    o.level = "content/levels/park.json";
    o.autoplay = true;
    o.seconds = 60;
    o.secondsGiven = true;
    app::Session session;
    std::string err;
    EXPECT_EQ(session.Open(o, {}, &err), 0) << err;
    session.app().settings.sound = soundOn;
    session.app().settings.music = soundOn;
    const sound::Bank bank = sound::Synthesize(8000);
    sound::Mixer mixer(bank);
    sound::Listener listener;
    std::vector<float> out(134);  // a frame's samples at 8 kHz
    std::vector<uint64_t> hashes;
    for (int64_t f = 1; f <= session.RunFrames(); ++f) {
        session.runtime().Frame();
        if (ears) {
            const sound::Heard h = listener.After(session.runtime());
            if (heard) heard->insert(h.cues.begin(), h.cues.end());
            mixer.Hear(h, session.app().settings.sound, session.app().settings.music);
            mixer.Mix(out.data(), int(out.size()));
        }
        if (f % 60 == 0) hashes.push_back(session.runtime().StateHash());
    }
    return hashes;
}

TEST(Sound, HearingTheParkChangesNothingInIt) {
    std::set<sound::Cue> heard;
    const std::vector<uint64_t> withSound = PlayPark(true, true, &heard);
    const std::vector<uint64_t> without = PlayPark(false, false, nullptr);
    ASSERT_EQ(withSound.size(), 60u);
    EXPECT_EQ(withSound, without);
    for (sound::Cue c : {sound::Cue::Lasso, sound::Cue::Catch, sound::Cue::Drop, sound::Cue::Coin})
        EXPECT_TRUE(heard.count(c)) << "never heard the " << sound::CueName(c);
}

// Under the menu the park stands, and so does the engine: its hum falls to
// rest though the truck's body keeps the speed it had.
TEST(Sound, TheEngineRestsWhileTheMenuHoldsThePark) {
    ResetSocialForTests();
    app::RunOptions o;
    o.level = "content/levels/park.json";
    o.autoplay = true;
    app::Session session;
    std::string err;
    ASSERT_EQ(session.Open(o, {}, &err), 0) << err;
    Runtime& rt = session.runtime();
    sound::Listener listener;
    float engine = 0.f;
    for (int f = 0; f < 20 * 60 && engine < 0.3f; ++f) {
        rt.Frame();
        engine = listener.After(rt).engine;
    }
    ASSERT_GE(engine, 0.3f) << "the bot never got the truck going";
    ASSERT_NE(UIReferences::instance.get(), nullptr);
    UIReferences::instance->GamePlayScreen();
    rt.Frame();
    const sound::Heard h = listener.After(rt);
    EXPECT_TRUE(h.truck);
    EXPECT_EQ(h.engine, 0.f);
}

}  // namespace
}  // namespace pd
