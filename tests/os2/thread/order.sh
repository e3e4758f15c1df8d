#!/usr/bin/env bash
# Runs the priority race on one processor, so that its threads compete for
# it.  It needs a host that grants real-time scheduling; elsewhere the test
# is skipped.
set -uo pipefail
build="$1"
if ! chrt -r 1 true 2>/dev/null; then
    echo "SKIP: the host refuses real-time scheduling (no privilege for it)"
    echo "0 passed, 0 failed, 1 skipped"
    exit 77
fi
cpu=$(awk '/^Cpus_allowed_list/ { split($2, a, /[-,]/); print a[1] }' /proc/self/status)
exec taskset -c "$cpu" "$build/bin/zrun" "$build/tests/os2_thread_order.exe"
