// The library's linker sets: the head and the tail of each (see sets.h).
#include "libc.h"
#include "sets.h"

#define LIBC_SET_BOUNDS(set)                                                                 \
    extern "C" __attribute__((used, section(".data.zset." #set ".0"))) void *set[1] = {(void *)-2}; \
    __attribute__((used, section(".data.zset." #set ".2"))) static void *set##_tail = nullptr

LIBC_SET_BOUNDS(__crtinit1__);
LIBC_SET_BOUNDS(__crtexit1__);
LIBC_SET_BOUNDS(__fork_parent1__);
LIBC_SET_BOUNDS(__fork_child1__);
LIBC_SET_BOUNDS(__libc_sysctl_set__);
