/*
 * The management information base: a tree of numbered entries read (and
 * where allowed written) by their numeric path, with the "sysctl" branch
 * translating names, enumerating and describing entries.
 */
#ifndef _SYS_SYSCTL_H_
#define _SYS_SYSCTL_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CTL_MAXNAME     24      /* largest number of components */

/* The kind word: type in bits 0 to 3, flags above. */
#define CTLTYPE         0xf
/* The types are consecutive numbers, not single bits, so a kind is masked with CTLTYPE and
   compared for equality: 0xC0000002 & 0xf is 2, a CTLTYPE_INT. Testing one bit would confuse
   types, since 3 also contains bit 1. */
#define CTLTYPE_NODE    1
#define CTLTYPE_INT     2
#define CTLTYPE_STRING  3
#define CTLTYPE_QUAD    4
#define CTLTYPE_OPAQUE  5
#define CTLTYPE_STRUCT  CTLTYPE_OPAQUE
#define CTLTYPE_UINT    6
#define CTLTYPE_LONG    7
#define CTLTYPE_ULONG   8

/* This is the top bit of a 32-bit word, so an oid_kind that has it set is negative when read as an
   int. Test flags with a mask, not by comparing magnitudes. */
#define CTLFLAG_RD      0x80000000
#define CTLFLAG_WR      0x40000000
#define CTLFLAG_RW      (CTLFLAG_RD | CTLFLAG_WR)
#define CTLFLAG_NOLOCK  0x20000000
#define CTLFLAG_ANYBODY 0x10000000
#define CTLFLAG_SECURE  0x08000000
#define CTLFLAG_SKIP    0x01000000
/* A four-bit number in bits 20 to 23, clear of the type and the flags. Mask first and then shift
   by CTLSHIFT_SECURE: 0x00300000 gives 3. */
#define CTLMASK_SECURE  0x00F00000
#define CTLSHIFT_SECURE 20

#define OID_AUTO        (-1)

/* Top level. */
#define CTL_UNSPEC      0       /* the "sysctl" branch */
/* The first component of a path; the groups below number the second within their branch, so the
   same value recurs with other meanings. CTL_HW, HW_PAGESIZE is the path 6, 7. */
#define CTL_KERN        1
#define CTL_VM          2
#define CTL_VFS         3
#define CTL_NET         4
#define CTL_DEBUG       5
#define CTL_HW          6
#define CTL_MACHDEP     7
#define CTL_USER        8
#define CTL_OS2         9
#define CTL_P1003_1B    10

/* kern. */
#define KERN_ARGMAX         8
#define KERN_POSIX1         17
#define KERN_NGROUPS        18
#define KERN_JOB_CONTROL    19
#define KERN_SAVED_IDS      20
#define KERN_BOOTTIME       21
#define KERN_BOOTFILE       26

/* hw. */
#define HW_MACHINE      1
#define HW_MODEL        2
#define HW_NCPU         3
#define HW_BYTEORDER    4
#define HW_PAGESIZE     7
#define HW_MACHINE_ARCH 11

/* user. */
#define USER_CS_PATH            1
#define USER_BC_BASE_MAX        2
#define USER_BC_DIM_MAX         3
#define USER_BC_SCALE_MAX       4
#define USER_BC_STRING_MAX      5
#define USER_COLL_WEIGHTS_MAX   6
#define USER_EXPR_NEST_MAX      7
#define USER_LINE_MAX           8
#define USER_RE_DUP_MAX         9
#define USER_POSIX2_VERSION     10
#define USER_POSIX2_C_BIND      11
#define USER_POSIX2_C_DEV       12
#define USER_POSIX2_CHAR_TERM   13
#define USER_POSIX2_FORT_DEV    14
#define USER_POSIX2_FORT_RUN    15
#define USER_POSIX2_LOCALEDEF   16
#define USER_POSIX2_SW_DEV      17
#define USER_POSIX2_UPE         18
#define USER_STREAM_MAX         19
#define USER_TZNAME_MAX         20
/* One above the highest number in this group, so it serves as an array size or loop bound, not as
   an entry. */
#define USER_MAXID              21

struct sysctl_oid;
struct sysctl_req;

struct sysctl_oid_list {
    struct sysctl_oid *slh_first;
};

/* A function type, not a pointer type: it can declare handlers, and oid_handler adds the star
   itself. */
typedef int sysctl_handler_t(struct sysctl_oid *__oidp, void *__arg1, int __arg2, struct sysctl_req *__req);

struct sysctl_oid {
    struct sysctl_oid_list *oid_parent;     /* the list the entry is linked in */
    struct sysctl_oid      *oid_link;       /* next sibling */
    int                     oid_number;     /* OID_AUTO: one is assigned */
    int                     oid_kind;
    void                   *oid_arg1;
    int                     oid_arg2;
    const char             *oid_name;
    sysctl_handler_t       *oid_handler;
    const char             *oid_fmt;
    int                     oid_refcnt;
    const char             *descr;
};

/* One request as a handler sees it: the old side carries the current value out to the caller, the
   new side brings a replacement in. Each side has its own transfer function, so a handler need not
   know how the data is moved. */
struct sysctl_req {
    void       *td;
    int         lock;
    void       *oldptr;
    size_t      oldlen;
    size_t      oldidx;
    int       (*oldfunc)(struct sysctl_req *__req, const void *__pv, size_t __cb);
    const void *newptr;
    size_t      newlen;
    size_t      newidx;
    int       (*newfunc)(struct sysctl_req *__req, void *__pv, size_t __cb);
    size_t      validlen;
};

/* Both macros evaluate r twice, so pass an expression without side effects. The result is that of
   the transfer function. */
#define SYSCTL_OUT(r, p, l)     ((r)->oldfunc)((r), (p), (l))
#define SYSCTL_IN(r, p, l)      ((r)->newfunc)((r), (p), (l))

/* The four ready-made handlers share the signature of sysctl_handler_t, so their addresses fit
   oid_handler directly. */
int __libc_sysctl_handle_int(struct sysctl_oid *__oidp, void *__arg1, int __arg2, struct sysctl_req *__req)
    __asm__("__libc_sysctl_handle_int");
int __libc_sysctl_handle_long(struct sysctl_oid *__oidp, void *__arg1, int __arg2, struct sysctl_req *__req)
    __asm__("__libc_sysctl_handle_long");
int __libc_sysctl_handle_string(struct sysctl_oid *__oidp, void *__arg1, int __arg2, struct sysctl_req *__req)
    __asm__("__libc_sysctl_handle_string");
int __libc_sysctl_handle_opaque(struct sysctl_oid *__oidp, void *__arg1, int __arg2, struct sysctl_req *__req)
    __asm__("__libc_sysctl_handle_opaque");

/* __namelen counts components, not bytes: 2 for the path 6, 7. */
int sysctl(const int *__name, unsigned int __namelen, void *__oldp, size_t *__oldlenp, const void *__newp,
           size_t __newlen) __asm__("_std_sysctl");
int sysctlbyname(const char *__name, void *__oldp, size_t *__oldlenp, const void *__newp, size_t __newlen)
    __asm__("_std_sysctlbyname");
/* __sizep also counts ints; an array of CTL_MAXNAME elements has room for the longest path. */
int sysctlnametomib(const char *__name, int *__mibp, size_t *__sizep) __asm__("_std_sysctlnametomib");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SYSCTL_H_ */
