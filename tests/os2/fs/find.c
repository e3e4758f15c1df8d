/* Directory searches: patterns, the attributes an entry may and must
   have, the order, the levels' records, counts and buffers, handles, and
   names in their stored case (FAT: upper case, 8.3 only). */
#include "fs_util.h"

/* Creates a small set of files with known names and attributes on drive J:, then compares what
   DosFindFirst and DosFindNext return with fixed tables. All the searches write into this one
   static buffer, so a result has to be read before the next search call overwrites it. search()
   walks a whole search and namesOf() flattens each buffer of records into text that can be
   compared as a string. The later parts reuse the files and attributes set at the start, so
   adding, renaming or deleting one there changes the expected lists and counts further down.
   Drives F: and H: then show how name case and length are treated. */
static unsigned char g_abFind[4096];

/* The names of the entries in a buffer of the level, joined by spaces. */
static void namesOf(ULONG ulLevel, const unsigned char *pb, ULONG cEntries, char *pszOut)
{
    /* Offset of the name's length byte. The fixed part is 28 bytes at the plain level, the EA size
       adds 4, and the large levels add 8 because the file size and allocated size take 8 bytes
       each instead of 4. */
    ULONG offName = ulLevel == FIL_STANDARD ? 28 : ulLevel == FIL_QUERYEASIZE ? 32 : ulLevel == FIL_STANDARDL ? 36 : 40;
    *pszOut = '\0';
    for (ULONG i = 0; i < cEntries; i++) {
        ULONG oNext;
        /* Records are packed at run-time offsets, so fields are copied out bytewise instead of
           being read through a cast pointer. */
        fs_memcpy(&oNext, pb, 4);
        unsigned long cch = fs_strlen(pszOut);
        if (cch)
            pszOut[cch++] = ' ';
        /* The length byte does not count the terminator, so one more byte is copied and the output
           stays a valid string after each entry. */
        fs_memcpy(pszOut + cch, pb + offName + 1, pb[offName] + 1);
        /* A next offset of 0 marks the last record. Adding it to the pointer would read the same
           entry again. */
        if (!oNext)
            break;
        pb += oNext;
    }
}

/* Every name a search hands out, few at a time. */
static APIRET search(const char *pszSpec, ULONG flAttr, ULONG ulLevel, ULONG cPerCall, char *pszOut)
{
    HDIR hdir = HDIR_CREATE;
    ULONG c = cPerCall;
    /* Holds the names of one call; the callers ask for at most three entries at a time. */
    char szPart[1024];
    *pszOut = '\0';
    APIRET rc = DosFindFirst(pszSpec, &hdir, flAttr, g_abFind, sizeof(g_abFind), &c, ulLevel);
    /* Nothing was opened, so there is no handle to close, and the caller finds an empty string in
       pszOut. */
    if (rc)
        return rc;
    while (rc == NO_ERROR) {
        /* The count goes in as the number wanted and comes back as the number delivered. A
           successful call must deliver at least one entry. */
        CHECK(c >= 1 && c <= cPerCall);
        namesOf(ulLevel, g_abFind, c, szPart);
        fs_cat(pszOut + fs_strlen(pszOut), *pszOut ? " " : "", szPart, 0);
        /* The last call replaced the count with what it delivered, so the wish is renewed before
           each DosFindNext. */
        c = cPerCall;
        rc = DosFindNext(hdir, g_abFind, sizeof(g_abFind), &c);
    }
    CHECK_EQ(rc, ERROR_NO_MORE_FILES);
    /* The call that reports the end also sets the count to 0. The handle is still open then and
       has to be closed. */
    CHECK_EQ(c, 0);
    CHECK_EQ(DosFindClose(hdir), NO_ERROR);
    return NO_ERROR;
}

