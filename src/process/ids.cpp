// Credentials: user and group ids in the process's record of the shared
// process manager, process groups and sessions, the supplementary groups
// and the login name.
#include "signals.h"
#include <errno.h>

extern "C" {
char *_std_getenv(const char *pszName);
void *_std_memcpy(void *pvDst, const void *pvSrc, __SIZE_TYPE__ cb);
__SIZE_TYPE__ _std_strlen(const char *psz);
}

namespace {

// Heap block owned by this file, null until the first successful setgroups. It holds gcGroups ids
// plus the closing entry, which gcGroups does not count.
constinit unsigned *gpaGroups = nullptr;     // followed by a -1 entry
constinit int gcGroups = 0;
// Eight characters and the terminator. getlogin hands out this buffer itself, so its next call
// overwrites the earlier result.
constinit char tmp_name[9] = {};
// Separate from tmp_name, so that cuserid(nullptr) leaves a name returned by getlogin intact.
constinit char s_sz[9] = {};

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// Turns a back-end code into the C convention: -1 is read as EPERM, another negative value as a
// negated errno (-13 sets errno to 13), and zero or more becomes 0.
int result(int rc)
{
    return rc < 0 ? fail(rc == -1 ? EPERM : -rc) : 0;
}

// Answers for the calling process only, named by 0 or by its own pid. Another pid gets -EACCES
// without a check whether such a process exists.
int getOwn(int pid, int iIndex)
{
    if (pid != 0 && pid != (int)_sys_pid)
        return -EACCES;
    return __libc_spmGetId(iIndex);
}

}  // namespace

