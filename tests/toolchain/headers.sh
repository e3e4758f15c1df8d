#!/usr/bin/env bash
# The headers programs compile against:
#  - every header below include/ and the compiler's own set compiles on its
#    own and with all the others (each twice), as C89, C99, C11, C17 and
#    C++, with -Wall -Wextra -pedantic -Werror;
#  - each row of header_exports.txt is declared by its header, in C and in
#    C++, so that taking the name's address references the exported symbol;
#  - every export of the library named _std_* has a row there;
#  - every function and variable any header declares is exported by the
#    library or by a module of the system layer.
set -uo pipefail
export LC_ALL=C
build="$(cd "$1" && pwd)"; src="$(cd "$2" && pwd)"
zcc="$build/bin/zcc"
table="$src/tests/toolchain/header_exports.txt"
exports="$src/src/exports/zarvo6.exports"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The compiler's headers that the toolchain uses as they are.
compiler_headers=(stddef.h stdarg.h stdbool.h iso646.h stdalign.h stdnoreturn.h)
mapfile -t ours < <(cd "$src/include" && find . -name '*.h' | sed 's|^\./||' | sort)
headers=("${ours[@]}" "${compiler_headers[@]}")
modes=("-x c -std=c89" "-x c -std=c99" "-x c -std=c11" "-x c -std=c17" "-x c++ -std=c++11" "-x c++ -std=c++20")

# ---- Each header alone, and all together ----------------------------------
unit() { for h in "$@"; do echo "#include <$h>"; done; echo "typedef int zarvo_header_test_unit;"; }
compiles() {   # mode file
    # The headers are system headers: their warnings are asked for.
    # shellcheck disable=SC2086
    "$zcc" $1 -Wall -Wextra -pedantic -Werror -Wsystem-headers -fsyntax-only "$2" > "$work/diag" 2>&1
}
for mode in "${modes[@]}"; do
    bad=0
    for h in "${headers[@]}"; do
        unit "$h" > "$work/one.c"
        if ! compiles "$mode" "$work/one.c"; then
            fail "<$h> alone, $mode:"; head -5 "$work/diag" | sed 's/^/    /'; bad=1
        fi
    done
    unit "${headers[@]}" "${headers[@]}" > "$work/all.c"
    if ! compiles "$mode" "$work/all.c"; then
        fail "all headers together, $mode:"; head -5 "$work/diag" | sed 's/^/    /'; bad=1
    fi
    [ $bad -ne 0 ] || passed=$((passed + 1))
done

# ---- The export table's rows are declared with their symbols ---------------
declare -A exported
while read -r sym; do exported["$sym"]=1; done < <(sed 's/#.*//' "$exports" | awk 'NF == 4 { print $3 }')

# Symbols referenced by zref_NAME = &NAME in a unit compiled to assembly:
# "NAME SYMBOL" lines.
referenced() {   # language file
    "$zcc" -x "$1" -S -O0 -w "$2" -o "$work/refs.s" 2> "$work/diag" || return 1
    awk '/^zref_[A-Za-z0-9_]*:/ { n = substr($1, 6); sub(":", "", n); getline; print n, $2 }' "$work/refs.s"
}
refs_unit() {   # header, then names
    local h="$1" n
    shift
    echo "#include <$h>"
    for n in "$@"; do echo "void *zref_$n = (void *)&$n;"; done
}

declare -A rowof
for h in $(sed 's/#.*//' "$table" | awk 'NF { print $1 }' | sort -u); do
    names=(); declare -A want=()
    while read -r th n s; do
        [ "$th" = "$h" ] || continue
        if [ -z "$s" ]; then
            if [ -n "${exported[_std_$n]:-}" ]; then s="_std_$n"; else s="$n"; fi
        fi
        names+=("$n"); want["$n"]="$s"; rowof["$s"]=1
        [ -n "${exported[$s]:-}" ] || fail "<$h> $n: $s is not in the export table"
    done < <(sed 's/#.*//' "$table" | awk 'NF')
    if [ ! -f "$src/include/$h" ]; then
        fail "<$h> of the table does not exist"; unset want; continue
    fi
    for lang in c c++; do
        refs_unit "$h" "${names[@]}" > "$work/refs.c"
        if ! got="$(referenced "$lang" "$work/refs.c")"; then
            fail "<$h> ($lang) does not declare every name of its rows:"; grep error "$work/diag" | head -5 | sed 's/^/    /'
            continue
        fi
        ok=1
        while read -r n s; do
            [ -n "$n" ] || continue
            if [ "${want[$n]}" != "$s" ]; then
                fail "<$h> ($lang) $n binds to $s, not to the export ${want[$n]}"; ok=0
            fi
        done <<< "$got"
        [ $ok -eq 0 ] || passed=$((passed + 1))
    done
    unset want
done

# Every standard function or variable of the library has its header.
for s in "${!exported[@]}"; do
    case "$s" in
        _std_*) [ -n "${rowof[$s]:-}" ] || fail "export $s has no header in header_exports.txt";;
    esac
done

# ---- Headers declare only what exists ------------------------------------
# Functions from the compiler's list of every declaration, variables from
# the headers' extern lines.
declare -A defined
for m in zarvo6 DOSCALLS EXCEPTQ UCONV LIBUNI; do
    while read -r s; do defined["${s%%@*}"]=1; done \
        < <(nm -D --defined-only "$build/lib/$m.dll" | awk '{ print $3 }')
done
unit "${ours[@]}" > "$work/all.c"
"$zcc" -fsyntax-only -aux-info "$work/aux" "$work/all.c" 2> "$work/diag" || fail "listing the declarations failed"
{
    grep -F "/include/" "$work/aux" | sed 's|.*\*/ ||' | grep -v '^static' \
        | awk '{ sub(/ \(.*/, ""); n = $NF; sub(/^\**/, "", n); print n }'
    for h in "${ours[@]}"; do
        grep -E '^extern [^"(]*(;|__asm__)' "$src/include/$h" \
            | sed -E 's/ *(__asm__.*)?;.*$//; s/\[.*$//' | awk '{ print $NF }' | sed 's/^\**//'
    done
} | sort -u > "$work/declared"
{ echo '#include <os2.h>'; echo '#include <os2uni.h>'; unit "${ours[@]}"
  while read -r n; do echo "void *zref_$n = (void *)&$n;"; done < "$work/declared"; } > "$work/decl.c"
missing=0
if got="$(referenced c "$work/decl.c")"; then
    while read -r n s; do
        [ -n "$n" ] || continue
        if [ -z "${defined[$s]:-}" ] && ! grep -q "^$s:" "$work/refs.s"; then
            fail "a header declares $n ($s), which no module of the toolchain defines"; missing=1
        fi
    done <<< "$got"
    [ $missing -ne 0 ] || passed=$((passed + 1))
else
    fail "the unit naming every declaration does not compile:"; grep error "$work/diag" | head -5 | sed 's/^/    /'
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
