// Two processes with the same seed and the autoplay bot in the park produce
// the same hash every simulated second; another seed does not; a recording
// of the bot's run replays exactly; and the release build plays the same
// game as this one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

std::vector<std::string> HashRun(const std::string& seed) {
    return {"sim", "--level", kPark, "--autoplay", "--seconds", "90", "--seed", seed, "--hash"};
}

TEST(Determinism, SameSeedSameHashesInTwoProcessesOtherSeedDiffers) {
    int a = 0, b = 0, c = 0;
    std::string first = RunGame(HashRun("7"), &a), second = RunGame(HashRun("7"), &b),
                other = RunGame(HashRun("8"), &c);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 0);
    ASSERT_EQ(c, 0);
    ASSERT_NE(first.find("{\"t\": 90,"), std::string::npos) << first;
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

TEST(Determinism, AnAutoplayRecordingReplaysWithVerify) {
    char dir[] = "/tmp/paddock-replay-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/run.json";
    int status = 0;
    RunGame({"sim", "--level", kPark, "--autoplay", "--seconds", "60", "--seed", "3", "--record", file}, &status);
    ASSERT_EQ(status, 0);
    RunGame({"sim", "--input", file, "--verify", "--seconds", "60"}, &status);
    EXPECT_EQ(status, 0) << "the replay differs (exit 3) or failed";
    std::remove(file.c_str());
    rmdir(dir);
}

// Optimisation must not change the game: the release binary (named by
// PADDOCK_RELEASE_GAME) against this build, same seed, same hashes.
TEST(Determinism, TheReleaseBuildPlaysTheSameGame) {
    const char* release = std::getenv("PADDOCK_RELEASE_GAME");
    if (!release || !*release)
        GTEST_SKIP() << "set PADDOCK_RELEASE_GAME to a release paddock-game (e.g. build/release/paddock-game) "
                        "to compare it with this build";
    for (const char* seed : {"2", "5"}) {
        int a = 0, b = 0;
        const std::string mine = RunGame(HashRun(seed), &a), theirs = RunBinary(release, HashRun(seed), &b);
        ASSERT_EQ(a, 0) << seed;
        ASSERT_EQ(b, 0) << "could not run " << release;
        ASSERT_NE(mine.find("{\"t\": 90,"), std::string::npos) << mine;
        EXPECT_EQ(mine, theirs) << "seed " << seed;
    }
}

}  // namespace
}  // namespace pd::testing
