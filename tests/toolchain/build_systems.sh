#!/usr/bin/env bash
# Build systems drive the toolchain as they drive cc: a CMake project
# configured with CMAKE_C_COMPILER=zcc (its compiler checks and platform
# checks pass) and a Makefile run with CC=zcc each build a program and a
# module of the toolchain, and the program runs with its module.
set -uo pipefail
export LC_ALL=C
build="$(cd "$1" && pwd)"; src="$(cd "$2" && pwd)"
zcc="$build/bin/zcc"; zrun="$build/bin/zrun"
project="$src/tests/toolchain/project"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0; failed=0

# A program of the toolchain (its executable header) and a module (an ELF
# shared object named by its file, without text relocations), and the
# program run with the module found along the module path.
check_products() {   # what dir
    local what="$1" dir="$2" rc
    if [ "$(head -c 2 "$dir/hello.exe")" != MZ ] \
       || [ "$(dd if="$dir/hello.exe" bs=1 skip=64 count=40 2>/dev/null)" != "OS/2 executable module built for Zarvo v" ]; then
        echo "FAIL: $what: hello.exe is no program of the toolchain"; return 1
    fi
    if ! readelf -d "$dir/greet.dll" | grep -q 'soname: \[greet.dll\]' || readelf -d "$dir/greet.dll" | grep -q TEXTREL; then
        echo "FAIL: $what: greet.dll is no module of the toolchain"; readelf -d "$dir/greet.dll" | head -12; return 1
    fi
    (cd "$dir" && ZARVO_LIBPATH="$build/lib:$dir" "$zrun" hello.exe toolchain) > "$work/run.out" 2>&1
    rc=$?
    if [ "$rc" -ne 42 ]; then
        echo "FAIL: $what: hello.exe ended with $rc, expected 42"; head -5 "$work/run.out"; return 1
    fi
}

# ---- CMake ------------------------------------------------------------------
cm="$work/cmake"
mkdir -p "$work/cmake-src" && cp "$project"/*.c "$work/cmake-src/" \
    && cp "$project/CMakeLists.txt.in" "$work/cmake-src/CMakeLists.txt"
if ! cmake -S "$work/cmake-src" -B "$cm" -G Ninja -DCMAKE_C_COMPILER="$zcc" > "$work/configure.log" 2>&1; then
    echo "FAIL: cmake could not configure the project with zcc:"; tail -20 "$work/configure.log"
    failed=$((failed + 1))
elif ! grep -q 'Detecting C compiler ABI info - done' "$work/configure.log" \
     || ! grep -q 'Looking for strlcpy - found' "$work/configure.log"; then
    echo "FAIL: cmake's compiler or platform checks did not pass:"; cat "$work/configure.log"
    failed=$((failed + 1))
elif ! cmake --build "$cm" > "$work/build.log" 2>&1; then
    echo "FAIL: cmake could not build the project:"; tail -20 "$work/build.log"
    failed=$((failed + 1))
elif check_products cmake "$cm"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

# ---- make -------------------------------------------------------------------
mk="$work/make"
mkdir -p "$mk" && cp "$project/Makefile" "$project"/*.c "$mk/"
if ! make -C "$mk" CC="$zcc" > "$work/make.log" 2>&1; then
    echo "FAIL: make CC=zcc could not build the project:"; tail -20 "$work/make.log"
    failed=$((failed + 1))
elif check_products make "$mk"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
