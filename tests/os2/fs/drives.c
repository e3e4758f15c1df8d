/* The drive table: attach answers of drives and devices, volume facts,
   the boot drive, the current drive and the current directory of each
   drive, and what a child starts with. */
#include "fs_util.h"

/* Checks drive and volume queries against a fixed set of prepared drives, in which drive numbers
   count from A: as 1, so 10 is J: and 3 is C:. The checks in main run in order and build on each
   other: directories made and entered in one step are what later steps query, refuse to move, hand
   to a child and at last delete. The same program started with the argument "child" takes the
   other path and reports through its exit code. Most answers land in the shared g_abBuf, so each
   must be checked before the next call overwrites it. */
static char g_abBuf[512];

/* Compares one whole attach answer, found by name or by ordinal depending on the level. Returns
   nonzero only if everything matched, so that the caller can name the case that failed. */
static int attachIs(const char *pszName, ULONG ulOrdinal, ULONG ulLevel, USHORT iType, const char *pszWant,
                    const char *pszFsd, const char *pszData)
{
    ULONG cb = sizeof(g_abBuf);
    PFSQBUFFER2 p = (PFSQBUFFER2)g_abBuf;
    /* The fill keeps strings and zero bytes of an earlier answer from passing as part of this one. */
    fs_memset(g_abBuf, 0x55, sizeof(g_abBuf));
    if (!CHECK_EQ(DosQueryFSAttach(pszName, ulOrdinal, ulLevel, p, &cb), NO_ERROR))
        return 0;
    /* The three strings lie back to back, and the lengths of the first two leave out the NUL,
       hence the + 1. For N: the name takes bytes 0 to 2, "LAN" starts at 3 and the data at 7. */
    const char *pszGotName = (const char *)p->szName;
    const char *pszGotFsd = pszGotName + p->cbName + 1;
    const char *pszGotData = pszGotFsd + p->cbFSDName + 1;
    /* A single & runs every check even after a mismatch, so one run reports them all. */
    int fOk = CHECK_EQ(p->iType, iType) & CHECK_STR(pszGotName, pszWant) & CHECK_STR(pszGotFsd, pszFsd)
              & CHECK_EQ(p->cbName, fs_strlen(pszWant)) & CHECK_EQ(p->cbFSDName, fs_strlen(pszFsd));
    /* Unlike the two name lengths, the data length counts its NUL: 15 for the 14 characters of the
       share. A null pszData expects no data at all, not even a NUL. */
    if (pszData)
        fOk &= CHECK_EQ(p->cbFSAData, fs_strlen(pszData) + 1) & CHECK_STR(pszGotData, pszData);
    else
        fOk &= CHECK_EQ(p->cbFSAData, 0);
    /* The returned size is exact: 8 bytes for the four 16-bit fields before the strings, then the
       strings. */
    fOk &= CHECK_EQ(cb, 8 + p->cbName + 1 + p->cbFSDName + 1 + p->cbFSAData);
    return fOk;
}

/* The child's side: it starts where the parent was and changes only its own. */
static int child(void)
{
    /* Each failing step has its own exit code, so the value the parent sees tells which one it
       was. */
    ULONG ulDisk, ulMap, cb = sizeof(g_abBuf);
    DosQueryCurrentDisk(&ulDisk, &ulMap);
    if (ulDisk != 10)
        return 2;
    if (DosQueryCurrentDir(0, (PBYTE)g_abBuf, &cb) || !fs_streq(g_abBuf, "Sub\\Deeper"))
        return 3;
    /* The size is both input and output, so it is set again before each query. */
    cb = sizeof(g_abBuf);
    if (DosQueryCurrentDir(8, (PBYTE)g_abBuf, &cb) || !fs_streq(g_abBuf, "Other"))
        return 4;
    /* Both changes differ from what the parent holds, which lets the parent notice if either
       leaked back. */
    if (DosSetCurrentDir("J:\\") || DosSetDefaultDisk(8))
        return 5;
    return 0;
}

