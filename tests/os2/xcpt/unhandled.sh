#!/bin/bash
# Runs unhandled.exe once per case: an unhandled exception ends the process
# (a failing host status) after the exit list ran with the termination code,
# and a report naming the exception went to the error handle.
#   unhandled.sh BUILD_DIR SOURCE_DIR
set -u
bin="$1/bin"
exe="$1/tests/os2_xcpt_unhandled_prog.exe"
fail=0
# case  termination-code  report
while read -r what tc report; do
    out="$("$bin/zrun" --raw "$what" "$exe" 2>/tmp/unhandled.$$)"
    rc=$?
    err="$(cat /tmp/unhandled.$$)"
    rm -f /tmp/unhandled.$$
    ok=1
    [ "$rc" != 0 ] || ok=0
    [[ "$out" == *"exit list $tc"* ]] || ok=0
    [[ "$out" != *"still running"* ]] || ok=0
    if [ "$report" = none ]; then
        [ -z "$err" ] || ok=0
    else
        [[ "$err" == *"Unhandled exception $report"* ]] || ok=0
    fi
    if [ $ok = 0 ]; then
        echo "FAIL $what: rc=$rc out=[$out] err=[$err]"
        fail=1
    else
        echo "ok $what"
    fi
done <<'CASES'
a 2 c0000005
d 2 c000009b
r 4 e0000042
n 4 c0000024
t 2 c0000005
q 2 none
CASES
exit $fail
