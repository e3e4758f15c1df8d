#!/bin/bash
# The library's floating-point arithmetic is all x87: no SSE or AVX
# arithmetic, comparison or conversion instruction on scalar or packed
# floating values anywhere in it (moves of vector registers, which the string
# primitives use, and MXCSR loads and stores are not arithmetic).
#   x87_only.sh BUILD_DIR SOURCE_DIR
set -u
lib="$1/lib/zarvo6.dll"
found="$(objdump -d --no-show-raw-insn "$lib" | awk '{print $2}' \
    | grep -E '^v?(add|sub|mul|div|sqrt|min|max|cmp[a-z]*|comi|ucomi|round|rcp|rsqrt|hadd|hsub|dp|fmadd[0-9]*|fmsub[0-9]*)(ss|sd|ps|pd)$|^v?cvt[a-z0-9]*(ss|sd|ps|pd|si)[a-z0-9]*$' \
    | sort | uniq -c)"
if [ -n "$found" ]; then
    echo "FAIL floating-point instructions other than x87 in $lib:"
    echo "$found"
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
