/* Sizes and times of files and directories this process knows, after
   another process (or this one, through a handle) wrote, read, grew or
   stamped them, or changed a directory's entries: queries by path answer
   what is there now, the same as a handle opened afterwards. */
#include "fs_util.h"

static FDATE mkDate(unsigned y, unsigned m, unsigned d)
{
    FDATE date;
    date.year = (USHORT)(y - 1980);
    date.month = (USHORT)m;
    date.day = (USHORT)d;
    return date;
}

static FTIME mkTime(unsigned h, unsigned m, unsigned s)
{
    FTIME time;
    time.hours = (USHORT)h;
    time.minutes = (USHORT)m;
    time.twosecs = (USHORT)(s / 2);
    return time;
}

/* Every date and time of the object set to 1990-01-01 12:00:00. */
static APIRET stampOld(const char *pszName)
{
    FILESTATUS3 fs3;
    APIRET rc = DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3));
    if (rc)
        return rc;
    fs3.fdateCreation = fs3.fdateLastAccess = fs3.fdateLastWrite = mkDate(1990, 1, 1);
    fs3.ftimeCreation = fs3.ftimeLastAccess = fs3.ftimeLastWrite = mkTime(12, 0, 0);
    return DosSetPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3), 0);
}

/* The record of a handle opened now: the host's answer, never a kept one. */
static APIRET byHandle(const char *pszName, FILESTATUS3 *pfs3)
{
    HFILE hf;
    ULONG ulAction;
    APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RO, 0);
    if (rc)
        return rc;
    rc = DosQueryFileInfo(hf, FIL_STANDARD, pfs3, sizeof(*pfs3));
    DosClose(hf);
    return rc;
}

static APIRET openOld(const char *pszName, ULONG fsMode, HFILE *phf)
{
    ULONG ulAction;
    return DosOpen(pszName, phf, &ulAction, 0, FILE_NORMAL, OLD_RW, fsMode, 0);
}

/* The child's side: changes what its parent knows. */
static int child(void)
{
    HFILE hf;
    ULONG cb, ulPos;
    char ch;
    FILESTATUS3 fs3;
    if (openOld("J:\\Stale\\Append\\x", MODE_RW, &hf) || DosSetFilePtr(hf, 0, FILE_END, &ulPos)
        || DosWrite(hf, (PVOID) "12345", 5, &cb) || cb != 5)
        return 2;
    DosClose(hf);
    if (openOld("J:\\Stale\\Read\\x", MODE_RO, &hf) || DosRead(hf, &ch, 1, &cb) || cb != 1)
        return 3;
    DosClose(hf);
    if (openOld("J:\\Stale\\Grow\\x", MODE_RW, &hf) || DosSetFileSize(hf, 100))
        return 4;
    DosClose(hf);
    if (DosQueryPathInfo("J:\\Stale\\Stamp\\x", FIL_STANDARD, &fs3, sizeof(fs3)))
        return 5;
    fs3.fdateLastWrite = mkDate(2000, 2, 2);
    fs3.ftimeLastWrite = mkTime(10, 20, 30);
    if (DosSetPathInfo("J:\\Stale\\Stamp\\x", FIL_STANDARD, &fs3, sizeof(fs3), 0))
        return 6;
    if (DosQueryPathInfo("J:\\Stale\\Attr\\x", FIL_STANDARD, &fs3, sizeof(fs3)))
        return 8;
    fs3.attrFile |= FILE_ARCHIVED;
    if (DosSetPathInfo("J:\\Stale\\Attr\\x", FIL_STANDARD, &fs3, sizeof(fs3), 0))
        return 9;
    if (fs_make("J:\\Stale\\Dir\\x\\New", 0) || DosDelete("J:\\Stale\\Dir\\x\\Old"))
        return 7;
    return 0;
}

/* The child's side of a name its parent asks for call after call. */
static int childLast(const char *pszArg)
{
    HFILE hf;
    if (fs_streq(pszArg, "last grow")) {
        if (openOld("J:\\Stale\\Last\\x", MODE_RW, &hf) || DosSetFileSize(hf, 50))
            return 2;
        DosClose(hf);
        return 0;
    }
    if (fs_streq(pszArg, "last case"))
        return DosMove("J:\\Stale\\Last\\x", "J:\\Stale\\Last\\X") ? 3 : 0;
    return DosDelete("J:\\Stale\\Last\\X") ? 4 : 0;
}

/* The stored name and the record of the name, as asked for each time. */
static APIRET askLast(char *pszFull, FILESTATUS3 *pfs3)
{
    APIRET rc = DosQueryPathInfo("J:\\Stale\\Last\\x", FIL_QUERYFULLNAME, pszFull, CCHMAXPATH);
    return rc ? rc : DosQueryPathInfo("J:\\Stale\\Last\\x", FIL_STANDARD, pfs3, sizeof(*pfs3));
}

