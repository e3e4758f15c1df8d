#!/usr/bin/env bash
# Builds the string benchmark against this library and against the host's
# C library, runs both, and prints the times side by side with their ratio
# (ours / host: below 1.00 is faster than the host).
#   bench/str/run.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/zcc" -O2 -fno-builtin "$here/strbench.c" -o "$tmp/ours.exe"
gcc -m32 -O2 -fno-builtin "$here/strbench.c" -o "$tmp/host"
"$build/bin/zrun" "$tmp/ours.exe" > "$tmp/ours.txt"
"$tmp/host" > "$tmp/host.txt"
printf '%-8s %8s %12s %12s %7s\n' function bytes "ours ns" "host ns" ratio
paste "$tmp/ours.txt" "$tmp/host.txt" | awk '{
    printf "%-8s %8s %12.2f %12.2f %7.2f\n", $1, $2, $3 / 100, $6 / 100, ($6 > 0 ? $3 / $6 : 0) }'
