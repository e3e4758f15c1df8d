#!/usr/bin/env bash
# The library exports exactly its export table (plus the compiler's runtime
# support it passes on): every row is defined with its kind, and nothing
# else is exported.
set -euo pipefail
build="$1"; src="$2"
lib="$build/lib/zarvo6.dll"
table="$src/src/exports/zarvo6.exports"
extra="$src/src/exports/libgcc.syms"
fail=0; passed=0
declare -A kind
while read -r sym type; do
    kind["${sym%%@*}"]="$type"
done < <(nm -D --defined-only "$lib" | awk '{ print $3, $2 }')
declare -A listed
while read -r ord exp sym k; do
    listed["$sym"]=1
    t="${kind[$sym]:-}"
    case "$k:$t" in
        code:T|code:t|code:W|code:i) passed=$((passed + 1));;
        data:D|data:d|data:B|data:b|data:R|data:r|data:V|data:A) passed=$((passed + 1));;
        *) echo "FAIL: row $ord $exp: $sym is ${t:-not defined} in the library, the table says $k"; fail=1;;
    esac
done < <(sed 's/#.*//' "$table" | awk 'NF == 4')
while read -r s; do listed["$s"]=1; done < <(sed 's/#.*//' "$extra" | awk 'NF')
listed["__os2_exports"]=1
listed["ZARVO6"]=1
# Absolute symbols of the layer that the library refers to (the selectors of
# the information segments) are copied into its symbol table by the linker
# with their values; they are the layer's, not exports of the library.
# (Read once: grep -q ending a pipe early would fail nm under pipefail.)
layer_syms=$(nm -D --defined-only "$build/lib/DOSCALLS.dll")
while read -r value type sym; do
    [ "$type" = A ] || continue
    if grep -q "^$value A $sym@" <<< "$layer_syms"; then
        listed["$sym"]=1
    fi
done < <(nm -D --defined-only "$lib")
for s in "${!kind[@]}"; do
    if [ -z "${listed[$s]:-}" ]; then
        echo "FAIL: $s is exported but not in the export table"
        fail=1
    fi
done
for s in $(sed 's/#.*//' "$extra" | awk 'NF'); do
    [ -n "${kind[$s]:-}" ] || { echo "FAIL: compiler runtime symbol $s is not exported"; fail=1; }
done
if [ $fail -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $fail
