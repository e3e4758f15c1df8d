// Querying and setting a file's information by path and by handle: the
// standard levels (dates, size, attributes), the EA size, the EAs of a
// list, and the full name.
//
// By path, the EA levels and every setting are refused with a sharing
// violation while the file is open with write denied; by handle they are
// not (the handle is that open).  Setting works on read-only files too.
#include "fs.h"
#include "strict.h"

#include <string.h>

using namespace layer;
using namespace layer::fs;

namespace {

// A file outside every drive (a handle the layer did not open): it keeps
// what the host keeps.
Drive hostOnlyDrive()
{
    Drive drv;
    memset(&drv, 0, sizeof(drv));
    drv.iDrive = 2;
    drv.kind = Kind::kJfs;
    drv.fEAs = drv.fZeroFill = drv.fAllTimes = true;
    drv.pszKind = "JFS";
    drv.pszLabel = drv.pszAttach = drv.pszRoot = "";
    return drv;
}

APIRET queryInfo(const Target &t, const struct statx &stx, const Drive &drv, ULONG ulLevel, PVOID pInfo,
                 ULONG cbInfo)
{
    if (ulLevel == FIL_QUERYEASFROMLIST) {
        if (cbInfo < sizeof(EAOP2))
            return ERROR_BUFFER_OVERFLOW;
        EAOP2 *pOp = static_cast<EAOP2 *>(pInfo);
        if (!pOp->fpGEA2List || !pOp->fpFEA2List)
            return ERROR_INVALID_PARAMETER;
        return eaQueryList(t, stx, drv, pOp->fpGEA2List, pOp->fpFEA2List, &pOp->oError);
    }
    if (cbInfo < infoRecordSize(ulLevel))
        return ERROR_BUFFER_OVERFLOW;
    Info info;
    if (APIRET rc = infoGet(t, stx, drv, info))
        return rc;
    infoToRecord(info, ulLevel, pInfo);
    return NO_ERROR;
}

APIRET setInfo(const Target &t, const struct statx &stx, const Drive &drv, ULONG ulLevel, PVOID pInfo,
               ULONG cbInfo)
{
    switch (ulLevel) {
    case FIL_STANDARD:
        if (cbInfo < sizeof(FILESTATUS3))
            return ERROR_INSUFFICIENT_BUFFER;
        return infoSet(t, stx, drv, *static_cast<const FILESTATUS3 *>(pInfo));
    case FIL_STANDARDL: {
        if (cbInfo < sizeof(FILESTATUS3L))
            return ERROR_INSUFFICIENT_BUFFER;
        FILESTATUS3 fs;
        copyInfo(fs, *static_cast<const FILESTATUS3L *>(pInfo));
        return infoSet(t, stx, drv, fs);
    }
    case FIL_QUERYEASIZE: {
        if (cbInfo < sizeof(EAOP2))
            return ERROR_INSUFFICIENT_BUFFER;
        EAOP2 *pOp = static_cast<EAOP2 *>(pInfo);
        if (!pOp->fpFEA2List)
            return ERROR_INVALID_PARAMETER;
        if (!drv.fEAs)
            return ERROR_EAS_NOT_SUPPORTED;
        return eaSetList(t, stx, pOp->fpFEA2List, &pOp->oError);
    }
    default:
        return ERROR_INVALID_LEVEL;
    }
}

// The information of a level (not the full name's, not the EAs of a list)
// of what the name names; n: its resolution.
APIRET pathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, Name &n)
{
    if (APIRET rc = resolve(pszPathName, n))
        return rc;
    if (!n.fExists)
        return notFound(n);
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL && shareDeniesWrite(n.stx))
        return ERROR_SHARING_VIOLATION;
    return queryInfo(Target{-1, n.szHost}, n.stx, n.drv, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

// The resolved name in its stored case, as FIL_QUERYFULLNAME gives it.
APIRET copyFullName(const Name &n, PVOID pBuf, ULONG cbBuf)
{
    size_t cb = strlen(n.szOs2) + 1;
    if (cb > cbBuf)
        return ERROR_BUFFER_OVERFLOW;
    memcpy(pBuf, n.szOs2, cb);
    return NO_ERROR;
}

}  // namespace

