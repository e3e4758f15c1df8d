#!/usr/bin/env bash
# The host library's largest errors in ulps over the build's accuracy
# vectors (for docs/math-accuracy.md): "NAME TYPE all |x|<=2^8".
#   bench/math/ulps.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
gcc -m32 -O2 -DVEC_DIR="\"$build/tests/math/vectors\"" "$here/ulps.c" -o "$tmp/ulps" -lm
"$tmp/ulps"
# The complex functions: "NAME TYPE re-max im-max".
gcc -m32 -O2 -DVEC_DIR="\"$build/tests/math/vectors\"" "$here/culps.c" -o "$tmp/culps" -lm
"$tmp/culps"
