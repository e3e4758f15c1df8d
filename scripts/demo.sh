#!/usr/bin/env bash
# Builds everything and runs the demonstration program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/build.sh"
"$top/build/bin/zrun" "$top/build/programs/demo.exe" "hello world" 'two "quoted" words' ""
