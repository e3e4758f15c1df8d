#!/usr/bin/env bash
# The system's clocks against the host's: each reading of the program lies
# between a host reading before and one after it (with a second either way
# for the program's millisecond clock), and the program's own checks pass,
# among them setting the system's clock, which the host's clock never sees.
#   clocks.sh ZRUN HOST_CLOCK PROGRAM
set -uo pipefail
zrun="$1"; hostclock="$2"; exe="$3"
failed=0; passed=0
value() { awk -v k="$1" '$1 == k { print $2 }'; }
before="$("$hostclock")"
ours="$(TZ= "$zrun" "$exe" now)"
after="$("$hostclock")"
for k in realtime monotonic; do
    lo="$(value $k <<<"$before")"; t="$(value $k <<<"$ours")"; hi="$(value $k <<<"$after")"
    if awk -v lo="$lo" -v t="$t" -v hi="$hi" 'BEGIN { exit !(t >= lo - 1 && t <= hi + 1) }'; then
        passed=$((passed + 1))
    else
        echo "FAIL: $k: the system's $t is not between the host's $lo and $hi"
        failed=$((failed + 1))
    fi
done
"$zrun" "$exe" || failed=$((failed + 1))
hostBefore="$(value realtime <<<"$after")"
hostNow="$(value realtime <<<"$("$hostclock")")"
# The program moved the system's clock a day ahead for a while.
if awk -v a="$hostBefore" -v b="$hostNow" 'BEGIN { exit !(b - a < 3600) }'; then
    passed=$((passed + 1))
else
    echo "FAIL: the host's clock moved from $hostBefore to $hostNow"
    failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
