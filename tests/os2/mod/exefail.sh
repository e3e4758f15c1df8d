#!/bin/bash
# A module of the program's load whose entry fails ends the process with
# code 255 before the program runs.
build="$1"
out="$("$build/bin/zrun" "$build/tests/os2_mod_exefail_prog.exe" 2>&1)"
rc=$?
passed=0 failed=0
check() {
    if eval "$1"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $2"; fi
}
check '[ "$rc" = 255 ]' "exit code $rc, expected 255"
check '[[ "$out" != *"the program ran"* ]]' "the program ran"
check '[[ "$out" == *MODFAIL* ]]' "no message naming MODFAIL: $out"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
