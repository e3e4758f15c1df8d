#!/bin/bash
# A module of the program's load whose entry fails, or that is not at its
# base, ends the process with code 255 before the program runs.
build="$1"
passed=0 failed=0
check() {
    if eval "$1"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $2"; fi
}
# program, module the message names, what it says
while read -r prog mod says; do
    out="$("$build/bin/zrun" "$build/tests/$prog.exe" 2>&1)"
    rc=$?
    check '[ "$rc" = 255 ]' "$prog: exit code $rc, expected 255"
    check '[[ "$out" != *"the program ran"* ]]' "$prog: the program ran"
    check '[[ "$out" == *"$mod"* && "$out" == *"$says"* ]]' "$prog: no message naming $mod ($says): $out"
done <<'CASES'
os2_mod_exefail_prog MODFAIL initialisation
os2_mod_exezero_prog MODZERO its base
os2_mod_exeover_prog MODOVER its base
CASES
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
