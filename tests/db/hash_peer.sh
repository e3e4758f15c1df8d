#!/usr/bin/env bash
# Hash files exchanged with the classic db(3) library: the peer writes files
# this library must read, and reads those this library writes, for page
# sizes from 256 to 32768 bytes in both byte orders, with large pairs,
# grown tables and freed overflow pages.
#   hash_peer.sh ZRUN OURS PEER
set -u
zrun=$1 ours=$2 peer=$3
"$peer" >/dev/null 2>&1; [ $? -eq 77 ] && { echo "libdb1-compat missing (scripts/setup.sh installs it)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-dbpeer-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail=0
seed=11
for bsize in 256 512 1024 4096 8192 32768; do
    for lorder in 1234 4321; do
        n=1500
        [ $bsize -ge 8192 ] && n=600
        seed=$((seed + 1))
        "$peer" write "$dir/peer.db" $bsize $lorder $seed $n || { echo "peer write $bsize/$lorder failed"; fail=1; continue; }
        "$zrun" "$ours" read "$dir/peer.db" $bsize $seed $n || { echo "reading the peer's $bsize/$lorder file failed"; fail=1; }
        "$zrun" "$ours" write "$dir/ours.db" $bsize $lorder $seed $n || { echo "our write $bsize/$lorder failed"; fail=1; continue; }
        "$peer" read "$dir/ours.db" $bsize $seed $n || { echo "the peer reading our $bsize/$lorder file failed"; fail=1; }
    done
done
[ $fail -eq 0 ] && echo "hash files agree with the classic library both ways"
exit $fail
