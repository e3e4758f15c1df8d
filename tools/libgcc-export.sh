#!/usr/bin/env bash
# The compiler's runtime support as the library carries it, with its
# symbols made visible so that the library can export them:
#   libgcc-export.sh ELFUNHIDE LIBGCC.A LIBGCC_EH.A OUT.A OUT_UNWIND.O
# OUT.A is the runtime archive (the library pulls the members it exports);
# OUT_UNWIND.O is the DWARF unwinder, its frame registration and the C
# personality routine, linked whole.  The unwinder was built for the host's
# C library: its calls into it go to the library's own functions and to the
# hooks of src/core/unwind.cpp instead.
set -euo pipefail
unhide="$1"; in="$2"; in_eh="$3"; out="$4"; out_unwind="$5"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/rt" "$dir/eh"
(cd "$dir/rt" && ar x "$in" && "$unhide" ./*.o)
rm -f "$out"
ar rcs "$out" "$dir"/rt/*.o

cd "$dir/eh"
ar x "$in_eh" unwind-dw2.o unwind-dw2-fde-dip.o unwind-c.o
renames=(malloc=_std_malloc free=_std_free abort=_std_abort strlen=_std_strlen
         _dl_find_object=__libc_back_ldrFindObject
         __pthread_key_create=__libc_back_gthreadActive
         pthread_mutex_lock=__libc_back_gthreadMutexLock
         pthread_mutex_unlock=__libc_back_gthreadMutexUnlock
         pthread_once=__libc_back_gthreadOnce)
for o in ./*.o; do
    objcopy "${renames[@]/#/--redefine-sym=}" "$o"
done
"$unhide" ./*.o
ld -r -m elf_i386 -o "$out_unwind" ./*.o
