#!/usr/bin/env bash
# Checks that game code calls none of the C library's transcendental functions
# (sin, cos, tan, their inverses, exp, log, pow and the rest, as std::, C or
# glm calls, float and long double forms too) nor the glm helpers built on
# them: those differ between the native and the browser build in their last
# bits, and the game must play the same game on both. Game code uses pd::gm::
# (platform/gmath.h); sqrt, fmod, floor and the like are exact everywhere and
# allowed. Drawing and the front ends may use any maths: render/, app/,
# bench/, tests/ and fuzz/ are not checked, nor platform/gmath.* itself.
# Prints every call as FILE:LINE and exits 1.
#   tools/check_game_maths.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
skip=" render app bench tests fuzz build node_modules "
exempt=" platform/gmath.h platform/gmath.cpp "

names='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma|sincos'
glm_names='angleAxis|slerp|perspective[A-Za-z_]*|rotate|eulerAngles|eulerAngle[XYZ]+|yaw|pitch|roll|angle|orientedAngle'

files=()
for dir in "$root"/*/; do
    d=$(basename "$dir")
    [[ $skip == *" $d "* ]] && continue
    while IFS= read -r -d '' f; do
        rel=${f#"$root"/}
        [[ $exempt == *" $rel "* ]] && continue
        files+=("$f")
    done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done

bad=0
if (( ${#files[@]} > 0 )); then
    # Comments, strings and character literals are blanked first, so only code is matched.
    out=$(awk -v root="$root/" -v names="$names" -v glmnames="$glm_names" '
        FNR == 1 { block = 0; file = substr(FILENAME, length(root) + 1) }
        {
            line = $0; code = ""
            while (line != "") {
                if (block) {
                    e = index(line, "*/")
                    if (!e) { line = ""; break }
                    line = substr(line, e + 2); block = 0; continue
                }
                if (match(line, /\/\*|\/\/|"|\x27/) == 0) { code = code line; break }
                code = code substr(line, 1, RSTART - 1)
                tok = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
                if (tok == "//") break
                if (tok == "/*") { block = 1; continue }
                # a string or character literal: skip to its closing quote
                while (line != "" && substr(line, 1, 1) != tok) {
                    line = substr(line, (substr(line, 1, 1) == "\\") ? 3 : 2)
                }
                line = substr(line, 2); code = code " "
            }
            rest = code
            while (match(rest, "(^|[^A-Za-z0-9_.>:])((std|glm)?::)?(" names ")[fl]?[ \t]*\\(")) {
                call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
                sub(/^[^A-Za-z:]/, "", call); sub(/[ \t]*\($/, "", call)
                print file ":" FNR ": " call
            }
            rest = code
            while (match(rest, "glm::(" glmnames ")[ \t]*[(<]")) {
                call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
                sub(/[ \t]*[(<]$/, "", call)
                print file ":" FNR ": " call
            }
        }' "${files[@]}")
    if [[ -n $out ]]; then
        sed 's/$/: game state must use pd::gm:: (platform\/gmath.h), the same on every build/' <<< "$out"
        bad=1
    fi
fi
if (( bad )); then
    echo "game maths: std:: and C transcendental maths differ between the native and the browser build;" \
         "call pd::gm:: instead (drawing in render/ may keep std::)" >&2
    exit 1
fi
echo "game maths: ${#files[@]} files outside render/, app/, bench/, tests/ and fuzz/ call no library transcendental maths"
