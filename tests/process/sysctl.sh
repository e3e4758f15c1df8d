#!/usr/bin/env bash
# Runs the sysctl test with the host's boot time, processor vendor and
# number of processors, which its computed entries must match.
#   sysctl.sh ZRUN PROGRAM
set -uo pipefail
zrun="$1"; exe="$2"
btime="$(awk '$1 == "btime" { print $2 }' /proc/stat)"
vendor="$(awk -F': ' '/^vendor_id/ { print $2; exit }' /proc/cpuinfo)"
exec "$zrun" "$exe" "$btime" "$vendor" "$(nproc)"
