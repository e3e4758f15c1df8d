#!/usr/bin/env bash
# The netgroup and shells files of netgroup_peer.c and shells_peer.c for
# both libraries: this library reads "/etc/netgroup" of drive N: (the
# current drive, a folder of its own, also its Unix root); the host's reads
# its /etc, which a private mount namespace lays the files over, with
# "netgroup: files" in its switch configuration, leaving the machine's own
# untouched.
#   etc_peer.sh COMPARE ZRUN HOST EXE [ARGS...]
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
cat >"$dir/n/etc/shells" <<'END'
# valid login shells
/bin/sh
   /bin/bash   # with a comment
/usr/bin/zsh#comment
#/bin/not
x /usr/bin/after-text

/bin/dash
END
cp "$dir/n/etc/netgroup" "$dir/n/etc/shells" "$dir/upper/"
{ grep -v '^netgroup:' /etc/nsswitch.conf; echo 'netgroup: files'; } >"$dir/upper/nsswitch.conf"
cat >"$dir/host" <<END
#!/bin/sh
exec unshare -m sh -c 'mount -t overlay overlay -o lowerdir=/etc,upperdir=$dir/upper,workdir=$dir/work /etc && exec "\$0" "\$@"' "$host" "\$@"
END
cat >"$dir/zrun" <<END
#!/bin/sh
cd "$dir/n" && UNIXROOT="N:" exec "$zrun" --knob drive.n="$dir/n" "\$@"
END
chmod +x "$dir/host" "$dir/zrun"
if ! unshare -m true 2>/dev/null; then
    echo "no private mount namespace here (needs root)"; exit 77
fi
bash "$compare" "$dir/zrun" "$dir/host" "$exe" "$@"
