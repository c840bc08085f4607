#!/usr/bin/env bash
# The folder order check: the repository passes; a small tree with an include
# of a later folder and one of a folder outside the order fails, naming each
# offending line and nothing else.
set -uo pipefail
root=${1:?repository root}
check=$root/tools/check_folder_order.sh
fixture=$root/tests/fixtures/folder_order
fail=0

if ! out=$(bash "$check" "$root" 2>&1); then
    echo "the repository breaks its folder order:"; echo "$out"; fail=1
fi

out=$(bash "$check" "$fixture" 2>&1); rc=$?
expected="high/later.h:3: high/ includes render/, which is outside the folder order
low/wrong.cpp:3: low/ includes high/, which comes after it in the folder order
folder order: see docs/architecture.md, \"Folder order\""
if [[ $rc != 1 || $(sort <<< "$out") != $(sort <<< "$expected") ]]; then
    echo "fixture: exit $rc (want 1), output:"; echo "$out"; echo "want:"; echo "$expected"; fail=1
fi

# An order naming a folder that is not there is an error, not a pass.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/docs" "$tmp/low"
printf '## Folder order\n\n```\nlow gone\n```\n' > "$tmp/docs/architecture.md"
bash "$check" "$tmp" > /dev/null 2>&1; rc=$?
[[ $rc == 2 ]] || { echo "missing folder: exit $rc (want 2)"; fail=1; }

if (( fail )); then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
