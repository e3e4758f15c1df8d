/* Directories: descriptors read with getdents in 280-byte records (file numbers hashed from the
   path), what they refuse, fchdir; directory streams (snapshots, file numbers from the Unix
   attributes or a counter, symbolic links, lower-cased FAT names, positions, scandir); the
   thread's directory search; and the records of a tree walk, which come from the directory read. */
#include <HalvornLIBC/pathrewrite.h>
#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <io.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/ea.h>
#include <sys/stat.h>
#include <unistd.h>
#include "io_test.h"

static void touch(const char *pszPath)
{
    int fd = open(pszPath, O_WRONLY | O_CREAT, 0644);
    CHECK(fd >= 0);
    close(fd);
}

/* The low half of a path's hashed inode number: sdbm of the path without its drive. */
static unsigned sdbm(const char *psz)
{
    unsigned u = 0;
    for (; *psz; psz++)
        u = (unsigned char)*psz + (u << 6) + (u << 16) - u;
    return u;
}

static void descriptors(void)
{
    char ab[1000], szPath[64];
    int fd, cb, cTotal = 0, i, fdFile;
    CHECK_EQ(mkdir("J:/gd", 0777), 0);
    static const char *const s_apszNames[] = {"alpha", "Beta", "gamma", "delta", "sub"};
    for (i = 0; i < 4; i++) {
        strcpy(szPath, "J:/gd/");
        strcat(szPath, s_apszNames[i]);
        touch(szPath);
    }
    CHECK_EQ(mkdir("J:/gd/sub", 0777), 0);
    CHECK_EQ(symlink("J:/gd/alpha", "J:/gd/zlink"), 0);
    fd = open("J:/gd", O_RDONLY);
    if (!CHECK(fd >= 0))
        return;
    /* 8 entries: ".", "..", six names; three records a call into 1,000 bytes. */
    static const int s_acbCalls[] = {840, 840, 560, 0, 0};
    for (i = 0; i < 5; i++) {
        cb = getdents(fd, ab, sizeof(ab));
        CHECK_EQ(cb, s_acbCalls[i]);
        for (int off = 0; off < cb; off += 280) {
            struct dirent *pEnt = (struct dirent *)(ab + off);
            CHECK_EQ(pEnt->d_reclen, 280);
            CHECK_EQ(pEnt->d_namlen, strlen(pEnt->d_name));
            strcpy(szPath, "/gd/");
            strcat(szPath, pEnt->d_name);
            if (strcmp(pEnt->d_name, ".") && strcmp(pEnt->d_name, ".."))
                CHECK_EQ(pEnt->d_fileno, sdbm(szPath));
            /* Directories are 4, everything else 8: a link too. */
            CHECK_EQ(pEnt->d_type, !strcmp(pEnt->d_name, "sub") || pEnt->d_name[0] == '.' ? DT_DIR : DT_REG);
            cTotal++;
        }
    }
    CHECK_EQ(cTotal, 8);
    /* read() gives the same records; what a directory descriptor refuses. */
    close(fd);
    fd = open("J:/gd/", O_RDONLY);
    CHECK_EQ(read(fd, ab, 280), 280);
    CHECK_STR(((struct dirent *)ab)->d_name, ".");
    errno = 0;
    CHECK_EQ(read(fd, ab, 279), -1);
    CHECK_EQ(errno, EOVERFLOW);
    static const struct {
        const char *pszWhat;
        int iErrNo;
    } s_aRefused[] = {{"write", EOPNOTSUPP}, {"dup", EOPNOTSUPP}, {"fcntl", EOPNOTSUPP}, {"ioctl", EOPNOTSUPP},
                      {"lseek", EOPNOTSUPP}, {"select", EOPNOTSUPP}, {"getdents 279", EINVAL},
                      {"getdents NULL", EFAULT}, {"ftruncate", EOPNOTSUPP}};
    for (i = 0; i < (int)(sizeof(s_aRefused) / sizeof(s_aRefused[0])); i++) {
        long lrc;
        fd_set rd;
        int iType;
        errno = 0;
        switch (i) {
        case 0: lrc = (long)write(fd, "x", 1); break;
        case 1: lrc = dup(fd); break;
        case 2: lrc = fcntl(fd, F_GETFD); break;
        case 3: lrc = ioctl(fd, FGETHTYPE, &iType); break;
        case 4: lrc = (long)lseek(fd, 0, SEEK_SET); break;
        case 5:
            FD_ZERO(&rd);
            FD_SET(fd, &rd);
            lrc = select(fd + 1, &rd, 0, 0, 0);
            break;
        case 6: lrc = getdents(fd, ab, 279); break;
        case 7: lrc = getdents(fd, 0, 1000); break;
        default: lrc = ftruncate(fd, 0); break;
        }
        if (!CHECK_EQ(lrc, -1) | !CHECK_EQ(errno, s_aRefused[i].iErrNo)) {
            test_write("    in: ");
            test_write(s_aRefused[i].pszWhat);
            test_write("\n");
        }
    }
    fdFile = open("J:/gd/alpha", O_RDONLY);
    errno = 0;
    CHECK_EQ(getdents(fdFile, ab, sizeof(ab)), -1);
    CHECK_EQ(errno, ENOTDIR);
    CHECK_EQ(fchdir(fdFile), -1);
    CHECK_EQ(errno, ENOTDIR);
    CHECK_EQ(getdents(77, ab, sizeof(ab)), -1);
    CHECK_EQ(errno, EBADF);
    close(fdFile);
    {
        long lBase = 99;
        CHECK_EQ(getdirentries(fd, ab, sizeof(ab), &lBase), 840);
        CHECK_EQ(lBase, 0);
    }
    close(fd);
    /* A drive's empty root has no entries at all, not even "." and "..". */
    fd = open("R:/", O_RDONLY);
    if (CHECK(fd >= 0)) {
        CHECK_EQ(getdents(fd, ab, sizeof(ab)), 0);
        close(fd);
    }
}

