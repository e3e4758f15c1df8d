#!/bin/bash
# __legacy_dtoa and gcvt against exact arithmetic (dtoa.py).
#   dtoa.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/dtoa.py" "$1"
