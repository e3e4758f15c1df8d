#!/usr/bin/env bash
# The library binds only to the system layer's modules: every undefined
# symbol of zarvo6.dll resolves into one of them, none into the host's C
# library, and it needs no other module.
set -euo pipefail
build="$1"
lib="$build/lib/zarvo6.dll"
fail=0
for m in $(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$m" in
        DOSCALLS.dll|EXCEPTQ.dll) ;;
        *) echo "FAIL: zarvo6.dll needs $m, which is no module of the system layer"; fail=1;;
    esac
done
layer_defs=$(for m in DOSCALLS EXCEPTQ; do
    nm -D --defined-only "$build/lib/$m.dll" | awk -v m="$m" '{ sub(/@.*/, "", $3); print $3 }'
done | sort -u)
undef=$(nm -D --undefined-only "$lib" | awk '{ print $2 }')
count=0
for s in $undef; do
    name="${s%%@*}"
    count=$((count + 1))
    case "$s" in
        *@GLIBC*|*@GCC*) echo "FAIL: $s binds to the host's libraries"; fail=1; continue;;
    esac
    if ! grep -qx -- "$name" <<<"$layer_defs"; then
        echo "FAIL: $s is defined by no module of the system layer"
        fail=1
    fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no undefined symbols at all: the check saw nothing"; fail=1; }
if [ $fail -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $fail
