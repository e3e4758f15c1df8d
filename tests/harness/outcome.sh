#!/usr/bin/env bash
# What the harness reports and how it exits: passed, failed for a test that
# made no check, skipped (with its reason) when a fixture cannot be set up,
# failed when a check failed before the skip.
set -uo pipefail
build="$1"
exe="$build/tests/harness_outcome.exe"
passed=0; failed=0
expect() {  # case, exit code, text of the output
    local out rc
    out="$("$build/bin/zrun" "$exe" "$1" 2>&1)"; rc=$?
    if [ "$rc" -eq "$2" ] && grep -qF -- "$3" <<<"$out"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: case $1 exited with $rc (expected $2), output:"; echo "$out"
    fi
}
expect pass 0 "1 passed, 0 failed"
expect nocheck 1 "the test made no check"
expect nocheck 1 "0 passed, 1 failed"
expect skip 77 "SKIP: no such fixture here"
expect skip 77 "1 passed, 0 failed, 1 skipped"
expect failskip 1 "0 passed, 1 failed"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
