// The entries of the management information base, and its computed values
// (each computed once and kept).
#include "sysctl_impl.h"
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

// Builds the sysctl tree as static data and supplies handlers for the values that are known only
// at run time. Each entry macro defines a struct sysctl_oid and puts its address in
// __libc_sysctl_set__, so adding an entry takes no registration call. An entry names its parent by
// that parent's child list, and a node carries its own list as its first argument; those two must
// match for a branch to hang together. The handlers defined here fill a function-local static on
// first use, with its initial content marking it as not yet computed, then pass it to a
// __libc_sysctl_handle_ function that answers the request.
extern "C" int _std_gettimeofday(struct timeval *ptv, void *ptz);

extern "C" {
// These lists have external linkage because the header declares them for other sources too. They
// start empty by constant initialization; the entries below only point at them.
constinit struct sysctl_oid_list __libc_sysctl__children = {};
constinit struct sysctl_oid_list __libc_sysctl__sysctl_children = {};
constinit struct sysctl_oid_list __libc_sysctl__kern_children = {};
constinit struct sysctl_oid_list __libc_sysctl__hw_children = {};
constinit struct sysctl_oid_list __libc_sysctl__user_children = {};
constinit struct sysctl_oid_list __libc_sysctl__debug_children = {};
}

namespace {

// These lists are local to this source, so only entries defined here can name them as a parent. An
// entry elsewhere that belongs under one of them needs the list moved to the header first.
constinit struct sysctl_oid_list g_vmChildren = {}, g_vfsChildren = {}, g_netChildren = {},
                                 g_sizeofChildren = {}, g_machdepChildren = {}, g_os2Children = {},
                                 g_p1003Children = {}, g_compatChildren = {}, g_securityChildren = {};

constexpr unsigned kRD = CTLFLAG_RD, kRW = CTLFLAG_RW;

// ---- Computed values ----------------------------------------------------------------

const volatile GINFOSEG *gis()
{
    // DosGlobalSeg is a selector, so it is turned into a flat address before use. The system keeps
    // updating the segment, and volatile makes each access read memory again.
    return (const volatile GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
}

// The time of day less the time since boot: the millisecond counter plus
// its wraps, which the high-resolution timer counts.
int boottime(struct sysctl_oid *pOid, void *, int, struct sysctl_req *pReq)
{
    static struct timeval s_tv;
    // Zero seconds means not yet computed. Keeping the first result also keeps the reported boot
    // time from moving when the clock is set later.
    if (!s_tv.tv_sec) {
        struct timeval tv;
        _std_gettimeofday(&tv, nullptr);
        const unsigned long long ms = gis()->msecs;
        unsigned long long cWraps = 0;
        QWORD qwTicks;
        ULONG ulFreq;
        // If the timer can't be read, or reports a frequency of zero, cWraps stays 0. The result
        // is then still right for an uptime below 2^32 milliseconds, about 49.7 days.
        if (DosTmrQueryTime(&qwTicks) == NO_ERROR && DosTmrQueryFreq(&ulFreq) == NO_ERROR && ulFreq) {
            const unsigned long long ullTicks = (unsigned long long)qwTicks.ulHi << 32 | qwTicks.ulLo;
            // Whole seconds and the remainder are scaled apart, because ullTicks * 1000 could
            // overflow 64 bits. With a frequency of 1000000 and 2500000 ticks this gives 2 * 1000
            // + 500000 * 1000 / 1000000 = 2500 ms. The shift by 32 keeps only the number of full
            // turns of the 32-bit counter.
            cWraps = (ullTicks / ulFreq * 1000 + ullTicks % ulFreq * 1000 / ulFreq) >> 32;
        }
        // One wrap and a counter of 5000 make 4294967296 + 5000 ms of uptime, here in
        // microseconds.
        const unsigned long long usUp = (ms + (cWraps << 32)) * 1000;
        // The cast comes before the multiplication, since seconds times 1000000 doesn't fit in a
        // 32-bit long.
        long long us = (long long)tv.tv_sec * 1000000 + tv.tv_usec - (long long)usUp;
        struct timeval tvBoot;
        tvBoot.tv_sec = long(us / 1000000);
        tvBoot.tv_usec = long(us % 1000000);
        // Division truncates toward zero, so a negative time leaves a negative remainder. For
        // -1500000 us the parts are -1 and -500000, which become -2 s and 500000 us, keeping
        // tv_usec in 0 to 999999.
        if (tvBoot.tv_usec < 0) {
            tvBoot.tv_usec += 1000000;
            tvBoot.tv_sec--;
        }
        s_tv = tvBoot;
    }
    return __libc_sysctl_handle_opaque(pOid, &s_tv, sizeof(s_tv), pReq);
}

int bootfile(struct sysctl_oid *pOid, void *, int, struct sysctl_req *pReq)
{
    // Ten characters and the terminator fill the array exactly. The question mark is both the
    // place of the drive letter and the sign that it hasn't been filled in.
    static char s_sz[11] = "?:/OS2KRNL";
    if (s_sz[0] == '?')
        s_sz[0] = char('@' + gis()->bootdrive);
    return __libc_sysctl_handle_string(pOid, s_sz, sizeof(s_sz), pReq);
}

int model(struct sysctl_oid *pOid, void *, int, struct sysctl_req *pReq)
{
    static char s_sz[17];
    if (!s_sz[0]) {
        unsigned uMax, auVendor[3];
        // Leaf 0 returns the vendor identification in EBX, EDX, ECX, in that order, which is why
        // the outputs aren't listed alphabetically. EAX is overwritten as well and has to be an
        // output, though uMax isn't used.
        __asm__ volatile("cpuid" : "=a"(uMax), "=b"(auVendor[0]), "=d"(auVendor[1]), "=c"(auVendor[2]) : "a"(0));
        memcpy(s_sz, auVendor, 12);
        s_sz[12] = '\0';
    }
    return __libc_sysctl_handle_string(pOid, s_sz, sizeof(s_sz), pReq);
}

int ncpus(struct sysctl_oid *pOid, void *, int, struct sysctl_req *pReq)
{
    static int s_c;
    // Zero can serve as the mark because the processor count from sysconf falls back to 1 when the
    // query fails.
    if (!s_c)
        s_c = int(sysconf(_SC_NPROCESSORS_ONLN));
    return __libc_sysctl_handle_int(pOid, &s_c, 0, pReq);
}

// Arrays rather than pointers, so that sizeof in the entries gives the buffer size with its
// terminator, 5 here.
char g_szMachine[5] = "i386";
char g_szMachineArch[5] = "i386";
char g_szCsPath[1] = "";

}  // namespace

// ---- The tree -----------------------------------------------------------------------

#define NODE(sym, parent, nbr, name, list, descr) __LIBC_SYSCTL_NODE(sym, parent, nbr, name, list, descr, 50)
// The value itself travels in the entry's second argument and the data pointer is null, so a
// constant needs no variable of its own.
#define INT(sym, parent, nbr, name, value, descr) \
    __LIBC_SYSCTL_OID(sym, parent, nbr, name, CTLTYPE_INT | kRD, nullptr, value, __libc_sysctl_handle_int, "I", descr, 50)
// The entry carries no data, so the handler has to find its own. The kind is passed whole: access
// flags, plus a type where one is wanted.
#define PROC(sym, parent, nbr, name, kind, handler, fmt, descr) \
    __LIBC_SYSCTL_OID(sym, parent, nbr, name, kind, nullptr, 0, handler, fmt, descr, 50)

NODE(g_oidSysctl, __libc_sysctl__children, 0, "sysctl", __libc_sysctl__sysctl_children, "Sysctl internal magic");
// Marked as a node but with no child list: by the BSD convention the numbers that follow in the
// requested name are the handler's argument, not further children to look up. The fixed numbers 1
// to 5 are part of that interface as well.
PROC(g_oidName, __libc_sysctl__sysctl_children, 1, "name", CTLTYPE_NODE | kRD, mib::name, "N", "");
PROC(g_oidNext, __libc_sysctl__sysctl_children, 2, "next", CTLTYPE_NODE | kRD, mib::next, "N", "");
// The name to translate arrives as the new value, so this entry must be writable, and
// CTLFLAG_ANYBODY opens that write to every user.
PROC(g_oidName2oid, __libc_sysctl__sysctl_children, 3, "name2oid", kRW | CTLFLAG_ANYBODY, mib::name2oid, "I", "");
PROC(g_oidOidfmt, __libc_sysctl__sysctl_children, 4, "oidfmt", CTLTYPE_NODE | kRD, mib::oidfmt, "N", "");
PROC(g_oidOiddescr, __libc_sysctl__sysctl_children, 5, "oiddescr", CTLTYPE_NODE | kRD, mib::oiddescr, "N", "");

NODE(g_oidKern, __libc_sysctl__children, CTL_KERN, "kern", __libc_sysctl__kern_children, "High kernel, proc, limits &c");
// sysconf returns the same 32736 for _SC_ARG_MAX; change both together. The POSIX version below
// and the page size under "hw" are paired with sysconf in the same way.
INT(g_oidArgmax, __libc_sysctl__kern_children, KERN_ARGMAX, "argmax", 32736, "Maximum bytes of argument to execve(2)");
INT(g_oidPosix1, __libc_sysctl__kern_children, KERN_POSIX1, "posix1version", 200112, "Version of POSIX attempting to comply to");
INT(g_oidNgroups, __libc_sysctl__kern_children, KERN_NGROUPS, "ngroups", 16, "Maximum number of groups a user can belong to");
INT(g_oidJobControl, __libc_sysctl__kern_children, KERN_JOB_CONTROL, "job_control", 1, "Whether job control is available");
INT(g_oidSavedIds, __libc_sysctl__kern_children, KERN_SAVED_IDS, "saved_ids", 0, "Whether saved set-group/user ID is available");
PROC(g_oidBoottime, __libc_sysctl__kern_children, KERN_BOOTTIME, "boottime", kRD, boottime, "S,timeval", "System boottime");
PROC(g_oidBootfile, __libc_sysctl__kern_children, KERN_BOOTFILE, "bootfile", kRD, bootfile, "A", "Kernel file");

NODE(g_oidVm, __libc_sysctl__children, CTL_VM, "vm", g_vmChildren, "Virtual memory");
NODE(g_oidVfs, __libc_sysctl__children, CTL_VFS, "vfs", g_vfsChildren, "File system");
NODE(g_oidNet, __libc_sysctl__children, CTL_NET, "net", g_netChildren, "Network, (see socket.h)");
NODE(g_oidDebug, __libc_sysctl__children, CTL_DEBUG, "debug", __libc_sysctl__debug_children, "Debugging");
// Key 51 rather than 50 places this entry after the fixed ones, as automatic numbering requires.
__LIBC_SYSCTL_NODE(g_oidSizeof, __libc_sysctl__debug_children, OID_AUTO, "sizeof", g_sizeofChildren,
                   "Sizeof various things", 51);

NODE(g_oidHw, __libc_sysctl__children, CTL_HW, "hw", __libc_sysctl__hw_children, "hardware");
// Written out in full because it needs a data pointer and a size, which neither INT nor PROC
// passes.
__LIBC_SYSCTL_OID(g_oidMachine, __libc_sysctl__hw_children, HW_MACHINE, "machine", CTLTYPE_STRING | kRD, g_szMachine,
                  sizeof(g_szMachine), __libc_sysctl_handle_string, "A", "Machine", 50);
PROC(g_oidModel, __libc_sysctl__hw_children, HW_MODEL, "hw_model", kRD, model, "A", "Process model");
PROC(g_oidNcpus, __libc_sysctl__hw_children, HW_NCPU, "ncpus", kRD, ncpus, "UI", "number of cpus");
// 1234 is the BSD notation for little-endian: the least significant byte comes first in memory.
INT(g_oidByteorder, __libc_sysctl__hw_children, HW_BYTEORDER, "byteorder", 1234, "System byte order");
INT(g_oidPagesize, __libc_sysctl__hw_children, HW_PAGESIZE, "pagesize", 4096, "System memory page size");
__LIBC_SYSCTL_OID(g_oidMachineArch, __libc_sysctl__hw_children, HW_MACHINE_ARCH, "machine_arch",
                  CTLTYPE_STRING | kRD, g_szMachineArch, sizeof(g_szMachineArch), __libc_sysctl_handle_string, "A",
                  "Machine arch", 50);

NODE(g_oidMachdep, __libc_sysctl__children, CTL_MACHDEP, "machdep", g_machdepChildren, "machine dependent");
NODE(g_oidUser, __libc_sysctl__children, CTL_USER, "user", __libc_sysctl__user_children, "user-level");
NODE(g_oidOs2, __libc_sysctl__children, CTL_OS2, "os2", g_os2Children, "os2");
NODE(g_oidP1003, __libc_sysctl__children, CTL_P1003_1B, "p1003_1b", g_p1003Children, "p1003_1b, (see p1003_1b.h)");
// The keys 52 and 53 settle which of the two automatic nodes is numbered first. A new automatic
// entry should take a higher key, or the numbers of those after it shift.
__LIBC_SYSCTL_NODE(g_oidCompat, __libc_sysctl__children, OID_AUTO, "compat", g_compatChildren, "Compatibility code", 52);
__LIBC_SYSCTL_NODE(g_oidSecurity, __libc_sysctl__children, OID_AUTO, "security", g_securityChildren, "Security", 53);

// The "user" entries exist for names and enumeration; sysctl answers
// their values from its own table.
__LIBC_SYSCTL_OID(g_oidCsPath, __libc_sysctl__user_children, USER_CS_PATH, "cs_path", CTLTYPE_STRING | kRD, g_szCsPath,
                  sizeof(g_szCsPath), __libc_sysctl_handle_string, "A", "PATH that finds all the standard utilities", 50);
// The 0 only fills the value field; editing it doesn't change what sysctl reports for these names.
#define USER(sym, nbr, name, descr) INT(sym, __libc_sysctl__user_children, nbr, name, 0, descr)
USER(g_oidBcBase, USER_BC_BASE_MAX, "bc_base_max", "Max ibase/obase values in bc(1)");
USER(g_oidBcDim, USER_BC_DIM_MAX, "bc_dim_max", "Max array size in bc(1)");
USER(g_oidBcScale, USER_BC_SCALE_MAX, "bc_scale_max", "Max scale value in bc(1)");
USER(g_oidBcString, USER_BC_STRING_MAX, "bc_string_max", "Max string length in bc(1)");
USER(g_oidCollWeights, USER_COLL_WEIGHTS_MAX, "coll_weights_max",
     "Maximum number of weights assigned to an LC_COLLATE locale entry");
// The description may be null, here and for posix2_char_term, so code that reads descr has to test
// it.
USER(g_oidExprNest, USER_EXPR_NEST_MAX, "expr_nest_max", nullptr);
USER(g_oidLineMax, USER_LINE_MAX, "line_max", "Max length (bytes) of a text-processing utility's input line");
USER(g_oidReDup, USER_RE_DUP_MAX, "re_dup_max", "Maximum number of repeats of a regexp permitted");
USER(g_oidPosix2Version, USER_POSIX2_VERSION, "posix2_version",
     "The version of POSIX 1003.2 with which the system attempts to comply");
USER(g_oidCBind, USER_POSIX2_C_BIND, "posix2_c_bind", "Whether C development supports the C bindings option");
USER(g_oidCDev, USER_POSIX2_C_DEV, "posix2_c_dev", "Whether system supports the C development utilities option");
USER(g_oidCharTerm, USER_POSIX2_CHAR_TERM, "posix2_char_term", nullptr);
USER(g_oidFortDev, USER_POSIX2_FORT_DEV, "posix2_fort_dev", "Whether system supports FORTRAN development utilities");
USER(g_oidFortRun, USER_POSIX2_FORT_RUN, "posix2_fort_run", "Whether system supports FORTRAN runtime utilities");
USER(g_oidLocaledef, USER_POSIX2_LOCALEDEF, "posix2_localedef", "Whether system supports creation of locales");
USER(g_oidSwDev, USER_POSIX2_SW_DEV, "posix2_sw_dev", "Whether system supports software development utilities");
USER(g_oidUpe, USER_POSIX2_UPE, "posix2_upe", "Whether system supports the user portability utilities");
USER(g_oidStreamMax, USER_STREAM_MAX, "stream_max", "Min Maximum number of streams a process may have open at one time");
USER(g_oidTznameMax, USER_TZNAME_MAX, "tzname_max", "Min Maximum number of types supported for timezone names");
