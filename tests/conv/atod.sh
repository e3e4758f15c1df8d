#!/bin/bash
# __legacy_atod against exact arithmetic (atod.py).
#   atod.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/atod.py" "$1"
