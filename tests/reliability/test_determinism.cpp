// Two processes with the same seed and the autoplay bot produce the same
// hash every simulated second; another seed does not; a recording of the
// bot's run replays exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/reliability/child.h"

namespace pd::testing {
namespace {

std::string Hashes(const std::string& seed, int* status) {
    return RunGame({"sim", "--level", kYard, "--autoplay", "--seconds", "90", "--seed", seed, "--hash"}, status);
}

TEST(Determinism, SameSeedSameHashesInTwoProcessesOtherSeedDiffers) {
    int a = 0, b = 0, c = 0;
    std::string first = Hashes("7", &a), second = Hashes("7", &b), other = Hashes("8", &c);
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
    RunGame({"sim", "--level", kYard, "--autoplay", "--seconds", "60", "--seed", "3", "--record", file}, &status);
    ASSERT_EQ(status, 0);
    RunGame({"sim", "--input", file, "--verify", "--seconds", "60"}, &status);
    EXPECT_EQ(status, 0) << "the replay differs (exit 3) or failed";
    std::remove(file.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace pd::testing
