// Creating and removing directories.
//
// A directory is created with the EAs passed along, or not at all.  A
// directory that is some process's current directory (or holds one, or a
// drive's root), a non-empty one and a read-only one are not removed.
#include "fs.h"
#include "strict.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;
using namespace layer::fs;

extern "C" {

APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PVOID peaop2)
{
    if (strictHigh(pszDirName, peaop2))
        return ERROR_INVALID_ADDRESS;
    Name n;
    if (APIRET rc = resolve(pszDirName, n))
        return rc;
    if (n.fRoot || n.fExists)
        return ERROR_ACCESS_DENIED;
    EAOP2 *pOp = static_cast<EAOP2 *>(peaop2);
    const FEA2LIST *pEAs = pOp ? pOp->fpFEA2List : nullptr;
    if (pEAs) {
        if (!n.drv.fEAs)
            return ERROR_EAS_NOT_SUPPORTED;
        if (APIRET rc = eaCheckList(pEAs, &pOp->oError))
            return rc;
    }
    if (mkdir(n.szHost, 0777) != 0)
        return hostError(errno);
    char szDir[kCbHost];
    hostDir(n, szDir, sizeof(szDir));
    if (pEAs) {
        struct statx stx;
        APIRET rc = hostStat(n.szHost, stx) ? ERROR_GEN_FAILURE : eaSetList(Target{-1, n.szHost}, stx, pEAs, &pOp->oError);
        if (rc) {
            rmdir(n.szHost);
            return rc;
        }
    }
    dirChanged(szDir, n.fDirKnown ? &n.stxDir : nullptr, n.szHost + n.offHostName, nullptr);
    return NO_ERROR;
}

APIRET APIENTRY DosDeleteDir(PCSZ pszDir)
{
    if (strictHigh(pszDir))
        return ERROR_INVALID_ADDRESS;
    Name n;
    if (APIRET rc = resolve(pszDir, n))
        return rc;
    if (!n.fExists || !isDir(n.stx))
        return ERROR_PATH_NOT_FOUND;
    if (n.fRoot || !(n.stx.stx_mode & S_IWUSR) || curDirInUse(n.szHost))
        return ERROR_ACCESS_DENIED;
    if (rmdir(n.szHost) != 0)
        return hostError(errno);
    char szDir[kCbHost];
    hostDir(n, szDir, sizeof(szDir));
    dirChanged(szDir, nullptr, nullptr, n.szHost + n.offHostName);
    return NO_ERROR;
}

}  // extern "C"
