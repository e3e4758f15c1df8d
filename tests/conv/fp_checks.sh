#!/bin/bash
# The consistency checks of the conversions' big integers: each broken
# precondition prints its message on standard error and exits with 1.
#   fp_checks.sh BUILD_DIR SOURCE_DIR
build="$1"
passed=0; failed=0
check() {
    local arg="$1" want="$2" err rc
    err="$("$build/bin/zrun" "$build/tests/svc_conv_fp_checks.exe" "$arg" 2>&1 >/dev/null)"; rc=$?
    err="${err//$'\r'/}"     # the line end of standard error's text mode
    if [ "$rc" -eq 1 ] && [ "$err" = "$want" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $arg: exit $rc, message '$err', expected exit 1 and '$want'"
    fi
}
check cmp-a "cmp called with a->x[a->wds-1] == 0"
check cmp-b "cmp called with b->x[b->wds-1] == 0"
check b2d "zero y in b2d"
check d2b "Zero passed to d2b"
check quorem-size "oversize b in quorem"
check quorem-digit "oversized quotient in quorem"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
