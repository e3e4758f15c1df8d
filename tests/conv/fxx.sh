#!/bin/bash
# strtof and strtod on a parse-number-fxx shaped corpus (fxx.py).
#   fxx.sh BUILD_DIR SOURCE_DIR
exec python3 "$2/tests/conv/fxx.py" "$1"
