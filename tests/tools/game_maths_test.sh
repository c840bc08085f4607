#!/usr/bin/env bash
# The game maths check: the repository passes; a small tree fails, naming each
# library call in game code as FILE:LINE and nothing in comments, strings,
# members, drawing or the game's own maths file.
set -uo pipefail
root=${1:?repository root}
check=$root/tools/check_game_maths.sh
fixture=$root/tests/fixtures/game_maths
fail=0

if ! out=$(bash "$check" "$root" 2>&1); then
    echo "the repository's game code calls library maths:"; echo "$out"; fail=1
fi

out=$(bash "$check" "$fixture" 2>/dev/null); rc=$?
why=": game state must use pd::gm:: (platform/gmath.h), the same on every build"
expected="game/spin.cpp:5: std::sin$why
game/spin.cpp:5: sinf$why
game/spin.cpp:6: ::atan2$why
game/spin.cpp:8: glm::angleAxis$why
game/spin.cpp:10: glm::pow$why
game/spin.cpp:10: powl$why"
if [[ $rc != 1 || $out != "$expected" ]]; then
    echo "fixture: exit $rc (want 1), output:"; echo "$out"; echo "want:"; echo "$expected"; fail=1
fi

if (( fail )); then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
