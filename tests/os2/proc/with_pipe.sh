#!/usr/bin/env bash
# Runs a process test with only the standard handles and a pipe at handle 7
# (a FIFO opened for reading and writing), so that children can report to
# the test and the test knows exactly which handles it should have.
#   with_pipe.sh ZRUN-COMMAND...
set -eu
for fd in /proc/$$/fd/*; do
    n=${fd##*/}
    # 255 is the shell's own script descriptor, closed on exec.
    if [ "$n" -gt 2 ] && [ "$n" -ne 255 ]; then
        eval "exec $n>&-" 2>/dev/null || true
    fi
done
dir=$(mktemp -d)
mkfifo "$dir/pipe"
exec 7<>"$dir/pipe"
rm -rf "$dir"
exec "$@"
