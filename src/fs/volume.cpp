// The per-drive file-system records: built from the kernel's answer for
// the drive when the first reference is taken, shared by everything on
// the drive, counted, never freed.  pathconf answers from them.
#include "fs.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

using namespace fs;

namespace {

constinit __LIBC_FILESYSTEMINFO g_aFSInfoVolumes[26];
constinit _fmutex g_mtxFSInfoVolumes = _FMUTEX_INITIALIZER_EX(_FMC_MUST_COMPLETE, "mtxFSInfoVolumes");
// The kernel's attach answer, used under the mutex.
constinit union {
    FSQBUFFER2 fsq;
    char       ach[384];
} achBuffer;

// The name of the drive's file-system driver, "" when the kernel gives none.
void attachName(const char *pszDrive, char *pszName, unsigned cbName)
{
    pszName[0] = '\0';
    ULONG cb = sizeof(achBuffer);
    if (DosQueryFSAttach(pszDrive, 0, FSAIL_QUERYNAME, &achBuffer.fsq, &cb) != NO_ERROR)
        return;
    const char *pszFSD = reinterpret_cast<const char *>(achBuffer.fsq.szName) + achBuffer.fsq.cbName + 1;
    _strncpy(pszName, pszFSD, cbName);
}

void fsInfoObjUpdate(__LIBC_FILESYSTEMINFO *p, unsigned iDrive)
{
    p->fZeroNewBytes = 0;
    p->fUnixEAs = 0;
    p->fChOwnRestricted = 1;
    p->fNoNameTrunc = 1;
    p->cFileSizeBits = 64;
    p->cchMaxPath = 260;
    p->cchMaxName = 256;
    // The longest link text a link can be made with.
    p->cchMaxSymlink = 259;
    p->cMaxLinks = 1;
    p->cchMaxTermCanon = 255;
    p->cchMaxTermInput = 255;
    p->cbPipeBuf = 512;
    p->cbBlock = 512;
    p->uXferAlign = 4096;
    p->cbXferIncr = 4096;
    p->cbXferMax = 61440;
    p->cbXferMin = 4096;
    p->Dev = 0x5600 + 'A' + iDrive;
    p->szMountpoint[0] = char('A' + iDrive);
    p->szMountpoint[1] = ':';
    p->szMountpoint[2] = '\0';
    attachName(p->szMountpoint, p->szName, sizeof(p->szName));

    if (!strcmp(p->szName, "HPFS") || !strcmp(p->szName, "JFS")) {
        p->fZeroNewBytes = 1;
        p->fUnixEAs = 1;
    } else if (!strcmp(p->szName, "FAT")) {
        p->fZeroNewBytes = 1;
        p->fUnixEAs = 1;
        p->cchMaxName = 12;
    } else if (!strcmp(p->szName, "LAN")) {
        p->fZeroNewBytes = 1;
        p->cbXferMin = 512;
        p->cbXferIncr = 512;
    }
    if (g_achUnixEAsOverrides[iDrive])
        p->fUnixEAs = g_achUnixEAsOverrides[iDrive] > 0;
}

}  // namespace

