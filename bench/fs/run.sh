#!/usr/bin/env bash
# Builds the file-system benchmark against this library and the host's,
# makes the tree of 10,000 files both run on, runs them in turn and prints
# the median times with their ratio (ours / host), and for this library the
# ratio of the wrong-case runs to the exact ones.
#   bench/fs/run.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-5}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$build/bin/zcc" -O2 "$here/fsbench.c" -o "$tmp/ours.exe"
gcc -m32 -O2 "$here/fsbench.c" -o "$tmp/host"
tree="$tmp/tree"
for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
        for c in 0 1 2 3 4 5 6 7 8 9; do
            d="$tree/a$a/b$b/c$c/d/e"
            mkdir -p "$d"
            touch "$d"/f0 "$d"/f1 "$d"/f2 "$d"/f3 "$d"/f4 "$d"/f5 "$d"/f6 "$d"/f7 "$d"/f8 "$d"/f9
        done
    done
done
for ((i = 0; i < runs; i++)); do
    "$build/bin/zrun" "$tmp/ours.exe" "$tree" > "$tmp/ours.$i"
    "$tmp/host" "$tree" > "$tmp/host.$i"
    paste -d ' ' "$tmp/ours.$i" "$tmp/host.$i" | awk '{ print $1, $2, $4 }' >> "$tmp/all"
done
printf '%-20s %12s %12s %7s   (median of %d runs, 10,000 calls)\n' case "ours ms" "host ms" ratio "$runs"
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
        o[order[k]] = median(ours[order[k]]); h = median(host[order[k]])
        printf "%-20s %12.3f %12.3f %7.2f\n", order[k], o[order[k]] / 1e6, h / 1e6, (h > 0 ? o[order[k]] / h : 0)
    }
    printf "\nwrong case / exact case, this library:\n"
    split("stat lstat realpath open_close", names, " ")
    for (k = 1; k <= 4; k++)
        printf "%-20s %7.2f\n", names[k], o[names[k] "_wrongcase"] / o[names[k]]
}' "$tmp/all"
