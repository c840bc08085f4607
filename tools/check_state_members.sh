#!/usr/bin/env bash
# Every data member of a registered game type is game state unless it says
# otherwise: it is registered in the type's PD_COMPONENT / PD_ASSET block
# (t.Field, t.State or t.Static), or listed with a reason in the allow-list.
# C++ cannot list a class's members, so this reads the headers.
#
#   tools/check_state_members.sh [--allow FILE] ROOT [FOLDER...]
#
# FOLDERs (relative to ROOT) default to the game's folders; the allow-list
# defaults to ROOT/tools/unhashed_members.txt, one "Class::member  reason" a
# line. Exits 1 naming each member that is neither, and each allow-list line
# that has no reason or no longer matches an unregistered member.
set -euo pipefail

allow=""
if [[ "${1:-}" == "--allow" ]]; then
    allow="$2"
    shift 2
fi
root="${1:?usage: check_state_members.sh [--allow FILE] ROOT [FOLDER...]}"
shift
folders=("$@")
if ((${#folders[@]} == 0)); then
    folders=(core player dinos stations production customers staff coins tutorial flow scene_helpers)
fi
allowname="${allow:-tools/unhashed_members.txt}"
[[ -n "$allow" ]] && allow="$(realpath -m "$allow")"
cd "$root"
allow="${allow:-tools/unhashed_members.txt}"

sources=()
headers=()
for f in "${folders[@]}"; do
    [[ -d "$f" ]] || continue
    while IFS= read -r file; do sources+=("$file"); done < <(find "$f" -name '*.cpp' | LC_ALL=C sort)
    while IFS= read -r file; do headers+=("$file"); done < <(find "$f" -name '*.h' | LC_ALL=C sort)
done
if ((${#headers[@]} == 0)); then
    echo "check_state_members: no headers under ${folders[*]} in $root" >&2
    exit 1
fi

# Registered types, and every "Class::member" a registration names.
types=$(cat /dev/null "${sources[@]}" | grep -oE 'PD_(COMPONENT|ASSET)\([A-Za-z_][A-Za-z0-9_]*' |
    sed -E 's/^PD_(COMPONENT|ASSET)\(//' | LC_ALL=C sort -u | tr '\n' ' ')
named=$(cat /dev/null "${sources[@]}" | grep -oE '&[A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*' |
    sed 's/^&//' | LC_ALL=C sort -u | tr '\n' ' ')
allowed=""
[[ -f "$allow" ]] && allowed="$allow"

awk -v q="'" -v types="$types" -v named="$named" -v allowfile="$allowed" -v allowname="$allowname" '
function trim(s) { sub(/^[ \t\r\n]+/, "", s); sub(/[ \t\r\n]+$/, "", s); return s }
# The names a member declaration declares ("std::vector<A> a, b{}" -> a b).
function declared(stmt, out,    n, i, c, d, part, parts, k, name) {
    n = 0; d = 0; part = ""
    for (i = 1; i <= length(stmt); i++) {
        c = substr(stmt, i, 1)
        if (c == "<" || c == "(" || c == "[" || c == "{") d++
        else if (c == ">" || c == ")" || c == "]" || c == "}") d--
        if (c == "," && d == 0) { parts[++n] = part; part = "" } else part = part c
    }
    parts[++n] = part
    k = 0
    for (i = 1; i <= n; i++) {
        part = parts[i]
        sub(/=.*$/, "", part)          # "= value"
        sub(/\{[^{}]*\}[ \t]*$/, "", part)  # "{value}"
        sub(/\[[^]]*\][ \t]*$/, "", part)   # "[N]"
        part = trim(part)
        if (match(part, /[A-Za-z_][A-Za-z0-9_]*$/)) out[++k] = substr(part, RSTART, RLENGTH)
    }
    return k
}
# A declaration whose first "(" outside template brackets comes before any
# initializer declares a function (or is a macro such as PD_REGISTRY_FRIEND).
function isFunction(s,    i, c, d) {
    if (s ~ /(^|[^A-Za-z0-9_])operator([^A-Za-z0-9_]|$)/) return 1
    d = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "<") d++
        else if (c == ">") { if (d > 0) d-- }
        else if (d == 0 && (c == "=" || c == "{")) return 0
        else if (d == 0 && c == "(") return 1
    }
    return 0
}
function member(stmt, line,    s, names, k, i, key) {
    s = trim(stmt)
    if (s == "" || s ~ /^(friend|using|typedef|template|enum|static_assert)[ \t]/) return
    if (s ~ /^((static|inline)[ \t]+)*(constexpr|const)[ \t]/) return  # constants
    if (isFunction(s)) return
    if (s ~ /^(struct|class|union)[ \t]/ && s !~ /\}[ \t]*[A-Za-z_]/) return  # a nested type only
    if (s ~ /^(struct|class|union)[ \t]/) sub(/^.*\}/, "", s)        # a nested type with a member
    sub(/^((static|inline|mutable)[ \t]+)+/, "", s)
    k = declared(s, names)
    for (i = 1; i <= k; i++) {
        key = cls "::" names[i]
        found[key] = FILENAME ":" line
        if (key in isNamed) continue
        if (key in allowReason) { used[key] = 1; continue }
        printf "%s:%d: %s is neither registered (t.Field, t.State or t.Static) nor in %s with a reason\n",
            FILENAME, line, key, allowname
        bad++
    }
}
BEGIN {
    n = split(types, t, " "); for (i = 1; i <= n; i++) isType[t[i]] = 1
    n = split(named, t, " "); for (i = 1; i <= n; i++) isNamed[t[i]] = 1
    if (allowfile != "") {
        ln = 0
        while ((getline l < allowfile) > 0) {
            ln++
            sub(/#.*/, "", l); l = trim(l)
            if (l == "") continue
            key = l; sub(/[ \t].*$/, "", key)
            reason = l; sub(/^[^ \t]+/, "", reason); reason = trim(reason)
            if (reason == "") { printf "%s:%d: %s has no reason\n", allowname, ln, key; bad++ }
            allowReason[key] = reason; allowLine[key] = ln
        }
    }
    depth = 0; cls = ""; pending = ""
    charLiteral = q "([^" q "\\\\]|\\\\.)*" q
}
FNR == 1 { depth = 0; cls = ""; pending = ""; incomment = 0 }
{
    line = $0
    # Comments and string contents go; braces inside them must not count.
    if (incomment) { if (index(line, "*/")) { sub(/^.*\*\//, "", line); incomment = 0 } else next }
    gsub(/\/\*[^*]*\*\//, "", line)
    if (index(line, "/*")) { sub(/\/\*.*$/, "", line); incomment = 1 }
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    gsub(charLiteral, "0", line)
    sub(/\/\/.*$/, "", line)
    if (cls == "" && match(line, /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*/)) {
        name = substr(line, RSTART, RLENGTH); sub(/^[ \t]*(class|struct)[ \t]+/, "", name)
        if ((name in isType) && line !~ /;[ \t]*$/) pending = name
    }
    for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "{") {
            depth++
            if (pending != "") { cls = pending; pending = ""; body = depth; stmt = ""; continue }
            if (cls != "" && depth == body + 1) stmt = stmt "{"
            continue
        }
        if (c == "}") {
            if (cls != "" && depth == body) { cls = ""; depth--; continue }
            depth--
            if (cls != "" && depth == body) {
                stmt = stmt "}"
                pre = stmt; sub(/\{.*$/, "", pre)
                if (isFunction(pre)) stmt = ""   # an inline function body ended
            }
            continue
        }
        if (cls == "" || depth != body) continue
        if (c == ";") { member(stmt, stmtLine); stmt = ""; continue }
        if (c == ":" && trim(stmt) ~ /^(public|private|protected)$/) { stmt = ""; continue }
        if (trim(stmt) == "" && c !~ /[ \t]/) stmtLine = FNR
        stmt = stmt c
    }
    if (cls != "" && depth == body) stmt = stmt " "
}
END {
    for (key in allowReason)
        if (!(key in used)) {
            printf "%s:%d: %s is listed but is %s\n", allowname, allowLine[key], key,
                (key in found) ? "registered: drop the line" : "not a member of a registered type any more"
            bad++
        }
    if (bad) exit 1
}
' "${headers[@]}"
