/* Layer file calls: large positions and sizes, handle types, pipes, forced deletion, EA enumeration and NLS answers, with their errors. */
#include <os2.h>
#include "harness.h"

/* Refuses an existing file, which is why main removes the leftovers of an earlier run before it
   creates anything. */
#define NEW_RW (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS)
#define MODE_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)

/* Deletes a file that may be read-only: OS/2 deletes no read-only file. */
static void deleteAny(const char *pszName)
{
    FILESTATUS3 fs;
    /* A missing file fails the query and skips the attribute change; the delete below then fails
       too, and its result is ignored. */
    if (DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof(fs)) == NO_ERROR) {
        /* Only the read-only bit is dropped; the rest of the record goes back as it was read. */
        fs.attrFile &= ~(ULONG)FILE_READONLY;
        DosSetPathInfo(pszName, FIL_STANDARD, &fs, sizeof(fs), 0);
    }
    DosDelete(pszName);
}

/* Names the table row under the harness's own failure message, which by itself shows only the
   shared CHECK line. */
static void report(const char *pszWhat)
{
    test_write("    in ");
    test_write(pszWhat);
    test_write("\n");
}

int main(void)
{
    HFILE hf, hfNull, hfRead, hfWrite;
    ULONG ulAction, ulType, ulAttr, c;
    LONGLONG ll;
    DosForceDelete("os2_file_calls.tmp");
    deleteAny("os2_file_calls.ro");
    /* The initial size is 5 * 2^30 bytes, so the end of the file does not fit in 32 bits. Without
       this file the later cases have nothing to work on, hence the early return. */
    if (!CHECK_EQ(DosOpenL("os2_file_calls.tmp", &hf, &ulAction, 0x140000000LL, FILE_NORMAL, NEW_RW, MODE_RW, 0),
                  NO_ERROR))
        return test_done();
    CHECK_EQ(DosOpen("/dev/null", &hfNull, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0),
             NO_ERROR);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);

    /* 64-bit positions: file of 5 GB. */
    static const struct { LONGLONG ib; ULONG method; APIRET rc; LONGLONG llPos; } s_aPtr[] = {
        {0, FILE_END, NO_ERROR, 0x140000000LL},
        {-0x40000000LL, FILE_CURRENT, NO_ERROR, 0x100000000LL},
        {0x7fffffffffffffffLL, FILE_CURRENT, ERROR_INVALID_PARAMETER, 0},
        {-0x200000000LL, FILE_END, ERROR_NEGATIVE_SEEK, 0},
        {0x7fffffffffffffffLL, FILE_END, ERROR_INVALID_PARAMETER, 0},
        {0, FILE_CURRENT, NO_ERROR, 0x100000000LL},     /* refused moves left it there */
        {-1, FILE_BEGIN, ERROR_NEGATIVE_SEEK, 0},
        {0, 3, ERROR_INVALID_PARAMETER, 0},
        {0x123456789LL, FILE_BEGIN, NO_ERROR, 0x123456789LL},
    };
    /* The rows share one handle and depend on their order. The first moves to 0x140000000, the
       second goes back 0x40000000 to 0x100000000, and the refused moves after it must leave that
       position for the row with offset 0 to find. */
    for (unsigned i = 0; i < sizeof(s_aPtr) / sizeof(s_aPtr[0]); i++) {
        ll = -7;
        APIRET rc = DosSetFilePtrL(hf, s_aPtr[i].ib, s_aPtr[i].method, &ll);
        /* The single | runs both checks, so a wrong result code does not hide a wrong position.
           The position counts only after success, and the -7 stored before the call would show up
           if nothing had been written. */
        if (!CHECK_EQ(rc, s_aPtr[i].rc) | (rc == NO_ERROR && !CHECK_EQ(ll, s_aPtr[i].llPos)))
            test_write_num(i, 0, 10), test_write(" (position case)\n");
    }
    /* The 32-bit call works its positions out in 64 bits: near 2 GB a sum
       must not wrap past the range check. */
    static const struct { LONG ib; ULONG method; APIRET rc; ULONG ulPos; } s_aPtr32[] = {
        {0x7ffffff0, FILE_BEGIN, NO_ERROR, 0x7ffffff0},
        {0x20, FILE_CURRENT, ERROR_INVALID_PARAMETER, 0},
        {0x0f, FILE_CURRENT, NO_ERROR, 0x7fffffff},
        {0, FILE_END, ERROR_INVALID_PARAMETER, 0},
        {-0x10, FILE_CURRENT, NO_ERROR, 0x7fffffef},
        {-0x7fffffff, FILE_BEGIN, ERROR_NEGATIVE_SEEK, 0},
    };
    /* Also one chain: 0x7ffffff0 + 0x20 is 0x80000010, beyond the largest 32-bit position, and is
       refused; adding 0x0f instead gives exactly 0x7fffffff. The end of the 5 GB file is out of
       range too, and the step of -0x10 to 0x7fffffef shows that the refusal did not move the
       position. */
    for (unsigned i = 0; i < sizeof(s_aPtr32) / sizeof(s_aPtr32[0]); i++) {
        ULONG ul = 7;
        APIRET rc = DosSetFilePtr(hf, s_aPtr32[i].ib, s_aPtr32[i].method, &ul);
        if (!CHECK_EQ(rc, s_aPtr32[i].rc) | (rc == NO_ERROR && !CHECK_EQ(ul, s_aPtr32[i].ulPos)))
            test_write_num(i, 0, 10), test_write(" (32-bit position case)\n");
    }
    CHECK_EQ(DosSetFilePtrL(hfRead, 0, FILE_BEGIN, &ll), ERROR_SEEK_ON_DEVICE);
    CHECK_EQ(DosSetFilePtrL(899, 0, FILE_BEGIN, &ll), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosSetFilePtrL(hf, 0, FILE_BEGIN, 0), ERROR_INVALID_PARAMETER);
    /* A negative initial size is refused. hfRead must still name the pipe's read end afterwards,
       as the handle type cases use it. */
    CHECK_EQ(DosOpenL("os2_file_calls.neg", &hfRead, &ulAction, -1, FILE_NORMAL, NEW_RW, MODE_RW, 0),
             ERROR_INVALID_PARAMETER);

    /* Handle types. */
    static const struct { const char *pszWhat; int iHandle; APIRET rc; ULONG ulType, ulAttr; } s_aType[] = {
        {"file", 0, NO_ERROR, HANDTYPE_FILE, 0},
        {"null device", 1, NO_ERROR, HANDTYPE_DEVICE, DEVATTR_NUL},
        {"pipe read end", 2, NO_ERROR, HANDTYPE_PIPE, 0},
        {"pipe write end", 3, NO_ERROR, HANDTYPE_PIPE, 0},
        {"no handle", 4, ERROR_INVALID_HANDLE, 0, 0},
    };
    /* Indexed by iHandle, since handles known only at run time cannot stand in a static table. 898
       is a number under which nothing was opened. */
    HFILE ahf[] = {hf, hfNull, hfRead, hfWrite, 898};
    for (unsigned i = 0; i < sizeof(s_aType) / sizeof(s_aType[0]); i++) {
        /* Preset to a value no row expects, so that an attribute of 0 has to be stored by the
           call. */
        ulType = ulAttr = 77;
        APIRET rc = DosQueryHType(ahf[s_aType[i].iHandle], &ulType, &ulAttr);
        if (!CHECK_EQ(rc, s_aType[i].rc)
            | (rc == NO_ERROR && (!CHECK_EQ(ulType, s_aType[i].ulType) | !CHECK_EQ(ulAttr, s_aType[i].ulAttr))))
            report(s_aType[i].pszWhat);
    }

    /* Pipes: inheritable, one-way, lowest free numbers; no named pipes. */
    ULONG ulMode, ulState;
    CHECK_EQ(DosQueryFHState(hfRead, &ulMode), NO_ERROR);
    /* The expected value is the access mode alone, so the comparison also demands that the
       no-inherit bit is clear. */
    CHECK_EQ(ulMode & (OPEN_FLAGS_NOINHERIT | 7), OPEN_ACCESS_READONLY);
    CHECK_EQ(DosQueryFHState(hfWrite, &ulMode), NO_ERROR);
    CHECK_EQ(ulMode & (OPEN_FLAGS_NOINHERIT | 7), OPEN_ACCESS_WRITEONLY);
    /* Either end may have the lower number, so the smaller of the two is kept and compared with
       the smaller of the new pair once both are closed. */
    HFILE hfLow = hfRead < hfWrite ? hfRead : hfWrite, hfR2, hfW2;
    DosClose(hfRead);
    DosClose(hfWrite);
    CHECK_EQ(DosCreatePipe(&hfR2, &hfW2, 65536), NO_ERROR);
    CHECK_EQ(hfR2 < hfW2 ? hfR2 : hfW2, hfLow);
    /* An unnamed pipe and a disk file are both valid handles that are no named pipe, which is a
       different error from a handle that is not open. */
    CHECK_EQ(DosQueryNPHState(hfR2, &ulState), ERROR_BAD_PIPE);
    CHECK_EQ(DosQueryNPHState(hf, &ulState), ERROR_BAD_PIPE);
    CHECK_EQ(DosQueryNPHState(897, &ulState), ERROR_INVALID_HANDLE);
    /* The first two are well-formed pipe names, with either kind of slash, that nobody serves; the
       bare prefix and the drive path are not pipe names at all. */
    static const struct { const char *psz; APIRET rc; } s_aWait[] = {
        {"\\PIPE\\NOBODY", ERROR_FILE_NOT_FOUND}, {"/pipe/nobody", ERROR_FILE_NOT_FOUND},
        {"\\PIPE\\", ERROR_BAD_PIPE}, {"C:\\NOBODY", ERROR_BAD_PIPE},
    };
    for (unsigned i = 0; i < sizeof(s_aWait) / sizeof(s_aWait[0]); i++)
        if (!CHECK_EQ(DosWaitNPipe(s_aWait[i].psz, 10), s_aWait[i].rc))
            report(s_aWait[i].psz);

    /* EA enumeration of a file without EAs, and its argument errors. */
    unsigned char ab[64];
    static const struct { const char *pszWhat; ULONG ulRef, ulEntry, cb, ulLevel; APIRET rc; } s_aEnum[] = {
        {"by handle", ENUMEA_REFTYPE_FHANDLE, 1, sizeof(ab), 1, NO_ERROR},
        {"by path", ENUMEA_REFTYPE_PATH, 1, sizeof(ab), 1, NO_ERROR},
        {"level 2", ENUMEA_REFTYPE_PATH, 1, sizeof(ab), 2, ERROR_INVALID_LEVEL},
        {"entry 0", ENUMEA_REFTYPE_PATH, 0, sizeof(ab), 1, ERROR_INVALID_PARAMETER},
        {"reference type 2", 2, 1, sizeof(ab), 1, ERROR_INVALID_PARAMETER},
    };
    for (unsigned i = 0; i < sizeof(s_aEnum) / sizeof(s_aEnum[0]); i++) {
        /* As input the largest count asks for as many entries as fit; as output it must become 0,
           as the file has no EAs. */
        c = 0xffffffffUL;
        /* A reference by handle is passed as a pointer to the handle, one by path as the name
           itself. */
        PVOID pv = s_aEnum[i].ulRef == ENUMEA_REFTYPE_FHANDLE ? (PVOID)&hf : (PVOID)"os2_file_calls.tmp";
        APIRET rc = DosEnumAttribute(s_aEnum[i].ulRef, pv, s_aEnum[i].ulEntry, ab, s_aEnum[i].cb, &c,
                                     s_aEnum[i].ulLevel);
        if (!CHECK_EQ(rc, s_aEnum[i].rc) | (rc == NO_ERROR && !CHECK_EQ(c, 0)))
            report(s_aEnum[i].pszWhat);
    }
    HFILE hfBad = 896;
    c = 1;
    CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hfBad, 1, ab, sizeof(ab), &c, 1), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, "os2_file_calls.none", 1, ab, sizeof(ab), &c, 1),
             ERROR_FILE_NOT_FOUND);

    /* Code pages and country information. */
    ULONG aCp[4] = {0, 0, 0, 0}, cb;
    /* Three entries of four bytes make the 12: the current code page first, then the prepared
       ones. */
    CHECK_EQ(DosQueryCp(sizeof(aCp), aCp, &cb), NO_ERROR);
    CHECK_EQ(cb, 12);
    CHECK_EQ(aCp[0], 850);
    CHECK_EQ(aCp[1], 850);
    CHECK_EQ(aCp[2], 437);
    /* Only whole entries are delivered when the buffer is short: 4 bytes hold one, 3 bytes hold
       none, and both calls report the list as too small. */
    CHECK_EQ(DosQueryCp(4, aCp, &cb), ERROR_CPLIST_TOO_SMALL);
    CHECK_EQ(cb, 4);
    CHECK_EQ(DosQueryCp(3, aCp, &cb), ERROR_CPLIST_TOO_SMALL);
    CHECK_EQ(cb, 0);
    /* The table below writes this size as a plain 44, so a change of the structure has to show
       here first. */
    CHECK_EQ(sizeof(COUNTRYINFO), 44);
    static const struct { ULONG country, cp, cb; APIRET rc; ULONG cbActual, cpOut; } s_aCtry[] = {
        {0, 0, 44, NO_ERROR, 44, 850}, {1, 437, 44, NO_ERROR, 44, 437}, {0, 0, 100, NO_ERROR, 44, 850},
        {0, 0, 10, ERROR_NLS_TABLE_TRUNCATED, 10, 850}, {7, 0, 44, ERROR_NLS_NO_CTRY_CODE, 0, 0},
        {1, 1252, 44, ERROR_NLS_NO_CTRY_CODE, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aCtry) / sizeof(s_aCtry[0]); i++) {
        COUNTRYCODE cc = {s_aCtry[i].country, s_aCtry[i].cp};
        COUNTRYINFO ci;
        ULONG cbActual = 0;
        /* The length is capped at the 44 bytes ci really has, so the row with 100 asks for 44 as
           well. */
        APIRET rc = DosQueryCtryInfo(s_aCtry[i].cb < 44 ? s_aCtry[i].cb : 44, &cc, &ci, &cbActual);
        /* A cbActual of 0 marks the rows without output to check. The truncated row still has its
           code page checked, because country and code page fill the first 8 of its 10 bytes. */
        if (!CHECK_EQ(rc, s_aCtry[i].rc)
            | (s_aCtry[i].cbActual && (!CHECK_EQ(cbActual, s_aCtry[i].cbActual) | !CHECK_EQ(ci.codepage, s_aCtry[i].cpOut))))
            test_write_num(i, 0, 10), test_write(" (country case)\n");
        /* Country 0 asks for the default, which must come back as 1, the same as the row that
           names country 1. */
        if (rc == NO_ERROR && !(CHECK_EQ(ci.country, 1) & CHECK_STR(ci.szDecimal, ".") & CHECK_STR(ci.szTimeSeparator, ":")))
            test_write_num(i, 0, 10), test_write(" (country record)\n");
    }

    /* Forced deletion. */
    HFILE hfRo;
    DosClose(hf);
    CHECK_EQ(DosOpen("os2_file_calls.ro", &hfRo, &ulAction, 0, FILE_READONLY, NEW_RW, MODE_RW, 0), NO_ERROR);
    DosClose(hfRo);
    /* The result is ignored, since a directory left by an earlier run serves just as well. */
    DosCreateDir("os2_file_calls.dir", 0);
    static const struct { const char *psz; APIRET rc; } s_aDel[] = {
        {"os2_file_calls.tmp", NO_ERROR}, {"os2_file_calls.tmp", ERROR_FILE_NOT_FOUND},
        {"os2_file_calls.ro", ERROR_ACCESS_DENIED}, {"os2_file_calls.dir", ERROR_ACCESS_DENIED},
        {"", ERROR_PATH_NOT_FOUND},
    };
    /* Order matters: the first row removes the big file, closed above, and the second must find it
       gone. Forced means without keeping the file for undeletion, not overriding attributes, so
       the read-only file and the directory are refused. */
    for (unsigned i = 0; i < sizeof(s_aDel) / sizeof(s_aDel[0]); i++)
        if (!CHECK_EQ(DosForceDelete(s_aDel[i].psz), s_aDel[i].rc))
            report(s_aDel[i].psz);
    /* The read-only file has outlived the loop, so its attribute must be cleared before it can be
       deleted. */
    deleteAny("os2_file_calls.ro");
    return test_done();
}
