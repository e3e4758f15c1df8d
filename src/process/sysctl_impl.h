// The management information base: what the engine and the tree share.
#pragma once

#include "libc.h"
#include "sets.h"
#include <sys/sysctl.h>

extern "C" {
// The entries, in the set format (the word -2, the entries, 0).
extern void *__libc_sysctl_set__[];
// The root's children, and those of the top-level nodes.
extern struct sysctl_oid_list __libc_sysctl__children;
extern struct sysctl_oid_list __libc_sysctl__sysctl_children;
extern struct sysctl_oid_list __libc_sysctl__kern_children;
extern struct sysctl_oid_list __libc_sysctl__hw_children;
extern struct sysctl_oid_list __libc_sysctl__user_children;
extern struct sysctl_oid_list __libc_sysctl__debug_children;
}

// An entry of the set.  Entries with automatic numbers take them in the
// order of their keys (after every other entry).
#define __LIBC_SYSCTL_OID(sym, parent, nbr, name, kind, a1, a2, handler, fmt, descr, key)               \
    constinit struct sysctl_oid sym = {&parent, nullptr, nbr, int(kind), (void *)(a1), a2, name, handler, \
                                       fmt, 0, descr};                                                  \
    __LIBC_SET_ENTRY_AT(__libc_sysctl_set__, sym, key)

// A node whose children are walked.
#define __LIBC_SYSCTL_NODE(sym, parent, nbr, name, list, descr, key) \
    __LIBC_SYSCTL_OID(sym, parent, nbr, name, CTLTYPE_NODE | CTLFLAG_RW, &list, 0, nullptr, "N", descr, key)

// The handlers of the "sysctl" branch.
namespace mib {
int name(struct sysctl_oid *, void *, int, struct sysctl_req *);
int next(struct sysctl_oid *, void *, int, struct sysctl_req *);
int name2oid(struct sysctl_oid *, void *, int, struct sysctl_req *);
int oidfmt(struct sysctl_oid *, void *, int, struct sysctl_req *);
int oiddescr(struct sysctl_oid *, void *, int, struct sysctl_req *);
}  // namespace mib
