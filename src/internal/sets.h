// Linker sets: lists of addresses collected from every object file.
//
// A set is laid out in the terminated form the set walkers read: the word
// -2, the entries, and a closing 0.  Each entry lands in a section named
// after its set; the library is linked with sections sorted by name, so the
// head (".0"), the entries (".1") and the tail (".2") come out in order.
#pragma once

#include <os2.h>

#define __LIBC_SET_CAT2(a, b) a##b
#define __LIBC_SET_CAT(a, b) __LIBC_SET_CAT2(a, b)

// Adds the address sym to the set (an identifier such as __crtinit1__).
#define __LIBC_SET_ENTRY(set, sym)                                                           \
    __attribute__((used, section(".data.zset." #set ".1"))) static void *__LIBC_SET_CAT(      \
        __libc_set_entry_, __LIBC_SET_CAT(sym, __LINE__)) = (void *)&(sym)

// Adds sym at a place of its own: entries are ordered by the key (two digits).
#define __LIBC_SET_ENTRY_AT(set, sym, key)                                                   \
    __attribute__((used, section(".data.zset." #set ".1." #key))) static void *__LIBC_SET_CAT( \
        __libc_set_entry_, __LIBC_SET_CAT(sym, __LINE__)) = (void *)&(sym)

// Start-up and exit functions, run by _CRT_init (first to last) and
// _CRT_term (last to first).  Their places in the sets:
//   __crtinit1__: 10 the shared process manager's start-up, 20 the lock of
//   the tracked-resource pools, 30 and 31 the socket clean-ups of the two
//   TCP/IP stacks, 40 the standard streams, 50 the temporary-name lock,
//   60 the child-wait lock and events.
//   __crtexit1__: 10 the standard streams' exit, 20 the child-wait state's
//   end notice.
#define __LIBC_CRTINIT1(fn, key) __LIBC_SET_ENTRY_AT(__crtinit1__, fn, key)
#define __LIBC_CRTEXIT1(fn, key) __LIBC_SET_ENTRY_AT(__crtexit1__, fn, key)

// Fork callbacks: a set of pointers to records of a function and a
// priority (highest first).
struct __libc_ForkHandle;
typedef int (*__LIBC_PFNFORKCALLBACK)(struct __libc_ForkHandle *pForkHandle, int enmOperation);
typedef struct __libc_ForkCallback {
    __LIBC_PFNFORKCALLBACK pfnCallback;
    unsigned               uPriority;
} __LIBC_FORKCALLBACK;

#define __LIBC_FORK_OP_EXEC_PARENT  16
#define __LIBC_FORK_OP_EXEC_CHILD   32
#define __LIBC_FORK_OP_FORK_PARENT  48
#define __LIBC_FORK_OP_FORK_CHILD   64

#define __LIBC_FORK_CALLBACK(set, fn, prio)                                                  \
    static const __LIBC_FORKCALLBACK __LIBC_SET_CAT(__libc_forkcb_, fn) = {(fn), (prio)};    \
    __LIBC_SET_ENTRY(set, __LIBC_SET_CAT(__libc_forkcb_, fn))
#define __LIBC_FORK_PARENT1(fn, prio) __LIBC_FORK_CALLBACK(__fork_parent1__, fn, prio)
#define __LIBC_FORK_CHILD1(fn, prio)  __LIBC_FORK_CALLBACK(__fork_child1__, fn, prio)

extern "C" {
// The sets themselves, each starting with its -2 word.
extern void *__crtinit1__[];
extern void *__crtexit1__[];
extern void *__fork_parent1__[];
extern void *__fork_child1__[];
}
