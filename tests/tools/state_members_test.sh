#!/usr/bin/env bash
# The data member check: the repository passes; a small pen with one member of
# each kind fails, naming each fault once and nothing else.
set -uo pipefail
root=${1:?repository root}
check=$root/tools/check_state_members.sh
fixture=$root/tests/fixtures/state_members
fail=0

if ! out=$(bash "$check" "$root" 2>&1); then
    echo "the repository has unregistered members:"; echo "$out"; fail=1
fi

out=$(cd "$fixture" && bash "$check" --allow allow.txt . pens 2>&1); rc=$?
if [[ $rc != 1 || $(LC_ALL=C sort <<< "$out") != $(LC_ALL=C sort "$fixture/expected.txt") ]]; then
    echo "fixture: exit $rc (want 1), output:"; echo "$out"; echo "want:"; cat "$fixture/expected.txt"; fail=1
fi
exit $fail
