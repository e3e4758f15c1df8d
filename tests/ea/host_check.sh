#!/usr/bin/env bash
# After the EA test: the host's copy of the large value is the flag byte and
# 65,535 bytes, the value the test wrote.
[ "$1" = after ] || exit 0
f=$2/j/big.dat
n=$(getfattr --absolute-names --only-values -n user.os2.BIG "$f" | wc -c)
if [ "$n" != 65536 ]; then
    echo "host_check: user.os2.BIG of $f holds $n bytes, expected 65536" >&2
    exit 1
fi
want=$(python3 -c 'import sys; sys.stdout.write(bytes([0] + [(i * 7 + (i >> 8)) & 255 for i in range(65535)]).hex())')
got=$(getfattr --absolute-names --only-values -n user.os2.BIG "$f" | od -An -v -tx1 | tr -d ' \n')
if [ "$got" != "$want" ]; then
    echo "host_check: user.os2.BIG of $f does not hold the value written" >&2
    exit 1
fi