static void change_directory(void)
{
    char sz[260];
    int fd;
    CHECK_EQ(mkdir("H:/elsewhere", 0777), 0);
    fd = open("H:/elsewhere", O_RDONLY);
    CHECK(_getdrive() != 'H');
    CHECK_EQ(fchdir(fd), 0);
    CHECK_EQ(_getdrive(), 'H');
    CHECK(getcwd(sz, sizeof(sz)) != 0);
    CHECK_STR(sz, "H:/elsewhere");
    close(fd);
    CHECK_EQ(chdir("J:/"), 0);
}

static void streams(void)
{
    DIR *pDir;
    struct dirent *pEnt, ent, *pResult;
    struct stat st;
    int i, c;
    /* Entries without Unix attributes (RAMFS keeps none): numbers from the counter. */
    CHECK_EQ(mkdir("R:/plain", 0777), 0);
    touch("R:/plain/one");
    pDir = opendir("R:/plain");
    if (CHECK(pDir != 0)) {
        pEnt = readdir(pDir);
        if (CHECK(pEnt != 0)) {
            CHECK_STR(pEnt->d_name, ".");
            CHECK_EQ(pEnt->d_fileno, 31415926);
            CHECK_EQ(pEnt->d_type, DT_DIR);
            CHECK_EQ(pEnt->d_reclen, 1);
        }
        pEnt = readdir(pDir);
        CHECK(pEnt && pEnt->d_fileno == 31415927);
        pEnt = readdir(pDir);
        CHECK(pEnt && !strcmp(pEnt->d_name, "one") && pEnt->d_fileno == 31415928 && pEnt->d_type == DT_REG);
        CHECK(readdir(pDir) == 0);
        CHECK_EQ(closedir(pDir), 0);
    }
    /* With Unix attributes: the stored inode number; a link is DT_LNK. */
    pDir = opendir("J:/gd");
    touch("J:/gd/late");                        /* a snapshot: not seen */
    c = 0;
    while ((pEnt = readdir(pDir)) != 0) {
        char szPath[64];
        strcpy(szPath, "J:/gd/");
        strcat(szPath, pEnt->d_name);
        CHECK(strcmp(pEnt->d_name, "late"));
        if (!strcmp(pEnt->d_name, "zlink")) {
            CHECK_EQ(pEnt->d_type, DT_LNK);
            CHECK_EQ(lstat(szPath, &st), 0);
        } else if (pEnt->d_name[0] != '.') {
            CHECK_EQ(stat(szPath, &st), 0);
            CHECK_EQ(pEnt->d_type, S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
            CHECK_EQ(pEnt->d_size, (unsigned long long)st.st_size);
        } else
            continue;
        CHECK_EQ(pEnt->d_fileno, (unsigned)st.st_ino);
        c++;
    }
    CHECK_EQ(c, 6);
    /* Positions. */
    rewinddir(pDir);
    CHECK_EQ(telldir(pDir), 0);
    readdir(pDir);
    readdir(pDir);
    CHECK_EQ(telldir(pDir), 2);
    pEnt = readdir(pDir);
    seekdir(pDir, 2);
    CHECK_EQ(readdir_r(pDir, &ent, &pResult), 0);
    CHECK(pResult == &ent);
    CHECK_STR(ent.d_name, pEnt->d_name);
    seekdir(pDir, 100);
    CHECK_EQ(telldir(pDir), 8);
    CHECK(readdir(pDir) == 0);
    CHECK_EQ(readdir_r(pDir, &ent, &pResult), 0);
    CHECK(pResult == 0);
    errno = 0;
    seekdir(pDir, -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(telldir(pDir), 8);
    closedir(pDir);
    /* FAT shows its names in lower case. */
    touch("F:/MIXED.TXT");
    pDir = opendir("F:/");
    c = 0;
    while ((pEnt = readdir(pDir)) != 0)
        c += !strcmp(pEnt->d_name, "mixed.txt");
    CHECK_EQ(c, 1);
    closedir(pDir);
    /* What opendir refuses; an empty root gives an empty stream. */
    static const struct {
        const char *pszName;
        int iErrNo;
    } s_aBad[] = {{"J:/gd/alpha", ENOTDIR}, {"J:/missing", ENOENT}, {"", ENOENT}};
    for (i = 0; i < (int)(sizeof(s_aBad) / sizeof(s_aBad[0])); i++) {
        errno = 0;
        CHECK(opendir(s_aBad[i].pszName) == 0);
        CHECK_EQ(errno, s_aBad[i].iErrNo);
    }
    {
        char szLong[300];
        memset(szLong, 'a', sizeof(szLong) - 1);
        szLong[sizeof(szLong) - 1] = '\0';
        errno = 0;
        CHECK(opendir(szLong) == 0);
        CHECK_EQ(errno, ENAMETOOLONG);
    }
    CHECK_EQ(mkdir("N:/empty", 0777), 0);
    pDir = opendir("N:/empty/");
    if (CHECK(pDir != 0)) {
        CHECK(readdir(pDir) && readdir(pDir));
        CHECK(readdir(pDir) == 0);
        closedir(pDir);
    }
}

static int g_cSelected;
static int reject_all(const struct dirent *pEnt)
{
    (void)pEnt;
    g_cSelected++;
    return 0;
}
static int no_dots(const struct dirent *pEnt)
{
    return pEnt->d_name[0] != '.';
}

static void scans(void)
{
    struct dirent **papList = (struct dirent **)1;
    int c, i;
    CHECK_EQ(scandir("J:/gd", &papList, reject_all, alphasort), 0);
    CHECK_EQ(g_cSelected, 9);
    c = scandir("J:/gd", &papList, no_dots, alphasort);
    if (CHECK_EQ(c, 7)) {
        static const char *const s_apszSorted[] = {"Beta", "alpha", "delta", "gamma", "late", "sub", "zlink"};
        for (i = 0; i < c; i++) {
            CHECK_STR(papList[i]->d_name, s_apszSorted[i]);
            free(papList[i]);
        }
        free(papList);
    }
    errno = 0;
    CHECK_EQ(scandir("J:/nothing", &papList, 0, 0), -1);
    CHECK_EQ(errno, ENOENT);
}

static void searches(void)
{
    struct _find find;
    struct stat st;
    int c = 0, fLink = 0;
    errno = 0;
    CHECK_EQ(__findnext(&find), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(__findfirst("J:/gd/*", 0x10, &find), 0);
    do {
        c++;
        if (!strcmp(find.szName, "zlink")) {
            fLink = 1;
            CHECK_EQ(find.attr & 0x80, 0x80);
        }
        if (!strcmp(find.szName, "alpha")) {
            CHECK_EQ(stat("J:/gd/alpha", &st), 0);
            CHECK_EQ(find.ino, st.st_ino);
        }
    } while (__findnext(&find) == 0);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(c, 9);
    CHECK(fLink);
    /* Without the directory attribute, directories are left out. */
    c = 0;
    CHECK_EQ(__findfirst("J:/gd/*", 0, &find), 0);
    do
        c++;
    while (__findnext(&find) == 0);
    CHECK_EQ(c, 6);
    errno = 0;
    CHECK_EQ(__findfirst("J:/gd/nothing*", 0, &find), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(__findnext(&find), -1);
    CHECK_EQ(errno, EINVAL);
}

/* opendir reads a whole directory in a few searches of its own; what it lists must be what the
   thread's search finds entry by entry: name, attributes (0x80 for a link), size, time, date
   and the inode number (stored, hashed from the path for a file with other EAs only, else
   from the counter).  More entries than one search buffer holds, of every kind; and a directory
   whose entries (its own and its parent's too) were all made here, read after another such,
   which opendir reads with the one search that brings the Unix attributes, then a mixed one
   after it. */
/* pszDir "/" three digits of i, then cchLong 'n's. */
static void numbered(char *psz, const char *pszDir, int i, size_t cchLong)
{
    size_t cch = strlen(pszDir);
    memcpy(psz, pszDir, cch);
    psz[cch++] = '/';
    psz[cch++] = (char)('0' + i / 100), psz[cch++] = (char)('0' + i / 10 % 10), psz[cch++] = (char)('0' + i % 10);
    memset(psz + cch, 'n', cchLong);
    psz[cch + cchLong] = '\0';
}

static void stream_against_search(void)
{
    static const struct {
        const char *pszParent, *pszDir;
        int fEAs;                               /* (FAT and RAMFS keep no extended attributes) */
        int fLayerMade;                         /* some files made by the layer: no Unix attributes */
        size_t cchLong;
    } s_aDirs[] = {
        {"J:/lib", "J:/lib/all", 1, 0, 150},
        {0, "J:/many", 1, 1, 150},
        {0, "F:/MANY", 0, 1, 0},
        {0, "R:/many", 0, 1, 150},
    };
    for (unsigned iDir = 0; iDir < sizeof(s_aDirs) / sizeof(s_aDirs[0]); iDir++) {
        const char *pszDir = s_aDirs[iDir].pszDir;
        int fEAs = s_aDirs[iDir].fEAs;
        char szPath[300], szPattern[64];
        if (s_aDirs[iDir].pszParent)
            CHECK_EQ(mkdir(s_aDirs[iDir].pszParent, 0777), 0);
        CHECK_EQ(mkdir(pszDir, 0777), 0);
        for (int i = 0; i < 700; i++) {
            /* long names, so that the entries fill several buffers */
            numbered(szPath, pszDir, i, s_aDirs[iDir].cchLong);
            if (i % 7 == 3 && s_aDirs[iDir].fLayerMade) {
                /* made by the layer: no Unix attributes */
                HFILE hf;
                ULONG ulAction;
                CHECK_EQ(DosOpen(szPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
                DosClose(hf);
                if (i % 14 == 3 && fEAs) {
                    /* an EA of another kind only */
                    struct _ea ea = {0, 4, (void *)"\xfd\xff\1\0"};
                    CHECK_EQ(_ea_put(&ea, szPath, -1, "OTHER"), 0);
                }
            } else if (i % 7 == 5 && fEAs) {
                char szTarget[300];
                numbered(szTarget, pszDir, i - 1, s_aDirs[iDir].cchLong);
                CHECK_EQ(symlink(szTarget, szPath), 0);
            } else if (i % 50 == 0)
                CHECK_EQ(mkdir(szPath, 0777), 0);
            else
                touch(szPath);
        }
        if (!s_aDirs[iDir].fLayerMade) {
            /* a first read of such a directory makes the next one take the single search */
            DIR *pFirst = opendir(pszDir);
            if (CHECK(pFirst != 0))
                closedir(pFirst);
        }
        DIR *pDir = opendir(pszDir);
        struct _find find;
        strcpy(szPattern, pszDir);
        strcat(szPattern, "/*.*");
        int rc = __findfirst(szPattern, 0x16, &find);
        unsigned cEntries = 0, uCounter = 0;
        if (!CHECK(pDir != 0))
            continue;
        for (; rc == 0; rc = __findnext(&find), cEntries++) {
            struct dirent *pEnt = readdir(pDir);
            if (!CHECK(pEnt != 0))
                break;
            _fnlwr2(find.szName, pszDir);
            int fOk = CHECK_STR(pEnt->d_name, find.szName) & CHECK_EQ(pEnt->d_attr, find.attr)
                      & CHECK_EQ(pEnt->d_size, find.cbFile) & CHECK_EQ(pEnt->d_time, find.time)
                      & CHECK_EQ(pEnt->d_date, find.date);
            if (find.ino)
                fOk &= CHECK_EQ(pEnt->d_fileno, (unsigned)find.ino);
            else {
                /* the counter's next number */
                fOk &= CHECK(!uCounter || pEnt->d_fileno == uCounter + 1);
                uCounter = pEnt->d_fileno;
            }
            if (!fOk)
                test_write("    in the stream of "), test_write(pszDir), test_write("\n");
        }
        CHECK(readdir(pDir) == 0);
        CHECK_EQ(cEntries, 702);
        CHECK_EQ(uCounter != 0, s_aDirs[iDir].fLayerMade);  /* (the files the layer made have none) */
        closedir(pDir);
    }
}

/* A directory whose name a rewrite rule takes elsewhere: its stream holds
   what a search of its pattern finds, named as given or by its path. */
static void stream_of_rewritten_name(void)
{
    static const char *const s_apszNames[] = {"J:/ruled/dir", "/ruled/dir"};
    __LIBC_PATHREWRITE rule = {__LIBC_PRW_FILE | __LIBC_PRW_CASE_SENSITIVE, "/ruled/dir", 10, "J:/ruled/other", 14,
                               0, 0, 0};
    CHECK_EQ(mkdir("J:/ruled", 0777) | mkdir("J:/ruled/dir", 0777) | mkdir("J:/ruled/other", 0777), 0);
    touch("J:/ruled/dir/mine");
    touch("J:/ruled/other/theirs");
    touch("J:/ruled/other/more");
    CHECK_EQ(__libc_PathRewriteAdd(&rule, 1), 0);
    for (unsigned i = 0; i < sizeof(s_apszNames) / sizeof(s_apszNames[0]); i++) {
        char szPattern[64];
        strcpy(szPattern, s_apszNames[i]);
        strcat(szPattern, "/*.*");
        struct _find find;
        int rc = __findfirst(szPattern, 0x16, &find), fOk = CHECK_EQ(rc, 0), cFiles = 0;
        DIR *pDir = opendir(s_apszNames[i]);
        if (!CHECK(pDir != 0))
            continue;
        for (; rc == 0; rc = __findnext(&find)) {
            struct dirent *pEnt = readdir(pDir);
            if (!CHECK(pEnt != 0)) {
                fOk = 0;
                break;
            }
            fOk &= CHECK_STR(pEnt->d_name, find.szName);
            cFiles += find.szName[0] != '.';
        }
        fOk &= CHECK(readdir(pDir) == 0);
        fOk &= CHECK(cFiles > 0);
        closedir(pDir);
        if (!fOk)
            test_write("    in the stream of "), test_write(s_apszNames[i]), test_write("\n");
    }
    CHECK_EQ(__libc_PathRewriteRemove(&rule, 1), 0);
}

/* fts takes its entries' stat records from the directory read: each must be, byte for byte, what
   lstat gives for the entry (stat in a logical walk, lstat for a dangling link), on every kind of
   drive (the directories above among them), from absolute, relative and wrong-case roots, changing
   into directories or not.  Besides: a program, read-only and private files, files without Unix
   attributes in mixed case, links to a file, a directory and nothing, and a file whose name a
   rewrite rule takes elsewhere. */
static void walk_against_stat(void)
{
    static const char *const s_apszFiles[] = {"J:/walk/tool.exe", "J:/walk/ro", "J:/walk/secret",
                                              "J:/walk/sub/inner", "J:/walk/alias", "F:/walk/Tool.Exe",
                                              "F:/walk/Mixed.Txt", "F:/walk/sub/Inner", "R:/walk/Tool.cmd",
                                              "R:/walk/sub/Inner"};
    static const struct {
        const char *pszRoot;
        int fOptions;
        int cEntries;
    } s_aWalks[] = {
        {"J:/walk", FTS_PHYSICAL, 10},
        {"J:/walk", FTS_LOGICAL, 11},           /* (the linked directory's file too) */
        {"/walk", FTS_PHYSICAL | FTS_NOCHDIR, 10},
        {"walk", FTS_PHYSICAL, 10},
        {"j:/WALK", FTS_LOGICAL | FTS_NOCHDIR, 11},
        {"J:/lib/all", FTS_PHYSICAL, 700},
        {"j:/MANY", FTS_PHYSICAL | FTS_NOCHDIR, 700},
        {"J:/many", FTS_LOGICAL, 700},
        {"F:/many", FTS_PHYSICAL, 700},
        {"R:/many", FTS_LOGICAL | FTS_NOCHDIR, 700},
        {"F:/walk", FTS_PHYSICAL, 5},
        {"f:/WALK", FTS_LOGICAL | FTS_NOCHDIR, 5},
        {"R:/walk", FTS_PHYSICAL, 3},
    };
    __LIBC_PATHREWRITE rule = {__LIBC_PRW_FILE | __LIBC_PRW_CASE_SENSITIVE, "/walk/alias", 11, "J:/walk/ro", 10, 0, 0, 0};
    CHECK_EQ(mkdir("J:/walk", 0777), 0);
    CHECK_EQ(mkdir("J:/walk/sub", 0777), 0);
    CHECK_EQ(mkdir("F:/walk", 0777) | mkdir("F:/walk/sub", 0777) | mkdir("R:/walk", 0777) | mkdir("R:/walk/sub", 0777), 0);
    for (unsigned i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        touch(s_apszFiles[i]);
    CHECK_EQ(chmod("J:/walk/ro", 0444), 0);
    CHECK_EQ(chmod("J:/walk/secret", 0600), 0);
    CHECK_EQ(chmod("F:/walk/Mixed.Txt", 0444), 0);
    for (unsigned i = 0; i < 2; i++) {
        /* made by the layer: no Unix attributes, the inode number from the path as stored */
        HFILE hf;
        ULONG ulAction;
        CHECK_EQ(DosOpen(i ? "F:/walk/Plain.Txt" : "J:/walk/Plain.Txt", &hf, &ulAction, 0, FILE_NORMAL,
                         OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
        DosClose(hf);
    }
    CHECK_EQ(symlink("ro", "J:/walk/lnk"), 0);
    CHECK_EQ(symlink("sub", "J:/walk/dirlnk"), 0);
    CHECK_EQ(symlink("none", "J:/walk/dangling"), 0);
    CHECK_EQ(__libc_PathRewriteAdd(&rule, 1), 0);
    CHECK_EQ(chdir("J:/"), 0);
    for (unsigned iWalk = 0; iWalk < sizeof(s_aWalks) / sizeof(s_aWalks[0]); iWalk++) {
        char *apszRoots[] = {(char *)s_aWalks[iWalk].pszRoot, NULL};
        int fLogical = (s_aWalks[iWalk].fOptions & FTS_LOGICAL) != 0, cEntries = 0, fOk = 1;
        FTS *sp = fts_open(apszRoots, s_aWalks[iWalk].fOptions, NULL);
        FTSENT *p;
        if (!CHECK(sp != NULL))
            continue;
        while ((p = fts_read(sp)) != NULL) {
            struct stat st;
            if (p->fts_level == 0 || p->fts_info == FTS_DP)
                continue;
            memset(&st, 0x55, sizeof(st));
            int rc = fLogical ? stat(p->fts_accpath, &st) : lstat(p->fts_accpath, &st);
            if (rc != 0 && fLogical)
                rc = lstat(p->fts_accpath, &st);
            if (!CHECK_EQ(rc, 0) || !CHECK(!memcmp(&st, p->fts_statp, sizeof(st)))) {
                test_write("    the record of "), test_write(p->fts_path), test_write("\n");
                fOk = 0;
            }
            cEntries++;
        }
        fOk &= CHECK_EQ(errno, 0) & CHECK_EQ(cEntries, s_aWalks[iWalk].cEntries);
        CHECK_EQ(fts_close(sp), 0);
        if (!fOk)
            test_write("    in the walk of "), test_write(s_aWalks[iWalk].pszRoot), test_write("\n");
    }
    CHECK_EQ(__libc_PathRewriteRemove(&rule, 1), 0);
}

int main(void)
{
    descriptors();
    change_directory();
    streams();
    scans();
    searches();
    stream_against_search();
    stream_of_rewritten_name();
    walk_against_stat();
    return test_done();
}
