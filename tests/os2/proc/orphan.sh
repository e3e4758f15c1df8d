#!/usr/bin/env bash
# A process whose parent is killed outright by the host (so that no end is
# recorded for it) stops knowing that parent: DosVerifyPidTid of it gives
# ERROR_INVALID_PROCID, though the child had found it alive before.
#   orphan.sh BUILD-DIR SOURCE-DIR CHILD-EXE
set -eu
zrun=$1/bin/zrun child=$3
dir=$(mktemp -d)
launcher= parent=
# Whatever happens, nothing of the test outlives it.
cleanup() {
    [ -n "$launcher" ] && [ -z "$parent" ] && parent=$(cat "/proc/$launcher/task/$launcher/children" 2>/dev/null || true)
    for pid in $parent; do kill -9 "$pid" 2>/dev/null || true; done
    [ -n "$launcher" ] && kill -9 "$launcher" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
out=$dir/out

# Waits (some 20 s at most) for a line starting with $1 in the report.
waitLine() {
    for _ in $(seq 400); do
        grep -q "^$1" "$out" && return 0
        sleep 0.05
    done
    echo "no line '$1' in: $(tr '\n' '|' < "$out")"
    return 1
}

# The child starts a grandchild that watches it, then sleeps; both report
# on handle 7.
"$zrun" "$child" orphan 7>"$out" >"$dir/log" 2>&1 &
launcher=$!
waitLine "W "
grep -qx "W 0" "$out" || { echo "the living parent was not found: $(tr '\n' '|' < "$out")"; exit 1; }
# The program is the launcher's only child.
parent=$(cat "/proc/$launcher/task/$launcher/children")
parent=${parent%% *}
kill -9 "$parent"
wait "$launcher" || true
launcher= parent=                   # gone, and their numbers free again
waitLine "G "
grep -qx "G 303" "$out" || { echo "the killed parent is still known: $(tr '\n' '|' < "$out")"; exit 1; }
echo ok
