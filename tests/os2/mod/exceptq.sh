#!/bin/bash
# Runs the report test program in a directory of its own and reads the
# report that the exception-report module wrote there.
build="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
out="$("$build/bin/zrun" "$build/tests/os2_mod_exceptq_prog.exe" 2>&1)"
rc=$?
echo "$out" | grep -v ' passed, ' 
passed=0 failed=0
check() {
    if eval "$1"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $2"; fi
}
check '[ "$rc" = 0 ]' "the program failed ($rc)"
shopt -s nullglob
reports=(*.TRP)
check '[ "${#reports[@]}" = 1 ]' "one report file expected, found: ${reports[*]}"
check '[[ "${reports[0]}" =~ ^[0-9A-F]{4}_01\.TRP$ ]]' "report name ${reports[0]}"
report="$(cat "${reports[0]}" 2>/dev/null)"
# The three reported exceptions, in order, and none of the others.
nums="$(grep -o '^Exception 0x[0-9a-f]*' <<<"$report" | tr '\n' ' ')"
check '[ "$nums" = "Exception 0x71785158 Exception 0xc0000005 Exception 0xc000009b " ]' "reported: $nums"
check 'grep -q "^Exception report: exceptq test report" <<<"$report"' "title of the installing call"
check 'grep -q "^Exception report: LIBC PANIC!! a title from the panic" <<<"$report"' "title set later"
check 'grep -q "^Options: DI" <<<"$report" && grep -q "^Options: D$" <<<"$report"' "options"
check 'grep -q "^Address 0x[0-9a-f]\{8\} in os2_mod_exceptq_prog [0-9a-f]\{4\}:[0-9a-f]\{8\}" <<<"$report"' "address in the program"
check 'grep -q "Parameters: 0x00000002 0x0000bad0" <<<"$report"' "parameters"
check 'grep -q "eax=a1a2a3a4 .* esi=51525354" <<<"$report"' "registers"
check 'grep -q "^cs:eip=005b:" <<<"$report"' "control registers"
check 'grep -q "^  [0-9a-f]\{4\} zarvo6  [A-Z]:\\\\.*zarvo6.dll" <<<"$report"' "module list"
check 'grep -q "^  [0-9a-f]\{4\} EXCEPTQ " <<<"$report"' "module list holds EXCEPTQ"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
