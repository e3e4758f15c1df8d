/* Operations on names: creating and removing directories, moves that
   never replace, deletes, copies with their EAs, the space a new file's
   size gives on each kind of drive, the environment the process started
   with, and flushing the buffers. */
#include "fs_util.h"

/* Runs one long chain of name operations on drives J, H, F, N and R and checks what each call
   returns. The steps share one tree, so their order matters: J:\file is made at the start, moved
   by the rows of the move table to J:\D\sub\file, and is the source of the copies after that.
   Tables hold a name and its expected result, and a row that fails is named through fs_case while
   the run goes on. g_szBuf takes both file contents and full path names, so each result is checked
   before the next call overwrites it. */
static char g_szBuf[512];

/* Hands back the error of the open or of the read. When the open fails, *pcbRead is left as it
   was. It reads only once, which is enough because the buffer of 512 is larger than the longest
   file read here, 300 bytes, so the count is the file's real length. */
static APIRET readAll(const char *pszName, char *pch, ULONG cb, ULONG *pcbRead)
{
    HFILE hf;
    ULONG ulAction;
    APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RO, 0);
    if (rc)
        return rc;
    rc = DosRead(hf, pch, cb, pcbRead);
    DosClose(hf);
    return rc;
}

/* Any error counts as absent, a bad path or drive included. */
static int exists(const char *pszName)
{
    FILESTATUS3 fs3;
    return DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3)) == NO_ERROR;
}

