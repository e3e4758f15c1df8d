/* The high-memory-safe calls pass null outputs on as null, read no more than their records, and give 8 without calling OS/2 when the low heap has no room, keeping none of it. */
#include <malloc.h>
#include "safe_decl.h"
#include "harness.h"

static const char s_szFile[] = "safe_edges.tmp";

static void checkNulls(HFILE hf)
{
    ULONG ul = 0;
    HFILE h = 0;
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci;
    ULONG aCp[4];
    /* Had a wrapper handed the service a local's address instead, the call would succeed. */
    struct { const char *pszWhat; APIRET rc; } a[] = {
        {"open, no action", SafeDosOpen(s_szFile, &h, 0, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0)},
        {"open, no handle", SafeDosOpen(s_szFile, 0, &ul, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0)},
        {"openL, no action", SafeDosOpenL(s_szFile, &h, 0, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0)},
        {"open, no name", SafeDosOpen(0, &h, &ul, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0)},
        {"dup", SafeDosDupHandle(hf, 0)},
        {"htype, no type", SafeDosQueryHType(hf, 0, &ul)},
        {"htype, no attributes", SafeDosQueryHType(hf, &ul, 0)},
        {"fhstate", SafeDosQueryFHState(hf, 0)},
        {"nphstate", SafeDosQueryNPHState(hf, 0)},
        {"fileptr", SafeDosSetFilePtr(hf, 0, FILE_BEGIN, 0)},
        {"fileptrL", SafeDosSetFilePtrL(hf, 0, FILE_BEGIN, 0)},
        {"pipe, no read handle", SafeDosCreatePipe(0, &h, 0)},
        {"pipe, no write handle", SafeDosCreatePipe(&h, 0, 0)},
        {"datetime", SafeDosSetDateTime(0)},
        {"waitnpipe", SafeDosWaitNPipe(0, 0)},
        {"forcedelete", SafeDosForceDelete(0)},
        {"enum, no count", SafeDosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)s_szFile, 1, aCp, sizeof(aCp), 0, 1)},
        {"enum, no file", SafeDosEnumAttribute(ENUMEA_REFTYPE_PATH, 0, 1, aCp, sizeof(aCp), &ul, 1)},
        {"cp, no length", SafeDosQueryCp(sizeof(aCp), aCp, 0)},
        {"ctry, no length", SafeDosQueryCtryInfo(sizeof(ci), &cc, &ci, 0)},
        {"ctry, no code", SafeDosQueryCtryInfo(sizeof(ci), 0, &ci, &ul)},
    };
    for (unsigned i = 0; i < sizeof(a) / sizeof(a[0]); i++)
        if (!CHECK_EQ(a[i].rc, ERROR_INVALID_PARAMETER)) {
            test_write("    in ");
            test_write(a[i].pszWhat);
            test_write("\n");
        }
}

/* The date and time record in the last 11 bytes of a committed page above
   512 MB, the page behind it not committed: the wrapper reads no further,
   and the service gets the record as it was. */
static void checkDateTimeAtPageEnd(void)
{
    PVOID pv = 0;
    if (!CHECK_EQ(DosAllocMem(&pv, 0x2000, PAG_READ | PAG_WRITE | OBJ_ANY), NO_ERROR))
        return;
    CHECK((ULONG)pv >= 0x20000000UL);
    CHECK_EQ(DosSetMem(pv, 0x1000, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    DATETIME *pdt = (DATETIME *)((char *)pv + 0x1000 - 11);
    pdt->hours = 4;
    pdt->minutes = 5;
    pdt->seconds = 6;
    pdt->hundredths = 7;
    pdt->day = 3;
    pdt->month = 2;
    pdt->year = 2001;
    pdt->timezone = 0;
    pdt->weekday = 6;
    CHECK_EQ(SafeDosSetDateTime(pdt), NO_ERROR);
    DATETIME dt;
    CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
    CHECK(dt.year == 2001 && dt.month == 2 && dt.day == 3 && dt.hours == 4 && dt.minutes == 5);
    pdt->month = 13;
    CHECK_EQ(SafeDosSetDateTime(pdt), ERROR_INVALID_PARAMETER);
    DosFreeMem(pv);
}

/* When the second copy of a call fails, the first is freed again: the low
   heap holds as much as before. */
static void checkSecondBounceFails(const char *pszHigh)
{
    _HEAPSTATS stBefore, stAfter;
    ULONG cEntries = 0;
    CHECK_EQ(_ustats(_um_low_heap, &stBefore), 0);
    /* A buffer larger than everything below 512 MB. */
    CHECK_EQ(SafeDosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)pszHigh, 1, (PVOID)(pszHigh + 0x2000), 0x30000000UL,
                                  &cEntries, 1),
             ERROR_NOT_ENOUGH_MEMORY);
    CHECK_EQ(_ustats(_um_low_heap, &stAfter), 0);
    CHECK_EQ(stAfter._used, stBefore._used);
}

