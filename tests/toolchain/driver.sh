#!/usr/bin/env bash
# The driver takes the command line of cc.  Each row of the table is run by
# bash in a fresh folder holding the fixture files below; the row names
# the exit status it must end with and a check of what it produced (also
# run by bash there; "out" and "err" hold the command's output).
set -uo pipefail
export LC_ALL=C
build="$(cd "$1" && pwd)"
zcc="$build/bin/zcc"
zrun="$build/bin/zrun"
lib="$build/lib"
host_cc="$(sed -n 's/^CMAKE_C_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fixture() {
    mkdir -p inc sys after quote sub libs
    echo '#define FROM_INC 3' > inc/x.h
    echo '#define FROM_SYS 4' > sys/s.h
    echo '#define FROM_AFTER 5' > after/late.h
    echo '#define FROM_QUOTE 6' > quote/q.h
    echo '#define PRE 7' > pre.h
    echo '#define MAC 8' > macros.h
    printf '#include "x.h"\nint fa(void) { return FROM_INC + NAME; }\n' > a.c
    printf 'int fb(void) { return 2; }\n' > b.c
    printf '#ifdef NAME\n#error NAME is defined\n#endif\nint fu(void) { return 0; }\n' > undef.c
    printf 'int fp(void) { return PRE + MAC; }\n' > usepre.c
    printf '#include <s.h>\n#include <late.h>\n#include "q.h"\nint fs(void) { return FROM_SYS + FROM_AFTER + FROM_QUOTE; }\n' > inc3.c
    printf 'int fx(void) { return 1; }\n' > src.txt
    printf '#include <string.h>\n#include "inc/x.h"\nint fm(void) { return (int)strlen("ab") + FROM_INC; }\n' > deps.c
    printf 'int fb(void);\nint main(int argc, char **argv) { (void)argv; return fb() + argc + 10; }\n' > main.c
    printf 'int fb(void);\nint main(void) { return fb(); }\n' > mainb.c
    printf '#include <string.h>\nstatic char name[16];\nint bump(const char *s) { return (int)strlen(strcpy(name, s)); }\nchar *where(void) { return name; }\n' > mod.c
    printf 'int main(void) { return }\n' > bad.c
    printf '#include <string.h>\n#include <stdlib.h>\nint main(void) { return (int)strlen(getenv("NOSUCHVAR") ? "x" : "fives"); }\n' > uses.c
    printf 'int main(int argc, char **argv) { (void)argv; volatile long long n = 600000000000LL * argc; return (int)(n / 100000000000LL + n %% 7); }\n' > div64.c
    printf 'unsigned strlen(const char *);\nint main(int argc, char **argv) { (void)argc; return (int)strlen(argv[0]); }\n' > plain.c
    cp b.c sub/b.c
    "$zcc" -c b.c -o libs/b.o && ar rc libs/libb.a libs/b.o
}

# The ELF image behind the executable header.
image() { tail -c +4097 "$1"; }
# Every module the image needs is one of the toolchain's, and each symbol
# it imports is defined there under the version it asks for.
imports_only_toolchain() {
    local m s
    for m in $(needed "$1"); do
        case "$m" in zarvo6.dll|DOSCALLS.dll) ;; *) echo "needs $m"; return 1;; esac
    done
    local defined
    defined="$(nm -D --defined-only "$lib/zarvo6.dll" "$lib/DOSCALLS.dll" | awk '{ print $3 }' | sed 's/@@/@/')"
    for s in $(nm -D --undefined-only "$1" | awk '{ print $2 }'); do
        grep -qxF "$s" <<< "$defined" || { echo "imports $s from outside the toolchain"; return 1; }
    done
}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }

