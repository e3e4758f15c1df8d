#!/usr/bin/env bash
# QSV_FOREGROUND_PROCESS: in the foreground of a terminal (a pseudo-terminal
# of script(1)) a program sees itself, and its child sees it; in a session
# without a terminal there is no foreground process.
set -uo pipefail
build="$1"
exe="$build/tests/os2_info_sysinfo.exe"
zrun="$build/bin/zrun"
out=$(script -qec "$zrun $exe fg" /dev/null 2>&1 | tr -d '\r'); rc1=$?
echo "$out"
out2=$(setsid -w "$zrun" "$exe" nofg </dev/null 2>&1); rc2=$?
echo "$out2"
if [ $rc1 -eq 0 ] && [ $rc2 -eq 0 ]; then echo "2 passed, 0 failed"; exit 0; fi
echo "$(( (rc1 == 0) + (rc2 == 0) )) passed, $(( (rc1 != 0) + (rc2 != 0) )) failed"
exit 1
