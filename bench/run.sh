#!/usr/bin/env bash
# Builds each benchmark against this library (zcc) and against the host's C
# library (gcc -m32), runs both and prints the times side by side with the
# ratio ours / host (below 1.00 is faster than the host).  A benchmark
# prints lines "case nanoseconds".
#   bench/run.sh [build-dir]      (BENCH_RUNS=n: runs of each, default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"

benches=(
    sort/qsortbench.c
    conv/strtolbench.c
    conv/gcvtbench.c
    conv/strtodbench.c
    malloc/mallocbench.c
    math/mathbench.c
    socket/selectbench.c
    time/timebench.c
    process/sigbench.c
    process/spawnbench.c
    process/spawngapbench.c
    process/sysvbench.c
    process/forkbench.c
    stdio/stdiobench.c
    stdio/formatbench.c
    locale/mbbench.c
    locale/iconvbench.c
    db/dbbench.c
    crypt/cryptbench.c
    regex/regexbench.c
)
# Extra zcc options of a benchmark.
declare -A zccopts=([malloc/mallocbench.c]=-Zhigh-mem [math/mathbench.c]=-Zhigh-mem [process/forkbench.c]=-Zhigh-mem)
# Extra host options: the classic db(3) peer exists only as a 64-bit library;
# crypt's peer is the host's i386 crypt library.
declare -A hostopts=([db/dbbench.c]="-m64 -ldl" [crypt/cryptbench.c]=-lcrypt)

tmp="$(mktemp -d)"
# The benchmarks run in a directory of their own, on tmpfs when there is
# one: the files they make (the databases') measure the system's copies,
# not a disk's writeback.
base=${TMPDIR:-/tmp}
if [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    base=/dev/shm
fi
work="$(mktemp -d "$base/zarvo6-bench-XXXXXX")"
trap 'rm -rf "$tmp" "$work"' EXIT
cd "$work"
# Each benchmark runs several times, the two builds in turn, which goes
# first swapping each round; the medians are printed, since single runs
# move a lot on a shared machine.
runs="${BENCH_RUNS:-5}"
for src in "${benches[@]}"; do
    name="$(basename "$src" .c)"
    "$build/bin/zcc" -O2 ${zccopts[$src]:-} "$here/$src" -o "$tmp/$name.exe"
    gcc -m32 -O2 -fshort-wchar "$here/$src" -o "$tmp/$name.host" -lpthread -lm ${hostopts[$src]:-}
    : > "$tmp/$name.all"
    for ((i = 0; i < runs; i++)); do
        if ((i % 2)); then
            "$tmp/$name.host" > "$tmp/$name.theirs"
            "$build/bin/zrun" "$tmp/$name.exe" > "$tmp/$name.ours"
        else
            "$build/bin/zrun" "$tmp/$name.exe" > "$tmp/$name.ours"
            "$tmp/$name.host" > "$tmp/$name.theirs"
        fi
        paste -d ' ' "$tmp/$name.ours" "$tmp/$name.theirs" | awk '{ print $1, $2, $4 }' >> "$tmp/$name.all"
    done
    echo "== $name (median of $runs runs)"
    printf '%-22s %14s %14s %7s\n' case "ours ms" "host ms" ratio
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
            printf "%-22s %14.3f %14.3f %7.2f\n", order[k], o / 1e6, h / 1e6, (h > 0 ? o / h : 0)
        }
    }' "$tmp/$name.all"
done