# name | status | command | check
table=$(cat <<'ROWS'
-I and -D with separate arguments | 0 | "$zcc" -I inc -D NAME=1 -c a.c | [ -s a.o ]
-I and -D joined | 0 | "$zcc" -Iinc -DNAME=1 -c a.c -o a1.o | [ -s a1.o ]
-U with a separate argument | 0 | "$zcc" -DNAME -U NAME -c undef.c | [ -s undef.o ]
-include and -imacros with separate arguments | 0 | "$zcc" -include pre.h -imacros macros.h -c usepre.c | [ -s usepre.o ]
-isystem, -idirafter and -iquote with separate arguments | 0 | "$zcc" -isystem sys -idirafter after -iquote quote -c inc3.c | [ -s inc3.o ]
-isystem, -idirafter and -iquote joined | 0 | "$zcc" -isystemsys -idirafterafter -iquotequote -c inc3.c | [ -s inc3.o ]
-x with a separate argument | 0 | "$zcc" -x c -c src.txt -o src.o | nm src.o | grep -q ' T fx$'
-x joined | 0 | "$zcc" -xc -c src.txt -o src.o | nm src.o | grep -q ' T fx$'
-o joined and --output= | 0 | "$zcc" -c b.c -ob1.o && "$zcc" -c b.c --output=b2.o | [ -s b1.o ] && [ -s b2.o ]
-c with several inputs | 0 | "$zcc" -Iinc -DNAME=1 -c a.c b.c | [ -s a.o ] && [ -s b.o ]
-c names the object after the source, in the current folder | 0 | "$zcc" -c sub/b.c | [ -s b.o ] && [ ! -e sub/b.o ]
-S with several inputs | 0 | "$zcc" -Iinc -DNAME=1 -S a.c b.c | grep -q fa a.s && grep -q fb b.s
-E with several inputs | 0 | "$zcc" -E -I inc -D NAME=1 a.c b.c | grep -q 'return 3 + 1' out && grep -q 'return 2' out
-M lists every header | 0 | "$zcc" -M deps.c | grep -q 'deps.o:' out && grep -q 'string.h' out && grep -q 'inc/x.h' out
-MM leaves the system headers out | 0 | "$zcc" -MM deps.c | grep -q 'inc/x.h' out && ! grep -q 'string.h' out
-MD writes NAME.d beside the object | 0 | "$zcc" -MD -c deps.c | [ -s deps.o ] && grep -q 'inc/x.h' deps.d
-MMD -MP with -MF, -MT and -MQ separate | 0 | "$zcc" -MMD -MP -MF dep.mk -MT tgt -MQ '$q' -c deps.c | grep -q '^tgt \$\$q:' dep.mk && grep -q '^inc/x.h:' dep.mk
-MF joined | 0 | "$zcc" -MD -MFjoined.mk -c deps.c | grep -q 'deps.o:' joined.mk
-L and -l with separate arguments | 0 | "$zcc" mainb.c -L libs -l b -o p.exe | "$zrun" p.exe; [ $? -eq 2 ]
-L and -l joined | 0 | "$zcc" mainb.c -Llibs -lb -o p.exe | "$zrun" p.exe; [ $? -eq 2 ]
-Xlinker with a separate argument | 0 | "$zcc" main.c b.c -Xlinker -Map -Xlinker p.map -o p.exe | grep -q fb p.map
-Xpreprocessor with a separate argument | 0 | "$zcc" -Iinc -Xpreprocessor -DNAME=1 -c a.c | [ -s a.o ]
-Xassembler with a separate argument | 0 | "$zcc" -Xassembler -alh=b.lst -c b.c | grep -q fb b.lst
a response file | 0 | printf '%s\n' '-I inc "-DNAME=1"' "-c a.c -o 'a 2.o'" > r.rsp && "$zcc" @r.rsp | [ -s 'a 2.o' ]
a response file inside a response file | 0 | printf '%s\n' '-DNAME=1 @r2.rsp' > r1.rsp && printf '%s\n' '-Iinc -c a\.c' > r2.rsp && "$zcc" @r1.rsp | [ -s a.o ]
a program, a.exe without -o | 0 | "$zcc" main.c b.c | "$zrun" a.exe x; [ $? -eq 14 ]
-lc -lm -lpthread -lrt -ldl are the toolchain | 0 | "$zcc" main.c b.c -lc -lm -lpthread -lrt -ldl -o p.exe | "$zrun" p.exe; [ $? -eq 13 ] && image p.exe > p.elf && [ "$(needed p.elf)" = "DOSCALLS.dll zarvo6.dll " ]
a program linked with -lm -lpthread imports only the toolchain's modules | 0 | "$zcc" uses.c -lm -lpthread -o u.exe | "$zrun" u.exe; [ $? -eq 5 ] && image u.exe > u.elf && imports_only_toolchain u.elf
-lgcc and -lgcc_s are the toolchain's runtime library | 0 | "$zcc" div64.c -lgcc -lgcc_s -o d.exe | "$zrun" d.exe; [ $? -eq 8 ] && image d.exe > d.elf && [ "$(needed d.elf)" = "DOSCALLS.dll zarvo6.dll " ] && nm -D --undefined-only d.elf | grep -q __divdi3 && imports_only_toolchain d.elf
-Wl,-lm and -Xlinker -lpthread are the toolchain too | 0 | "$zcc" main.c b.c -Wl,-lm -Xlinker -lpthread -o p.exe | image p.exe > p.elf && [ "$(needed p.elf)" = "DOSCALLS.dll zarvo6.dll " ]
-l with a separate argument is the toolchain too | 0 | "$zcc" main.c b.c -l m -l pthread -o p.exe | "$zrun" p.exe; [ $? -eq 13 ]
a host function reached through the layer's needs does not link | 1 | "$zcc" -fno-builtin plain.c -Wl,--copy-dt-needed-entries -o p.exe | grep -q "undefined reference to symbol 'strlen" err && [ ! -e p.exe ]
an unknown library fails with the linker's message | 1 | "$zcc" main.c b.c -lfoo -o p.exe | grep -q 'cannot find -lfoo' err && [ ! -e p.exe ]
a program carries unwind tables | 0 | "$zcc" main.c b.c -o p.exe | image p.exe > p.elf && readelf --debug-dump=frames p.elf | grep -q FDE
-shared builds a module without text relocations | 0 | "$zcc" -shared mod.c -o mod.dll | ! readelf -d mod.dll | grep -q TEXTREL && readelf -d mod.dll | grep -q 'soname: \[mod.dll\]' && [ "$(needed mod.dll)" = "zarvo6.dll " ]
-Zdll builds a module with unwind tables | 0 | "$zcc" -Zdll mod.c -o mod.dll | ! readelf -d mod.dll | grep -q TEXTREL && readelf --debug-dump=frames mod.dll | grep -q FDE
-Zdll -c compiles position-independent code | 0 | "$zcc" -Zdll -c mod.c | readelf -r mod.o | grep -q GOT
a later -Wl,-soname wins | 0 | "$zcc" -shared mod.c -Wl,-soname,OTHER.dll -o mod.dll | readelf -d mod.dll | grep -q 'soname: \[OTHER.dll\]'
--version | 0 | "$zcc" --version | head -1 out | grep -q '^zcc '
-dumpmachine | 0 | "$zcc" -dumpmachine | [ "$(cat out)" = i386-pc-os2 ]
-print-file-name of a toolchain library | 0 | "$zcc" -print-file-name=libm.so | [ "$(cat out)" = "$lib/libm.so" ]
-print-file-name of the compiler's support is the 32-bit one | 0 | "$zcc" -print-file-name=libgcc.a | readelf -h "$(cat out)" | grep -q 'Class: *ELF32'
-print-file-name of the compiler's headers | 0 | "$zcc" -print-file-name=include | [ -f "$(cat out)/stddef.h" ]
-print-file-name of a host library | 0 | "$zcc" -print-file-name=libz.so | [ "$(cat out)" = libz.so ]
-print-search-dirs names only the toolchain's libraries | 0 | "$zcc" -print-search-dirs | [ "$(sed -n 's/^libraries: =//p' out)" = "$lib/" ]
-v shows the link without the host's folders | 0 | "$zcc" -v main.c b.c -o p.exe | grep -q zbind err && grep collect2 err | tr ' ' '\n' | grep '^-L' | grep -qvx -- "-L$lib" ; [ $? -ne 0 ]
-v alone | 0 | "$zcc" -v | grep -q 'version' err
no input files | 1 | "$zcc" | grep -q 'zcc: fatal error: no input files' err
a missing input | 1 | "$zcc" -c nofile.c | grep -q 'nofile.c: No such file or directory' err
a missing argument | 1 | "$zcc" -c b.c -o | grep -q "missing filename after '-o'" err
a compile error | 1 | "$zcc" -c bad.c | grep -q 'bad.c:1:.*error' err && [ ! -e bad.o ]
an unknown -Z option | 1 | "$zcc" -Zfoo b.c | grep -q "zcc: error: unrecognized command-line option '-Zfoo'" err
-o with -c and several inputs | 1 | "$zcc" -c a.c b.c -o x.o | grep -q "cannot specify '-o' with '-c'" err
ROWS
)

