#!/usr/bin/env bash
# Configures and builds everything into build/ (one configure, one build).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$top/build"
