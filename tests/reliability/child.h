// Running the built game as a separate process, for tests that need a real
// process boundary (kills, two runs compared).
#pragma once
#include <string>
#include <vector>

namespace pd::testing {

// The game binary (PADDOCK_GAME, set by the test's ctest entry).
std::string GameBinary();

// Runs `binary` with `args`, waits, and returns its stdout; `status` gets
// the exit code (-1 when it died) and `err`, when given, its stderr.
std::string RunBinary(const std::string& binary, const std::vector<std::string>& args, int* status,
                      std::string* err = nullptr);

// The same with the game binary.
std::string RunGame(const std::vector<std::string>& args, int* status, std::string* err = nullptr);

// The park the autoplay bot plays.
inline const char* kPark = "content/levels/park.json";

}  // namespace pd::testing