/* Takes all the low heap has, biggest blocks first. */
static void exhaustLowHeap(void)
{
    for (unsigned long cb = 1UL << 20; cb >= 8; cb /= 2)
        while (_lmalloc(cb))
            ;
}

int main(void)
{
    HFILE hf;
    ULONG ulAction;
    SafeDosForceDelete(s_szFile);
    if (!CHECK_EQ(SafeDosOpen(s_szFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0), NO_ERROR))
        return test_done();
    checkNulls(hf);
    DosClose(hf);
    SafeDosForceDelete(s_szFile);

    char *pszHigh = highBlock(0x10000);
    if (!CHECK(pszHigh && (ULONG)pszHigh >= 0x20000000UL))
        return test_done();
    copyStr(pszHigh, s_szFile);
    ULONG *pul = (ULONG *)(pszHigh + 0x1000);
    checkDateTimeAtPageEnd();
    checkSecondBounceFails(pszHigh);
    exhaustLowHeap();

    /* Nothing is opened or created, and no output is touched. */
    hf = 0x1234;
    ulAction = 0x5678;
    CHECK_EQ(SafeDosOpen(pszHigh, &hf, &ulAction, 0, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0), ERROR_NOT_ENOUGH_MEMORY);
    CHECK_EQ(hf, 0x1234);
    CHECK_EQ(ulAction, 0x5678);
    FILESTATUS3 fs;
    CHECK_EQ(DosQueryPathInfo(s_szFile, FIL_STANDARD, &fs, sizeof(fs)), ERROR_FILE_NOT_FOUND);
    struct { const char *pszWhat; APIRET rc; } a[] = {
        {"openL", SafeDosOpenL(pszHigh, &hf, &ulAction, 0, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0)},
        {"forcedelete", SafeDosForceDelete(pszHigh)},
        {"waitnpipe", SafeDosWaitNPipe(pszHigh, 0)},
        {"enum", SafeDosEnumAttribute(ENUMEA_REFTYPE_PATH, pszHigh, 1, pszHigh + 0x2000, 64, pul, 1)},
        {"cp", SafeDosQueryCp(16, pul, pul + 8)},
        {"ctry", SafeDosQueryCtryInfo(sizeof(COUNTRYINFO), (PCOUNTRYCODE)pul, (PCOUNTRYINFO)(pul + 8), pul + 32)},
    };
    for (unsigned i = 0; i < sizeof(a) / sizeof(a[0]); i++)
        if (!CHECK_EQ(a[i].rc, ERROR_NOT_ENOUGH_MEMORY)) {
            test_write("    in ");
            test_write(a[i].pszWhat);
            test_write("\n");
        }
    CHECK_EQ(DosQueryPathInfo(s_szFile, FIL_STANDARD, &fs, sizeof(fs)), ERROR_FILE_NOT_FOUND);

    /* Low arguments need no copy and still go through; scalars never touch the heap. */
    CHECK_EQ(SafeDosOpen(s_szFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0), NO_ERROR);
    CHECK_EQ(ulAction, FILE_CREATED);
    ULONG ulType = 9, ulAttr = 9;
    CHECK_EQ(SafeDosQueryHType(hf, &ulType, &ulAttr), NO_ERROR);
    CHECK_EQ(ulType, HANDTYPE_FILE);
    DosClose(hf);
    CHECK_EQ(SafeDosForceDelete(s_szFile), NO_ERROR);
    return test_done();
}
