#!/usr/bin/env bash
# The id transitions are compared with the host kernel's, which allows them
# only to the superuser.
#   ids_peer.sh ZRUN HOST_BINARY TOOLCHAIN_EXE
[ "$(id -u)" = 0 ] || { echo "needs the superuser: skipped"; exit 77; }
exec bash "$(dirname "$0")/../compare.sh" "$@"