extern "C" {

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (strictHigh(pszPathName, pInfoBuf))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != FIL_QUERYFULLNAME && ulInfoLevel != FIL_QUERYEASFROMLIST && !infoRecordSize(ulInfoLevel))
        return ERROR_INVALID_LEVEL;
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    Name n;
    if (ulInfoLevel == FIL_QUERYFULLNAME) {
        // Any name, whether it exists or not: in its stored case as far as it does.
        APIRET rc = resolve(pszPathName, n, kResolveWild);
        if (rc == ERROR_PATH_NOT_FOUND)
            rc = resolve(pszPathName, n, kResolveWild | kResolveNoLookup);
        return rc ? rc : copyFullName(n, pInfoBuf, cbInfoBuf);
    }
    return pathInfo(pszPathName, ulInfoLevel, pInfoBuf, cbInfoBuf, n);
}

// A level's information and the full name from one resolution: what the
// two queries answer, with one look at the host's reports instead of two.
APIRET APIENTRY __os2_path_info(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                                PSZ pszFullName, ULONG cbFullName)
{
    if (strictHigh(pszPathName, pInfoBuf, pszFullName))
        return ERROR_INVALID_ADDRESS;
    if (!infoRecordSize(ulInfoLevel))
        return ERROR_INVALID_LEVEL;
    if (!pInfoBuf || !pszFullName)
        return ERROR_INVALID_PARAMETER;
    Name n;
    if (APIRET rc = pathInfo(pszPathName, ulInfoLevel, pInfoBuf, cbInfoBuf, n))
        return rc;
    return copyFullName(n, pszFullName, cbFullName);
}

APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf)
{
    if (strictHigh(pInfo))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != FIL_QUERYEASFROMLIST && !infoRecordSize(ulInfoLevel))
        return ERROR_INVALID_LEVEL;
    if (!pInfo)
        return ERROR_INVALID_PARAMETER;
    struct statx stx;
    if (!handleValid(hf) || hostStatFd(int(hf), stx) != 0 || !(S_ISREG(stx.stx_mode) || S_ISDIR(stx.stx_mode)))
        return ERROR_INVALID_HANDLE;
    Drive drv;
    if (!handleDrive(hf, drv))
        drv = hostOnlyDrive();
    return queryInfo(Target{int(hf), nullptr}, stx, drv, ulInfoLevel, pInfo, cbInfoBuf);
}

APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                               ULONG flOptions)
{
    if (strictHigh(pszPathName, pInfoBuf))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL && ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    if (!pInfoBuf || (flOptions & ~ULONG(DSPI_WRTTHRU)))
        return ERROR_INVALID_PARAMETER;
    Name n;
    if (APIRET rc = resolve(pszPathName, n))
        return rc;
    if (!n.fExists)
        return notFound(n);
    if (shareDeniesWrite(n.stx))
        return ERROR_SHARING_VIOLATION;
    return setInfo(Target{-1, n.szHost}, n.stx, n.drv, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

APIRET APIENTRY DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (strictHigh(pInfoBuf))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL && ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    struct statx stx;
    if (!handleValid(hf) || hostStatFd(int(hf), stx) != 0 || !(S_ISREG(stx.stx_mode) || S_ISDIR(stx.stx_mode)))
        return ERROR_INVALID_HANDLE;
    // Changing a file through a handle takes a handle that may write to it.
    if (handleAccess(hf) == OPEN_ACCESS_READONLY)
        return ERROR_ACCESS_DENIED;
    Drive drv;
    if (!handleDrive(hf, drv))
        drv = hostOnlyDrive();
    return setInfo(Target{int(hf), nullptr}, stx, drv, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

}  // extern "C"
