#!/usr/bin/env bash
# Runs a test in a system with a fresh drive of each kind, each a new host
# directory (on tmpfs when /dev/shm is one: its extended attributes hold
# values of 64 KB), removed afterwards:
#   J: JFS, label JOURNAL, serial 0x12345678    H: HPFS
#   F: FAT                                       R: RAMFS
#   N: LAN, attached from \\SERVER\SHARE         boot drive J:
# The test finds the drives' host directories in FSTEST_ROOT (J: is
# $FSTEST_ROOT/j and so on) and J:'s size in FSTEST_J_BYTES; $FSTEST_ROOT/old
# was last written in 1975.
# FSTEST_HOOK names a script that is run as "SCRIPT before ROOT" ahead of
# the test and "SCRIPT after ROOT" behind it (when the test passed); its
# failure fails the test.
#   with_drives.sh ZRUN [ZRUN-OPTIONS...] PROGRAM [ARGS...]
set -eu
zrun=$1
shift
base=${TMPDIR:-/tmp}
if [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    base=/dev/shm
fi
root=$(mktemp -d "$base/zarvo6-drives-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir "$root/j" "$root/h" "$root/f" "$root/r" "$root/n"
# A file last written before 1980, beside the drives.
touch -d '1975-06-01 00:00:00 UTC' "$root/old"
export FSTEST_ROOT=$root
export FSTEST_J_BYTES=$(( $(stat -f -c %b "$root/j") * $(stat -f -c %S "$root/j") ))
hook=${FSTEST_HOOK:-}
if [ -n "$hook" ]; then
    bash "$hook" before "$root"
fi
set +e
"$zrun" --knob "drive.j=$root/j" --knob drive.j.kind=JFS --knob drive.j.label=JOURNAL \
        --knob drive.j.serial=0x12345678 \
        --knob "drive.h=$root/h" --knob drive.h.kind=HPFS \
        --knob "drive.f=$root/f" --knob drive.f.kind=FAT \
        --knob "drive.r=$root/r" --knob drive.r.kind=RAMFS \
        --knob "drive.n=$root/n" --knob drive.n.kind=LAN --knob 'drive.n.attach=\\SERVER\SHARE' \
        --knob boot.drive=J "$@"
rc=$?
set -e
if [ $rc -eq 0 ] && [ -n "$hook" ]; then
    bash "$hook" after "$root"
fi
exit $rc
