// ftw and nftw: a function called for every entry of a file-tree walk.
#include "libc.h"
#include <errno.h>
#include <fts.h>
#include <ftw.h>
#include <sys/stat.h>

namespace {

constexpr int kMaxDescriptors = 65520;

// The walk's own result once it has ended: fts_close's failure turns a
// success into -1; otherwise errno stays what the walk left.
int finish(FTS *sp, int rc)
{
    int iErr = errno;
    if (fts_close(sp) != 0 && rc == 0)
        return -1;
    errno = iErr;
    return rc;
}

}  // namespace

extern "C" {

int _std_ftw(const char *pszPath, int (*pfn)(const char *, const struct stat *, int), int cDescriptors)
{
    if (cDescriptors < 1 || cDescriptors > kMaxDescriptors) {
        errno = EINVAL;
        return -1;
    }
    char *apszRoots[2] = {const_cast<char *>(pszPath), nullptr};
    FTS *sp = fts_open(apszRoots, FTS_COMFOLLOW | FTS_LOGICAL | FTS_NOCHDIR, nullptr);
    if (!sp)
        return -1;
    int rc = 0;
    errno = 0;
    while (FTSENT *p = fts_read(sp)) {
        int fFlag;
        switch (p->fts_info) {
        case FTS_D:       fFlag = FTW_D; break;
        case FTS_DNR:     fFlag = FTW_DNR; break;
        case FTS_F:
        case FTS_DEFAULT: fFlag = FTW_F; break;
        case FTS_NS:
        case FTS_NSOK:
        case FTS_SLNONE:  fFlag = FTW_NS; break;
        case FTS_SL:      fFlag = FTW_SL; break;
        case FTS_DP:      continue;   // ftw reports directories before their entries only
        case FTS_DC:
            errno = ELOOP;
            return finish(sp, -1);
        default:
            if (p->fts_errno)
                errno = p->fts_errno;
            return finish(sp, -1);
        }
        if ((rc = pfn(p->fts_path, p->fts_statp, fFlag)) != 0)
            return finish(sp, rc);
    }
    return finish(sp, errno ? -1 : 0);
}

int _std_nftw(const char *pszPath, int (*pfn)(const char *, const struct stat *, int, struct FTW *), int cDescriptors,
              int fFlags)
{
    if (cDescriptors < 1 || cDescriptors > kMaxDescriptors) {
        errno = EINVAL;
        return -1;
    }
    int fOptions = FTS_COMFOLLOW;
    if (!(fFlags & FTW_CHDIR))
        fOptions |= FTS_NOCHDIR;
    fOptions |= (fFlags & FTW_PHYS) ? FTS_PHYSICAL : FTS_LOGICAL;
    if (fFlags & FTW_MOUNT)
        fOptions |= FTS_XDEV;
    char *apszRoots[2] = {const_cast<char *>(pszPath), nullptr};
    FTS *sp = fts_open(apszRoots, fOptions, nullptr);
    if (!sp)
        return -1;
    const bool fDepth = (fFlags & FTW_DEPTH) != 0;
    int rc = 0;
    errno = 0;
    while (FTSENT *p = fts_read(sp)) {
        int fFlag;
        switch (p->fts_info) {
        case FTS_D:
            if (fDepth)
                continue;
            fFlag = FTW_D;
            break;
        case FTS_DNR:     fFlag = FTW_DNR; break;
        case FTS_F:
        case FTS_DEFAULT: fFlag = FTW_F; break;
        case FTS_NS:
        case FTS_NSOK:    fFlag = FTW_NS; break;
        case FTS_SL:      fFlag = FTW_SL; break;
        case FTS_SLNONE:  fFlag = FTW_SLN; break;
        case FTS_DP:
            if (!fDepth)
                continue;
            fFlag = FTW_DP;
            break;
        case FTS_DC:
            errno = ELOOP;
            return finish(sp, -1);
        default:
            if (p->fts_errno)
                errno = p->fts_errno;
            return finish(sp, -1);
        }
        struct FTW ftw = {p->fts_pathlen - p->fts_namelen, p->fts_level};
        if ((rc = pfn(p->fts_path, p->fts_statp, fFlag, &ftw)) != 0)
            return finish(sp, rc);
    }
    return finish(sp, errno ? -1 : 0);
}

}  // extern "C"
