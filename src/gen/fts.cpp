// fts: walks of file trees.  Entries share the stream's path buffer; an
// entry's name and (unless FTS_NOSTAT) its stat record live in the same
// block as the entry.  Without FTS_NOCHDIR the walk changes into every
// directory it reads, and only after checking that the directory it
// opened is the one it stat'ed; it comes back through ".." with the same
// check, or through the starting directory's descriptor at a root.
#include "libc.h"
#include "../io/find.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fts.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stream and its private state.
struct Stream {
    FTS      fts;
    unsigned fState;    // kStop, kNameOnly
};

enum : unsigned {
    kStop     = 0x1,    // a failure ended the walk
    kNameOnly = 0x2,    // fts_child holds names only
};

enum Build { kRead, kChildren, kNames };

constexpr size_t kMaxPathBuffer = 65534;
constexpr size_t kMinPathBuffer = 260;

Stream *streamOf(FTS *sp)
{
    return reinterpret_cast<Stream *>(sp);
}

bool isSet(const FTS *sp, int fOption)
{
    return (sp->fts_options & fOption) != 0;
}

bool isDot(const char *psz)
{
    return psz[0] == '.' && (!psz[1] || (psz[1] == '.' && !psz[2]));
}

bool isSlash(char ch)
{
    return ch == '/' || ch == '\\';
}

// The length of the entry's path without a separator at its end, where
// the separator before a child's name goes.
size_t appendAt(const FTSENT *p)
{
    size_t cch = p->fts_pathlen;
    return cch && isSlash(p->fts_path[cch - 1]) ? cch - 1 : cch;
}

FTSENT *fts_alloc(FTS *sp, const char *pszName, size_t cchName)
{
    size_t cb = sizeof(FTSENT) + cchName + 1;
    const bool fStat = !isSet(sp, FTS_NOSTAT);
    if (fStat)
        cb = (cb + 7) / 8 * 8 + sizeof(struct stat);
    FTSENT *p = static_cast<FTSENT *>(malloc(cb));
    if (!p)
        return nullptr;
    memset(p, 0, sizeof(*p));
    p->fts_name = reinterpret_cast<char *>(p + 1);
    memcpy(p->fts_name, pszName, cchName);
    p->fts_name[cchName] = '\0';
    if (fStat)
        p->fts_statp = reinterpret_cast<struct stat *>(reinterpret_cast<char *>(p) + (sizeof(FTSENT) + cchName + 1 + 7) / 8 * 8);
    p->fts_namelen = (unsigned short)cchName;
    p->fts_path = sp->fts_path;
    p->fts_instr = FTS_NOINSTR;
    p->fts_symfd = -1;
    p->fts_fts = sp;
    return p;
}

void freeEntry(FTSENT *p)
{
    if ((p->fts_flags & FTS_SYMFOLLOW) && p->fts_symfd >= 0)
        close(p->fts_symfd);
    free(p);
}

void fts_lfree(FTSENT *head)
{
    while (FTSENT *p = head) {
        head = head->fts_link;
        freeEntry(p);
    }
}

// More room in the path buffer: cbMore bytes and 256 to spare, at most
// 65534 in all.
bool fts_palloc(FTS *sp, size_t cbMore)
{
    size_t cb = size_t(sp->fts_pathlen) + cbMore + 256;
    if (cb > kMaxPathBuffer) {
        free(sp->fts_path);
        sp->fts_path = nullptr;
        errno = ENAMETOOLONG;
        return false;
    }
    sp->fts_pathlen = int(cb);
    sp->fts_path = static_cast<char *>(reallocf(sp->fts_path, cb));
    return sp->fts_path != nullptr;
}

// After the path buffer moved: the paths of every entry still in use.
void fts_padjust(FTS *sp, FTSENT *head)
{
    char *pszNew = sp->fts_path;
    auto adjust = [pszNew](FTSENT *p) {
        if (p->fts_accpath != p->fts_name)
            p->fts_accpath = pszNew + (p->fts_accpath - p->fts_path);
        p->fts_path = pszNew;
    };
    for (FTSENT *p = sp->fts_child; p; p = p->fts_link)
        adjust(p);
    for (FTSENT *p = head; p && p->fts_level >= FTS_ROOTLEVEL; p = p->fts_link ? p->fts_link : p->fts_parent)
        adjust(p);
}