extern "C" {

__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByDev(unsigned Dev)
{
    if (Dev < 0x5600 + 'A' || Dev > 0x5600 + 'Z')
        return nullptr;
    unsigned iDrive = Dev - 0x5600 - 'A';
    __LIBC_FILESYSTEMINFO *p = &g_aFSInfoVolumes[iDrive];
    // A record someone holds is built: one more reference needs no mutex
    // (a call holds the record across its resolution, stat and open).
    int cRefs = __atomic_load_n(&p->cRefs, __ATOMIC_ACQUIRE);
    while (cRefs > 0)
        if (__atomic_compare_exchange_n(&p->cRefs, &cRefs, cRefs + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return p;
    // The first reference builds it from the kernel's answer before it is
    // counted, so that the loop above never hands out one half built.
    _fmutex_request(&g_mtxFSInfoVolumes, _FMR_IGNINT);
    if (__atomic_load_n(&p->cRefs, __ATOMIC_ACQUIRE) <= 0) {
        fsInfoObjUpdate(p, iDrive);
        __atomic_store_n(&p->cRefs, 1, __ATOMIC_RELEASE);
    } else
        __atomic_add_fetch(&p->cRefs, 1, __ATOMIC_SEQ_CST);
    _fmutex_release(&g_mtxFSInfoVolumes);
    return p;
}

__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByPath(const char *pszNativePath)
{
    if (!pszNativePath || !pszNativePath[0] || isSep(pszNativePath[0]))
        return nullptr;
    return __libc_back_fsInfoObjByDev(0x5600 + (unsigned char)upper(pszNativePath[0]));
}

__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByPathCached(const char *pszNativePath, __LIBC_PFILESYSTEMINFO pCached)
{
    if (pCached && pszNativePath && pszNativePath[0] && !isSep(pszNativePath[0])
        && pCached->Dev == 0x5600u + (unsigned char)upper(pszNativePath[0]))
        return pCached;
    __libc_back_fsInfoObjRelease(pCached);
    return __libc_back_fsInfoObjByPath(pszNativePath);
}

__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjAddRef(__LIBC_PFILESYSTEMINFO pFsInfo)
{
    if (pFsInfo)
        __atomic_add_fetch(&pFsInfo->cRefs, 1, __ATOMIC_SEQ_CST);
    return pFsInfo;
}

void __libc_back_fsInfoObjRelease(__LIBC_PFILESYSTEMINFO pFsInfo)
{
    if (pFsInfo)
        __atomic_sub_fetch(&pFsInfo->cRefs, 1, __ATOMIC_SEQ_CST);
}

int __libc_back_fsInfoSupportUnixEAs(const char *pszNativePath)
{
    if (__libc_gfNoUnix)
        return 0;
    __LIBC_PFILESYSTEMINFO p = __libc_back_fsInfoObjByPath(pszNativePath);
    int f = p && p->fUnixEAs;
    __libc_back_fsInfoObjRelease(p);
    return f;
}

int __libc_back_fsInfoPathConf(__LIBC_PFILESYSTEMINFO p, int iName, long *plValue)
{
    long l;
    switch (iName) {
    case _PC_LINK_MAX:              l = p ? p->cMaxLinks : 1; break;
    case _PC_MAX_CANON:             l = p ? p->cchMaxTermCanon : 255; break;
    case _PC_MAX_INPUT:             l = p ? p->cchMaxTermInput : 255; break;
    case _PC_NAME_MAX:              l = p ? p->cchMaxName : 14; break;
    case _PC_PATH_MAX:              l = p ? p->cchMaxPath : 14; break;
    case _PC_PIPE_BUF:              l = p ? p->cbPipeBuf : 512; break;
    case _PC_CHOWN_RESTRICTED:      l = p ? p->fChOwnRestricted : 1; break;
    case _PC_NO_TRUNC:              l = p ? p->fNoNameTrunc : 1; break;
    case _PC_VDISABLE:              l = 255; break;
    case _PC_ALLOC_SIZE_MIN:        l = p ? p->cbBlock : 512; break;
    case _PC_FILESIZEBITS:          l = p ? p->cFileSizeBits : 32; break;
    case _PC_REC_INCR_XFER_SIZE:    l = p ? p->cbXferIncr : 512; break;
    case _PC_REC_MAX_XFER_SIZE:     l = p ? long(p->cbXferMax) : 0x7ffffe00L; break;
    case _PC_REC_MIN_XFER_SIZE:     l = p ? long(p->cbXferMin) : 512; break;
    case _PC_REC_XFER_ALIGN:        l = p ? p->uXferAlign : 4096; break;
    case _PC_SYMLINK_MAX:           l = p ? p->cchMaxSymlink : 255; break;
    case _PC_CAP_PRESENT:
    case _PC_INF_PRESENT:
    case _PC_MAC_PRESENT:           l = 0; break;
    default:                        return -EINVAL;
    }
    *plValue = l;
    return 0;
}

}  // extern "C"
