#!/usr/bin/env bash
# Checks the folder order of docs/architecture.md ("## Folder order", the first
# line of its first code block, lowest first): a folder's files include only
# their own folder and earlier ones, and none of the repository's other
# folders (render/, app/, tests/, ...). Prints every offending include as
# FILE:LINE and exits 1; exits 2 when the order cannot be read.
#   tools/check_folder_order.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
doc=$root/docs/architecture.md
[[ -f $doc ]] || { echo "folder order: no $doc" >&2; exit 2; }

order=$(awk '/^## Folder order/ { in_section = 1; next }
             in_section && /^## / { exit }
             in_section && /^```/ { if (in_block) exit; in_block = 1; next }
             in_block { print; exit }' "$doc")
read -r -a folders <<< "$order"
(( ${#folders[@]} > 0 )) || { echo "folder order: no order under '## Folder order' in $doc" >&2; exit 2; }

declare -A rank=()
for i in "${!folders[@]}"; do
    f=${folders[$i]}
    [[ -d $root/$f ]] || { echo "folder order: $f is in the order but not in the repository" >&2; exit 2; }
    rank[$f]=$i
done

bad=0
for f in "${folders[@]}"; do
    while IFS= read -r -d '' file; do
        rel=${file#"$root"/}
        # Each quoted include naming a folder: "LINE TARGET".
        while read -r line target; do
            [[ -z $line ]] && continue
            [[ $target == "$f" ]] && continue
            if [[ -n ${rank[$target]+x} ]]; then
                (( rank[$target] < rank[$f] )) && continue
                echo "$rel:$line: $f/ includes $target/, which comes after it in the folder order"
            elif [[ -d $root/$target ]]; then
                echo "$rel:$line: $f/ includes $target/, which is outside the folder order"
            else
                continue  # a library's own folder
            fi
            bad=1
        done < <(awk '{ if (match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"\/]+\//)) {
                          s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/\/$/, "", s)
                          print FNR, s } }' "$file")
    done < <(find "$root/$f" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
if (( bad )); then
    echo "folder order: see docs/architecture.md, \"Folder order\"" >&2
    exit 1
fi
echo "folder order: ${folders[*]}: every include goes to an earlier folder"
