/* Extended attributes: setting, querying in request order, sizes,
   enumeration, deleting, flag bytes, lists refused, EAs with a creation,
   drives without EAs, searches that bring them, values of 64 KB, and the
   host's extended attributes behind them (with_drives.sh runs
   eas_host.sh before and after). */
#include "fs_util.h"

static unsigned char g_abList[200000];
static unsigned char g_abOut[200000];
static unsigned char g_abReq[4096];

struct Ea {
    const char *pszName;
    unsigned char fEA;
    const char *pchValue;
    unsigned cbValue;
};

/* Starts an entry of cbEntry bytes (zeroed) at *poff of a list, linking
   the one before to it; *poff moves behind it. */
static unsigned char *listEntry(unsigned char *pb, ULONG *poff, ULONG *poffPrev, ULONG cbEntry)
{
    unsigned char *pe = pb + *poff;
    fs_memset(pe, 0, cbEntry);
    if (*poffPrev) {
        ULONG oNext = *poff - *poffPrev;
        fs_memcpy(pb + *poffPrev, &oNext, 4);
    }
    *poffPrev = *poff;
    *poff += cbEntry;
    fs_memcpy(pb, poff, 4);
    return pe;
}

/* An FEA2 list of the entries, each padded to 4 bytes. */
static PFEA2LIST feaList(const struct Ea *paEa, unsigned cEa, unsigned char *pb)
{
    ULONG off = 4, offPrev = 0;
    fs_memcpy(pb, &off, 4);
    for (unsigned i = 0; i < cEa; i++) {
        unsigned cchName = (unsigned)fs_strlen(paEa[i].pszName);
        unsigned char *pe = listEntry(pb, &off, &offPrev, (cchName + paEa[i].cbValue + 12) & ~3UL);
        pe[4] = paEa[i].fEA;
        pe[5] = (unsigned char)cchName;
        pe[6] = (unsigned char)paEa[i].cbValue;
        pe[7] = (unsigned char)(paEa[i].cbValue >> 8);
        fs_memcpy(pe + 8, paEa[i].pszName, cchName + 1);
        fs_memcpy(pe + 9 + cchName, paEa[i].pchValue, paEa[i].cbValue);
    }
    return (PFEA2LIST)pb;
}

/* A GEA2 list of the names. */
static PGEA2LIST geaList(const char *const *papszName, unsigned cNames, unsigned char *pb)
{
    ULONG off = 4, offPrev = 0;
    fs_memcpy(pb, &off, 4);
    for (unsigned i = 0; i < cNames; i++) {
        unsigned cchName = (unsigned)fs_strlen(papszName[i]);
        unsigned char *pe = listEntry(pb, &off, &offPrev, (cchName + 9) & ~3UL);
        pe[4] = (unsigned char)cchName;
        fs_memcpy(pe + 5, papszName[i], cchName + 1);
    }
    return (PGEA2LIST)pb;
}

static APIRET setEas(const char *pszName, const struct Ea *paEa, unsigned cEa)
{
    EAOP2 op = {0, feaList(paEa, cEa, g_abList), 0};
    return DosSetPathInfo(pszName, FIL_QUERYEASIZE, &op, sizeof(op), 0);
}

/* Queries the names; the answer is in g_abOut. */
static APIRET queryEas(const char *pszName, const char *const *papszName, unsigned cNames, ULONG cbRoom)
{
    EAOP2 op = {geaList(papszName, cNames, g_abReq), (PFEA2LIST)g_abOut, 0};
    fs_memset(g_abOut, 0x55, cbRoom + 8);
    fs_memcpy(g_abOut, &cbRoom, 4);
    return DosQueryPathInfo(pszName, FIL_QUERYEASFROMLIST, &op, sizeof(op));
}

