#!/bin/bash
# The modules a program loads at its start are the files the host's loader
# finds in the module folders, first folder first: its processor subfolders
# before the folder itself, a file it cannot load passed over, and the
# system's modules where they are.
build="$(cd "$1" && pwd)"
passed=0 failed=0
check() {
    if eval "$1"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $2"; fi
}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mod="$build/tests/MODPLAIN.dll"
mkdir -p "$tmp/one" "$tmp/sub/tls" "$tmp/bad" "$tmp/good" "$tmp/empty" "$tmp/second"
cp "$mod" "$tmp/one/"
cp "$mod" "$tmp/sub/"
cp "$mod" "$tmp/sub/tls/"
cp "$mod" "$tmp/good/"
cp "$mod" "$tmp/second/"
# A module of another machine under the right name.
echo 'int f(void) { return 0; }' > "$tmp/f.c"
gcc -m64 -shared -fPIC "$tmp/f.c" -o "$tmp/bad/MODPLAIN.dll"
# module folders (before the system's), where MODPLAIN must come from
while read -r dirs want; do
    path=""
    for d in ${dirs//,/ }; do path="$path$tmp/$d:"; done
    out="$(ZARVO_LIBPATH="$path$build/lib" "$build/bin/zrun" "$build/tests/os2_mod_search_prog.exe" MODPLAIN DOSCALLS 2>&1)"
    rc=$?
    # The system's names, C:\dir\file, as host paths, in lower case.
    out="$(sed 's/^\([A-Z]*\): [A-Za-z]:/\1: /; s/\\/\//g' <<<"$out" | tr -d '\r' | tr 'A-Z' 'a-z')"
    check '[ "$rc" = 0 ] && [ "$(wc -l <<<"$out")" = 2 ]' "$dirs: exit code $rc, or more than the two names: $out"
    check 'grep -qxF "modplain: ${tmp,,}/$want/modplain.dll" <<<"$out"' "$dirs: MODPLAIN from $want expected: $out"
    check 'grep -qxF "doscalls: ${build,,}/lib/doscalls.dll" <<<"$out"' "$dirs: DOSCALLS not the system's: $out"
done <<'CASES'
one one
one,second one
sub sub/tls
bad,good good
empty,second second
CASES
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
