/* A file's information by path and by handle: names and their limits,
   the levels' records, dates from the system's clock, attributes kept and
   read-only enforced, and names that another process changes. */
#include "fs_util.h"

/* Checks file information on several drives, by path and by handle, mostly by running tables of
   names, levels and expected results through the query and set calls. This buffer is shared
   scratch space for full names, raw records and host paths, so each use overwrites the last. The
   program also has a second role: main() starts it again with the argument "child", and that
   process alters a directory tree which the parent has already looked at. The sections depend on
   each other through the current directory, the files left on J: and the system clock, so their
   order matters. */
static char g_szBuf[1024];

/* Dates as numbers: yyyymmdd and hhmmss. */
static unsigned long dateOf(FDATE d)
{
    /* The year field counts from 1980, so an all-zero date becomes 19800000. The FAT cases below
       expect that number for dates that are not kept. */
    return (d.year + 1980UL) * 10000 + d.month * 100UL + d.day;
}

static unsigned long timeOf(FTIME t)
{
    /* Seconds are held in steps of two, so odd seconds are lost: 4:05:07 is stored with 3 and
       comes back as 40506. */
    return t.hours * 10000UL + t.minutes * 100UL + t.twosecs * 2UL;
}

/* Does not check its arguments. Month 13 or 30 February still fits the bit fields and so reaches
   the call that has to refuse it. */
static FDATE mkDate(unsigned y, unsigned m, unsigned d)
{
    FDATE date;
    date.year = (USHORT)(y - 1980);
    date.month = (USHORT)m;
    date.day = (USHORT)d;
    return date;
}

/* Like mkDate() it checks nothing; hour 24 fits the field and is used below as an impossible time. */
static FTIME mkTime(unsigned h, unsigned m, unsigned s)
{
    FTIME time;
    time.hours = (USHORT)h;
    time.minutes = (USHORT)m;
    time.twosecs = (USHORT)(s / 2);
    return time;
}

/* The child's side: changes names under a directory its parent knows. */
static int child(void)
{
    HFILE hf;
    ULONG ulAction, cb, ulPos;
    FILESTATUS3 fs3;
    static unsigned char s_abEa[] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 'T', 'A', 'G', 0, 'a', 'b', 'c'};
    /* Setting EAs needs just the list of values, so the list of names to query stays 0. */
    EAOP2 op = {0, (PFEA2LIST)s_abEa, 0};
    /* Each call returns 0 on success, so the chain stops at the first failure. Swap is deleted and
       made again under the same name with 10 bytes instead of 1, which makes it a different file
       behind an unchanged name. */
    if (DosMove("J:\\Cache\\Name", "J:\\Cache\\Gone") || fs_make("J:\\Cache\\NAME2", 0) || DosCreateDir("J:\\Cache\\Sub", 0)
        || DosDeleteDir("J:\\Cache\\Old") || DosMove("J:\\Cache\\Dir", "J:\\Cache\\Dir2")
        || DosDelete("J:\\Cache\\Swap") || fs_make("J:\\Cache\\Swap", "longer now"))
        return 2;
    /* Appends 5 bytes to the 3 the parent wrote, so the parent must then see a size of 8. */
    if (DosOpen("J:\\Cache\\Data", &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RW, 0)
        || DosSetFilePtr(hf, 0, FILE_END, &ulPos) || DosWrite(hf, (PVOID) "12345", 5, &cb))
        return 3;
    DosClose(hf);
    /* Reads the record first so that the dates are written back unchanged along with the new
       attribute. */
    if (DosQueryPathInfo("J:\\Cache\\Attr", FIL_STANDARD, &fs3, sizeof(fs3)))
        return 4;
    fs3.attrFile = FILE_HIDDEN;
    if (DosSetPathInfo("J:\\Cache\\Attr", FIL_STANDARD, &fs3, sizeof(fs3), 0)
        || DosSetPathInfo("J:\\Cache\\Ea", FIL_QUERYEASIZE, &op, sizeof(op), 0))
        return 5;
    /* The codes 2 to 5 tell the parent which step failed; 0 means that all the changes were made. */
    return 0;
}