// The kind of a stat'ed entry.
unsigned short kindOf(FTSENT *p, const struct stat *pst)
{
    if (S_ISDIR(pst->st_mode)) {
        p->fts_dev = pst->st_dev;
        p->fts_ino = pst->st_ino;
        p->fts_nlink = pst->st_nlink;
        if (isDot(p->fts_name))
            return FTS_DOT;
        // A directory that is one of its own ancestors (a link leading
        // back up) would be walked without end.
        for (FTSENT *t = p->fts_parent; t && t->fts_level >= FTS_ROOTLEVEL; t = t->fts_parent)
            if (t->fts_ino == p->fts_ino && t->fts_dev == p->fts_dev) {
                p->fts_cycle = t;
                return FTS_DC;
            }
        return FTS_D;
    }
    if (S_ISLNK(pst->st_mode))
        return FTS_SL;
    if (S_ISREG(pst->st_mode))
        return FTS_F;
    return FTS_DEFAULT;
}

unsigned short fts_stat(FTS *sp, FTSENT *p, bool fFollow)
{
    struct stat stLocal;
    struct stat *pst = isSet(sp, FTS_NOSTAT) ? &stLocal : p->fts_statp;
    if (isSet(sp, FTS_LOGICAL) || fFollow) {
        if (stat(p->fts_accpath, pst) != 0) {
            int iErr = errno;
            if (lstat(p->fts_accpath, pst) == 0) {
                errno = 0;
                return FTS_SLNONE;
            }
            p->fts_errno = iErr;
            memset(pst, 0, sizeof(*pst));
            return FTS_NS;
        }
    } else if (lstat(p->fts_accpath, pst) != 0) {
        p->fts_errno = errno;
        memset(pst, 0, sizeof(*pst));
        return FTS_NS;
    }
    return kindOf(p, pst);
}

// Changes into the directory p stat'ed, through fd or by opening pszPath,
// only when it is still that directory (ENOENT otherwise).
int fts_safe_changedir(FTS *sp, const FTSENT *p, int fd, const char *pszPath)
{
    if (isSet(sp, FTS_NOCHDIR))
        return 0;
    int fdDir = fd >= 0 ? fd : open(pszPath, O_RDONLY);
    if (fdDir < 0)
        return -1;
    struct stat st;
    int rc = -1;
    if (fstat(fdDir, &st) == 0) {
        if (st.st_dev != p->fts_dev || st.st_ino != p->fts_ino)
            errno = ENOENT;
        else
            rc = fchdir(fdDir);
    }
    if (fd < 0) {
        int iErr = errno;
        close(fdDir);
        errno = iErr;
    }
    return rc;
}

// Back to the starting directory.
int changeToStart(FTS *sp)
{
    return isSet(sp, FTS_NOCHDIR) ? 0 : fchdir(sp->fts_rfd);
}

FTSENT *fts_sort(FTS *sp, FTSENT *head, int cItems)
{
    if (cItems > sp->fts_nitems) {
        sp->fts_nitems = cItems + 40;
        sp->fts_array = static_cast<FTSENT **>(reallocf(sp->fts_array, size_t(sp->fts_nitems) * sizeof(FTSENT *)));
        if (!sp->fts_array) {
            sp->fts_nitems = 0;
            return head;
        }
    }
    FTSENT **pp = sp->fts_array;
    for (FTSENT *p = head; p; p = p->fts_link)
        *pp++ = p;
    qsort(sp->fts_array, size_t(cItems), sizeof(FTSENT *),
          reinterpret_cast<int (*)(const void *, const void *)>(sp->fts_compar));
    head = sp->fts_array[0];
    for (int i = 0; i < cItems - 1; i++)
        sp->fts_array[i]->fts_link = sp->fts_array[i + 1];
    sp->fts_array[cItems - 1]->fts_link = nullptr;
    return head;
}

FTSENT *stopBuild(FTS *sp, FTSENT *cur, FTSENT *head, DIR *pDir, int iErr)
{
    fts_lfree(head);
    if (pDir)
        closedir(pDir);
    cur->fts_info = FTS_ERR;
    streamOf(sp)->fState |= kStop;
    errno = iErr;
    return nullptr;
}

