// Running the built game as a separate process, for tests that need a real
// process boundary (kills, two runs compared).
#pragma once
#include <string>
#include <vector>

namespace pd::testing {

// The game binary (PADDOCK_GAME, set by the test's ctest entry).
std::string GameBinary();

// Runs the game with `args`, waits, and returns its stdout; `status` gets the
// exit code (-1 when it died).
std::string RunGame(const std::vector<std::string>& args, int* status);

// The repository's small autoplay scene.
inline const char* kYard = "tests/fixtures/bot/yard.json";

}  // namespace pd::testing
