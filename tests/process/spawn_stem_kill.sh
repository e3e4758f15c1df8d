#!/usr/bin/env bash
# A process killed outright by the host (no end of its own runs) leaves no
# child started ahead behind: that child's host process goes too.
#   spawn_stem_kill.sh BUILD-DIR SOURCE-DIR PROGRAM
set -eu
zrun=$1/bin/zrun prog=$3
dir=$(mktemp -d)
launcher= stem=
cleanup() {
    [ -n "$launcher" ] && kill -9 "$launcher" 2>/dev/null || true
    [ -n "$stem" ] && kill -9 "$stem" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
out=$dir/out

# Gone, or dead and waiting for whoever took it to reap it.
gone() {
    local state
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$state" = Z ] || [ "$state" = X ]
}

"$zrun" "$prog" hold-forever >"$out" 2>"$dir/log" &
launcher=$!
for _ in $(seq 400); do
    grep -q "^stem " "$out" && break
    sleep 0.05
done
stem=$(tr -d '\r' < "$out" | sed -n 's/^stem \([0-9]*\)$/\1/p')
[ -n "$stem" ] && [ "$stem" -gt 0 ] || { echo "no child started ahead: $(cat "$out" "$dir/log")"; exit 1; }
gone "$stem" && { echo "the child started ahead $stem is not running"; exit 1; }
# The program is the launcher's only child.
parent=$(cat "/proc/$launcher/task/$launcher/children")
parent=${parent%% *}
kill -9 "$parent"
wait "$launcher" || true
launcher=
for _ in $(seq 400); do
    gone "$stem" && { stem=; echo ok; exit 0; }
    sleep 0.05
done
echo "the child started ahead $stem outlived its killed parent"
exit 1