// The entries of the current directory, stat'ed (kRead, kChildren) or
// by name only (kNames), in directory order or sorted.
FTSENT *fts_build(FTS *sp, Build build)
{
    FTSENT *cur = sp->fts_cur;
    // Where entries are stat'ed, the directory read brings what lstat
    // would tell of most of them.
    const bool fReadStats = build != kNames;
    DIR *pDir = fReadStats ? fh::opendirStat(cur->fts_accpath) : opendir(cur->fts_accpath);
    if (!pDir) {
        if (build == kRead) {
            cur->fts_info = FTS_DNR;
            cur->fts_errno = errno;
        }
        return nullptr;
    }
    // In a physical walk FTS_NOSTAT spares the stat of entries the
    // directory read shows to be no directory.
    const bool fNoStat = build == kNames || (isSet(sp, FTS_NOSTAT) && isSet(sp, FTS_PHYSICAL));
    bool fDescend = false;
    int iCdErr = 0;
    if (build != kNames) {
        if (fts_safe_changedir(sp, cur, -1, cur->fts_accpath) != 0) {
            if (build == kRead)
                cur->fts_errno = errno;
            cur->fts_flags |= FTS_DONTCHDIR;
            iCdErr = errno;
        } else
            fDescend = !isSet(sp, FTS_NOCHDIR);
    }

    size_t cchPrefix = appendAt(cur);
    char *pchName = nullptr;
    if (isSet(sp, FTS_NOCHDIR)) {
        pchName = sp->fts_path + cchPrefix;
        *pchName++ = '/';
    }
    cchPrefix++;
    size_t cchRoom = size_t(sp->fts_pathlen) - cchPrefix;
    const short iLevel = short(cur->fts_level + 1);
    bool fAdjust = false;
    FTSENT *head = nullptr, *tail = nullptr;
    int cItems = 0;
    const struct stat *pstRead = nullptr;
    while (struct dirent *pEnt = fReadStats ? fh::readdirStat(pDir, &pstRead) : readdir(pDir)) {
        if (!isSet(sp, FTS_SEEDOT) && isDot(pEnt->d_name))
            continue;
        size_t cchName = strlen(pEnt->d_name);
        FTSENT *p = fts_alloc(sp, pEnt->d_name, cchName);
        if (!p)
            return stopBuild(sp, cur, head, pDir, errno);
        if (cchName >= cchRoom) {
            char *pszOld = sp->fts_path;
            if (!fts_palloc(sp, cchName + cchPrefix + 1)) {
                int iErr = errno;
                free(p);
                return stopBuild(sp, cur, head, pDir, iErr);
            }
            if (pszOld != sp->fts_path) {
                fAdjust = true;
                if (pchName)
                    pchName = sp->fts_path + cchPrefix;
            }
            cchRoom = size_t(sp->fts_pathlen) - cchPrefix;
        }
        if (cchPrefix + cchName >= 0xffff) {
            free(p);
            return stopBuild(sp, cur, head, pDir, ENAMETOOLONG);
        }
        p->fts_level = iLevel;
        p->fts_parent = cur;
        p->fts_pathlen = (unsigned short)(cchPrefix + cchName);
        p->fts_path = sp->fts_path;
        if (iCdErr) {
            if (build == kNames)
                p->fts_info = FTS_NSOK;
            else {
                p->fts_info = FTS_NS;
                p->fts_errno = iCdErr;
            }
            p->fts_accpath = cur->fts_accpath;
        } else if (fNoStat && (build == kNames || (pEnt->d_type != DT_UNKNOWN && pEnt->d_type != DT_DIR))) {
            p->fts_accpath = isSet(sp, FTS_NOCHDIR) ? p->fts_path : p->fts_name;
            p->fts_info = FTS_NSOK;
        } else {
            if (isSet(sp, FTS_NOCHDIR)) {
                p->fts_accpath = p->fts_path;
                memcpy(pchName, p->fts_name, cchName + 1);
            } else
                p->fts_accpath = p->fts_name;
            // (what stat tells of a link is its target's)
            if (pstRead && !isDot(p->fts_name) && !(isSet(sp, FTS_LOGICAL) && S_ISLNK(pstRead->st_mode))) {
                if (!isSet(sp, FTS_NOSTAT))
                    *p->fts_statp = *pstRead;
                p->fts_info = kindOf(p, pstRead);
            } else
                p->fts_info = fts_stat(sp, p, false);
        }
        if (!head)
            head = tail = p;
        else {
            tail->fts_link = p;
            tail = p;
        }
        cItems++;
    }
    closedir(pDir);
    if (fAdjust)
        fts_padjust(sp, head);
    if (isSet(sp, FTS_NOCHDIR)) {
        if (size_t(sp->fts_pathlen) == cchPrefix || !cItems)
            pchName--;
        *pchName = '\0';
    }
    // Back out of the directory when the entries are only listed, or
    // there are none to walk.
    if (fDescend && (build == kChildren || !cItems)) {
        int rc = cur->fts_level == FTS_ROOTLEVEL ? changeToStart(sp) : fts_safe_changedir(sp, cur->fts_parent, -1, "..");
        if (rc != 0) {
            fts_lfree(head);
            cur->fts_info = FTS_ERR;
            streamOf(sp)->fState |= kStop;
            return nullptr;
        }
    }
    if (!cItems) {
        if (build == kRead)
            cur->fts_info = FTS_DP;
        return nullptr;
    }
    if (sp->fts_compar && cItems > 1)
        head = fts_sort(sp, head, cItems);
    return head;
}

