#!/usr/bin/env bash
# The group file of group_peer.c for both libraries: this library reads it
# below a Unix root of its own; the host's is served it by the NSS wrapper
# library (its i386 build, preloaded).
#   group_peer.sh COMPARE ZRUN HOST EXE [ARGS...]
set -u
compare=$1 zrun=$2 host=$3 exe=$4
shift 4
wrapper=/usr/lib/i386-linux-gnu/libnss_wrapper.so
[ -f "$wrapper" ] || { echo "libnss-wrapper:i386 missing (scripts/setup.sh installs it)"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-group-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/root/etc"
members=$(seq -f 'm%04g' 0 399 | paste -sd,)
cat >"$dir/root/etc/group" <<END
wheel:*:0:root,bob
staff:*:20:alice,bob,erin
users:x:30:bob,erin
empty:*:60:
big:*:40:$members,bob
dup:*:77:erin
dup2:*:77:root
tail:*:50:dave
END
cat >"$dir/passwd" <<'END'
root:x:0:0::/root:/bin/sh
bob:x:1001:20::/home/bob:/bin/sh
END
cat >"$dir/host" <<END
#!/bin/sh
LD_PRELOAD=$wrapper NSS_WRAPPER_PASSWD=$dir/passwd NSS_WRAPPER_GROUP=$dir/root/etc/group exec "$host" "\$@"
END
cat >"$dir/zrun" <<END
#!/bin/sh
UNIXROOT="C:$dir/root" exec "$zrun" "\$@"
END
chmod +x "$dir/host" "$dir/zrun"
bash "$compare" "$dir/zrun" "$dir/host" "$exe" "$@"
