#!/bin/bash
# The text-to-binary conversions against exact arithmetic (strtod.py).
#   strtod.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/strtod.py" "$1"
