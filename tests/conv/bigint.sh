#!/bin/bash
# The big integers against Python's integers (bigint.py).
#   bigint.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/bigint.py" "$1"