int main(void)
{
    const char *pszArg = fs_arg();
    /* Must come before anything is created, because the child works on the tree its parent has set
       up and leaves the checks to the parent. */
    if (pszArg && fs_streq(pszArg, "child"))
        return child();

    /* Full names: made absolute, in their stored case where they exist. */
    CHECK_EQ(DosCreateDir("J:\\Dir", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Dir\\MixedCase.Txt", "abc"), NO_ERROR);
    /* The table's names without a leading backslash, such as J:MIXEDCASE.TXT and J: alone, are
       resolved against this directory. */
    CHECK_EQ(DosSetCurrentDir("J:\\dir"), NO_ERROR);
    static char s_szLong[300], s_szLongComp[300];
    fs_cat(s_szLong, "J:\\", 0, 0);
    /* Builds the longest legal path: 3 characters of root and 256 more make 259, and the
       terminator makes 260. A backslash at every index ending in 9 keeps the components at nine
       characters or fewer, so none of them meets its own limit. */
    for (unsigned i = 3; i < 259; i++)
        s_szLong[i] = (char)(i % 10 == 9 ? '\\' : 'a');
    s_szLong[259] = '\0';
    fs_cat(s_szLongComp, "J:\\", 0, 0);
    /* One component of 256 characters, one over the limit of 255. The whole path is 259 long and
       thus allowed, so the error comes from the component. */
    for (unsigned i = 3; i < 3 + 256; i++)
        s_szLongComp[i] = 'b';
    s_szLongComp[3 + 256] = '\0';
    /* Names need not exist: missing parts keep the case they were typed in, and patterns pass
       through. On F: the upper case and the 8.3 limits apply even to a file that is not there.
       Going up from the root stays at the root. Where NO_ERROR stands with a null pszWant, just
       the return code is compared. */
    static const struct { const char *pszName; APIRET rc; const char *pszWant; } s_aFull[] = {
        {"j:\\DIR\\mixedcase.txt", NO_ERROR, "J:\\Dir\\MixedCase.Txt"},
        {"J:MIXEDCASE.TXT", NO_ERROR, "J:\\Dir\\MixedCase.Txt"},
        {"j:/dir/./x/../new.txt", NO_ERROR, "J:\\Dir\\new.txt"},
        {"J:\\..\\..\\dir", NO_ERROR, "J:\\Dir"},
        {"J:", NO_ERROR, "J:\\Dir"},
        {"J:\\nodir\\nofile", NO_ERROR, "J:\\nodir\\nofile"},
        {"J:\\Dir\\*.TXT", NO_ERROR, "J:\\Dir\\*.TXT"},
        {"f:\\Name.ext", NO_ERROR, "F:\\NAME.EXT"},
        {"\\\\server\\share\\x", NO_ERROR, "N:\\x"},
        {"\\\\server\\other\\x", ERROR_PATH_NOT_FOUND, 0},
        {s_szLong, NO_ERROR, 0},
        {"Q:\\x", ERROR_INVALID_DRIVE, 0},
        {"5:\\x", ERROR_INVALID_DRIVE, 0},
        {"J:\\a<b", ERROR_INVALID_NAME, 0},
        {"J:\\a|b", ERROR_INVALID_NAME, 0},
        {"J:\\a\"b", ERROR_INVALID_NAME, 0},
        {"J:\\a:b", ERROR_INVALID_NAME, 0},
        {"J:\\a\tb", ERROR_INVALID_NAME, 0},
        {"J:\\...", ERROR_INVALID_NAME, 0},
        {s_szLongComp, ERROR_FILENAME_EXCED_RANGE, 0},
        {"F:\\longname9.txt", ERROR_FILENAME_EXCED_RANGE, 0},
        {"F:\\name.text", ERROR_FILENAME_EXCED_RANGE, 0},
        {"F:\\a.b.c", ERROR_FILENAME_EXCED_RANGE, 0},
        {"F:\\.profile", ERROR_FILENAME_EXCED_RANGE, 0},
        {"F:\\a+b", ERROR_INVALID_NAME, 0},
        {"F:\\a b", ERROR_INVALID_NAME, 0},
        {"", ERROR_PATH_NOT_FOUND, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aFull) / sizeof(s_aFull[0]); i++) {
        APIRET rc = DosQueryPathInfo(s_aFull[i].pszName, FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf));
        /* The | makes both sides run, and the inner && keeps the buffer from being compared after
           a failure, when it may hold an earlier answer. */
        if (!CHECK_EQ(rc, s_aFull[i].rc) | (rc == NO_ERROR && s_aFull[i].pszWant && !CHECK_STR(g_szBuf, s_aFull[i].pszWant)))
            fs_case("full name of", s_aFull[i].pszName);
    }
    /* One more character is one too many, also through the current directory. */
    s_szLong[259] = 'c';
    /* The path is now 260 characters long without its terminator. */
    s_szLong[260] = '\0';
    CHECK_EQ(DosQueryPathInfo(s_szLong, FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), ERROR_FILENAME_EXCED_RANGE);
    CHECK_EQ(DosQueryPathInfo(s_szLong + 7, FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), ERROR_FILENAME_EXCED_RANGE);
    /* J:\Dir has 6 characters, and the room must include the terminator: 6 bytes fail and 7 are
       enough. */
    CHECK_EQ(DosQueryPathInfo("J:\\Dir", FIL_QUERYFULLNAME, g_szBuf, 6), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(DosQueryPathInfo("J:\\Dir", FIL_QUERYFULLNAME, g_szBuf, 7), NO_ERROR);

    /* What is looked up, and what is missing. */
    FILESTATUS3 fs3;
    /* A missing last component gives ERROR_FILE_NOT_FOUND; a missing directory before it, or a
       file used as a directory, gives ERROR_PATH_NOT_FOUND. A pattern is refused here although the
       full-name query above accepts one. */
    static const struct { const char *pszName; APIRET rc; ULONG attr; ULONG cb; } s_aStd[] = {
        {"J:\\DIR\\MIXEDCASE.TXT", NO_ERROR, 0, 3}, {"J:\\dir", NO_ERROR, FILE_DIRECTORY, 0},
        {"J:\\", NO_ERROR, FILE_DIRECTORY, 0},      {"J:\\nofile", ERROR_FILE_NOT_FOUND, 0, 0},
        {"J:\\nodir\\nofile", ERROR_PATH_NOT_FOUND, 0, 0},
        {"J:\\Dir\\MixedCase.Txt\\x", ERROR_PATH_NOT_FOUND, 0, 0},
        {"J:\\Dir\\*.txt", ERROR_INVALID_NAME, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aStd) / sizeof(s_aStd[0]); i++) {
        APIRET rc = DosQueryPathInfo(s_aStd[i].pszName, FIL_STANDARD, &fs3, sizeof(fs3));
        if (!CHECK_EQ(rc, s_aStd[i].rc)
            | (rc == NO_ERROR && (!CHECK_EQ(fs3.attrFile, s_aStd[i].attr) | !CHECK_EQ(fs3.cbFile, s_aStd[i].cb))))
            fs_case("standard information of", s_aStd[i].pszName);
    }
    /* A buffer one byte short of the record is refused. */
    CHECK_EQ(DosQueryPathInfo("J:\\Dir", FIL_STANDARD, &fs3, sizeof(fs3) - 1), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(DosQueryPathInfo("J:\\Dir", 4, &fs3, sizeof(fs3)), ERROR_INVALID_LEVEL);
    CHECK_EQ(DosQueryPathInfo("J:\\Dir", FIL_STANDARD, 0, sizeof(fs3)), ERROR_INVALID_PARAMETER);

    /* Case: one file whatever the case asked; a change of case is a move. */
    HFILE hf;
    ULONG ulAction;
    /* Creation with "fail if exists" must recognise the file under another spelling instead of
       making a second one. */
    CHECK_EQ(DosOpen("j:\\dir\\MIXEDCASE.TXT", &hf, &ulAction, 0, FILE_NORMAL, NEW_RW, MODE_RW, 0), ERROR_OPEN_FAILED);
    CHECK_EQ(DosOpen("j:\\dir\\MIXEDCASE.TXT", &hf, &ulAction, 0, FILE_NORMAL,
                     OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0),
             NO_ERROR);
    /* Shows that the open found the existing file, although creating was allowed as well. */
    CHECK_EQ(ulAction, FILE_EXISTED);
    DosClose(hf);
    CHECK_EQ(DosCreateDir("J:\\DIR", 0), ERROR_ACCESS_DENIED);
    /* Source and target are the same file, so this must not fail because the target exists. */
    CHECK_EQ(DosMove("J:\\Dir\\MixedCase.Txt", "J:\\dir\\mixedCASE.txt"), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:MIXEDCASE.TXT", FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), NO_ERROR);
    /* The file takes its new case, while the directory keeps its stored case although the move
       spelled it in lower case. */
    CHECK_STR(g_szBuf, "J:\\Dir\\mixedCASE.txt");
    /* Back to the root, so that J:data further down means J:\data. */
    CHECK_EQ(DosSetCurrentDir("J:\\"), NO_ERROR);

    /* The levels' records by path and by handle. */
    FILESTATUS4 fs4;
    FILESTATUS3L fs3l;
    FILESTATUS4L fs4l;
    CHECK_EQ(fs_make("J:\\data", "0123456789"), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\data", FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR);
    CHECK_EQ(fs4.cbFile, 10);
    /* 4 is the size of an empty EA list, namely its length field alone. */
    CHECK_EQ(fs4.cbList, 4);
    CHECK_EQ(DosQueryPathInfo("J:\\data", FIL_STANDARDL, &fs3l, sizeof(fs3l)), NO_ERROR);
    CHECK_EQ(fs3l.cbFile, 10);
    CHECK(fs3l.cbFileAlloc >= 0);
    CHECK_EQ(DosQueryPathInfo("J:\\data", FIL_QUERYEASIZEL, &fs4l, sizeof(fs4l)), NO_ERROR);
    CHECK_EQ(fs4l.cbFile, 10);
    CHECK_EQ(fs4l.cbList, 4);
    CHECK_EQ(DosQueryPathInfo("J:\\data", FIL_QUERYEASIZEL, &fs4l, sizeof(fs4l) - 1), ERROR_BUFFER_OVERFLOW);
    /* Opened for reading only on purpose: the queries below must work through it and the set call
       must not. */
    CHECK_EQ(DosOpen("J:\\data", &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RO, 0), NO_ERROR);
    static const struct { ULONG ulLevel, cb; APIRET rc; } s_aFileInfo[] = {
        {FIL_STANDARD, sizeof(FILESTATUS3), NO_ERROR},  {FIL_QUERYEASIZE, sizeof(FILESTATUS4), NO_ERROR},
        {FIL_STANDARDL, sizeof(FILESTATUS3L), NO_ERROR}, {FIL_QUERYEASIZEL, sizeof(FILESTATUS4L), NO_ERROR},
        {FIL_STANDARD, sizeof(FILESTATUS3) - 1, ERROR_BUFFER_OVERFLOW}, {FIL_QUERYFULLNAME, 64, ERROR_INVALID_LEVEL},
    };
    for (unsigned i = 0; i < sizeof(s_aFileInfo) / sizeof(s_aFileInfo[0]); i++) {
        /* Clears away the answer of the round before, so that a call which writes nothing cannot
           pass with an old size. */
        fs_memset(g_szBuf, 0x55, sizeof(g_szBuf));
        APIRET rc = DosQueryFileInfo(hf, s_aFileInfo[i].ulLevel, g_szBuf, s_aFileInfo[i].cb);
        ULONG cbFile;
        /* These records have no next offset, so the size follows directly after 12 bytes of dates.
           At the large levels this reads the low half of an 8-byte size. */
        fs_memcpy(&cbFile, g_szBuf + 12, 4);
        if (!CHECK_EQ(rc, s_aFileInfo[i].rc) | (rc == NO_ERROR && !CHECK_EQ(cbFile, 10)))
            test_write_num(i, 0, 10), test_write(" (file information case)\n");
    }
    CHECK_EQ(DosQueryFileInfo(899, FIL_STANDARD, &fs3, sizeof(fs3)), ERROR_INVALID_HANDLE);
    /* Setting through a handle needs one that may write. */
    CHECK_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    /* The record was just read and goes back unchanged, so the refusal comes from the handle's
       access and not from the data. */
    CHECK_EQ(DosSetFileInfo(hf, FIL_STANDARD, &fs3, sizeof(fs3)), ERROR_ACCESS_DENIED);
    DosClose(hf);

    /* A level's information and the full name at once: what the two
       queries answer, errors included. */
    CHECK_EQ(fs_make("F:\\FATNAME.TXT", "x"), NO_ERROR);
    /* Mixes stored and other case, a FAT name, a root, missing files and directories, a pattern, a
       bad drive, a bad level and an empty name. No results are listed because the two separate
       queries supply them. */
    static const struct { const char *pszName; ULONG ulLevel; } s_aBoth[] = {
        {"J:\\DIR\\MIXEDCASE.TXT", FIL_STANDARD}, {"j:\\dir\\mixedcase.txt", FIL_QUERYEASIZEL},
        {"J:\\data", FIL_QUERYEASIZE},              {"J:data", FIL_STANDARDL},
        {"J:\\dir", FIL_STANDARD},                  {"J:\\", FIL_QUERYEASIZE},
        {"f:\\fatname.txt", FIL_STANDARD},          {"J:\\nofile", FIL_STANDARD},
        {"J:\\nodir\\nofile", FIL_QUERYEASIZE},     {"J:\\Dir\\MixedCase.Txt\\x", FIL_STANDARD},
        {"J:\\Dir\\*.txt", FIL_STANDARD},           {"Q:\\x", FIL_STANDARD},
        {"J:\\data", 4},                           {"", FIL_STANDARD},
    };
    for (unsigned i = 0; i < sizeof(s_aBoth) / sizeof(s_aBoth[0]); i++) {
        static char s_abOne[64], s_abTwo[64], s_szOne[300], s_szTwo[300];
        /* Both records start with the same filler and are compared over all 64 bytes. This also
           catches bytes written past the record's end, or by a call that failed. */
        fs_memset(s_abOne, 0x55, sizeof(s_abOne));
        fs_memset(s_abTwo, 0x55, sizeof(s_abTwo));
        fs_memset(s_szOne, 0, sizeof(s_szOne));
        fs_memset(s_szTwo, 0, sizeof(s_szTwo));
        const char *pszName = s_aBoth[i].pszName;
        APIRET rcTwo = DosQueryPathInfo(pszName, s_aBoth[i].ulLevel, s_abTwo, sizeof(s_abTwo));
        /* The level is asked first and its error wins. J:\nofile shows why: its full name can be
           formed, but the combined call must still report that the file is missing. The name then
           stays empty on both sides. */
        if (rcTwo == NO_ERROR)
            rcTwo = DosQueryPathInfo(pszName, FIL_QUERYFULLNAME, s_szTwo, sizeof(s_szTwo));
        /* The combined call must match the pair of queries in return code, record and name. */
        APIRET rcOne = __os2_path_info(pszName, s_aBoth[i].ulLevel, s_abOne, sizeof(s_abOne), s_szOne, sizeof(s_szOne));
        int fSame = 1;
        for (unsigned j = 0; j < sizeof(s_abOne); j++)
            fSame &= s_abOne[j] == s_abTwo[j];
        if (!CHECK_EQ(rcOne, rcTwo) | !CHECK(fSame) | !CHECK_STR(s_szOne, s_szTwo))
            fs_case("information and full name of", pszName);
    }
    /* The EA levels by path while the file is open with writing denied; the
       name's room; the buffers. */
    CHECK_EQ(DosOpen("J:\\data", &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0),
             NO_ERROR);
    /* The EA levels are refused while another open denies writing, but the plain level below is
       answered during the same open. */
    CHECK_EQ(__os2_path_info("J:\\data", FIL_QUERYEASIZE, &fs4, sizeof(fs4), g_szBuf, sizeof(g_szBuf)),
             ERROR_SHARING_VIOLATION);
    CHECK_EQ(__os2_path_info("J:\\data", FIL_STANDARD, &fs3, sizeof(fs3), g_szBuf, sizeof(g_szBuf)), NO_ERROR);
    DosClose(hf);
    /* J:\data needs 7 characters and a terminator, so 7 bytes fail and 8 succeed. */
    CHECK_EQ(__os2_path_info("J:\\DATA", FIL_STANDARD, &fs3, sizeof(fs3), g_szBuf, 7), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(__os2_path_info("J:\\DATA", FIL_STANDARD, &fs3, sizeof(fs3), g_szBuf, 8), NO_ERROR);
    /* The name was asked for as DATA and comes back in its stored case. */
    CHECK_STR(g_szBuf, "J:\\data");
    CHECK_EQ(__os2_path_info("J:\\data", FIL_STANDARD, &fs3, sizeof(fs3) - 1, g_szBuf, 8), ERROR_BUFFER_OVERFLOW);
    /* The full name is already this call's second answer and is not accepted as its level. */
    CHECK_EQ(__os2_path_info("J:\\data", FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf), g_szBuf, 8), ERROR_INVALID_LEVEL);
    CHECK_EQ(__os2_path_info("J:\\data", FIL_STANDARD, 0, sizeof(fs3), g_szBuf, 8), ERROR_INVALID_PARAMETER);
    CHECK_EQ(__os2_path_info("J:\\data", FIL_STANDARD, &fs3, sizeof(fs3), 0, 8), ERROR_INVALID_PARAMETER);

    /* Dates and times: set and read back (FAT keeps only the last write);
       0 leaves one as it is; impossible ones are refused. */
    static const char *s_apszDrives[] = {"J:\\dated", "H:\\dated", "F:\\DATED", "R:\\dated", "N:\\dated"};
    for (unsigned i = 0; i < sizeof(s_apszDrives) / sizeof(s_apszDrives[0]); i++) {
        const char *pszName = s_apszDrives[i];
        /* On F:, the FAT drive, just the last write is kept; the other two dates read back as
           zero. */
        int fAll = pszName[0] != 'F';
        CHECK_EQ(fs_make(pszName, 0), NO_ERROR);
        fs_memset(&fs3, 0, sizeof(fs3));
        fs3.fdateLastWrite = mkDate(2001, 2, 3);
        /* Odd seconds on purpose: 7 is stored as 6, which the check for 40506 below expects. */
        fs3.ftimeLastWrite = mkTime(4, 5, 7);
        fs3.fdateLastAccess = mkDate(2002, 3, 4);
        fs3.ftimeLastAccess = mkTime(5, 6, 8);
        fs3.fdateCreation = mkDate(1999, 12, 31);
        fs3.ftimeCreation = mkTime(23, 59, 58);
        int fOk = CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
        /* Filled with ones so that a field the query leaves alone cannot look like a correct value
           or like zero. */
        fs_memset(&fs3, 0xff, sizeof(fs3));
        /* The expected access and creation values depend on fAll. 19800000 is what dateOf() makes
           of an all-zero date, and it is no valid day. */
        fOk &= CHECK_EQ(DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR)
               & CHECK_EQ(dateOf(fs3.fdateLastWrite), 20010203) & CHECK_EQ(timeOf(fs3.ftimeLastWrite), 40506)
               & CHECK_EQ(dateOf(fs3.fdateLastAccess), fAll ? 20020304 : 19800000)
               & CHECK_EQ(timeOf(fs3.ftimeLastAccess), fAll ? 50608 : 0)
               & CHECK_EQ(dateOf(fs3.fdateCreation), fAll ? 19991231 : 19800000)
               & CHECK_EQ(timeOf(fs3.ftimeCreation), fAll ? 235958 : 0);
        FILESTATUS3 fsOnly;
        /* The zero dates for last write and creation mean "leave as it is". Last access has a real
           date, so its midnight time counts although that is zero too. */
        fs_memset(&fsOnly, 0, sizeof(fsOnly));
        fsOnly.fdateLastAccess = mkDate(2010, 1, 1);
        fsOnly.ftimeLastAccess = mkTime(0, 0, 0);
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly), 0), NO_ERROR);
        /* The last write and creation must have survived, and the access date changes where the
           drive keeps one. */
        fOk &= CHECK_EQ(DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR)
               & CHECK_EQ(dateOf(fs3.fdateLastWrite), 20010203)
               & CHECK_EQ(dateOf(fs3.fdateLastAccess), fAll ? 20100101 : 19800000)
               & CHECK_EQ(dateOf(fs3.fdateCreation), fAll ? 19991231 : 19800000);
        /* Impossible values are refused on F: as well, although that drive would not keep an
           access date. */
        fsOnly.fdateLastAccess = mkDate(2010, 13, 1);
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly), 0), ERROR_INVALID_PARAMETER);
        fsOnly.fdateLastAccess = mkDate(2010, 2, 30);
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly), 0), ERROR_INVALID_PARAMETER);
        /* The date is valid again, so hour 24 is the one thing wrong in this record. */
        fsOnly.fdateLastAccess = mkDate(2010, 2, 3);
        fsOnly.ftimeLastAccess = mkTime(24, 0, 0);
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly), 0), ERROR_INVALID_PARAMETER);
        /* The impossible hour is still in the record, yet the short length is what gets reported,
           so the length is looked at first. */
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly) - 1, 0), ERROR_INSUFFICIENT_BUFFER);
        fOk &= CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fsOnly, sizeof(fsOnly), 1), ERROR_INVALID_PARAMETER);
        if (!fOk)
            fs_case("dates on", pszName);
    }
    FILESTATUS3L fsl;
    fs_memset(&fsl, 0, sizeof(fsl));
    /* The latest moment the format holds: the year field has 7 bits, and 1980 + 127 = 2107;
       23:59:58 is the last two-second step of a day. */
    fsl.fdateLastWrite = mkDate(2107, 12, 31);
    fsl.ftimeLastWrite = mkTime(23, 59, 58);
    CHECK_EQ(DosSetPathInfo("J:\\dated", FIL_STANDARDL, &fsl, sizeof(fsl), DSPI_WRTTHRU), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\dated", FIL_STANDARDL, &fsl, sizeof(fsl)), NO_ERROR);
    CHECK_EQ(dateOf(fsl.fdateLastWrite), 21071231);
    CHECK_EQ(timeOf(fsl.ftimeLastWrite), 235958);

    /* Attributes: hidden, system and archived kept; read-only enforced by
       the layer (not left to the host, whose root ignores it). */
    CHECK_EQ(fs_make("J:\\attr", "data"), NO_ERROR);
    /* The order matters: the rows after a read-only one show that attributes can still be changed
       on such a file, and the final 0 leaves it plain again. */
    static const ULONG s_aAttr[] = {FILE_HIDDEN, FILE_SYSTEM | FILE_ARCHIVED, FILE_READONLY | FILE_HIDDEN,
                                    FILE_READONLY, 0};
    for (unsigned i = 0; i < sizeof(s_aAttr) / sizeof(s_aAttr[0]); i++) {
        /* Reads the record in each round so that the dates go back unchanged with the new
           attributes. */
        CHECK_EQ(DosQueryPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
        fs3.attrFile = s_aAttr[i];
        int fOk = CHECK_EQ(DosSetPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
        /* Asks under another case, since attributes belong to the file and not to the spelling. */
        fOk &= CHECK_EQ(DosQueryPathInfo("j:\\ATTR", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR)
               & CHECK_EQ(fs3.attrFile, s_aAttr[i]);
        if (!fOk)
            test_write_num(s_aAttr[i], 0, 16), test_write(" (attributes case)\n");
    }
    /* This bit is none of the known attributes and must be refused instead of being dropped
       silently. */
    fs3.attrFile = 0x40;
    CHECK_EQ(DosSetPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3), 0), ERROR_INVALID_PARAMETER);
    fs3.attrFile = FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    /* Reading is allowed, while both kinds of write access are refused. Replacing is refused too,
       since it would empty the file. */
    static const struct { ULONG fsOpenFlags, fsOpenMode; APIRET rc; } s_aRoOpen[] = {
        {OLD_RW, MODE_RO, NO_ERROR},
        {OLD_RW, MODE_RW, ERROR_ACCESS_DENIED},
        {OLD_RW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, ERROR_ACCESS_DENIED},
        {OPEN_ACTION_REPLACE_IF_EXISTS, MODE_RW, ERROR_ACCESS_DENIED},
    };
    for (unsigned i = 0; i < sizeof(s_aRoOpen) / sizeof(s_aRoOpen[0]); i++) {
        APIRET rc = DosOpen("J:\\attr", &hf, &ulAction, 0, FILE_NORMAL, s_aRoOpen[i].fsOpenFlags,
                            s_aRoOpen[i].fsOpenMode, 0);
        if (!CHECK_EQ(rc, s_aRoOpen[i].rc))
            test_write_num(i, 0, 10), test_write(" (read-only open case)\n");
        /* Just the reading row gets a handle. Closing it keeps the delete, move and date checks
           below from running into an open file. */
        if (rc == NO_ERROR)
            DosClose(hf);
    }
    /* Both ways of deleting must respect the attribute. */
    CHECK_EQ(DosDelete("J:\\attr"), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosForceDelete("J:\\attr"), ERROR_ACCESS_DENIED);
    /* Its dates still change; a read-only file moves. */
    fs_memset(&fs3, 0, sizeof(fs3));
    fs3.fdateLastWrite = mkDate(1990, 6, 7);
    /* The attributes are set together with the dates, so leaving 0 here would quietly make the
       file writable. */
    fs3.attrFile = FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\attr", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    /* The date changed although the file is read-only. */
    CHECK_EQ(dateOf(fs3.fdateLastWrite), 19900607);
    CHECK_EQ(DosMove("J:\\attr", "J:\\attr2"), NO_ERROR);
    /* Clears read-only, since the delete below would otherwise be refused as it was above. */
    fs3.attrFile = 0;
    CHECK_EQ(DosSetPathInfo("J:\\attr2", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosDelete("J:\\attr2"), NO_ERROR);
    /* A file created read-only: the creating handle writes. */
    ULONG cb;
    CHECK_EQ(DosOpen("J:\\made.ro", &hf, &ulAction, 0, FILE_READONLY | FILE_ARCHIVED, NEW_RW, MODE_RW, 0), NO_ERROR);
    /* The attribute applies to later opens; the handle that created the file keeps the write
       access it asked for. */
    CHECK_EQ(DosWrite(hf, (PVOID) "x", 1, &cb), NO_ERROR);
    DosClose(hf);
    CHECK_EQ(DosQueryPathInfo("J:\\made.ro", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    /* Both attributes given at creation must be there after the close, along with the one byte
       written. */
    CHECK_EQ(fs3.attrFile, FILE_READONLY | FILE_ARCHIVED);
    CHECK_EQ(fs3.cbFile, 1);
    /* Created through a handle that only reads: the access is the
       handle's, the file is made as asked (with its EAs and attributes). */
    static unsigned char s_abEaNew[] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 'T', 'A', 'G', 0, 'a', 'b', 'c'};
    static EAOP2 s_opNew = {0, (PFEA2LIST)s_abEaNew, 0};
    /* Covers three flag combinations that create a missing file, with and without EAs. The names
       must not exist beforehand, because ulAction is expected to be FILE_CREATED. */
    static const struct { const char *pszName; ULONG fsOpenFlags, attrFile; PVOID peaop2; } s_aRoNew[] = {
        {"J:\\made.rd", NEW_RW, FILE_NORMAL, 0},
        {"J:\\made.rd2", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, FILE_HIDDEN, &s_opNew},
        {"H:\\made.rd", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, FILE_READONLY, &s_opNew},
    };
    for (unsigned i = 0; i < sizeof(s_aRoNew) / sizeof(s_aRoNew[0]); i++) {
        int fOk = CHECK_EQ(DosOpen(s_aRoNew[i].pszName, &hf, &ulAction, 0, s_aRoNew[i].attrFile,
                                   s_aRoNew[i].fsOpenFlags, MODE_RO, s_aRoNew[i].peaop2), NO_ERROR)
                  & CHECK_EQ(ulAction, FILE_CREATED);
        /* Writing fails for lack of access. Reading succeeds with 0 bytes, which is the normal
           answer at the end of an empty file. */
        fOk &= CHECK_EQ(DosWrite(hf, (PVOID) "x", 1, &cb), ERROR_ACCESS_DENIED)
               & CHECK_EQ(DosRead(hf, g_szBuf, 1, &cb), NO_ERROR) & CHECK_EQ(cb, 0);
        DosClose(hf);
        /* The list size shows whether the EAs were stored: 20 for the list given, 4 for an empty
           one. */
        fOk &= CHECK_EQ(DosQueryPathInfo(s_aRoNew[i].pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR)
               & CHECK_EQ(fs4.attrFile, s_aRoNew[i].attrFile) & CHECK_EQ(fs4.cbList, s_aRoNew[i].peaop2 ? 20 : 4);
        if (!fOk)
            fs_case("creation through a read-only handle of", s_aRoNew[i].pszName);
    }

    /* Dates come from the system's clock: its local time, which
       DosSetDateTime moves; before 1980 they stay at 1980-01-01. */
    DATETIME dt;
    fs_memset(&dt, 0, sizeof(dt));
    dt.year = 2030;
    dt.month = 6;
    dt.day = 15;
    /* Noon keeps the date checks steady: a file stamped slightly early still falls on 15 June. */
    dt.hours = 12;
    /* A time zone of -1 means undefined, so the time is taken as local. */
    dt.timezone = -1;
    /* The clock stays moved for the rest of the run. The checks after this section compare no
       dates, so they are not affected. */
    CHECK_EQ(DosSetDateTime(&dt), NO_ERROR);
    CHECK_EQ(fs_make("J:\\now", 0), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\now", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    CHECK_EQ(dateOf(fs3.fdateLastWrite), 20300615);
    /* (the host stamps files with a clock a tick behind) */
    CHECK(timeOf(fs3.ftimeLastWrite) >= 115958 && timeOf(fs3.ftimeLastWrite) <= 120010);
    CHECK_EQ(dateOf(fs3.fdateCreation), 20300615);
    PCSZ pszRoot;
    if (CHECK_EQ(DosScanEnv("FSTEST_ROOT", &pszRoot), NO_ERROR)) {
        /* The path leads through C: to a host file older than 1980. The format cannot express its
           date, so the earliest day and a time of 0 are expected. */
        CHECK_EQ(DosQueryPathInfo(fs_cat(g_szBuf, "C:", pszRoot, "/old"), FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
        CHECK_EQ(dateOf(fs3.fdateLastWrite), 19800101);
        CHECK_EQ(timeOf(fs3.ftimeLastWrite), 0);
    }

    /* Names, sizes, attributes and EAs another process changes: this one
       sees them as they are now, whatever it kept of them. */
    CHECK_EQ(DosCreateDir("J:\\Cache", 0), NO_ERROR);
    /* This tree is what child() expects; a name changed here must be changed there and in the
       table below. */
    CHECK_EQ(DosCreateDir("J:\\Cache\\Old", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:\\Cache\\Dir", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Dir\\f", "f"), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Name", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Data", "abc"), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Attr", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Ea", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Cache\\Swap", "x"), NO_ERROR);
    /* Each row holds the result before and after the child's changes, and for names that exist
       afterwards the stored name, size, attributes and EA size. Some files are asked for under two
       spellings, because each may have been remembered separately. Dir2\f first fails with
       ERROR_PATH_NOT_FOUND because its directory is missing, not just the file. */
    static const struct {
        const char *pszName;
        APIRET rcBefore, rcAfter;
        const char *pszAfter;
        ULONG cbFile, attrFile, cbList;
    } s_aCache[] = {
        {"J:\\CACHE\\NAME", NO_ERROR, ERROR_FILE_NOT_FOUND, 0, 0, 0, 0},
        {"J:\\cache\\name", NO_ERROR, ERROR_FILE_NOT_FOUND, 0, 0, 0, 0},
        {"J:\\cache\\gone", ERROR_FILE_NOT_FOUND, NO_ERROR, "J:\\Cache\\Gone", 0, 0, 4},
        {"j:\\cache\\name2", ERROR_FILE_NOT_FOUND, NO_ERROR, "J:\\Cache\\NAME2", 0, 0, 4},
        {"J:\\CACHE\\SUB", ERROR_FILE_NOT_FOUND, NO_ERROR, "J:\\Cache\\Sub", 0, FILE_DIRECTORY, 4},
        {"J:\\cache\\old", NO_ERROR, ERROR_FILE_NOT_FOUND, 0, 0, 0, 0},
        {"J:\\Cache\\Dir\\f", NO_ERROR, ERROR_PATH_NOT_FOUND, 0, 0, 0, 0},
        {"J:\\cache\\DIR\\F", NO_ERROR, ERROR_PATH_NOT_FOUND, 0, 0, 0, 0},
        {"J:\\cache\\dir2\\f", ERROR_PATH_NOT_FOUND, NO_ERROR, "J:\\Cache\\Dir2\\f", 1, 0, 4},
        {"J:\\Cache\\Data", NO_ERROR, NO_ERROR, "J:\\Cache\\Data", 8, 0, 4},
        {"J:\\Cache\\Attr", NO_ERROR, NO_ERROR, "J:\\Cache\\Attr", 0, FILE_HIDDEN, 4},
        {"J:\\Cache\\Ea", NO_ERROR, NO_ERROR, "J:\\Cache\\Ea", 0, 0, 4 + 16},
        {"J:\\Cache\\swap", NO_ERROR, NO_ERROR, "J:\\Cache\\Swap", 10, 0, 4},
    };
    unsigned cCache = sizeof(s_aCache) / sizeof(s_aCache[0]);

    /* Looks every name up once before the child runs, so that both found and missing names can be
       remembered. Without this round the later queries would be first looks and would prove
       nothing about outdated answers. */
    for (unsigned i = 0; i < cCache; i++)
        if (!CHECK_EQ(DosQueryPathInfo(s_aCache[i].pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), s_aCache[i].rcBefore))
            fs_case("before the child", s_aCache[i].pszName);
    /* A code from 2 to 5 names the child's failing step; above 1000 it is the error of starting
       the child plus 1000. */
    CHECK_EQ(fs_child("child"), 0);
    for (unsigned i = 0; i < cCache; i++) {
        int fOk = CHECK_EQ(DosQueryPathInfo(s_aCache[i].pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), s_aCache[i].rcAfter);
        /* Rows without a final name expect an error, so their record holds nothing to compare. */
        if (s_aCache[i].pszAfter)
            fOk &= CHECK_EQ(fs4.cbFile, s_aCache[i].cbFile) & CHECK_EQ(fs4.attrFile, s_aCache[i].attrFile)
                   & CHECK_EQ(fs4.cbList, s_aCache[i].cbList)
                   & CHECK_EQ(DosQueryPathInfo(s_aCache[i].pszName, FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), NO_ERROR)
                   & CHECK_STR(g_szBuf, s_aCache[i].pszAfter);
        if (!fOk)
            fs_case("after the child", s_aCache[i].pszName);
    }
    /* A search hands out what is there now too. */
    HDIR hdir = HDIR_CREATE;
    /* Asks for up to 20 entries although the plain name can match just one. */
    ULONG c = 20;
    static unsigned char s_abFind[4096];
    CHECK_EQ(DosFindFirst("J:\\Cache\\Data", &hdir, 0, s_abFind, sizeof(s_abFind), &c, FIL_STANDARD), NO_ERROR);
    /* 3 bytes from the parent and 5 from the child; a size kept from before would show 3. */
    CHECK_EQ(((PFILEFINDBUF3)s_abFind)->cbFile, 8);
    DosFindClose(hdir);
    return test_done();
}