# Errors are reported as cc reports them: the same status and the same
# message with the driver's name.
same_as_cc=(
    "-c nofile.c"
    "-c bad.c"
    ""
    "-c b.c -o"
    "-c a.c b.c -o x.o"
    "-Wunknown-warning-option-xyz -c b.c"
)

passed=0; failed=0
n=0
while IFS='|' read -r name status cmd check; do
    n=$((n + 1))
    name="${name% }"; status="${status// /}"; cmd="${cmd# }"; check="${check# }"
    w="$work/$n"; mkdir -p "$w"
    (cd "$w" && fixture) >/dev/null 2>&1
    (cd "$w" && set +o pipefail && eval "$cmd") > "$w/out" 2> "$w/err"
    rc=$?
    if [ "$rc" != "$status" ]; then
        echo "FAIL: $name: status $rc, expected $status"; sed 's/^/    /' "$w/err" | head -5
        failed=$((failed + 1)); continue
    fi
    if ! (cd "$w" && set +o pipefail && eval "$check") > "$w/check.out" 2>&1; then
        echo "FAIL: $name: check failed: $check"; cat "$w/err" "$w/check.out" | head -8 | sed "s/^/    /"
        failed=$((failed + 1)); continue
    fi
    passed=$((passed + 1))
done <<< "$table"

for line in "${same_as_cc[@]}"; do
    n=$((n + 1)); w="$work/$n"; mkdir -p "$w"
    (cd "$w" && fixture) >/dev/null 2>&1
    (cd "$w" && eval "\"\$host_cc\" -m32 $line") > /dev/null 2> "$w/cc.err"; rc_cc=$?
    (cd "$w" && rm -f ./*.o && eval "\"\$zcc\" $line") > /dev/null 2> "$w/zcc.err"; rc_zcc=$?
    ccname="$(basename "$host_cc")"
    if [ "$rc_cc" != "$rc_zcc" ] \
       || ! diff <(sed "s/^$ccname:/DRIVER:/" "$w/cc.err") <(sed 's/^zcc:/DRIVER:/' "$w/zcc.err") >/dev/null; then
        echo "FAIL: zcc $line: status $rc_zcc (cc $rc_cc), messages differ from cc's:"
        diff <(sed "s/^$ccname:/DRIVER:/" "$w/cc.err") <(sed 's/^zcc:/DRIVER:/' "$w/zcc.err") | head -6 | sed 's/^/    /'
        failed=$((failed + 1)); continue
    fi
    passed=$((passed + 1))
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