extern "C" {

int __libc_Back_processGetUid(void) { return __libc_spmGetId(__LIBC_SPMID_UID); }
int __libc_Back_processGetEffUid(void) { return __libc_spmGetId(__LIBC_SPMID_EUID); }
int __libc_Back_processGetGid(void) { return __libc_spmGetId(__LIBC_SPMID_GID); }
int __libc_Back_processGetEffGid(void) { return __libc_spmGetId(__LIBC_SPMID_EGID); }
int __libc_Back_processSetUid(unsigned uid) { return __libc_spmSetUid(uid); }
int __libc_Back_processSetGid(unsigned gid) { return __libc_spmSetGid(gid); }
int __libc_Back_processSetUidAll(int ruid, int euid, int suid) { return __libc_spmSetUidAll(ruid, euid, suid); }
int __libc_Back_processSetGidAll(int rgid, int egid, int sgid) { return __libc_spmSetGidAll(rgid, egid, sgid); }
int __libc_Back_processGetSid(int pid) { return getOwn(pid, __LIBC_SPMID_SID); }
int __libc_Back_processGetPGrp(int pid) { return getOwn(pid, __LIBC_SPMID_PGRP); }

// The four getters have no error path: whatever the manager returns is cast to unsigned, and errno
// is not touched.
unsigned _std_getuid(void) { return (unsigned)__libc_Back_processGetUid(); }
unsigned _std_geteuid(void) { return (unsigned)__libc_Back_processGetEffUid(); }
unsigned _std_getgid(void) { return (unsigned)__libc_Back_processGetGid(); }
unsigned _std_getegid(void) { return (unsigned)__libc_Back_processGetEffGid(); }
int _std_setuid(unsigned uid) { return result(__libc_Back_processSetUid(uid)); }
int _std_setgid(unsigned gid) { return result(__libc_Back_processSetGid(gid)); }
// The three places are real, effective and saved id. Here and in the calls below, -1 fills the
// places of the ids that the call does not name.
int _std_seteuid(unsigned euid) { return result(__libc_Back_processSetUidAll(-1, (int)euid, -1)); }
int _std_setegid(unsigned egid) { return result(__libc_Back_processSetGidAll(-1, (int)egid, -1)); }
int _std_setruid(unsigned ruid) { return result(__libc_Back_processSetUidAll((int)ruid, -1, -1)); }
int _std_setrgid(unsigned rgid) { return result(__libc_Back_processSetGidAll((int)rgid, -1, -1)); }
int _std_setreuid(unsigned ruid, unsigned euid) { return result(__libc_Back_processSetUidAll((int)ruid, (int)euid, -1)); }
int _std_setregid(unsigned rgid, unsigned egid) { return result(__libc_Back_processSetGidAll((int)rgid, (int)egid, -1)); }
int _std_setresuid(unsigned r, unsigned e, unsigned s) { return result(__libc_Back_processSetUidAll((int)r, (int)e, (int)s)); }
int _std_setresgid(unsigned r, unsigned e, unsigned s) { return result(__libc_Back_processSetGidAll((int)r, (int)e, (int)s)); }

int _std_getresuid(unsigned *pr, unsigned *pe, unsigned *ps)
{
    // All three pointers are checked before the first store, so a call that fails with EFAULT has
    // written nothing.
    if (!pr || !pe || !ps)
        return fail(EFAULT);
    *pr = (unsigned)__libc_spmGetId(__LIBC_SPMID_UID);
    *pe = (unsigned)__libc_spmGetId(__LIBC_SPMID_EUID);
    *ps = (unsigned)__libc_spmGetId(__LIBC_SPMID_SVUID);
    return 0;
}

int _std_getresgid(unsigned *pr, unsigned *pe, unsigned *ps)
{
    if (!pr || !pe || !ps)
        return fail(EFAULT);
    *pr = (unsigned)__libc_spmGetId(__LIBC_SPMID_GID);
    *pe = (unsigned)__libc_spmGetId(__LIBC_SPMID_EGID);
    *ps = (unsigned)__libc_spmGetId(__LIBC_SPMID_SVGID);
    return 0;
}

int _std_getpid(void) { return (int)_sys_pid; }
int _std_getppid(void) { return (int)_sys_ppid; }
// Pid 0 passes the check in getOwn, so the -EACCES case cannot arise here.
int _std_getpgrp(void) { return __libc_Back_processGetPGrp(0); }

int _std_getpgid(int pid)
{
    // A negative value is an error and a group id is returned as it is, so result(), which turns
    // success into 0, would lose the id.
    int rc = __libc_Back_processGetPGrp(pid);
    return rc < 0 ? fail(-rc) : rc;
}

int _std_getsid(int pid)
{
    int rc = __libc_Back_processGetSid(pid);
    return rc < 0 ? fail(-rc) : rc;
}

int _std_setpgid(int, int) { return fail(ENOSYS); }
int _std_setsid(void) { return fail(EPERM); }

int _std_getgroups(int cMax, unsigned *paGroups)
{
    if (cMax < 0)
        return fail(EINVAL);
    int c = gcGroups < cMax ? gcGroups : cMax;
    // Before the first setgroups the count is 0, so the null gpaGroups is not read.
    for (int i = 0; i < c; i++)
        paGroups[i] = gpaGroups[i];
    return c;
}

// Only the superuser changes the list (it decides file access).
int _std_setgroups(int cGroups, const unsigned *paGroups)
{
    if (cGroups < 0)
        return fail(EINVAL);
    if (__libc_spmGetId(__LIBC_SPMID_EUID) != 0)
        return fail(EPERM);
    // One entry more than asked for holds the terminator: 3 groups take 4 entries, and an empty
    // list still takes one. The result goes to a local first, because a failed realloc leaves the
    // old block alive; gpaGroups and gcGroups then still describe the old list.
    unsigned *pa = (unsigned *)_std_realloc(gpaGroups, (unsigned)(cGroups + 1) * sizeof(unsigned));
    if (!pa)
        return fail(ENOMEM);
    for (int i = 0; i < cGroups; i++)
        pa[i] = paGroups[i];
    pa[cGroups] = ~0u;
    gpaGroups = pa;
    gcGroups = cGroups;
    return 0;
}

// The name is LOGNAME, else USER; with neither, "root" only for the
// superuser (who is root), else no name at all.
int _std_getlogin_r(char *pszBuf, int cchBuf)
{
    if (cchBuf < 0)
        return fail(ERANGE);
    const char *pszName = _std_getenv("LOGNAME");
    if (!pszName)
        pszName = _std_getenv("USER");
    // Only an unset variable counts as missing. A LOGNAME that is set but empty is taken as the
    // name, and USER is not asked.
    if (!pszName) {
        if (__libc_spmGetId(__LIBC_SPMID_EUID) != 0)
            return fail(ENOENT);
        pszName = "root";
    }
    unsigned cch = (unsigned)_std_strlen(pszName);
    // The terminator has to fit too: "alice" needs a buffer of 6.
    if (cch + 1 <= (unsigned)cchBuf) {
        _std_memcpy(pszBuf, pszName, cch + 1);
        return 0;
    }
    // A name that does not fit is cut and terminated, yet the call still fails: a buffer of 4 gets
    // "ali" and ERANGE. With size 0 nothing is written, as cchBuf - 1 would wrap to a huge length.
    if (cchBuf > 0) {
        _std_memcpy(pszBuf, pszName, (unsigned)cchBuf - 1);
        pszBuf[cchBuf - 1] = '\0';
    }
    return fail(ERANGE);
}

char *_std_getlogin(void)
{
    // A login name longer than 8 characters gives ERANGE and so a null result, not the shortened
    // name left in the buffer.
    return _std_getlogin_r(tmp_name, sizeof(tmp_name)) == 0 ? tmp_name : nullptr;
}

char *_std_cuserid(char *pszBuf)
{
    // A caller's buffer must have room for 9 bytes: the size is fixed below and cannot be checked.
    char *psz = pszBuf ? pszBuf : s_sz;
    return _std_getlogin_r(psz, 9) == 0 ? psz : nullptr;
}

int issetugid(void)
{
    return 0;
}

}  // extern "C"
