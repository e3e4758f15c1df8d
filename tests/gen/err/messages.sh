#!/bin/bash
# The messages of perror and the err/warn family on standard error, and the
# exit codes of the err forms: one run of the program per case.
build="$1"
exe="$build/tests/svc_err_prog.exe"
passed=0 failed=0
while IFS='|' read -r mode rc text; do
    [ -z "$mode" ] && continue
    out="$("$build/bin/zrun" "$exe" "$mode" 2>&1 >/dev/null; echo "rc=$?")"
    out="${out//$'\r\n'/$'\n'}"    # the line ends of standard error's text mode
    want="$(printf '%brc=%s' "$text" "$rc")"
    if [ "$out" == "$want" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $mode: got $(printf '%q' "$out"), expected $(printf '%q' "$want")"
    fi
done <<'CASES'
perror_null|0|No such file or directory\n
perror_empty|0|No such file or directory\n
perror_unknown|0|x: Unknown error 200\n
perror_negative|0|x: Unknown error -5\n
perror_last|0|x: Programming error\n
warnx_null|0|svc_err_prog.exe: \n
warn|0|svc_err_prog.exe: open f: Permission denied\n
warn_null|0|svc_err_prog.exe: No such file or directory\n
warnc|0|svc_err_prog.exe: x5: No such file or directory\n
warnc_unknown|0|svc_err_prog.exe: x: Unknown error 300\n
vwarnx|0|svc_err_prog.exe: a--7\n
tool|0|tool.exe: m\n
drive|0|: m\n
set_file_null|0|svc_err_prog.exe: m\n
err|3|prog: open: Permission denied\n
err_hook|3|prog: open: Permission denied\nhook 3\n
errx|4|prog: bad thing\n
errc|5|prog: conv: Illegal byte sequence\n
verrc|6|prog: No such file or directory\n
CASES
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
