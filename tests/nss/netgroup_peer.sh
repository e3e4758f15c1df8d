#!/usr/bin/env bash
# The netgroup file of netgroup_peer.c for both libraries: this library
# reads "/etc/netgroup" of drive N: (the current drive, a folder of its
# own); the host's reads its /etc, which a private mount namespace lays a
# copy over, with "netgroup: files" in its switch configuration, leaving
# the machine's own untouched.
#   netgroup_peer.sh COMPARE ZRUN HOST EXE [ARGS...]
set -u
compare=$1 zrun=$2 host=$3 exe=$4
shift 4
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-netgroup-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/n/etc" "$dir/upper" "$dir/work"
cat >"$dir/n/etc/netgroup" <<'END'
# hosts and users
hosts (web1,,) (web2,,)
users (,alice,example) (,bob,example)
mixed (db,bob,example) (db,carol,)
nested hosts (app,,) users
deep nested mixed
loop (,dave,) looped
looped (,erin,) loop
spread (a,x,y) \
       (b,x,y) \
       (c,x,y)
END
cp "$dir/n/etc/netgroup" "$dir/upper/netgroup"
{ grep -v '^netgroup:' /etc/nsswitch.conf; echo 'netgroup: files'; } >"$dir/upper/nsswitch.conf"
cat >"$dir/host" <<END
#!/bin/sh
exec unshare -m sh -c 'mount -t overlay overlay -o lowerdir=/etc,upperdir=$dir/upper,workdir=$dir/work /etc && exec "\$0" "\$@"' "$host" "\$@"
END
cat >"$dir/zrun" <<END
#!/bin/sh
cd "$dir/n" && exec "$zrun" --knob drive.n="$dir/n" "\$@"
END
chmod +x "$dir/host" "$dir/zrun"
if ! unshare -m true 2>/dev/null; then
    echo "no private mount namespace here (needs root)"; exit 77
fi
bash "$compare" "$dir/zrun" "$dir/host" "$exe" "$@"
