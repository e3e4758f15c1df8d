// pathconf and fpathconf: the limits of a path's or descriptor's volume.
#include "fs.h"
#include "fh.h"
#include "stat_impl.h"

#include <errno.h>

using namespace fs;

extern "C" {

// Answers limit queries from the record of the volume concerned. For a path, the name is resolved
// first, following a link at its end, and the record is fetched for the query; for a descriptor,
// the open handle already has it. The _std_ functions return the value, or pass an error code
// through frontEnd.
int __libc_Back_fsPathConf(const char *pszPath, int iName, long *plValue)
{
    *plValue = 0;
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_FOLLOW_LAST, szNative, nullptr);
    if (rc)
        return rc;
    __LIBC_PFILESYSTEMINFO pFsInfo = __libc_back_fsInfoObjByPath(szNative);
    rc = __libc_back_fsInfoPathConf(pFsInfo, iName, plValue);
    // Released only after the query, which still reads the record.
    __libc_back_fsInfoObjRelease(pFsInfo);
    return rc;
}

int __libc_Back_ioPathConf(int fh, int iName, long *plValue)
{
    *plValue = 0;
    fh::Use use(fh);
    if (use.rc)
        return use.rc;
    __LIBC_PFILEHANDLE pFH = use.pFH;
    return __libc_back_fsInfoPathConf(pFH->pFsInfo, iName, plValue);
}

long _std_pathconf(const char *pszPath, int iName)
{
    long l;
    int rc = __libc_Back_fsPathConf(pszPath, iName, &l);
    return rc ? frontEnd(rc) : l;
}

long _std_fpathconf(int fh, int iName)
{
    long l;
    int rc = __libc_Back_ioPathConf(fh, iName, &l);
    return rc ? frontEnd(rc) : l;
}

}  // extern "C"