int main(void)
{
    /* This comes before anything else, as the child must not repeat the parent's checks or create
       its directories again. */
    const char *pszArg = fs_arg();
    if (pszArg && fs_streq(pszArg, "child"))
        return child();

    /* Drives of each kind, and what is not a drive. */
    static const struct { const char *pszName; USHORT iType; const char *pszName2, *pszFsd, *pszData; } s_aAttach[] = {
        {"J:", FSAT_LOCALDRV, "J:", "JFS", 0},       {"h:", FSAT_LOCALDRV, "H:", "HPFS", 0},
        {"F:", FSAT_LOCALDRV, "F:", "FAT", 0},       {"R:\\", FSAT_LOCALDRV, "R:", "RAMFS", 0},
        {"N:", FSAT_REMOTEDRV, "N:", "LAN", "\\\\SERVER\\SHARE"}, {"C:", FSAT_LOCALDRV, "C:", "JFS", 0},
        {"NUL", FSAT_CHARDEV, "NUL", "", 0},          {"\\DEV\\NUL", FSAT_CHARDEV, "NUL", "", 0},
        {"/dev/nul", FSAT_CHARDEV, "NUL", "", 0},     {"/DEV/con", FSAT_CHARDEV, "CON", "", 0},
        {"clock$", FSAT_CHARDEV, "CLOCK$", "", 0},    {"\\dev\\KBD$", FSAT_CHARDEV, "KBD$", "", 0},
        {"SCREEN$", FSAT_CHARDEV, "SCREEN$", "", 0},
    };
    for (unsigned i = 0; i < sizeof(s_aAttach) / sizeof(s_aAttach[0]); i++)
        if (!attachIs(s_aAttach[i].pszName, 0, FSAIL_QUERYNAME, s_aAttach[i].iType, s_aAttach[i].pszName2,
                      s_aAttach[i].pszFsd, s_aAttach[i].pszData))
            fs_case("attach of", s_aAttach[i].pszName);
    /* Ordinal 17 is Q:, a letter with no drive. Device ordinal 6 lies one past the five devices
       named in the table above. */
    static const struct { const char *pszName; ULONG ulOrdinal, ulLevel; APIRET rc; } s_aNoAttach[] = {
        {"Q:", 0, FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},     {"1:", 0, FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},
        {"\\DEV\\FOO", 0, FSAIL_QUERYNAME, ERROR_INVALID_DRIVE}, {"/dev/null", 0, FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},
        {"J:\\x", 0, FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},  {"", 17, FSAIL_DRVNUMBER, ERROR_INVALID_DRIVE},
        {"", 6, FSAIL_DEVNUMBER, ERROR_NO_MORE_ITEMS},       {"J:", 0, 4, ERROR_INVALID_LEVEL},
    };
    for (unsigned i = 0; i < sizeof(s_aNoAttach) / sizeof(s_aNoAttach[0]); i++) {
        ULONG cb = sizeof(g_abBuf);
        if (!CHECK_EQ(DosQueryFSAttach(s_aNoAttach[i].pszName, s_aNoAttach[i].ulOrdinal, s_aNoAttach[i].ulLevel,
                                       (PFSQBUFFER2)g_abBuf, &cb),
                      s_aNoAttach[i].rc))
            fs_case("no attach of", s_aNoAttach[i].pszName);
    }
    if (!attachIs("", 14, FSAIL_DRVNUMBER, FSAT_REMOTEDRV, "N:", "LAN", "\\\\SERVER\\SHARE")
        | !attachIs("", 1, FSAIL_DEVNUMBER, FSAT_CHARDEV, "NUL", "", 0))
        fs_case("attach by number", 0);
    /* A short buffer learns the size; a device's answer fits 64 bytes. */
    ULONG cb = 8;
    CHECK_EQ(DosQueryFSAttach("N:", 0, FSAIL_QUERYNAME, (PFSQBUFFER2)g_abBuf, &cb), ERROR_BUFFER_OVERFLOW);
    /* The header, then "N:", "LAN" and the share, each with its NUL: 30 bytes. */
    CHECK_EQ(cb, 8 + 3 + 4 + 15);
    cb = 64;
    CHECK_EQ(DosQueryFSAttach("/dev/screen$", 0, FSAIL_QUERYNAME, (PFSQBUFFER2)g_abBuf, &cb), NO_ERROR);

    /* Volume serial numbers and labels; space of the host's file system. */
    FSINFO fsi;
    CHECK_EQ(DosQueryFSInfo(10, FSIL_VOLSER, &fsi, sizeof(fsi)), NO_ERROR);
    CHECK_EQ(fsi.ulVSN, 0x12345678);
    CHECK_EQ(fsi.vol.cch, 7);
    CHECK_STR(fsi.vol.szVolLabel, "JOURNAL");
    ULONG ulSerialH;
    CHECK_EQ(DosQueryFSInfo(8, FSIL_VOLSER, &fsi, sizeof(fsi)), NO_ERROR);
    CHECK_EQ(fsi.vol.cch, 0);
    CHECK_STR(fsi.vol.szVolLabel, "");
    ulSerialH = fsi.ulVSN;
    CHECK_EQ(DosQueryFSInfo(6, FSIL_VOLSER, &fsi, sizeof(fsi)), NO_ERROR);
    CHECK(fsi.ulVSN != ulSerialH);
    CHECK_EQ(DosQueryFSInfo(10, FSIL_VOLSER, &fsi, sizeof(fsi) - 1), ERROR_BUFFER_OVERFLOW);
    FSALLOCATE fsa;
    CHECK_EQ(DosQueryFSInfo(10, FSIL_ALLOC, &fsa, sizeof(fsa)), NO_ERROR);
    CHECK_EQ(fsa.cbSector, 512);
    CHECK(fsa.cUnitAvail <= fsa.cUnit);
    PCSZ pszBytes;
    /* The environment supplies the expected size of J: in bytes; without it the check fails and
       the comparison is skipped. */
    if (CHECK_EQ(DosScanEnv("FSTEST_J_BYTES", &pszBytes), NO_ERROR)) {
        unsigned long long ullWant = 0;
        while (*pszBytes >= '0' && *pszBytes <= '9')
            ullWant = ullWant * 10 + (unsigned long long)(*pszBytes++ - '0');
        /* The first cast makes the whole product 64 bits wide; a volume of 4 GB or more would not
           fit in 32. */
        CHECK_EQ((unsigned long long)fsa.cUnit * fsa.cSectorUnit * fsa.cbSector, ullWant);
    }
    static const struct { ULONG ulDisk, ulLevel, cb; APIRET rc; } s_aNoInfo[] = {
        {17, FSIL_ALLOC, sizeof(FSALLOCATE), ERROR_INVALID_DRIVE}, {27, FSIL_VOLSER, sizeof(FSINFO), ERROR_INVALID_DRIVE},
        {10, 3, 64, ERROR_INVALID_LEVEL}, {10, FSIL_ALLOC, sizeof(FSALLOCATE) - 1, ERROR_BUFFER_OVERFLOW},
    };
    for (unsigned i = 0; i < sizeof(s_aNoInfo) / sizeof(s_aNoInfo[0]); i++)
        if (!CHECK_EQ(DosQueryFSInfo(s_aNoInfo[i].ulDisk, s_aNoInfo[i].ulLevel, g_abBuf, s_aNoInfo[i].cb),
                      s_aNoInfo[i].rc))
            test_write_num(i, 0, 10), test_write(" (volume information case)\n");

    /* The boot drive. */
    ULONG ulBoot = 0;
    CHECK_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBoot, sizeof(ulBoot)), NO_ERROR);
    CHECK_EQ(ulBoot, 10);

    /* The current drive: C:, which holds the test directory; the map. */
    ULONG ulDisk, ulMap;
    CHECK_EQ(DosQueryCurrentDisk(&ulDisk, &ulMap), NO_ERROR);
    CHECK_EQ(ulDisk, 3);
    /* Drive n has bit n - 1: C:, F:, H:, J:, N: and R:. */
    CHECK_EQ(ulMap, (1UL << 2) | (1UL << 5) | (1UL << 7) | (1UL << 9) | (1UL << 13) | (1UL << 17));
    static const struct { ULONG ulDisk; APIRET rc; } s_aDisk[] = {
        {0, ERROR_INVALID_DRIVE}, {17, ERROR_INVALID_DRIVE}, {27, ERROR_INVALID_DRIVE}, {10, NO_ERROR}, {3, NO_ERROR},
    };
    /* The last row returns to C:, which the directory checks below expect as the current drive. */
    for (unsigned i = 0; i < sizeof(s_aDisk) / sizeof(s_aDisk[0]); i++) {
        if (!CHECK_EQ(DosSetDefaultDisk(s_aDisk[i].ulDisk), s_aDisk[i].rc))
            test_write_num(i, 0, 10), test_write(" (default disk case)\n");
        DosQueryCurrentDisk(&ulDisk, &ulMap);
        if (s_aDisk[i].rc == NO_ERROR)
            CHECK_EQ(ulDisk, s_aDisk[i].ulDisk);
    }

    /* One current directory per drive, in its stored case; the current
       drive stays. */
    char szCDir[CCHMAXPATH];
    /* Kept to show later that changes on J: and H: leave the directory of C: alone. */
    cb = sizeof(szCDir);
    CHECK_EQ(DosQueryCurrentDir(0, (PBYTE)szCDir, &cb), NO_ERROR);
    CHECK(szCDir[0] && szCDir[0] != '\\');
    CHECK_EQ(DosCreateDir("J:\\Sub", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("j:\\sub\\Deeper", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("H:\\Other", 0), NO_ERROR);
    CHECK_EQ(fs_make("J:\\Sub\\file", "x"), NO_ERROR);
    /* The rows depend on their order. "J:deeper" works only because the first row entered Sub,
       while "DEEPER" without a letter is looked up on C: and fails. A refused change must leave
       the directory as it was. The table ends with J: in Sub\Deeper and H: in Other, which the
       checks below and the child rely on. Rows without pszWant check only the return code. */
    static const struct { const char *pszDir; APIRET rc; ULONG ulDisk; const char *pszWant; } s_aCd[] = {
        {"j:/SUB", NO_ERROR, 10, "Sub"},           {"DEEPER", ERROR_PATH_NOT_FOUND, 10, "Sub"},
        {"J:deeper", NO_ERROR, 10, "Sub\\Deeper"}, {"J:..\\.\\..", NO_ERROR, 10, ""},
        {"J:\\sub\\deeper\\", NO_ERROR, 10, "Sub\\Deeper"}, {"J:\\Sub\\file", ERROR_PATH_NOT_FOUND, 10, "Sub\\Deeper"},
        {"J:\\nothere", ERROR_PATH_NOT_FOUND, 10, "Sub\\Deeper"}, {"Q:\\", ERROR_INVALID_DRIVE, 0, 0},
        {"J:\\a*", ERROR_INVALID_NAME, 0, 0},     {"h:\\other", NO_ERROR, 8, "Other"},
        {"", ERROR_PATH_NOT_FOUND, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aCd) / sizeof(s_aCd[0]); i++) {
        int fOk = CHECK_EQ(DosSetCurrentDir(s_aCd[i].pszDir), s_aCd[i].rc);
        if (s_aCd[i].pszWant) {
            cb = sizeof(g_abBuf);
            fOk &= CHECK_EQ(DosQueryCurrentDir(s_aCd[i].ulDisk, (PBYTE)g_abBuf, &cb), NO_ERROR)
                   & CHECK_STR(g_abBuf, s_aCd[i].pszWant);
        }
        DosQueryCurrentDisk(&ulDisk, &ulMap);
        fOk &= CHECK_EQ(ulDisk, 3);
        if (!fOk)
            fs_case("current directory", s_aCd[i].pszDir);
    }
    cb = sizeof(g_abBuf);
    CHECK_EQ(DosQueryCurrentDir(0, (PBYTE)g_abBuf, &cb), NO_ERROR);
    CHECK_STR(g_abBuf, szCDir);
    /* Names relative to a drive's directory; the buffer's size in and out. */
    CHECK_EQ(DosQueryPathInfo("J:..\\FILE", FIL_QUERYFULLNAME, g_abBuf, sizeof(g_abBuf)), NO_ERROR);
    /* From Sub\Deeper, ".." leads to Sub, and the answer has the file's stored case. */
    CHECK_STR(g_abBuf, "J:\\Sub\\file");
    cb = 10;
    CHECK_EQ(DosQueryCurrentDir(10, (PBYTE)g_abBuf, &cb), ERROR_BUFFER_OVERFLOW);
    /* "Sub\Deeper" has 10 characters, and its NUL makes 11: a buffer of 10 is refused and learns
       the size, one of 11 just fits. */
    CHECK_EQ(cb, 11);
    cb = 11;
    CHECK_EQ(DosQueryCurrentDir(10, (PBYTE)g_abBuf, &cb), NO_ERROR);
    cb = sizeof(g_abBuf);
    CHECK_EQ(DosQueryCurrentDir(17, (PBYTE)g_abBuf, &cb), ERROR_INVALID_DRIVE);
    CHECK_EQ(DosQueryCurrentDir(27, (PBYTE)g_abBuf, &cb), ERROR_INVALID_DRIVE);

    /* A current directory is not removed, nor moved, nor what holds it. */
    CHECK_EQ(DosDeleteDir("J:\\Sub\\Deeper"), ERROR_ACCESS_DENIED);
    /* The directory of J: counts as in use although the current drive is C:. */
    CHECK_EQ(DosMove("J:\\Sub", "J:\\Moved"), ERROR_DIRECTORY_IN_CDS);
    CHECK_EQ(DosMove("J:\\Sub\\Deeper", "J:\\Moved"), ERROR_DIRECTORY_IN_CDS);

    /* A child starts with this process's current drive and directories;
       what it changes stays its own. */
    CHECK_EQ(DosSetDefaultDisk(10), NO_ERROR);
    /* The drive was set to J: just before, since the child expects to start there. */
    CHECK_EQ(fs_child("child"), 0);
    DosQueryCurrentDisk(&ulDisk, &ulMap);
    CHECK_EQ(ulDisk, 10);
    cb = sizeof(g_abBuf);
    CHECK_EQ(DosQueryCurrentDir(0, (PBYTE)g_abBuf, &cb), NO_ERROR);
    CHECK_STR(g_abBuf, "Sub\\Deeper");

    /* Leaving the directories frees them. */
    CHECK_EQ(DosSetCurrentDir("J:\\"), NO_ERROR);
    CHECK_EQ(DosSetCurrentDir("H:\\"), NO_ERROR);
    CHECK_EQ(DosSetDefaultDisk(3), NO_ERROR);
    /* The same move was refused above while J: was inside Sub. */
    CHECK_EQ(DosMove("J:\\Sub", "J:\\Moved"), NO_ERROR);
    /* Contents go first, as a directory must be empty to be removed. */
    CHECK_EQ(DosDeleteDir("J:\\Moved\\Deeper"), NO_ERROR);
    CHECK_EQ(DosDelete("J:\\Moved\\File"), NO_ERROR);
    CHECK_EQ(DosDeleteDir("J:\\Moved"), NO_ERROR);
    CHECK_EQ(DosDeleteDir("J:\\"), ERROR_ACCESS_DENIED);
    return test_done();
}