/* Does the FEA2 list hold exactly these entries, in this order? */
static int listIs(const unsigned char *pb, const struct Ea *paEa, unsigned cEa)
{
    ULONG cbList, off = 4, cbWant = 4;
    fs_memcpy(&cbList, pb, 4);
    int fOk = 1;
    for (unsigned i = 0; i < cEa && fOk; i++) {
        const unsigned char *pe = pb + off;
        unsigned cchName = (unsigned)fs_strlen(paEa[i].pszName);
        ULONG oNext, cbEntry = (cchName + paEa[i].cbValue + 12) & ~3UL;
        fs_memcpy(&oNext, pe, 4);
        fOk &= CHECK_EQ(pe[4], paEa[i].fEA) & CHECK_EQ(pe[5], cchName)
               & CHECK_EQ(pe[6] | pe[7] << 8, paEa[i].cbValue) & CHECK_STR((const char *)pe + 8, paEa[i].pszName)
               & CHECK_MEM(pe + 9 + cchName, paEa[i].pchValue, paEa[i].cbValue)
               & CHECK_EQ(oNext, i + 1 < cEa ? cbEntry : 0);
        off += cbEntry;
        cbWant += cbEntry;
    }
    return fOk & CHECK_EQ(cbList, cbWant);
}

static ULONG eaSize(const char *pszName)
{
    FILESTATUS4 fs4;
    if (!CHECK_EQ(DosQueryPathInfo(pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), NO_ERROR))
        return 0;
    return fs4.cbList;
}

