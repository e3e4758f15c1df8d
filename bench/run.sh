#!/usr/bin/env bash
# Builds each benchmark against this library (zcc) and against the host's C
# library (gcc -m32), runs both and prints the times side by side with the
# ratio ours / host (below 1.00 is faster than the host).  A benchmark
# prints lines "case nanoseconds".
#   bench/run.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"

benches=(
    sort/qsortbench.c
    conv/strtolbench.c
    malloc/mallocbench.c
)
# Extra zcc options of a benchmark.
declare -A zccopts=([malloc/mallocbench.c]=-Zhigh-mem)

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for src in "${benches[@]}"; do
    name="$(basename "$src" .c)"
    "$build/bin/zcc" -O2 ${zccopts[$src]:-} "$here/$src" -o "$tmp/$name.exe"
    gcc -m32 -O2 -fshort-wchar "$here/$src" -o "$tmp/$name.host" -lpthread
    "$build/bin/zrun" "$tmp/$name.exe" > "$tmp/$name.ours"
    "$tmp/$name.host" > "$tmp/$name.theirs"
    echo "== $name"
    printf '%-22s %14s %14s %7s\n' case "ours ms" "host ms" ratio
    paste -d ' ' "$tmp/$name.ours" "$tmp/$name.theirs" | awk '{
        printf "%-22s %14.3f %14.3f %7.2f\n", $1, $2 / 1e6, $4 / 1e6, ($4 > 0 ? $2 / $4 : 0) }'
done