/* The same name asked for call after call (nothing else in between) while
   another process changes its file: once that process has ended, the next
   answer shows the change. */
static void lastNameChanged(void)
{
    static const struct {
        const char *pszArg;
        APIRET rc;
        ULONG cbFile;
        char chStored;
    } s_aSteps[] = {
        {"last grow", NO_ERROR, 50, 'x'},
        {"last case", NO_ERROR, 50, 'X'},
        {"last remove", ERROR_FILE_NOT_FOUND, 0, 0},
    };
    CHECK_EQ(DosCreateDir("J:\\Stale\\Last", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Stale\\Last\\x", "abc"), NO_ERROR);
    static char s_szFull[CCHMAXPATH];
    for (unsigned i = 0; i < sizeof(s_aSteps) / sizeof(s_aSteps[0]); i++) {
        RESULTCODES res;
        FILESTATUS3 fs3;
        PID pidChild, pid;
        if (!CHECK_EQ(spawn_self(s_aSteps[i].pszArg, 0, 1, &res, &pidChild), NO_ERROR))
            continue;
        do
            askLast(s_szFull, &fs3);
        while (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, pidChild) == ERROR_CHILD_NOT_COMPLETE);
        int fOk = CHECK_EQ(res.codeResult, 0);
        APIRET rc = askLast(s_szFull, &fs3);
        fOk &= CHECK_EQ(rc, s_aSteps[i].rc);
        if (rc == NO_ERROR)
            fOk &= CHECK_EQ(fs3.cbFile, s_aSteps[i].cbFile)
                   & CHECK_EQ(s_szFull[fs_strlen(s_szFull) - 1], s_aSteps[i].chStored);
        if (!fOk)
            fs_case("asked again after", s_aSteps[i].pszArg);
    }
}

/* A write date from now (not the 1990 it was given). */
static int isRecent(FDATE d)
{
    return d.year + 1980 >= 2020;
}

int main(void)
{
    const char *pszArg = fs_arg();
    if (pszArg && fs_streq(pszArg, "child"))
        return child();
    if (pszArg)
        return childLast(pszArg);

    static const struct {
        const char *pszName;
        ULONG cbAfter;
        int fDir;
        unsigned uWriteYear;        /* 0: from now */
        ULONG attrAfter;            /* of FILE_ARCHIVED */
    } s_aCases[] = {
        {"J:\\Stale\\Append\\x", 8, 0, 0, 0},
        {"J:\\Stale\\Read\\x", 3, 0, 1990, 0},
        {"J:\\Stale\\Grow\\x", 100, 0, 0, 0},
        {"J:\\Stale\\Stamp\\x", 3, 0, 2000, 0},
        {"J:\\Stale\\Attr\\x", 3, 0, 1990, FILE_ARCHIVED},
        {"J:\\Stale\\Dir\\x", 0, 1, 0, 0},
    };
    unsigned cCases = sizeof(s_aCases) / sizeof(s_aCases[0]);
    /* Each in a directory of its own, which sees no other change. */
    static char s_szDir[64];
    CHECK_EQ(DosCreateDir("J:\\Stale", 0), NO_ERROR);
    for (unsigned i = 0; i < cCases; i++) {
        fs_memcpy(s_szDir, s_aCases[i].pszName, fs_strlen(s_aCases[i].pszName) - 2);
        s_szDir[fs_strlen(s_aCases[i].pszName) - 2] = '\0';
        CHECK_EQ(DosCreateDir(s_szDir, 0), NO_ERROR);
    }
    for (unsigned i = 0; i < cCases; i++)
        if (s_aCases[i].fDir)
            CHECK_EQ(DosCreateDir(s_aCases[i].pszName, 0), NO_ERROR);
        else
            CHECK_EQ(fs_make(s_aCases[i].pszName, "abc"), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Stale\\Dir\\x\\Old", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Stale\\Own", 0), NO_ERROR);

    /* Known to this process, by path and by search, with old dates. */
    FILESTATUS4 fs4;
    FILESTATUS3 fs3, fs3Handle;
    for (unsigned i = 0; i < cCases; i++)
        if (!CHECK_EQ(stampOld(s_aCases[i].pszName), NO_ERROR)
            | !CHECK_EQ(DosQueryPathInfo(s_aCases[i].pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR)
            | !CHECK_EQ(fs4.fdateLastWrite.year + 1980, 1990))
            fs_case("before the child", s_aCases[i].pszName);
    static unsigned char s_abFind[4096];
    HDIR hdir;
    ULONG c;
    /* (these searches keep theirs, as a program searching the same
       directories again would find them) */
    DosSleep(FS_SETTLED_MS);
    for (unsigned i = 0; i < cCases; i++) {
        fs_cat(s_szDir, s_aCases[i].pszName, 0, 0)[fs_strlen(s_aCases[i].pszName) - 1] = '*';
        hdir = HDIR_CREATE;
        c = 20;
        CHECK_EQ(DosFindFirst(s_szDir, &hdir, FILE_DIRECTORY, s_abFind, sizeof(s_abFind), &c, FIL_STANDARD), NO_ERROR);
        DosFindClose(hdir);
    }

    CHECK_EQ(fs_child("child"), 0);
    for (unsigned i = 0; i < cCases; i++) {
        const char *pszName = s_aCases[i].pszName;
        int fOk = CHECK_EQ(DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR)
                  & CHECK_EQ(fs3.cbFile, s_aCases[i].cbAfter)
                  & CHECK_EQ(fs3.attrFile & FILE_ARCHIVED, s_aCases[i].attrAfter);
        if (s_aCases[i].uWriteYear)
            fOk &= CHECK_EQ(fs3.fdateLastWrite.year + 1980, s_aCases[i].uWriteYear);
        else
            fOk &= CHECK(isRecent(fs3.fdateLastWrite));
        if (!s_aCases[i].fDir)
            fOk &= CHECK_EQ(byHandle(pszName, &fs3Handle), NO_ERROR) & CHECK_MEM(&fs3, &fs3Handle, sizeof(fs3));
        /* A search of the exact name hands out the same. */
        hdir = HDIR_CREATE;
        c = 1;
        fOk &= CHECK_EQ(DosFindFirst(pszName, &hdir, FILE_DIRECTORY, s_abFind, sizeof(s_abFind), &c, FIL_STANDARD),
                        NO_ERROR)
               & CHECK_MEM(&((PFILEFINDBUF3)s_abFind)->fdateCreation, &fs3, sizeof(fs3));
        DosFindClose(hdir);
        /* So does a pattern's search of the directory that handed it out
           before the child changed it, and the next one again. */
        for (int iAgain = 0; iAgain < 2; iAgain++) {
            hdir = HDIR_CREATE;
            c = 1;
            fOk &= CHECK_EQ(DosFindFirst(fs_cat(s_szDir, pszName, "*", 0), &hdir, FILE_DIRECTORY, s_abFind,
                                         sizeof(s_abFind), &c, FIL_STANDARD),
                            NO_ERROR)
                   & CHECK_MEM(&((PFILEFINDBUF3)s_abFind)->fdateCreation, &fs3, sizeof(fs3));
            DosFindClose(hdir);
        }
        if (!fOk)
            fs_case("after the child", pszName);
    }

    /* This process writing and growing a file through a handle it keeps
       open: by path, the file is as the handle left it. */
    HFILE hf;
    ULONG cb;
    CHECK_EQ(stampOld("J:\\Stale\\Own"), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Own", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    CHECK_EQ(openOld("J:\\Stale\\Own", MODE_RW, &hf), NO_ERROR);
    CHECK_EQ(DosWrite(hf, (PVOID) "wxyz", 4, &cb), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Own", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    CHECK_EQ(fs3.cbFile, 4);
    CHECK(isRecent(fs3.fdateLastWrite));
    CHECK_EQ(DosSetFileSize(hf, 10), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Own", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    CHECK_EQ(fs3.cbFile, 10);
    CHECK_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs3Handle, sizeof(fs3Handle)), NO_ERROR);
    CHECK_MEM(&fs3, &fs3Handle, sizeof(fs3));
    DosClose(hf);

    /* A directory's write time after this process made and removed
       entries in it, its names being known already. */
    CHECK_EQ(DosCreateDir("J:\\Stale\\Names", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:\\Stale\\Names\\x", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Stale\\Names\\x\\Old", 0), NO_ERROR);
    for (int iStep = 0; iStep < 2; iStep++) {
        CHECK_EQ(stampOld("J:\\Stale\\Names\\x"), NO_ERROR);
        CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Names\\x\\OLD", FIL_STANDARD, &fs3, sizeof(fs3)), iStep ? ERROR_FILE_NOT_FOUND : NO_ERROR);
        CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Names\\x", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
        CHECK_EQ(fs3.fdateLastWrite.year + 1980, 1990);
        CHECK_EQ(iStep ? DosDelete("J:\\Stale\\Names\\x\\New") : fs_make("J:\\Stale\\Names\\x\\New", 0), NO_ERROR);
        if (!iStep)
            CHECK_EQ(DosDelete("J:\\Stale\\Names\\x\\Old"), NO_ERROR);
        CHECK_EQ(DosQueryPathInfo("J:\\Stale\\Names\\x", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
        if (!CHECK(isRecent(fs3.fdateLastWrite)))
            fs_case("a directory after", iStep ? "a removal" : "a creation");
    }
    lastNameChanged();
    return test_done();
}
