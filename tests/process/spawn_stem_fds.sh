#!/usr/bin/env bash
# The layer makes its children started ahead on a thread of its own, beside
# the program's: a descriptor that thread opened below the layer's range,
# however briefly, would take the number the program's next open must get
# (the lowest free one).  Traced from the host: while the program starts
# itself again and again, no thread of its process but the main one opens a
# descriptor below 900.
#   spawn_stem_fds.sh BUILD-DIR SOURCE-DIR PROGRAM
set -eu
zrun=$1/bin/zrun prog=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
strace -ff -qq -o "$dir/t" \
    -e trace=execve,clone,clone3,open,openat,socket,socketpair,memfd_create,pipe,pipe2,dup,dup2,dup3,fcntl64,accept,accept4,eventfd2,epoll_create1,inotify_init1 \
    "$zrun" "$prog" starts
# zrun starts the program as its first child.
zrun_trace=$(grep -l 'execve(.*"starts"\]' "$dir"/t.* | head -1)
main=$(grep -m1 'CLONE_VFORK' "$zrun_trace" | grep -o '= [0-9]*$' | cut -c3-)
[ -n "$main" ] || { echo "the program's start was not traced"; exit 1; }
# The threads of that process: made with CLONE_THREAD by it or by them.
threads=" $main "
for _ in 1 2 3 4; do
    for tid in $threads; do
        for new in $(grep 'CLONE_THREAD' "$dir/t.$tid" | grep -o '= [0-9]*$' | cut -c3-); do
            case $threads in *" $new "*) ;; *) threads="$threads$new " ;; esac
        done
    done
done
bad=0
for tid in $threads; do
    [ "$tid" = "$main" ] && continue
    # fcntl64 makes a descriptor only with F_DUPFD; socketpair and pipe name theirs in brackets.
    if awk '
        /^(clone|execve)/ || (/^fcntl64/ && !/F_DUPFD/) || !/= [0-9]+$/ { next }
        { fd = $NF + 0 }
        /^(socketpair|pipe)/ { match($0, /\[[0-9]+/); fd = substr($0, RSTART + 1, RLENGTH - 1) + 0 }
        fd < 900 { print "thread '"$tid"' took descriptor " fd ": " $0; bad = 1 }
        END { exit !bad }' "$dir/t.$tid"; then
        bad=1
    fi
done
[ "$(echo $threads | wc -w)" -gt 1 ] || { echo "no thread of the layer was traced"; exit 1; }
exit $bad
