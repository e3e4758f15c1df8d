#!/usr/bin/env bash
# fork() starts the program again: one more host execve per fork, seen by
# the host's tracer (never a copy of the address space).  Only the fork
# children count, the started programs that end with their exit code 7: a
# child the layer started ahead for a next start that did not come ends
# unused, killed or (when the program ends while it is being made) by
# itself, with another code.
#   fork_exec.sh ZRUN FORK_RULES_EXE
set -uo pipefail
zrun="$1"; exe="$2"
command -v strace >/dev/null 2>&1 || { echo "strace is not installed"; exit 77; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
starts() {
    strace -f -q -e trace=execve -e signal=none -o "$tmp/trace" "$zrun" "$exe" forks "$1" >/dev/null 2>&1 || return 1
    awk '/execve\(/ { started[$1] = 1 } /\+\+\+ exited with 7 \+\+\+/ { ended[$1] = 1 }
         END { c = 0; for (p in started) if (p in ended) c++; print c }' "$tmp/trace"
}
base=$(starts 0) || { echo "the program failed"; echo "0 passed, 1 failed"; exit 1; }
more=$(starts 5) || { echo "the program failed"; echo "0 passed, 1 failed"; exit 1; }
if [ $((more - base)) -eq 5 ]; then
    echo "5 forks: 5 more program starts ($base, $more)"; echo "1 passed, 0 failed"; exit 0
fi
echo "5 forks: $((more - base)) more program starts ($base, $more)"; echo "0 passed, 1 failed"; exit 1