// A root becomes the current entry: its path fills the buffer, its name
// is its last component.
void fts_load(FTS *sp, FTSENT *p)
{
    size_t cch = p->fts_namelen;
    p->fts_pathlen = (unsigned short)cch;
    memmove(sp->fts_path, p->fts_name, cch + 1);
    const char *pchLast = nullptr;
    for (const char *pch = p->fts_name; *pch; pch++)
        if (isSlash(*pch))
            pchLast = pch;
    if (pchLast && (pchLast != p->fts_name || pchLast[1])) {
        cch = strlen(pchLast + 1);
        memmove(p->fts_name, pchLast + 1, cch + 1);
        p->fts_namelen = (unsigned short)cch;
    }
    p->fts_accpath = p->fts_path = sp->fts_path;
    sp->fts_dev = p->fts_dev;
}

size_t maxArgLength(char *const *argv)
{
    size_t cchMax = 0;
    for (; *argv; argv++) {
        size_t cch = strlen(*argv);
        if (cch > cchMax)
            cchMax = cch;
    }
    return cchMax + 1;
}

// A followed link to a directory: the way back is a descriptor of where
// the walk stood.
void follow(FTS *sp, FTSENT *p)
{
    p->fts_info = fts_stat(sp, p, true);
    if (p->fts_info == FTS_D && !isSet(sp, FTS_NOCHDIR)) {
        p->fts_symfd = open(".", O_RDONLY);
        if (p->fts_symfd < 0) {
            p->fts_errno = errno;
            p->fts_info = FTS_ERR;
        } else
            p->fts_flags |= FTS_SYMFOLLOW;
    }
}

bool absolute(const char *psz)
{
    return isSlash(psz[0]) || (((psz[0] | 0x20) >= 'a' && (psz[0] | 0x20) <= 'z') && psz[1] == ':' && isSlash(psz[2]));
}

}  // namespace

