// ftw and nftw: a function called for every entry of a file-tree walk.
#include "libc.h"
#include <errno.h>
#include <fts.h>
#include <ftw.h>
#include <sys/stat.h>

namespace {

constexpr int kMaxDescriptors = 65520;
// Kinds of entries that reach no function.
constexpr int kSkip = -1, kLoop = -2, kFail = -3;

// What the function is told of an entry.  fNftw: a dangling link has a
// kind of its own; fDepth: directories come after their entries only.
int kindOf(const FTSENT *p, bool fNftw, bool fDepth)
{
    switch (p->fts_info) {
    case FTS_D:       return fDepth ? kSkip : FTW_D;
    case FTS_DP:      return fDepth ? FTW_DP : kSkip;
    case FTS_DNR:     return FTW_DNR;
    case FTS_F:
    case FTS_DEFAULT: return FTW_F;
    case FTS_NS:
    case FTS_NSOK:    return FTW_NS;
    case FTS_SL:      return FTW_SL;
    case FTS_SLNONE:  return fNftw ? FTW_SLN : FTW_NS;
    case FTS_DC:      return kLoop;
    default:          return kFail;
    }
}

// The walk: a non-zero result of fnCall ends it and is returned;
// fts_close's failure turns a success into -1, otherwise errno stays as
// the walk left it.
template <typename FnCall>
int walk(const char *pszPath, int fOptions, int cDescriptors, bool fNftw, bool fDepth, FnCall fnCall)
{
    if (cDescriptors < 1 || cDescriptors > kMaxDescriptors) {
        errno = EINVAL;
        return -1;
    }
    char *apszRoots[2] = {const_cast<char *>(pszPath), nullptr};
    FTS *sp = fts_open(apszRoots, fOptions, nullptr);
    if (!sp)
        return -1;
    int rc = 0;
    errno = 0;
    while (FTSENT *p = fts_read(sp)) {
        int iKind = kindOf(p, fNftw, fDepth);
        if (iKind == kSkip)
            continue;
        if (iKind == kLoop || iKind == kFail) {
            if (iKind == kLoop)
                errno = ELOOP;
            else if (p->fts_errno)
                errno = p->fts_errno;
            rc = -1;
            break;
        }
        if ((rc = fnCall(p, iKind)) != 0)
            break;
    }
    if (!rc && errno)
        rc = -1;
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
    return walk(pszPath, FTS_COMFOLLOW | FTS_LOGICAL | FTS_NOCHDIR, cDescriptors, false, false,
                [pfn](FTSENT *p, int iKind) { return pfn(p->fts_path, p->fts_statp, iKind); });
}

int _std_nftw(const char *pszPath, int (*pfn)(const char *, const struct stat *, int, struct FTW *), int cDescriptors,
              int fFlags)
{
    int fOptions = FTS_COMFOLLOW | ((fFlags & FTW_PHYS) ? FTS_PHYSICAL : FTS_LOGICAL);
    if (!(fFlags & FTW_CHDIR))
        fOptions |= FTS_NOCHDIR;
    if (fFlags & FTW_MOUNT)
        fOptions |= FTS_XDEV;
    return walk(pszPath, fOptions, cDescriptors, true, (fFlags & FTW_DEPTH) != 0, [pfn](FTSENT *p, int iKind) {
        struct FTW ftw = {p->fts_pathlen - p->fts_namelen, p->fts_level};
        return pfn(p->fts_path, p->fts_statp, iKind, &ftw);
    });
}

}  // extern "C"
