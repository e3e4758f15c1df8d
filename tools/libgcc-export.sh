#!/usr/bin/env bash
# Copies the compiler's runtime archive with its symbols made visible.
#   libgcc-export.sh ELFUNHIDE LIBGCC.A OUT.A
set -euo pipefail
unhide="$1"; in="$2"; out="$3"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
ar x "$in"
"$unhide" ./*.o
rm -f "$out"
ar rcs "$out" ./*.o