static void setAttr(const char *pszName, ULONG attr)
{
    FILESTATUS3 fs;
    /* The present record is read first so that the dates are written back as they were and just
       the attributes change. */
    DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof(fs));
    fs.attrFile = attr;
    CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fs, sizeof(fs), 0), NO_ERROR);
}

int main(void)
{
    static const char *s_apszFiles[] = {"J:\\alpha.txt", "J:\\Beta.TXT", "J:\\gamma", "J:\\hid.txt",
                                        "J:\\sys.bin", "J:\\ro.txt", "J:\\arc.txt", "J:\\Delta\\x"};
    /* The directory must exist before the loop makes J:\Delta\x in it. */
    CHECK_EQ(DosCreateDir("J:\\Delta", 0), NO_ERROR);
    for (unsigned i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        CHECK_EQ(fs_make(s_apszFiles[i], "12345"), NO_ERROR);
    setAttr("J:\\hid.txt", FILE_HIDDEN);
    setAttr("J:\\sys.bin", FILE_SYSTEM | FILE_ARCHIVED);
    setAttr("J:\\ro.txt", FILE_READONLY);
    setAttr("J:\\arc.txt", FILE_ARCHIVED);

    /* Hidden, system and directory entries appear just when flAttr names them, while read-only and
       archived ones appear even with 0. The MUST_HAVE bits narrow the result further: sys.bin has
       the system bit, but with FILE_HIDDEN alone allowed it stays out and the list is empty. Names
       come sorted without regard to case. An empty pszWant means that DosFindFirst itself finds
       nothing. */
    static const struct { const char *pszSpec; ULONG flAttr; const char *pszWant; } s_aFind[] = {
        {"J:\\*", 0, "alpha.txt arc.txt Beta.TXT gamma ro.txt"},
        {"J:\\*", 0x37, "alpha.txt arc.txt Beta.TXT Delta gamma hid.txt ro.txt sys.bin"},
        {"j:/*.TXT", FILE_HIDDEN, "alpha.txt arc.txt Beta.TXT hid.txt ro.txt"},
        {"J:\\*.*", FILE_DIRECTORY, "alpha.txt arc.txt Beta.TXT Delta gamma ro.txt"},
        {"J:\\*.", FILE_DIRECTORY, "Delta gamma"},
        {"J:\\?ETA.txt", 0, "Beta.TXT"},
        {"J:\\gamma.*", 0, "gamma"},
        {"J:\\gamma?", 0, "gamma"},
        {"J:\\*a*", 0x37, "alpha.txt arc.txt Beta.TXT Delta gamma"},
        {"J:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY, "Delta"},
        {"J:\\*", 0x37 | MUST_HAVE_READONLY, "ro.txt"},
        {"J:\\*", 0x37 | MUST_HAVE_ARCHIVED, "arc.txt sys.bin"},
        {"J:\\*", FILE_HIDDEN | MUST_HAVE_SYSTEM, ""},
        {"J:\\delta\\*", 0x37, ". .. x"},
        {"J:\\Delta\\*.*", 0, "x"},
        {"j:\\BETA.txt", 0, "Beta.TXT"},
        {"J:\\DELTA", FILE_DIRECTORY, "Delta"},
        {"J:\\DELTA", 0, ""},
        {"J:\\hid.txt", 0, ""},
        {"J:\\nothing*", 0x37, ""},
    };
    char szGot[1024];
    for (unsigned i = 0; i < sizeof(s_aFind) / sizeof(s_aFind[0]); i++) {
        /* Runs with 1 and then 3 entries per call, so the same list must come out whether it is
           cut into single records or chained ones. */
        for (ULONG cPer = 1; cPer <= 3; cPer += 2) {
            APIRET rc = search(s_aFind[i].pszSpec, s_aFind[i].flAttr, FIL_STANDARD, cPer, szGot);
            /* The single & makes both checks run and report, even when the first one fails. */
            int fOk = s_aFind[i].pszWant[0] ? CHECK_EQ(rc, NO_ERROR) & CHECK_STR(szGot, s_aFind[i].pszWant)
                                            : CHECK_EQ(rc, ERROR_NO_MORE_FILES);
            if (!fOk)
                fs_case("search", s_aFind[i].pszSpec);
        }
    }

    /* Searches that cannot start. */
    static const struct { const char *pszSpec; ULONG flAttr, ulLevel, c; APIRET rc; } s_aBad[] = {
        {"J:\\nodir\\*", 0, FIL_STANDARD, 1, ERROR_PATH_NOT_FOUND},
        {"J:\\alpha.txt\\*", 0, FIL_STANDARD, 1, ERROR_PATH_NOT_FOUND},
        {"Q:\\*", 0, FIL_STANDARD, 1, ERROR_INVALID_DRIVE},
        {"J:\\a*\\b", 0, FIL_STANDARD, 1, ERROR_INVALID_NAME},
        {"J:\\*", 0, 4, 1, ERROR_INVALID_LEVEL},
        {"J:\\*", 0, FIL_STANDARD, 0, ERROR_INVALID_PARAMETER},
        {"J:\\*", 0x40, FIL_STANDARD, 1, ERROR_INVALID_PARAMETER},
        {"J:\\", 0x37, FIL_STANDARD, 1, ERROR_NO_MORE_FILES},
        {"J:\\nothing", 0x37, FIL_STANDARD, 1, ERROR_FILE_NOT_FOUND},
    };
    /* A plain name that does not exist gives ERROR_FILE_NOT_FOUND here, while a pattern without
       matches, or an existing name excluded by its attributes, gives ERROR_NO_MORE_FILES in the
       table above. */
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        HDIR hdir = HDIR_CREATE;
        ULONG c = s_aBad[i].c;
        if (!CHECK_EQ(DosFindFirst(s_aBad[i].pszSpec, &hdir, s_aBad[i].flAttr, g_abFind, sizeof(g_abFind), &c,
                                   s_aBad[i].ulLevel),
                      s_aBad[i].rc))
            fs_case("failing search", s_aBad[i].pszSpec);
        /* A failed start must not hand out a handle. */
        CHECK_EQ(hdir, HDIR_CREATE);
    }

    /* The levels' records: sizes, attributes, the EA size, chained entries. */
    static const struct { ULONG ulLevel, offAttr, offName; int fLarge, fEaSize; } s_aLevel[] = {
        {FIL_STANDARD, 24, 28, 0, 0}, {FIL_QUERYEASIZE, 24, 32, 0, 1},
        {FIL_STANDARDL, 32, 36, 1, 0}, {FIL_QUERYEASIZEL, 32, 40, 1, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aLevel) / sizeof(s_aLevel[0]); i++) {
        /* HDIR_SYSTEM is a fixed handle and must come back unchanged. It is closed at the end of
           each round so that the next level starts afresh. */
        HDIR hdir = HDIR_SYSTEM;
        ULONG c = 10;
        int fOk = CHECK_EQ(DosFindFirst("J:\\*r*.txt", &hdir, 0x37, g_abFind, sizeof(g_abFind), &c, s_aLevel[i].ulLevel),
                           NO_ERROR)
                  & CHECK_EQ(hdir, HDIR_SYSTEM) & CHECK_EQ(c, 2);
        const unsigned char *pb = g_abFind;
        ULONG oNext, attr, cbList;
        /* Cleared first because the small levels fill just the low 4 bytes. The size follows the
           4-byte next offset and 12 bytes of dates, hence offset 16. */
        unsigned long long cbFile = 0;
        fs_memcpy(&oNext, pb, 4);
        fs_memcpy(&cbFile, pb + 16, s_aLevel[i].fLarge ? 8 : 4);
        fs_memcpy(&attr, pb + s_aLevel[i].offAttr, 4);
        /* Records are padded to a multiple of 4. At FIL_STANDARD the name arc.txt ends at 28 + 1 +
           8 = 37, so the next record starts at 40; with the EA size it ends at 41 and the next
           starts at 44. */
        fOk &= CHECK_EQ(cbFile, 5) & CHECK_EQ(attr, FILE_ARCHIVED) & CHECK_EQ(pb[s_aLevel[i].offName], 7)
               & CHECK_STR((const char *)pb + s_aLevel[i].offName + 1, "arc.txt")
               & CHECK_EQ(oNext, (s_aLevel[i].offName + 1 + 8 + 3) & ~3UL);
        if (s_aLevel[i].fEaSize) {
            fs_memcpy(&cbList, pb + s_aLevel[i].offAttr + 4, 4);
            /* A file without EAs reports 4, the size of the list's own length field. */
            fOk &= CHECK_EQ(cbList, 4);
        }
        pb += oNext;
        fs_memcpy(&oNext, pb, 4);
        fs_memcpy(&attr, pb + s_aLevel[i].offAttr, 4);
        fOk &= CHECK_EQ(oNext, 0) & CHECK_EQ(attr, FILE_READONLY)
               & CHECK_STR((const char *)pb + s_aLevel[i].offName + 1, "ro.txt");
        fOk &= CHECK_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);
        if (!fOk)
            test_write_num(s_aLevel[i].ulLevel, 0, 10), test_write(" (level case)\n");
    }

    /* Room for one entry takes one, for none fails; the rest comes next. */
    HDIR hdir = HDIR_CREATE;
    ULONG c = 5;
    /* 39 bytes hold exactly the fixed part, the length byte, and alpha.txt with its terminator.
       The padding to 40 is not demanded of the last record, and the count drops from 5 to 1. */
    CHECK_EQ(DosFindFirst("J:\\*", &hdir, 0, g_abFind, 28 + 1 + 10, &c, FIL_STANDARD), NO_ERROR);
    CHECK_EQ(c, 1);
    CHECK_STR((const char *)g_abFind + 29, "alpha.txt");
    c = 5;
    /* 20 bytes do not even hold the fixed part. The failure must not move the search on: the next
       call still begins with arc.txt and delivers the four entries left of five. */
    CHECK_EQ(DosFindNext(hdir, g_abFind, 20, &c), ERROR_BUFFER_OVERFLOW);
    c = 5;
    CHECK_EQ(DosFindNext(hdir, g_abFind, sizeof(g_abFind), &c), NO_ERROR);
    CHECK_EQ(c, 4);
    CHECK_STR((const char *)g_abFind + 29, "arc.txt");
    CHECK_EQ(DosFindClose(hdir), NO_ERROR);
    hdir = HDIR_CREATE;
    c = 1;
    /* 30 bytes leave room for a single character of the name, so not one entry fits and no handle
       is given out. */
    CHECK_EQ(DosFindFirst("J:\\*", &hdir, 0, g_abFind, 30, &c, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(hdir, HDIR_CREATE);

    /* Handles: closed ones and unknown ones are refused; a handle given
       again starts a new search; an entry removed meanwhile is left out. */
    CHECK_EQ(DosFindClose(hdir), ERROR_INVALID_HANDLE);
    /* The level loop above closed this handle, so closing it again is refused. */
    CHECK_EQ(DosFindClose(HDIR_SYSTEM), ERROR_INVALID_HANDLE);
    c = 1;
    CHECK_EQ(DosFindNext(77, g_abFind, sizeof(g_abFind), &c), ERROR_INVALID_HANDLE);
    hdir = 77;
    /* DosFindFirst takes HDIR_CREATE, HDIR_SYSTEM or a handle already open; an arbitrary number
       does not create one. */
    CHECK_EQ(DosFindFirst("J:\\*", &hdir, 0, g_abFind, sizeof(g_abFind), &c, FIL_STANDARD), ERROR_INVALID_HANDLE);
    HDIR hdir2 = HDIR_CREATE;
    hdir = HDIR_CREATE;
    c = 1;
    /* Takes alpha.txt alone, which leaves this search standing before arc.txt when that file is
       deleted below. */
    CHECK_EQ(DosFindFirst("J:\\*", &hdir, 0, g_abFind, sizeof(g_abFind), &c, FIL_STANDARD), NO_ERROR);
    CHECK_EQ(DosFindFirst("J:\\*.txt", &hdir2, 0, g_abFind, sizeof(g_abFind), &c, FIL_STANDARD), NO_ERROR);
    CHECK(hdir != hdir2 && hdir != HDIR_SYSTEM && hdir2 != HDIR_SYSTEM);
    /* Reuses hdir2 while it is open: the *.txt search is dropped and the handle now belongs to g*. */
    CHECK_EQ(DosFindFirst("J:\\g*", &hdir2, 0, g_abFind, sizeof(g_abFind), &c, FIL_STANDARD), NO_ERROR);
    CHECK_STR((const char *)g_abFind + 29, "gamma");
    CHECK_EQ(DosDelete("J:\\arc.txt"), NO_ERROR);
    c = 2;
    CHECK_EQ(DosFindNext(hdir, g_abFind, sizeof(g_abFind), &c), NO_ERROR);
    CHECK_EQ(c, 2);
    namesOf(FIL_STANDARD, g_abFind, c, szGot);
    /* arc.txt would have been next but is gone, and the two entries asked for are still filled
       from those after it. */
    CHECK_STR(szGot, "Beta.TXT gamma");
    CHECK_EQ(DosFindClose(hdir), NO_ERROR);
    CHECK_EQ(DosFindClose(hdir2), NO_ERROR);
    CHECK_EQ(DosFindClose(hdir2), ERROR_INVALID_HANDLE);

    /* FAT: stored in upper case, shown in upper case, 8.3 names only (a
       longer one put there by the host is not seen); other kinds keep case. */
    CHECK_EQ(fs_make("F:\\lower.txt", 0), NO_ERROR);
    CHECK_EQ(fs_make("F:\\Mixed", 0), NO_ERROR);
    /* Ten characters before the dot exceed the eight that FAT allows. */
    CHECK_EQ(fs_make("F:\\longername.txt", 0), ERROR_FILENAME_EXCED_RANGE);
    PCSZ pszRoot;
    char szHost[CCHMAXPATH];
    if (CHECK_EQ(DosScanEnv("FSTEST_ROOT", &pszRoot), NO_ERROR)) {
        /* Writing through C: into the host directory behind F: avoids the FAT name check, so a
           nine-letter base name can be put there. It must then be missing from the list, while
           host.c shows up as HOST.C. */
        CHECK_EQ(fs_make(fs_cat(szHost, "C:", pszRoot, "/f/hostnames.txt"), 0), NO_ERROR);
        CHECK_EQ(fs_make(fs_cat(szHost, "C:", pszRoot, "/f/host.c"), 0), NO_ERROR);
    }
    CHECK_EQ(search("F:\\*", 0, FIL_STANDARD, 3, szGot), NO_ERROR);
    CHECK_STR(szGot, "HOST.C LOWER.TXT MIXED");
    CHECK_EQ(search("f:\\mixed", 0, FIL_STANDARD, 3, szGot), NO_ERROR);
    CHECK_STR(szGot, "MIXED");
    /* H: has no matching file yet, so this has to come before the file is made there. */
    CHECK_EQ(search("h:\\*", 0, FIL_STANDARD, 3, szGot), ERROR_NO_MORE_FILES);
    CHECK_EQ(fs_make("H:\\MiXeD.Case", 0), NO_ERROR);
    CHECK_EQ(search("h:\\mixed.case", 0, FIL_STANDARD, 3, szGot), NO_ERROR);
    CHECK_STR(szGot, "MiXeD.Case");
    return test_done();
}
