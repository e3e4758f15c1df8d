#!/usr/bin/env bash
# Runs a test built against the host's C library and the same test built
# against this library, and compares what they print.
#   compare.sh ZRUN HOST_BINARY TOOLCHAIN_EXE [ARGS...]
set -uo pipefail
zrun="$1"; host="$2"; exe="$3"; shift 3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$host" "$@" >"$tmp/host.out" 2>"$tmp/host.err"; rcHost=$?
"$zrun" "$exe" "$@" >"$tmp/zarvo.out" 2>"$tmp/zarvo.err"; rcZarvo=$?
cat "$tmp/zarvo.err" >&2
lines=$(wc -l <"$tmp/host.out")
if [ "$rcHost" -ne 0 ]; then
    echo "the host build failed with $rcHost:"; cat "$tmp/host.err"
    echo "0 passed, 1 failed"; exit 1
fi
if [ "$lines" -eq 0 ]; then
    echo "the host build printed nothing to compare"; echo "0 passed, 1 failed"; exit 1
fi
if diff -u "$tmp/host.out" "$tmp/zarvo.out" >"$tmp/diff"; then
    if [ "$rcZarvo" -ne 0 ]; then
        echo "same output, but this library's build exited with $rcZarvo"; echo "0 passed, 1 failed"; exit 1
    fi
    echo "$lines passed, 0 failed"
    exit 0
fi
echo "outputs differ (- host, + this library):"
cat "$tmp/diff"
differ=$(grep -c '^+[^+]' "$tmp/diff" || true)
echo "$((lines - differ)) passed, $differ failed"
exit 1