int main(void)
{
    /* Directories. */
    CHECK_EQ(DosCreateDir("J:\\D", 0), NO_ERROR);
    /* Keeps D from being empty, so the first row below has its delete refused. */
    CHECK_EQ(fs_make("J:\\D\\f", "f"), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:\\E", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\file", "contents"), NO_ERROR);
    /* Both calls run on each name and no row is expected to succeed, so D, E and file are still
       there for the later steps. J:\file differs between the two: its name is taken for a create,
       but it is no directory to delete. */
    static const struct { const char *pszName; APIRET rcCreate, rcDelete; } s_aDir[] = {
        {"J:\\d", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},            /* exists; not empty */
        {"J:\\file", ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND},        /* a file */
        {"J:\\none\\x", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},    /* no parent */
        {"J:\\", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},             /* the root */
        {"Q:\\x", ERROR_INVALID_DRIVE, ERROR_INVALID_DRIVE},
        {"J:\\a?", ERROR_INVALID_NAME, ERROR_INVALID_NAME},
        {"F:\\toolongname", ERROR_FILENAME_EXCED_RANGE, ERROR_FILENAME_EXCED_RANGE},
    };
    /* The single | runs the delete check even when the create check has failed. */
    for (unsigned i = 0; i < sizeof(s_aDir) / sizeof(s_aDir[0]); i++)
        if (!CHECK_EQ(DosCreateDir(s_aDir[i].pszName, 0), s_aDir[i].rcCreate)
            | !CHECK_EQ(DosDeleteDir(s_aDir[i].pszName), s_aDir[i].rcDelete))
            fs_case("directory", s_aDir[i].pszName);
    /* A directory or a drive's root is not opened as a file. */
    static const struct { const char *pszName; ULONG fsOpenFlags; } s_aOpenDir[] = {
        {"J:\\D", OLD_RW}, {"J:\\d", NEW_RW}, {"J:\\", OLD_RW}, {"J:", OLD_RW},
    };
    for (unsigned i = 0; i < sizeof(s_aOpenDir) / sizeof(s_aOpenDir[0]); i++) {
        HFILE hf;
        ULONG ulAction;
        if (!CHECK_EQ(DosOpen(s_aOpenDir[i].pszName, &hf, &ulAction, 0, FILE_NORMAL, s_aOpenDir[i].fsOpenFlags, MODE_RW, 0),
                      ERROR_ACCESS_DENIED))
            fs_case("open of", s_aOpenDir[i].pszName);
    }
    /* A read-only directory stays. */
    FILESTATUS3 fs3;
    /* Queried first so that the set below writes the same times back and changes only the
       attribute. */
    CHECK_EQ(DosQueryPathInfo("J:\\E", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    fs3.attrFile |= FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("J:\\E", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosDeleteDir("J:\\E"), ERROR_ACCESS_DENIED);
    /* The bit has to come off again, or the delete that follows would be refused like the one
       before. */
    fs3.attrFile &= ~(ULONG)FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("J:\\E", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosDeleteDir("j:\\e"), NO_ERROR);
    CHECK(!exists("J:\\E"));

    /* Moves: never over something that exists, on one drive, not into
       themselves; a change of case is one. */
    CHECK_EQ(DosCreateDir("J:\\D\\sub", 0), NO_ERROR);
    /* Five bytes against the eight of J:\file, so a length alone tells which contents a name holds
       after the moves. */
    CHECK_EQ(fs_make("J:\\other", "other"), NO_ERROR);
    static const struct { const char *pszFrom, *pszTo; APIRET rc; } s_aMove[] = {
        {"J:\\file", "J:\\other", ERROR_ACCESS_DENIED},
        {"J:\\file", "J:\\OTHER", ERROR_ACCESS_DENIED},
        {"J:\\file", "J:\\d", ERROR_ACCESS_DENIED},
        {"J:\\d", "J:\\d\\sub\\d2", ERROR_CIRCULARITY_REQUESTED},
        {"J:\\d", "J:\\D\\d2", ERROR_CIRCULARITY_REQUESTED},
        {"J:\\file", "H:\\file", ERROR_NOT_SAME_DEVICE},
        {"J:\\nofile", "J:\\x", ERROR_FILE_NOT_FOUND},
        {"J:\\none\\x", "J:\\x", ERROR_PATH_NOT_FOUND},
        {"J:\\file", "J:\\none\\x", ERROR_PATH_NOT_FOUND},
        {"J:\\file", "J:\\", ERROR_ACCESS_DENIED},
        {"J:\\file", "J:\\a|b", ERROR_INVALID_NAME},
        {"J:\\file", "J:\\File.Two", NO_ERROR},
        {"J:\\file.two", "J:\\FILE.TWO", NO_ERROR},
        {"J:\\FILE.TWO", "J:\\D\\sub\\file", NO_ERROR},
        {"J:\\d\\SUB", "J:\\sub", NO_ERROR},
        {"J:\\sub", "J:\\d\\sub", NO_ERROR},
    };
    /* Rows depend on the ones before: the refused moves need J:\file in place, then it becomes
       File.Two, FILE.TWO and D\sub\file, and sub goes to the root and back with the file inside. */
    for (unsigned i = 0; i < sizeof(s_aMove) / sizeof(s_aMove[0]); i++)
        if (!CHECK_EQ(DosMove(s_aMove[i].pszFrom, s_aMove[i].pszTo), s_aMove[i].rc))
            fs_case("move of", s_aMove[i].pszFrom);
    ULONG cb;
    /* Still 5 bytes: the refused moves onto this name replaced nothing. */
    CHECK_EQ(readAll("J:\\other", g_szBuf, sizeof(g_szBuf), &cb), NO_ERROR);
    CHECK_EQ(cb, 5);
    CHECK_EQ(readAll("J:\\D\\Sub\\FILE", g_szBuf, sizeof(g_szBuf), &cb), NO_ERROR);
    CHECK_EQ(cb, 8);
    /* Asked in lower case, answered in the stored case: D keeps the case of its creation although
       later moves spelled it d. */
    CHECK_EQ(DosQueryPathInfo("j:\\d\\sub\\file", FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), NO_ERROR);
    CHECK_STR(g_szBuf, "J:\\D\\sub\\file");
    /* FAT keeps upper case: a change of case changes nothing. */
    CHECK_EQ(fs_make("F:\\name.txt", 0), NO_ERROR);
    CHECK_EQ(DosMove("F:\\name.txt", "F:\\Name.Txt"), NO_ERROR);
    /* The old spelling still finds the file after the move above. */
    CHECK_EQ(DosMove("F:\\name.txt", "F:\\other.txt"), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("F:\\OTHER.TXT", FIL_QUERYFULLNAME, g_szBuf, sizeof(g_szBuf)), NO_ERROR);
    CHECK_STR(g_szBuf, "F:\\OTHER.TXT");
    CHECK_EQ(DosMove("F:\\other.txt", "F:\\longername.txt"), ERROR_FILENAME_EXCED_RANGE);

    /* Deletes. */
    static const struct { const char *pszName; APIRET rc; } s_aDelete[] = {
        {"J:\\D", ERROR_ACCESS_DENIED}, {"J:\\nofile", ERROR_FILE_NOT_FOUND}, {"J:\\none\\x", ERROR_PATH_NOT_FOUND},
        {"J:\\OTHER", NO_ERROR},        {"J:\\other", ERROR_FILE_NOT_FOUND},  {"J:\\*", ERROR_INVALID_NAME},
    };
    /* Order counts: J:\OTHER removes the file made as J:\other, so the next row finds nothing. */
    for (unsigned i = 0; i < sizeof(s_aDelete) / sizeof(s_aDelete[0]); i++)
        if (!CHECK_EQ(DosDelete(s_aDelete[i].pszName), s_aDelete[i].rc))
            fs_case("delete of", s_aDelete[i].pszName);

    /* Copies take the EAs, the attributes and the last write along; they
       replace only when asked to, and never a read-only file. */
    static unsigned char s_abList[64] = {28, 0, 0, 0, 0, 0, 0, 0, FEA_NEEDEA, 3, 6, 0, 'T', 'A', 'G', 0,
                                         0xfe, 0xff, 2, 0, 'o', 'k'};
    EAOP2 op = {0, (PFEA2LIST)s_abList, 0};
    /* Level 2 sets EAs here, though the constant carries its query name. The list goes in through
       the second member of op; the first serves queries only and stays null. */
    CHECK_EQ(DosSetPathInfo("J:\\D\\sub\\file", FIL_QUERYEASIZE, &op, sizeof(op), 0), NO_ERROR);
    CHECK_EQ(DosQueryPathInfo("J:\\D\\sub\\file", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    /* Years count from 1980, so this is 1985, a date a fresh copy would not get by itself. Finding
       5 on the copy shows it came from the source. */
    fs3.fdateLastWrite.year = 5;
    fs3.attrFile = FILE_HIDDEN;
    CHECK_EQ(DosSetPathInfo("J:\\D\\sub\\file", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "H:\\copy", 0), NO_ERROR);
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "H:\\copy", 0), ERROR_ACCESS_DENIED);
    /* The same copy that was just refused, now with leave to replace; the queries below see this
       second copy. */
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "H:\\copy", DCPY_EXISTING), NO_ERROR);
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "R:\\copy", 0), NO_ERROR);
    CHECK_EQ(DosCopy("J:\\D", "H:\\dcopy", 0), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosCopy("J:\\nofile", "H:\\x", 0), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "H:\\copy", 4), ERROR_INVALID_PARAMETER);
    FILESTATUS4 fs4;
    CHECK_EQ(DosQueryPathInfo("H:\\copy", FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR);
    CHECK_EQ(fs4.cbList, 4 + 20);
    CHECK_EQ(fs4.cbFile, 8);
    CHECK_EQ(fs4.attrFile, FILE_HIDDEN);
    CHECK_EQ(fs4.fdateLastWrite.year, 5);
    /* The copy to R succeeds without the EA: the list size is 4, that of an empty list, against 24
       on H, while size and attribute arrive. */
    CHECK_EQ(DosQueryPathInfo("R:\\copy", FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR);
    CHECK_EQ(fs4.cbList, 4);
    CHECK_EQ(fs4.cbFile, 8);
    CHECK_EQ(fs4.attrFile, FILE_HIDDEN);
    fs3.attrFile = FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("H:\\copy", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(DosCopy("J:\\D\\sub\\file", "H:\\copy", DCPY_EXISTING), ERROR_ACCESS_DENIED);

    /* A new file's size: zeros, but what a RAMFS drive leaves there; also
       through a handle that only reads. */
    static const struct { const char *pszName; unsigned char bFill; ULONG fsMode; } s_aSize[] = {
        {"J:\\sized", 0, MODE_RW}, {"F:\\SIZED", 0, MODE_RW}, {"N:\\sized", 0, MODE_RW},
        {"R:\\sized", 0xcc, MODE_RW}, {"J:\\sized.ro", 0, MODE_RO}, {"R:\\sized.ro", 0xcc, MODE_RO},
    };
    for (unsigned i = 0; i < sizeof(s_aSize) / sizeof(s_aSize[0]); i++) {
        HFILE hf;
        ULONG ulAction;
        /* The size of 300 is given at the open and nothing is written, so the read below shows
           what the drive itself put there. */
        int fOk = CHECK_EQ(DosOpenL(s_aSize[i].pszName, &hf, &ulAction, 300, FILE_NORMAL, NEW_RW, s_aSize[i].fsMode, 0),
                           NO_ERROR);
        DosClose(hf);
        fOk &= CHECK_EQ(readAll(s_aSize[i].pszName, g_szBuf, sizeof(g_szBuf), &cb), NO_ERROR) & CHECK_EQ(cb, 300);
        /* The cast matters where char is signed: 0xcc would read as -52 and never equal 204. */
        for (unsigned j = 0; j < 300; j++)
            if ((unsigned char)g_szBuf[j] != s_aSize[i].bFill) {
                /* Known to fail here; it reports both values, and the break keeps it to the first
                   wrong byte. */
                fOk &= CHECK_EQ((unsigned char)g_szBuf[j], s_aSize[i].bFill);
                break;
            }
        if (!fOk)
            fs_case("initial size on", s_aSize[i].pszName);
    }

    /* The environment the process started with. */
    PCSZ psz = 0;
    CHECK_EQ(DosScanEnv("FSTEST_ROOT", &psz), NO_ERROR);
    CHECK(psz && psz[0] == '/');
    /* Unlike file names, variable names must match in case. */
    CHECK_EQ(DosScanEnv("fstest_root", &psz), ERROR_ENVVAR_NOT_FOUND);
    /* A leading part of FSTEST_ROOT, which must not count as a match. */
    CHECK_EQ(DosScanEnv("FSTEST_RO", &psz), ERROR_ENVVAR_NOT_FOUND);
    CHECK_EQ(DosScanEnv("", &psz), ERROR_ENVVAR_NOT_FOUND);
    CHECK_EQ(DosScanEnv("FSTEST_ROOT", 0), ERROR_INVALID_PARAMETER);

    /* Buffers out; the system stays. */
    CHECK_EQ(DosShutdown(1), NO_ERROR);
    /* 0 asks for a full shutdown, which is refused, so the test runs on. */
    CHECK_EQ(DosShutdown(0), ERROR_NOT_SUPPORTED);
    CHECK_EQ(DosShutdown(2), ERROR_INVALID_PARAMETER);
    return test_done();
}
