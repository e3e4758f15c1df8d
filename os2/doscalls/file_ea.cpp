// Enumerating extended attributes.  The layer keeps a file's EAs in the
// host file's user xattrs: EA "NAME" is xattr "user.NAME" holding the
// value's bytes.  Volumes without user xattrs have no EAs.
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace layer;

namespace {

constexpr char kszPrefix[] = "user.";
constexpr size_t kcchPrefix = sizeof(kszPrefix) - 1;

// The xattr list and value sizes of a file given by handle or host path.
struct EaSource {
    int fd;
    const char *pszHost;

    ssize_t list(char *pch, size_t cb) const
    {
        return pszHost ? listxattr(pszHost, pch, cb) : flistxattr(fd, pch, cb);
    }
    ssize_t valueSize(const char *pszName) const
    {
        return pszHost ? getxattr(pszHost, pszName, nullptr, 0) : fgetxattr(fd, pszName, nullptr, 0);
    }
};

APIRET listError(int err)
{
    switch (err) {
    case ENOTSUP:      return ERROR_EAS_NOT_SUPPORTED;
    case ENOENT:       return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:      return ERROR_PATH_NOT_FOUND;
    case EBADF:        return ERROR_INVALID_HANDLE;
    case EACCES:
    case EPERM:        return ERROR_ACCESS_DENIED;
    default:           return ERROR_GEN_FAILURE;
    }
}

}  // namespace

extern "C" APIRET APIENTRY DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                                            PULONG pcEntries, ULONG ulInfoLevel)
{
    if (strictHigh(pvFile, pvBuf, pcEntries))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != ENUMEA_LEVEL_NO_VALUE)
        return ERROR_INVALID_LEVEL;
    if (!pvFile || !pcEntries || (ulRefType != ENUMEA_REFTYPE_FHANDLE && ulRefType != ENUMEA_REFTYPE_PATH)
        || ulEntry == 0 || (!pvBuf && cbBuf))
        return ERROR_INVALID_PARAMETER;

    char szHost[PATH_MAX];
    EaSource src = {-1, nullptr};
    if (ulRefType == ENUMEA_REFTYPE_FHANDLE) {
        HFILE hFile = *static_cast<PHFILE>(pvFile);
        if (int(hFile) < 0 || int(hFile) >= kLayerFdBase || fcntl(int(hFile), F_GETFD) < 0)
            return ERROR_INVALID_HANDLE;
        src.fd = int(hFile);
    } else {
        PCSZ pszName = static_cast<PCSZ>(pvFile);
        if (!*pszName || !hostPath(pszName, szHost, sizeof(szHost)))
            return ERROR_PATH_NOT_FOUND;
        if (strlen(pszName) >= 260)
            return ERROR_FILENAME_EXCED_RANGE;
        src.pszHost = szHost;
    }

    // The host caps a file's name list at 64 KB.
    ssize_t cbList = src.list(nullptr, 0);
    if (cbList < 0)
        return listError(errno);
    char *pachList = static_cast<char *>(__builtin_alloca(size_t(cbList) + 1));
    cbList = src.list(pachList, size_t(cbList));
    if (cbList < 0)
        return listError(errno);

    ULONG cWanted = *pcEntries, cDone = 0, iEntry = 0;
    PBYTE pbOut = static_cast<PBYTE>(pvBuf);
    PDENA2 pPrev = nullptr;
    ULONG off = 0;
    for (const char *psz = pachList; psz < pachList + cbList && cDone < cWanted; psz += strlen(psz) + 1) {
        if (strncmp(psz, kszPrefix, kcchPrefix) != 0)
            continue;
        size_t cchName = strlen(psz + kcchPrefix);
        ssize_t cbValue = src.valueSize(psz);
        // Names and values an OS/2 EA cannot carry are not EAs of the file.
        if (cchName == 0 || cchName > 255 || cbValue < 0 || cbValue > 0xffff)
            continue;
        if (++iEntry < ulEntry)
            continue;
        ULONG cbEntry = ULONG(offsetof(DENA2, szName) + cchName + 1);
        if (off + cbEntry > cbBuf) {
            if (!cDone)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        PDENA2 pEntry = reinterpret_cast<PDENA2>(pbOut + off);
        pEntry->oNextEntryOffset = 0;
        pEntry->fEA = 0;
        pEntry->cbName = BYTE(cchName);
        pEntry->cbValue = USHORT(cbValue);
        memcpy(pEntry->szName, psz + kcchPrefix, cchName + 1);
        if (pPrev)
            pPrev->oNextEntryOffset = ULONG(reinterpret_cast<PBYTE>(pEntry) - reinterpret_cast<PBYTE>(pPrev));
        pPrev = pEntry;
        cDone++;
        off = (off + cbEntry + 3) & ~3UL;
    }
    *pcEntries = cDone;
    return NO_ERROR;
}
