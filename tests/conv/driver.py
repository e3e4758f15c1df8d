"""Runs a test program of the toolchain on request lines and compares its
answers, one per line, with the expected ones: a string that must match
exactly, or a function of the answer giving (matches, what was expected).
Prints the failures and the closing "N passed, N failed" line."""
import subprocess


def run(build, exe, lines, wants, runs=(None,), show=40):
    """Runs exe once per entry of runs (its argument, or None for none) and
    returns the exit code of the test: 0 when every answer matched."""
    text = "".join(line + "\n" for line in lines).encode()
    passed = failed = 0
    for arg in runs:
        cmd = [build + "/bin/zrun", build + "/tests/" + exe] + ([arg] if arg else [])
        out = subprocess.run(cmd, input=text, stdout=subprocess.PIPE, check=False).stdout.decode().split("\n")
        for i, (line, want) in enumerate(zip(lines, wants)):
            got = out[i] if i < len(out) else "(no answer)"
            ok, shown = want(got) if callable(want) else (got == want, want)
            if ok:
                passed += 1
                continue
            failed += 1
            if failed <= show:
                print("FAIL%s %s\n    got      %s\n    expected %s"
                      % (" (argument %s)" % arg if arg else "", line[:300], got[:300], shown[:300]))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0
