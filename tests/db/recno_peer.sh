#!/usr/bin/env bash
# Record-number databases over the same text files, driven by the same
# seeded operations in this library and in the classic db(3) library: both
# must answer every call alike and leave the same file, for delimited and
# fixed-length records.
#   recno_peer.sh ZRUN OURS PEER
set -u
zrun=$1 ours=$2 peer=$3
"$peer" >/dev/null 2>&1; [ $? -eq 77 ] && { echo "libdb1-compat missing (scripts/setup.sh installs it)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-recpeer-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail=0
for fixed in 0 1; do
    for seed in 3 17 40 41; do
        if [ $fixed = 1 ]; then
            printf 'first..second.third' > "$dir/start"
        else
            seq 1 $((seed * 10)) | sed 's/^/line /' > "$dir/start"
            [ $seed = 41 ] && printf 'no newline at the end' >> "$dir/start"
        fi
        cp "$dir/start" "$dir/ours.txt"
        cp "$dir/start" "$dir/peer.txt"
        "$zrun" "$ours" run "$dir/ours.txt" $seed 600 $fixed > "$dir/ours.log" || { echo "our run $seed/$fixed failed"; fail=1; }
        "$peer" run "$dir/peer.txt" $seed 600 $fixed > "$dir/peer.log" || { echo "the peer's run $seed/$fixed failed"; fail=1; }
        tr -d '\r' < "$dir/ours.log" > "$dir/ours.lf"
        cmp -s "$dir/ours.lf" "$dir/peer.log" || { echo "run $seed/$fixed: the answers differ"; diff "$dir/ours.lf" "$dir/peer.log" | head -5; fail=1; }
        cmp -s "$dir/ours.txt" "$dir/peer.txt" || { echo "run $seed/$fixed: the files differ"; fail=1; }
    done
done
[ $fail -eq 0 ] && echo "record-number runs agree with the classic library"
exit $fail