extern "C" {

FTS *fts_open(char *const *argv, int fOptions, int (*pfnCompar)(const FTSENT *const *, const FTSENT *const *))
{
    if ((fOptions & ~FTS_OPTIONMASK) || !argv) {
        errno = EINVAL;
        return nullptr;
    }
    Stream *pStream = static_cast<Stream *>(calloc(1, sizeof(Stream)));
    if (!pStream)
        return nullptr;
    FTS *sp = &pStream->fts;
    sp->fts_compar = pfnCompar;
    sp->fts_options = fOptions;
    sp->fts_rfd = -1;
    if (isSet(sp, FTS_LOGICAL))
        sp->fts_options |= FTS_NOCHDIR;
    size_t cchArg = maxArgLength(argv);
    FTSENT *parent = nullptr, *root = nullptr, *tail = nullptr;
    int cItems = 0;
    if (!fts_palloc(sp, cchArg > kMinPathBuffer ? cchArg : kMinPathBuffer))
        goto fail;
    parent = fts_alloc(sp, "", 0);
    if (!parent)
        goto fail;
    parent->fts_level = FTS_ROOTPARENTLEVEL;
    for (; *argv; argv++, cItems++) {
        size_t cch = strlen(*argv);
        if (!cch) {
            errno = ENOENT;
            goto fail;
        }
        FTSENT *p = fts_alloc(sp, *argv, cch);
        if (!p)
            goto fail;
        p->fts_level = FTS_ROOTLEVEL;
        p->fts_parent = parent;
        p->fts_accpath = p->fts_name;
        p->fts_info = fts_stat(sp, p, isSet(sp, FTS_COMFOLLOW));
        // "." and ".." given as roots are directories like any other.
        if (p->fts_info == FTS_DOT)
            p->fts_info = FTS_D;
        if (!root)
            root = tail = p;
        else {
            tail->fts_link = p;
            tail = p;
        }
    }
    if (pfnCompar && cItems > 1)
        root = fts_sort(sp, root, cItems);
    // fts_read starts as if it had just finished a node before the roots.
    sp->fts_cur = fts_alloc(sp, "", 0);
    if (!sp->fts_cur)
        goto fail;
    sp->fts_cur->fts_link = root;
    sp->fts_cur->fts_info = FTS_INIT;
    sp->fts_cur->fts_parent = parent;
    if (!isSet(sp, FTS_NOCHDIR) && (sp->fts_rfd = open(".", O_RDONLY)) < 0)
        sp->fts_options |= FTS_NOCHDIR;
    return sp;

fail : {
    int iErr = errno;
    fts_lfree(root);
    free(parent);
    free(sp->fts_path);
    free(sp->fts_array);
    free(pStream);
    errno = iErr;
    return nullptr;
}
}

FTSENT *fts_read(FTS *sp)
{
    if (!sp || !sp->fts_cur || (streamOf(sp)->fState & kStop))
        return nullptr;
    FTSENT *p = sp->fts_cur;
    unsigned short instr = p->fts_instr;
    p->fts_instr = FTS_NOINSTR;

    if (instr == FTS_AGAIN) {
        p->fts_info = fts_stat(sp, p, false);
        return p;
    }
    if (instr == FTS_FOLLOW && (p->fts_info == FTS_SL || p->fts_info == FTS_SLNONE)) {
        follow(sp, p);
        return p;
    }

    if (p->fts_info == FTS_D) {
        if (instr == FTS_SKIP || (isSet(sp, FTS_XDEV) && p->fts_dev != sp->fts_dev)) {
            if (p->fts_flags & FTS_SYMFOLLOW) {
                close(p->fts_symfd);
                p->fts_symfd = -1;
                p->fts_flags &= ~FTS_SYMFOLLOW;
            }
            if (sp->fts_child) {
                fts_lfree(sp->fts_child);
                sp->fts_child = nullptr;
            }
            p->fts_info = FTS_DP;
            return p;
        }
        // Names read by fts_children are read again with their stats.
        if (sp->fts_child && (streamOf(sp)->fState & kNameOnly)) {
            streamOf(sp)->fState &= ~kNameOnly;
            fts_lfree(sp->fts_child);
            sp->fts_child = nullptr;
        }
        if (sp->fts_child) {
            if (fts_safe_changedir(sp, p, -1, p->fts_accpath) != 0) {
                p->fts_errno = errno;
                p->fts_flags |= FTS_DONTCHDIR;
                for (FTSENT *c = sp->fts_child; c; c = c->fts_link)
                    c->fts_accpath = c->fts_parent->fts_accpath;
            }
        } else if (!(sp->fts_child = fts_build(sp, kRead))) {
            if (streamOf(sp)->fState & kStop)
                return nullptr;
            return p;
        }
    }
    // The next entry of this level: the directory's first one, or the one
    // after p.
    FTSENT *c, *pUp;
    if (p->fts_info == FTS_D) {
        c = sp->fts_child;
        sp->fts_child = nullptr;
        pUp = p;
    } else {
        c = p->fts_link;
        pUp = p->fts_parent;
        freeEntry(p);
    }
    while (c) {
        if (c->fts_level == FTS_ROOTLEVEL) {
            // The next root: from the starting directory.
            if (changeToStart(sp) != 0) {
                streamOf(sp)->fState |= kStop;
                sp->fts_cur = c;
                return nullptr;
            }
            fts_load(sp, c);
            return sp->fts_cur = c;
        }
        if (c->fts_instr == FTS_SKIP) {
            FTSENT *tmp = c;
            c = c->fts_link;
            freeEntry(tmp);
            continue;
        }
        if (c->fts_instr == FTS_FOLLOW) {
            follow(sp, c);
            c->fts_instr = FTS_NOINSTR;
        }
        // The entry's name behind its directory's path.
        char *pch = sp->fts_path + appendAt(c->fts_parent);
        *pch++ = '/';
        memmove(pch, c->fts_name, size_t(c->fts_namelen) + 1);
        return sp->fts_cur = c;
    }

    // The level is done: its directory once more, after its entries.
    p = pUp;
    if (p->fts_level == FTS_ROOTPARENTLEVEL) {
        free(p);
        sp->fts_cur = nullptr;
        errno = 0;
        return nullptr;
    }
    sp->fts_path[p->fts_pathlen] = '\0';
    int rc = 0;
    if (p->fts_level == FTS_ROOTLEVEL)
        rc = changeToStart(sp);
    else if (p->fts_flags & FTS_SYMFOLLOW) {
        rc = fchdir(p->fts_symfd);
        int iErr = errno;
        close(p->fts_symfd);
        p->fts_symfd = -1;
        p->fts_flags &= ~FTS_SYMFOLLOW;
        errno = iErr;
    } else if (!(p->fts_flags & FTS_DONTCHDIR))
        rc = fts_safe_changedir(sp, p->fts_parent, -1, "..");
    sp->fts_cur = p;
    if (rc != 0) {
        streamOf(sp)->fState |= kStop;
        return nullptr;
    }
    p->fts_info = p->fts_errno ? FTS_ERR : FTS_DP;
    return p;
}

FTSENT *fts_children(FTS *sp, int instr)
{
    if (!sp || (instr != 0 && instr != FTS_NAMEONLY)) {
        errno = EINVAL;
        return nullptr;
    }
    FTSENT *p = sp->fts_cur;
    errno = 0;
    if (!p || (streamOf(sp)->fState & kStop))
        return nullptr;
    if (p->fts_info == FTS_INIT)
        return p->fts_link;
    if (p->fts_info != FTS_D)
        return nullptr;
    if (sp->fts_child)
        fts_lfree(sp->fts_child);
    sp->fts_child = nullptr;
    Build build = kChildren;
    if (instr == FTS_NAMEONLY) {
        streamOf(sp)->fState |= kNameOnly;
        build = kNames;
    } else
        streamOf(sp)->fState &= ~kNameOnly;
    // A relative root fts_read has not changed into yet: read it from
    // here and come back here.
    if (p->fts_level != FTS_ROOTLEVEL || absolute(p->fts_accpath) || isSet(sp, FTS_NOCHDIR))
        return sp->fts_child = fts_build(sp, build);
    int fd = open(".", O_RDONLY);
    if (fd < 0)
        return nullptr;
    sp->fts_child = fts_build(sp, build);
    int rc = fchdir(fd), iErr = errno;
    close(fd);
    if (rc != 0) {
        errno = iErr;
        return nullptr;
    }
    return sp->fts_child;
}

int fts_set(FTS *, FTSENT *p, int instr)
{
    if (!p || (instr != 0 && instr != FTS_AGAIN && instr != FTS_FOLLOW && instr != FTS_NOINSTR && instr != FTS_SKIP)) {
        errno = EINVAL;
        return -1;
    }
    p->fts_instr = (unsigned short)instr;
    return 0;
}

int fts_close(FTS *sp)
{
    if (!sp)
        return 0;
    if (FTSENT *p = sp->fts_cur) {
        while (p->fts_level >= FTS_ROOTLEVEL) {
            FTSENT *pFree = p;
            p = p->fts_link ? p->fts_link : p->fts_parent;
            freeEntry(pFree);
        }
        free(p);
    }
    fts_lfree(sp->fts_child);
    free(sp->fts_array);
    free(sp->fts_path);
    int iErr = 0;
    if (!isSet(sp, FTS_NOCHDIR)) {
        if (fchdir(sp->fts_rfd) != 0)
            iErr = errno;
        close(sp->fts_rfd);
    }
    free(streamOf(sp));
    if (iErr) {
        errno = iErr;
        return -1;
    }
    return 0;
}

void *fts_get_clientptr(FTS *sp)
{
    return sp->fts_clientptr;
}

void fts_set_clientptr(FTS *sp, void *pv)
{
    sp->fts_clientptr = pv;
}

FTS *fts_get_stream(FTSENT *p)
{
    return p->fts_fts;
}

}  // extern "C"
