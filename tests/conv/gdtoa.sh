#!/bin/bash
# The binary-to-text conversions against exact arithmetic (gdtoa.py).
#   gdtoa.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/gdtoa.py" "$1"
