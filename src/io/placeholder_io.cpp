// Stands in until the descriptors and console areas land.
#include "fh.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

extern "C" {

// The file-handle table has no state to set up yet.
int __libc_fhInit(void)
{
    return 0;
}

// No descriptor has a record yet.
int __libc_FHEx(int, __LIBC_PFILEHANDLE *ppFH)
{
    *ppFH = nullptr;
    return -EBADF;
}

int __libc_Back_ioFHToPath(int, char *pszPath, unsigned cbPath)
{
    if (cbPath)
        pszPath[0] = '\0';
    return -EBADF;
}

// Access by the OS/2 attributes: an existing object can be read and run;
// writing needs it not to be read-only.
int eaccess(const char *pszPath, int fMode)
{
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return -1;
    size_t cch = pszPath ? strlen(pszPath) : 0;
    if (cch && (pszPath[cch - 1] == '/' || pszPath[cch - 1] == '\\') && !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    if (st.st_attr & 0x08) {
        errno = ENOENT;
        return -1;
    }
    if ((fMode & 2) && (st.st_attr & 0x01)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// The predecessor runtime's switch-character query: no switch character is
// ever set, whatever is asked.
int __swchar(int, int)
{
    return 0xff;
}

}  // extern "C"

// The raw descriptor write, until descriptors land: every descriptor is a
// plain OS/2 handle so far.
extern "C" int __write(int fd, const void *pv, unsigned cb)
{
    ULONG cbDone = 0;
    APIRET rc = DosWrite((HFILE)fd, (PVOID)pv, cb, &cbDone);
    if (rc != NO_ERROR) {
        _sys_set_errno(rc);
        return -1;
    }
    return (int)cbDone;
}