int main(void)
{
    static const char s_achText[] = {(char)0xfd, (char)0xff, 5, 0, 'h', 'e', 'l', 'l', 'o'};
    static const char s_achBin[] = {(char)0xfe, (char)0xff, 4, 0, 1, 2, 3, 4};
    static const char s_achOdd[] = {'x'};
    static const struct Ea s_aSet[] = {
        {"Alpha", 0, s_achText, sizeof(s_achText)},
        {"beta", FEA_NEEDEA, s_achBin, sizeof(s_achBin)},
        {"G.A-M_M A", 0, s_achOdd, sizeof(s_achOdd)},
    };
    CHECK_EQ(fs_make("J:\\eafile", "data"), NO_ERROR);
    CHECK_EQ(eaSize("J:\\eafile"), 4);
    CHECK_EQ(setEas("J:\\eafile", s_aSet, 3), NO_ERROR);

    /* One answer per name asked for, in that order; names in upper case
       (they compare without regard to case); what is missing is empty. */
    static const char *const s_apszAsk[] = {"BETA", "missing", "alpha", "g.a-m_m a"};
    static const struct Ea s_aWant[] = {
        {"BETA", FEA_NEEDEA, s_achBin, sizeof(s_achBin)},
        {"MISSING", 0, 0, 0},
        {"ALPHA", 0, s_achText, sizeof(s_achText)},
        {"G.A-M_M A", 0, s_achOdd, sizeof(s_achOdd)},
    };
    CHECK_EQ(queryEas("j:\\EAFILE", s_apszAsk, 4, 1000), NO_ERROR);
    listIs(g_abOut, s_aWant, 4);
    CHECK_EQ(g_abOut[88], 0x55);
    /* The size is that of the whole list; an answer that does not fit. */
    CHECK_EQ(eaSize("J:\\eafile"), 4 + 24 + 24 + 20);
    CHECK_EQ(queryEas("J:\\eafile", s_apszAsk, 4, 87), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(queryEas("J:\\eafile", s_apszAsk, 0, 4), NO_ERROR);
    CHECK_EQ(*(ULONG *)g_abOut, 4);

    /* Enumeration: names, flags and sizes, from an entry on, as many as fit. */
    static const struct { ULONG ulEntry, cWanted, cbBuf; APIRET rc; ULONG cGot; const char *pszFirst; } s_aEnum[] = {
        {1, 0xffffffffUL, 512, NO_ERROR, 3, "ALPHA"}, {2, 1, 512, NO_ERROR, 1, "BETA"},
        {3, 5, 512, NO_ERROR, 1, "G.A-M_M A"},        {4, 5, 512, NO_ERROR, 0, 0},
        {1, 5, 8, ERROR_BUFFER_OVERFLOW, 0, 0},       {1, 5, 9 + 5 + 3, NO_ERROR, 1, "ALPHA"},
    };
    HFILE hf;
    ULONG ulAction;
    CHECK_EQ(DosOpen("J:\\eafile", &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RO, 0), NO_ERROR);
    for (unsigned i = 0; i < sizeof(s_aEnum) / sizeof(s_aEnum[0]); i++)
        for (ULONG ulRef = 0; ulRef < 2; ulRef++) {
            ULONG c = s_aEnum[i].cWanted;
            PVOID pvFile = ulRef == ENUMEA_REFTYPE_PATH ? (PVOID) "J:\\EAFILE" : (PVOID)&hf;
            fs_memset(g_abOut, 0, 512);
            APIRET rc = DosEnumAttribute(ulRef, pvFile, s_aEnum[i].ulEntry, g_abOut, s_aEnum[i].cbBuf, &c,
                                         ENUMEA_LEVEL_NO_VALUE);
            PDENA2 pd = (PDENA2)g_abOut;
            int fOk = CHECK_EQ(rc, s_aEnum[i].rc);
            if (rc == NO_ERROR) {
                fOk &= CHECK_EQ(c, s_aEnum[i].cGot);
                if (s_aEnum[i].pszFirst)
                    fOk &= CHECK_STR(pd->szName, s_aEnum[i].pszFirst);
            }
            if (!fOk)
                test_write_num(i, 0, 10), test_write(" (enumeration case)\n");
        }
    ULONG c = 0xffffffffUL;
    CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, g_abOut, 512, &c, ENUMEA_LEVEL_NO_VALUE), NO_ERROR);
    PDENA2 pd = (PDENA2)g_abOut;
    CHECK_EQ(pd->oNextEntryOffset, 16);
    CHECK_EQ(pd->fEA, 0);
    CHECK_EQ(pd->cbValue, sizeof(s_achText));
    pd = (PDENA2)(g_abOut + 16);
    CHECK_EQ(pd->fEA, FEA_NEEDEA);
    CHECK_EQ(pd->cbName, 4);
    CHECK_EQ(pd->cbValue, sizeof(s_achBin));
    /* The same answers through the handle. */
    EAOP2 op = {geaList(s_apszAsk, 4, g_abReq), (PFEA2LIST)g_abList, 0};
    *(ULONG *)g_abList = 1000;
    CHECK_EQ(DosQueryFileInfo(hf, FIL_QUERYEASFROMLIST, &op, sizeof(op)), NO_ERROR);
    listIs(g_abList, s_aWant, 4);
    /* A read-only handle does not set them. */
    op.fpFEA2List = feaList(s_aSet, 1, g_abList);
    CHECK_EQ(DosSetFileInfo(hf, FIL_QUERYEASIZE, &op, sizeof(op)), ERROR_ACCESS_DENIED);
    DosClose(hf);

    /* An empty value removes the EA; a read-only file takes EAs too. */
    static const struct Ea s_aRemove[] = {{"ALPHA", 0, 0, 0}, {"nothere", 0, 0, 0}};
    CHECK_EQ(setEas("J:\\eafile", s_aRemove, 2), NO_ERROR);
    c = 0xffffffffUL;
    CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, "J:\\eafile", 1, g_abOut, 512, &c, 1), NO_ERROR);
    CHECK_EQ(c, 2);
    CHECK_EQ(eaSize("J:\\eafile"), 4 + 24 + 20);
    FILESTATUS3 fs3;
    CHECK_EQ(DosQueryPathInfo("J:\\eafile", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    fs3.attrFile = FILE_READONLY;
    CHECK_EQ(DosSetPathInfo("J:\\eafile", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);
    CHECK_EQ(setEas("J:\\eafile", s_aSet, 1), NO_ERROR);
    CHECK_EQ(eaSize("J:\\eafile"), 4 + 24 + 24 + 20);
    CHECK_EQ(DosQueryPathInfo("J:\\eafile", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
    CHECK_EQ(fs3.attrFile, FILE_READONLY);

    /* Lists refused before anything is written, with the bad entry's
       offset.  The list: FIRST at 4 (its next offset at 4, flags at 8, name
       length at 9, name at 12), SECOND at 28; 48 bytes. */
    static const struct { ULONG off1; unsigned char b1; ULONG off2; unsigned char b2; ULONG cbList; APIRET rc;
                          ULONG oError; } s_aBadList[] = {
        {0, 0, 0, 0, 3, ERROR_EA_LIST_INCONSISTENT, 0},
        {0, 0, 0, 0, 20, ERROR_EA_LIST_INCONSISTENT, 4},       /* the first entry ends past cbList */
        {9, 0, 12, 0, 0, ERROR_INVALID_EA_NAME, 4},            /* an empty name */
        {13, 7, 0, 0, 0, ERROR_INVALID_EA_NAME, 4},            /* a control character in it */
        {17, 'x', 0, 0, 0, ERROR_EA_LIST_INCONSISTENT, 4},     /* no NUL behind it */
        {4, 3, 0, 0, 0, ERROR_EA_LIST_INCONSISTENT, 4},        /* the next entry overlaps this one */
        {4, 0xff, 0, 0, 0, ERROR_EA_LIST_INCONSISTENT, 4},     /* or lies behind the list */
        {37, 0, 40, 0, 0, ERROR_INVALID_EA_NAME, 28},          /* the second one's name is empty */
    };
    static const struct Ea s_aTwo[] = {{"FIRST", 0, s_achBin, sizeof(s_achBin)}, {"SECOND", 0, s_achBin, 4}};
    for (unsigned i = 0; i < sizeof(s_aBadList) / sizeof(s_aBadList[0]); i++) {
        PFEA2LIST pList = feaList(s_aTwo, 2, g_abList);
        CHECK_EQ(pList->cbList, 48);
        if (s_aBadList[i].off1)
            g_abList[s_aBadList[i].off1] = s_aBadList[i].b1;
        if (s_aBadList[i].off2)
            g_abList[s_aBadList[i].off2] = s_aBadList[i].b2;
        if (s_aBadList[i].cbList)
            pList->cbList = s_aBadList[i].cbList;
        EAOP2 opBad = {0, pList, 77};
        int fOk = CHECK_EQ(DosSetPathInfo("J:\\newlist", FIL_QUERYEASIZE, &opBad, sizeof(opBad), 0),
                           ERROR_FILE_NOT_FOUND)
                  & CHECK_EQ(DosSetPathInfo("J:\\eafile", FIL_QUERYEASIZE, &opBad, sizeof(opBad), 0), s_aBadList[i].rc)
                  & CHECK_EQ(opBad.oError, s_aBadList[i].oError) & CHECK_EQ(eaSize("J:\\eafile"), 4 + 24 + 24 + 20);
        opBad.oError = 77;
        fOk &= CHECK_EQ(DosOpen("J:\\newlist", &hf, &ulAction, 0, FILE_NORMAL, NEW_RW, MODE_RW, &opBad),
                        s_aBadList[i].rc)
               & CHECK_EQ(opBad.oError, s_aBadList[i].oError)
               & CHECK_EQ(DosQueryPathInfo("J:\\newlist", FIL_STANDARD, &fs3, sizeof(fs3)), ERROR_FILE_NOT_FOUND)
               & CHECK_EQ(DosCreateDir("J:\\newlist", &opBad), s_aBadList[i].rc)
               & CHECK_EQ(DosQueryPathInfo("J:\\newlist", FIL_STANDARD, &fs3, sizeof(fs3)), ERROR_FILE_NOT_FOUND);
        if (!fOk)
            test_write_num(i, 0, 10), test_write(" (bad list case)\n");
    }
    static const char *const s_apszBadAsk[] = {""};
    CHECK_EQ(queryEas("J:\\eafile", s_apszBadAsk, 1, 100), ERROR_INVALID_EA_NAME);

    /* With a creation, per kind of drive: kept, or nothing created (282). */
    static const struct { const char *pszFile, *pszDir; APIRET rc; } s_aKinds[] = {
        {"J:\\made", "J:\\madedir", NO_ERROR},  {"H:\\made", "H:\\madedir", NO_ERROR},
        {"F:\\MADE", "F:\\MADEDIR", NO_ERROR},  {"N:\\made", "N:\\madedir", NO_ERROR},
        {"R:\\made", "R:\\madedir", ERROR_EAS_NOT_SUPPORTED},
    };
    static const char *const s_apszOne[] = {"beta"};
    static const struct Ea s_aBeta[] = {{"BETA", FEA_NEEDEA, s_achBin, sizeof(s_achBin)}};
    static const struct Ea s_aBetaEmpty[] = {{"BETA", 0, 0, 0}};
    for (unsigned i = 0; i < sizeof(s_aKinds) / sizeof(s_aKinds[0]); i++) {
        int fKept = s_aKinds[i].rc == NO_ERROR;
        EAOP2 opNew = {0, feaList(s_aSet, 3, g_abList), 0};
        APIRET rc = DosOpen(s_aKinds[i].pszFile, &hf, &ulAction, 5, FILE_NORMAL, NEW_RW, MODE_RW, &opNew);
        int fOk = CHECK_EQ(rc, s_aKinds[i].rc);
        if (rc == NO_ERROR)
            DosClose(hf);
        opNew.fpFEA2List = feaList(s_aSet, 3, g_abList);
        fOk &= CHECK_EQ(DosCreateDir(s_aKinds[i].pszDir, &opNew), s_aKinds[i].rc);
        const char *apsz[2] = {s_aKinds[i].pszFile, s_aKinds[i].pszDir};
        for (unsigned j = 0; j < 2; j++) {
            if (!fKept) {
                fOk &= CHECK_EQ(DosQueryPathInfo(apsz[j], FIL_STANDARD, &fs3, sizeof(fs3)), ERROR_FILE_NOT_FOUND);
                continue;
            }
            fOk &= CHECK_EQ(queryEas(apsz[j], s_apszOne, 1, 100), NO_ERROR) & listIs(g_abOut, s_aBeta, 1)
                   & CHECK_EQ(eaSize(apsz[j]), 4 + 24 + 24 + 20);
        }
        /* Without a list the drive still holds files; EAs are then all empty. */
        if (!fKept) {
            fOk &= CHECK_EQ(fs_make(s_aKinds[i].pszFile, 0), NO_ERROR)
                   & CHECK_EQ(setEas(s_aKinds[i].pszFile, s_aSet, 3), ERROR_EAS_NOT_SUPPORTED)
                   & CHECK_EQ(queryEas(s_aKinds[i].pszFile, s_apszOne, 1, 100), NO_ERROR)
                   & listIs(g_abOut, s_aBetaEmpty, 1) & CHECK_EQ(eaSize(s_aKinds[i].pszFile), 4);
            c = 9;
            fOk &= CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)s_aKinds[i].pszFile, 1, g_abOut, 512, &c, 1),
                            NO_ERROR)
                   & CHECK_EQ(c, 0);
        }
        if (!fOk)
            fs_case("EAs with a creation on", s_aKinds[i].pszFile);
    }
    /* Opening what exists passes the list by. */
    EAOP2 opOld = {0, feaList(s_aRemove, 1, g_abList), 0};
    CHECK_EQ(DosOpen("J:\\made", &hf, &ulAction, 0, FILE_NORMAL, OLD_RW, MODE_RW, &opOld), NO_ERROR);
    CHECK_EQ(ulAction, FILE_EXISTED);
    DosClose(hf);
    CHECK_EQ(eaSize("J:\\made"), 4 + 24 + 24 + 20);

    /* Searches bring the EAs asked for behind each entry. */
    static const struct { ULONG ulLevel, offList; } s_aFindLevel[] = {{FIL_QUERYEASFROMLIST, 28},
                                                                      {FIL_QUERYEASFROMLISTL, 36}};
    static const char *const s_apszFindAsk[] = {"beta", "ALPHA"};
    static const struct Ea s_aFindWant[] = {{"BETA", FEA_NEEDEA, s_achBin, sizeof(s_achBin)},
                                           {"ALPHA", 0, s_achText, sizeof(s_achText)}};
    static const struct Ea s_aFindNone[] = {{"BETA", 0, 0, 0}, {"ALPHA", 0, 0, 0}};
    CHECK_EQ(fs_make("J:\\made2", 0), NO_ERROR);
    for (unsigned i = 0; i < 2; i++) {
        EAOP2 *pop = (EAOP2 *)g_abOut;
        pop->fpGEA2List = geaList(s_apszFindAsk, 2, g_abReq);
        pop->fpFEA2List = 0;
        HDIR hdir = HDIR_CREATE;
        c = 5;
        int fOk = CHECK_EQ(DosFindFirst("J:\\made*", &hdir, 0, g_abOut, sizeof(g_abOut), &c, s_aFindLevel[i].ulLevel),
                           NO_ERROR)
                  & CHECK_EQ(c, 2);
        const unsigned char *pe = g_abOut + sizeof(EAOP2);
        ULONG oNext, cbList;
        fs_memcpy(&oNext, pe, 4);
        fOk &= listIs(pe + s_aFindLevel[i].offList, s_aFindWant, 2);
        fs_memcpy(&cbList, pe + s_aFindLevel[i].offList, 4);
        fOk &= CHECK_EQ(pe[s_aFindLevel[i].offList + cbList], 4)
               & CHECK_STR((const char *)pe + s_aFindLevel[i].offList + cbList + 1, "made");
        pe += oNext;
        fOk &= listIs(pe + s_aFindLevel[i].offList, s_aFindNone, 2);
        DosFindClose(hdir);
        if (!fOk)
            test_write_num(s_aFindLevel[i].ulLevel, 0, 10), test_write(" (search with EAs case)\n");
    }

    /* A search of a directory searched a moment before answers from what
       that one kept of each file: the same EAs, few small ones and more
       than the few a file of the library has alike. */
    static char s_achLong[300];
    for (unsigned i = 0; i < sizeof(s_achLong); i++)
        s_achLong[i] = (char)(i * 13 + 1);
    static const struct Ea s_aLarge[] = {{"ALPHA", 0, s_achLong, sizeof(s_achLong)},
                                         {"BETA", FEA_NEEDEA, s_achBin, sizeof(s_achBin)}};
    static const struct Ea s_aSmall[] = {{"ALPHA", 0, s_achText, sizeof(s_achText)}, {"BETA", 0, 0, 0}};
    static const struct {
        const char *pszName;
        const struct Ea *paEa;
        unsigned cSet;
    } s_aAgain[] = {{"J:\\Again\\large", s_aLarge, 2}, {"J:\\Again\\small", s_aSmall, 1}};
    CHECK_EQ(DosCreateDir("J:\\Again", 0), NO_ERROR);
    for (unsigned i = 0; i < 2; i++) {
        CHECK_EQ(fs_make(s_aAgain[i].pszName, 0), NO_ERROR);
        CHECK_EQ(setEas(s_aAgain[i].pszName, s_aAgain[i].paEa, s_aAgain[i].cSet), NO_ERROR);
    }
    DosSleep(FS_SETTLED_MS);
    for (unsigned iAgain = 0; iAgain < 2; iAgain++) {
        EAOP2 *pop = (EAOP2 *)g_abOut;
        static const char *const s_apszAsk[] = {"alpha", "beta"};
        pop->fpGEA2List = geaList(s_apszAsk, 2, g_abReq);
        pop->fpFEA2List = 0;
        HDIR hdir = HDIR_CREATE;
        c = 5;
        int fOk = CHECK_EQ(DosFindFirst("J:\\Again\\*", &hdir, 0, g_abOut, sizeof(g_abOut), &c, FIL_QUERYEASFROMLIST),
                           NO_ERROR)
                  & CHECK_EQ(c, 2);
        const unsigned char *pe = g_abOut + sizeof(EAOP2);
        for (unsigned i = 0; i < c && i < 2; i++) {
            ULONG oNext;
            fOk &= listIs(pe + 28, s_aAgain[i].paEa, 2);
            fs_memcpy(&oNext, pe, 4);
            pe += oNext;
        }
        DosFindClose(hdir);
        if (!fOk)
            test_write(iAgain ? "(search with EAs again)\n" : "(search with EAs before again)\n");
    }

    /* EAs planted on the host (eas_host.sh): the flag byte comes first; the
       layer's own names and other users' names are no EAs. */
    static const char s_achPlanted[] = {(char)0xfd, (char)0xff, 3, 0, 'a', 'b', 'c'};
    static const char *const s_apszPlanted[] = {"planted"};
    static const struct Ea s_aPlanted[] = {{"PLANTED", FEA_NEEDEA, s_achPlanted, sizeof(s_achPlanted)}};
    c = 9;
    CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, "J:\\planted", 1, g_abOut, 512, &c, 1), NO_ERROR);
    CHECK_EQ(c, 1);
    CHECK_STR(((PDENA2)g_abOut)->szName, "PLANTED");
    CHECK_EQ(((PDENA2)g_abOut)->fEA, FEA_NEEDEA);
    CHECK_EQ(queryEas("J:\\planted", s_apszPlanted, 1, 100), NO_ERROR);
    listIs(g_abOut, s_aPlanted, 1);
    /* Attributes and a creation time for the host to read. */
    CHECK_EQ(fs_make("J:\\attrs", 0), NO_ERROR);
    fs_memset(&fs3, 0, sizeof(fs3));
    fs3.fdateCreation.year = 19;
    fs3.fdateCreation.month = 12;
    fs3.fdateCreation.day = 31;
    fs3.ftimeCreation.hours = 23;
    fs3.ftimeCreation.minutes = 59;
    fs3.ftimeCreation.twosecs = 29;
    fs3.attrFile = FILE_HIDDEN | FILE_ARCHIVED;
    CHECK_EQ(DosSetPathInfo("J:\\attrs", FIL_STANDARD, &fs3, sizeof(fs3), 0), NO_ERROR);

    /* Values of 64 KB (the host's tmpfs holds them), several on one file. */
    static char s_achBig[65535];
    for (unsigned i = 0; i < sizeof(s_achBig); i++)
        s_achBig[i] = (char)(i * 7 + 3);
    static const struct Ea s_aBig[] = {{"BIG1", 0, s_achBig, 65535}, {"BIG2", FEA_NEEDEA, s_achBig + 1, 60000}};
    static const char *const s_apszBig[] = {"big2", "big1"};
    static const struct Ea s_aBigWant[] = {{"BIG2", FEA_NEEDEA, s_achBig + 1, 60000}, {"BIG1", 0, s_achBig, 65535}};
    CHECK_EQ(fs_make("J:\\big", 0), NO_ERROR);
    CHECK_EQ(setEas("J:\\big", s_aBig, 2), NO_ERROR);
    CHECK_EQ(queryEas("J:\\big", s_apszBig, 2, sizeof(g_abOut) - 16), NO_ERROR);
    listIs(g_abOut, s_aBigWant, 2);
    CHECK_EQ(eaSize("J:\\big"), 4 + ((4 + 65535 + 12) & ~3UL) + ((4 + 60000 + 12) & ~3UL));
    return test_done();
}
