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
# The overlay's upper folder must not be on an overlay itself: tmpfs when
# /dev/shm is one.
base=${TMPDIR:-/tmp}
if [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
    base=/dev/shm
fi
dir=$(mktemp -d "$base/zarvo6-etc-XXXXXX")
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
overlay="mount -t overlay overlay -o lowerdir=/etc,upperdir=$dir/upper,workdir=$dir/work /etc"
if ! unshare -m sh -c "$overlay" 2>/dev/null; then
    echo "no overlay on /etc in a private mount namespace here (needs root)"; exit 77
fi
cat >"$dir/host" <<END
#!/bin/sh
exec unshare -m sh -c '$overlay && exec "\$0" "\$@"' "$host" "\$@"
END
cat >"$dir/zrun" <<END
#!/bin/sh
cd "$dir/n" && UNIXROOT="N:" exec "$zrun" --knob drive.n="$dir/n" "\$@"
END
chmod +x "$dir/host" "$dir/zrun"
bash "$compare" "$dir/zrun" "$dir/host" "$exe" "$@"
