#!/usr/bin/env bash
# A test built twice (compare.sh) that works in a directory of its own: the
# last argument given to both builds is a fresh temporary directory, removed
# afterwards.
#   compare_tmp.sh COMPARE_SH ZRUN HOST_BINARY TOOLCHAIN_EXE [ARGS...]
set -u
compare=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/zarvo6-fs-XXXXXX")
trap 'rm -rf "$dir"' EXIT
bash "$compare" "$@" "$dir"
