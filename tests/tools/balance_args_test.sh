#!/usr/bin/env bash
# ./paddock balance refuses a bad --seeds or --minutes with one line and exit 2,
# before it builds or runs anything.
set -uo pipefail
root="${1:?usage: balance_args_test.sh ROOT}"
fail=0
while read -r args; do
    err="$(cd "$root" && ./paddock balance $args 2>&1 >/dev/null)"
    rc=$?
    lines="$(printf '%s\n' "$err" | grep -c .)"
    if [[ $rc -ne 2 || $lines -ne 1 ]]; then
        echo "balance $args: exit $rc, $lines lines: $err"
        fail=1
    fi
done <<'CASES'
--seeds 0
--seeds -3
--seeds x
--seeds 2.5
--seeds 1001
--seeds
--minutes 0
--minutes 1e3
--minutes 1441
--minutes ''
--seeds 4 --minutes ten
--frobnicate
CASES
exit $fail
