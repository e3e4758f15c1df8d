#!/usr/bin/env bash
# Builds the descriptor benchmark against this library and the host's, runs both in turn on files
# in a fresh directory (on tmpfs when there is one: the system's copies, not a disk, are measured)
# and prints the median times with their ratio (ours / host).  ZRUN_OPTS are given to zrun
# (--knob fs.nowatch=1: the layer keeps no watches of the directories).
#   bench/io/run.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-5}"
base=${TMPDIR:-/tmp}
if [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    base=/dev/shm
fi
tmp="$(mktemp -d "$base/zarvo6-iobench-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/zcc" -O2 "$here/iobench.c" -o "$tmp/ours.exe"
gcc -m32 -O2 "$here/iobench.c" -o "$tmp/host"
mkdir "$tmp/ours" "$tmp/host.d"
# Both on one processor, so that they meet the same caches and the same neighbours.
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "$(( $(nproc) - 1 ))")
fi
for ((i = 0; i < runs; i++)); do
    "${pin[@]}" "$build/bin/zrun" ${ZRUN_OPTS:-} "$tmp/ours.exe" "$tmp/ours" > "$tmp/ours.$i"
    "${pin[@]}" "$tmp/host" "$tmp/host.d" > "$tmp/host.$i"
    paste -d ' ' "$tmp/ours.$i" "$tmp/host.$i" | awk '{ print $1, $2, $4 }' >> "$tmp/all"
done
printf '%-20s %12s %12s %7s   (median of %d runs; 1MB: 256 blocks, 1B: 1,048,576 calls)\n' case "ours ms" \
    "host ms" ratio "$runs"
awk '
function median(s,    a, n, i, j, t) {
    n = split(s, a, " ")
    for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
    if (!($1 in ours)) order[++c] = $1
    ours[$1] = ours[$1] " " $2; host[$1] = host[$1] " " $3
}
END {
    for (k = 1; k <= c; k++) {
        o = median(ours[order[k]]); h = median(host[order[k]])
        printf "%-20s %12.3f %12.3f %7.2f\n", order[k], o / 1e6, h / 1e6, (h > 0 ? o / h : 0)
    }
}' "$tmp/all"
