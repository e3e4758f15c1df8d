#!/usr/bin/env bash
# The host's side of the EA test (FSTEST_HOOK of with_drives.sh): EAs
# planted with setfattr before it runs, and the bytes the layer stored,
# read back with getfattr after it.
#   eas_host.sh before|after ROOT
set -eu
root=$2
fail=0
value() {   # file name: the value in hex, empty when there is none
    getfattr -n "$2" -e hex "$1" 2>/dev/null | sed -n "s/^$2=//p"
}
check() {   # file name expected
    local got
    got=$(value "$1" "$2")
    if [ "$got" != "$3" ]; then
        echo "FAIL: $1 $2: got '$got', expected '$3'"
        fail=1
    fi
}
case $1 in
before)
    touch "$root/j/planted"
    setfattr -n user.os2.PLANTED -v 0x80fdff0300616263 "$root/j/planted"
    # The layer's own names are lower case; other names are no EAs of OS/2.
    setfattr -n user.os2.lower -v 0x00 "$root/j/planted"
    setfattr -n user.other -v 0x01 "$root/j/planted"
    ;;
after)
    # The flag byte, then the value as the program set it; names in upper case.
    check "$root/j/eafile" user.os2.BETA 0x80feff040001020304
    check "$root/j/eafile" user.os2.ALPHA 0x00fdff050068656c6c6f
    check "$root/j/eafile" user.os2.beta ""
    check "$root/j/made" user.os2.BETA 0x80feff040001020304
    check "$root/j/madedir" user.os2.BETA 0x80feff040001020304
    # Hidden and archived; a creation time of 1999-12-31 23:59:58 (FDATE, FTIME).
    check "$root/j/attrs" user.os2.attr 0x22
    check "$root/j/attrs" user.os2.ctime 0x9f277dbf
    # Read-only is the owner's write permission.
    mode=$(stat -c %a "$root/j/eafile")
    if [ $((0$mode & 0222)) -ne 0 ]; then
        echo "FAIL: the read-only file has mode $mode"
        fail=1
    fi
    # Nothing was made on the drive without EAs.
    if [ -n "$(getfattr -d -m 'user\.os2\.[A-Z]' "$root/r"/* 2>/dev/null)" ]; then
        echo "FAIL: EAs on the RAMFS drive"
        fail=1
    fi
    ;;
esac
exit $fail
