#!/usr/bin/env bash
# The child started ahead, seen from the host: one that is stopped and does
# not answer is given up and the start made the normal way; a process
# killed outright (no end of its own runs) leaves none behind.
#   spawn_stem_kill.sh BUILD-DIR SOURCE-DIR PROGRAM
set -eu
zrun=$1/bin/zrun prog=$3
dir=$(mktemp -d)
launcher= stem=
cleanup() {
    [ -n "$launcher" ] && kill -9 "$launcher" 2>/dev/null || true
    [ -n "$stem" ] && kill -9 "$stem" 2>/dev/null || true
    exec 3>&- || true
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

# The Nth line of the report matching $1 (some 60 s at most).
line() {
    for _ in $(seq 1200); do
        local l
        l=$(tr -d '\r' < "$out" | grep "^$1" | sed -n "$2p")
        [ -n "$l" ] && { echo "$l"; return 0; }
        sleep 0.05
    done
    echo "no line '$1' ($2) in: $(tr '\n' '|' < "$out") $(cat "$dir/log")" >&2
    return 1
}

stemOf() {
    local pid
    pid=$(line "stem " "$1" | sed 's/^stem //')
    [ "$pid" -gt 0 ] || { echo "no child started ahead" >&2; return 1; }
    gone "$pid" && { echo "the child started ahead $pid is not running" >&2; return 1; }
    echo "$pid"
}

mkfifo "$dir/in"
"$zrun" "$prog" hold-forever <"$dir/in" >"$out" 2>"$dir/log" &
launcher=$!
exec 3>"$dir/in"
stem=$(stemOf 1)

# Stopped, it cannot take the next start.
kill -STOP "$stem"
echo go >&3
result=$(line "exit " 1)
[ "$result" = "exit 5" ] || { echo "the start past a stopped child ahead gave '$result'"; exit 1; }
for _ in $(seq 400); do gone "$stem" && break; sleep 0.05; done
gone "$stem" || { echo "the stopped child ahead $stem was not thrown away"; exit 1; }

stem=$(stemOf 2)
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
