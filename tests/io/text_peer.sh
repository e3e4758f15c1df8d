#!/usr/bin/env bash
# The descriptors' text mode against unix2dos and dos2unix on pseudo-random files: LF text written
# in text mode must equal unix2dos's output, CR LF text read in text mode dos2unix's.
#   text_peer.sh ZRUN PROGRAM
set -eu
zrun=$1 prog=$2
command -v unix2dos >/dev/null || { echo "unix2dos missing (scripts/setup.sh installs it)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-text-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail=0
for seed in 1 2 3 4 5 6 7 8; do
    # Lines of 0 to 80 bytes, any byte but CR and Ctrl-Z, some runs of empty lines.
    python3 - "$dir/lf.$seed" "$seed" <<'PY'
import random, sys
r = random.Random(int(sys.argv[2]))
alphabet = bytes(b for b in range(256) if b not in (13, 26, 10))
out = bytearray()
while len(out) < 200000:
    n = r.choice([0, 0, 1, 5, 30, 80, r.randrange(81)])
    out += bytes(r.choice(alphabet) for _ in range(n)) + b"\n"
open(sys.argv[1], "wb").write(out)
PY
    cp "$dir/lf.$seed" "$dir/dos.$seed"
    unix2dos -q -f "$dir/dos.$seed"
    # Lone CRs and CR CR LF behind it stay as they are.
    { cat "$dir/dos.$seed"; printf 'lone\rcr\r\r\nend\r'; } > "$dir/crlf.$seed"
    cp "$dir/crlf.$seed" "$dir/back.$seed"
    dos2unix -q -f "$dir/back.$seed"
    "$zrun" "$prog" write "$dir/lf.$seed" "$dir/ours-w.$seed" "$seed" || { echo "write $seed: exit $?"; fail=1; }
    cmp "$dir/ours-w.$seed" "$dir/dos.$seed" || { echo "write $seed differs from unix2dos"; fail=1; }
    "$zrun" "$prog" read "$dir/crlf.$seed" "$dir/ours-r.$seed" "$seed" || { echo "read $seed: exit $?"; fail=1; }
    cmp "$dir/ours-r.$seed" "$dir/back.$seed" || { echo "read $seed differs from dos2unix"; fail=1; }
done
[ $fail -eq 0 ] && echo "text mode agrees with unix2dos and dos2unix"
exit $fail
