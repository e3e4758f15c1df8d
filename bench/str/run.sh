#!/usr/bin/env bash
# Builds the string benchmark against this library and against the host's
# C library, runs both several times in turn, and prints per function and
# size the median times and the median of the ratios of the runs (ours /
# host: below 1.00 is faster than the host).  Single runs move a lot on a
# shared machine, the clock with the load of the other processors: the two
# builds of a run are timed right after each other, so their ratio holds
# where the times themselves do not.
#   bench/str/run.sh [build-dir] [runs] [function [bytes]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-5}"
only=("${@:3}")
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/zcc" -O2 -fno-builtin "$here/strbench.c" -o "$tmp/ours.exe"
gcc -m32 -O2 -fno-builtin "$here/strbench.c" -o "$tmp/host"
# Both run on the same processor, one after the other, so that they meet
# the same caches and clock: BENCH_CPU, or else the one of this process's
# processors that was idlest over a short look (other benchmarks may hold
# one of them).
pin=()
if command -v taskset >/dev/null; then
    cpu="${BENCH_CPU:-}"
    if [ -z "$cpu" ]; then
        allowed="$(taskset -cp $$ | sed 's/.*: //')"
        before="$(grep '^cpu[0-9]' /proc/stat)"
        sleep 0.5
        cpu="$(paste <(echo "$before") <(grep '^cpu[0-9]' /proc/stat) | awk -v allowed="$allowed" '
            BEGIN {
                n = split(allowed, r, ",")
                for (i = 1; i <= n; i++) {
                    if (split(r[i], b, "-") == 1) b[2] = b[1]
                    for (c = b[1]; c <= b[2]; c++) ok[c] = 1
                }
            }
            {
                c = substr($1, 4) + 0
                if (!(c in ok)) next
                busy = ($13 + $14 + $15) - ($2 + $3 + $4)
                if (best == "" || busy <= least) { best = c; least = busy }
            }
            END { print best }')"
    fi
    pin=(taskset -c "$cpu")
fi
# Each function is timed by both builds in turn, several times, so that
# the two meet the same load on a shared machine.
if ((${#only[@]})); then
    fns=("${only[0]}")
else
    mapfile -t fns < <("$tmp/host" -l)
fi
for ((i = 0; i < runs; i++)); do
    for fn in "${fns[@]}"; do
        "${pin[@]}" "$build/bin/zrun" "$tmp/ours.exe" "$fn" "${only[@]:1}" > "$tmp/ours"
        "${pin[@]}" "$tmp/host" "$fn" "${only[@]:1}" > "$tmp/host.out"
        paste "$tmp/ours" "$tmp/host.out" | awk '{ print $1, $2, $3, $6 }' >> "$tmp/all"
    done
done
printf '%-12s %8s %12s %12s %7s   (median of %d runs)\n' function bytes "ours ns" "host ns" ratio "$runs"
awk '
function median(s,    a, n, i, j, t) {
    n = split(s, a, " ")
    for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
    k = $1 " " $2
    if (!(k in ours)) order[++n] = k
    ours[k] = ours[k] " " $3; host[k] = host[k] " " $4
    if ($4 > 0) ratio[k] = ratio[k] " " $3 / $4
}
END {
    for (i = 1; i <= n; i++) {
        k = order[i]; split(k, f, " ")
        o = median(ours[k]); h = median(host[k])
        printf "%-12s %8s %12.2f %12.2f %7.2f\n", f[1], f[2], o / 100, h / 100, median(ratio[k])
    }
}' "$tmp/all"
