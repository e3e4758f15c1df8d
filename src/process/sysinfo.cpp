// Facts of the system: sysconf, uname and their small kin.
#include "libc.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// Values that do not change while the system runs; a race computes them
// twice with the same result.
constinit long glProcessors = 0;
constinit long glPhysPages = 0;

// The system value in pages, or -1 with errno.
long pagesOf(ULONG ulIndex)
{
    ULONG cb = 0;
    APIRET rc = DosQuerySysInfo(ulIndex, ulIndex, &cb, sizeof(cb));
    if (rc != NO_ERROR)
        return fail(int(__libc_native2errno(rc)));
    return long(cb / 4096);
}

// Copies at most the field's size less one, always terminated.
void setField(char (&achField)[_SYS_NMLN], const char *psz)
{
    size_t cch = strlen(psz);
    if (cch >= sizeof(achField))
        cch = sizeof(achField) - 1;
    memcpy(achField, psz, cch);
    memset(achField + cch, 0, sizeof(achField) - cch);
}

}  // namespace

extern "C" {

long _std_sysconf(int iName)
{
    switch (iName) {
    case _SC_ARG_MAX:          return 32736;
    case _SC_CHILD_MAX:        return 25;
    case _SC_CLK_TCK:          return 100;
    case _SC_NGROUPS_MAX:      return 8;
    case _SC_OPEN_MAX:         return 65520;
    case _SC_JOB_CONTROL:
    case _SC_SAVED_IDS:        return -1;
    case _SC_VERSION:          return 200112;
    case _SC_STREAM_MAX:       return 8;
    case _SC_TZNAME_MAX:       return 6;
    case _SC_PAGESIZE:         return 4096;
    case 51:                   return 32;
    case _SC_NPROCESSORS_CONF:
    case _SC_NPROCESSORS_ONLN:
        if (!glProcessors) {
            ULONG c = 0;
            glProcessors = DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &c, sizeof(c)) == NO_ERROR && c
                               ? long(c) : 1;
        }
        return glProcessors;
    case _SC_PHYS_PAGES:
        if (!glPhysPages) {
            long l = pagesOf(QSV_TOTPHYSMEM);
            if (l < 0)
                return -1;
            glPhysPages = l;
        }
        return glPhysPages;
    case _SC_AVPHYS_PAGES:
        return pagesOf(QSV_TOTAVAILMEM);
    default:
        return fail(EINVAL);
    }
}

int _std_getdtablesize(void)
{
    return int(_std_sysconf(_SC_OPEN_MAX));
}

int _std_getpagesize(void)
{
    return 4096;
}

hrtime_t _std_gethrtime(void)
{
    return hrtime_t(__libc_Back_timeHighResNano());
}

int _std_uname(struct utsname *pName)
{
    if (!pName)
        return fail(EFAULT);
    const char *pszHost = _std_getenv("HOSTNAME");
    // The version: the major number in tens (20 is version 2), a dot, the
    // minor number in two digits.
    char szVersion[_SYS_NMLN];
    _std_ultoa(_osmajor / 10u, szVersion, 10);
    size_t cch = strlen(szVersion);
    szVersion[cch++] = '.';
    szVersion[cch++] = char('0' + _osminor / 10 % 10);
    szVersion[cch++] = char('0' + _osminor % 10);
    szVersion[cch] = '\0';
    setField(pName->sysname, "OS/2");
    setField(pName->nodename, pszHost ? pszHost : "standalone");
    setField(pName->release, "1");
    setField(pName->version, szVersion);
    setField(pName->machine, "i386");
    return 0;
}

}  // extern "C"
