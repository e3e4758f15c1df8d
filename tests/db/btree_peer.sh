#!/usr/bin/env bash
# B-tree files exchanged with the classic db(3) library: the peer writes
# files this library must read, and reads those this library writes, for
# page sizes from 512 to 32768 bytes in both byte orders, with and without
# duplicates, with data on overflow pages and reused free pages; the pages
# of both sides' files must hold the same items in the same places.
#   btree_peer.sh ZRUN OURS PEER
set -u
zrun=$1 ours=$2 peer=$3
"$peer" >/dev/null 2>&1; [ $? -eq 77 ] && { echo "libdb1-compat missing (scripts/setup.sh installs it)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-btpeer-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail=0
seed=21
for psize in 512 1024 4096 8192 32768; do
    for lorder in 1234 4321; do
        for dup in 0 1; do
            n=1500
            [ $psize -ge 8192 ] && n=500
            seed=$((seed + 1))
            what="$psize/$lorder/dup $dup"
            "$peer" write "$dir/peer.db" $psize $lorder $seed $n $dup || { echo "peer write $what failed"; fail=1; continue; }
            "$zrun" "$ours" read "$dir/peer.db" $psize $lorder $seed $n $dup || { echo "reading the peer's $what file failed"; fail=1; }
            "$zrun" "$ours" write "$dir/ours.db" $psize $lorder $seed $n $dup || { echo "our write $what failed"; fail=1; continue; }
            "$peer" read "$dir/ours.db" $psize $lorder $seed $n $dup || { echo "the peer reading our $what file failed"; fail=1; }
            # The same operations split and fill the pages alike.
            [ $lorder = 1234 ] && { "$peer" same "$dir/peer.db" "$dir/ours.db" $psize || { echo "the $what pages differ"; fail=1; }; }
        done
    done
done
[ $fail -eq 0 ] && echo "B-tree files agree with the classic library both ways"
exit $fail
