/* Layer handles: the handle limit and the calls that meet it, devices opened by name and their classes, file sizes. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"

#define OPEN_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)
#define EXISTING OPEN_ACTION_OPEN_IF_EXISTS

static void report(const char *pszWhat)
{
    test_write("    in ");
    test_write(pszWhat);
    test_write("\n");
}

static ULONG limit(LONG cChange)
{
    ULONG cMax = 0;
    CHECK_EQ(DosSetRelMaxFH(&cChange, &cMax), NO_ERROR);
    return cMax;
}

static void limits(void)
{
    static HFILE s_ahf[900];
    ULONG ulAction, cMax = limit(0);
    unsigned c = 0;
    APIRET rc;
    CHECK_EQ(cMax, 20);
    /* Every number below the limit, then ERROR_TOO_MANY_OPEN_FILES. */
    while ((rc = DosOpen("NUL", &s_ahf[c], &ulAction, 0, 0, EXISTING, OPEN_RW, 0)) == NO_ERROR && c < 899)
        CHECK(s_ahf[c++] < cMax);
    CHECK_EQ(rc, ERROR_TOO_MANY_OPEN_FILES);
    CHECK_EQ(s_ahf[c - 1], cMax - 1);

    /* The other calls that make handles meet the same limit. */
    HFILE hNew = 0xffffffff, hfRead, hfWrite;
    CHECK_EQ(DosDupHandle(s_ahf[0], &hNew), ERROR_TOO_MANY_OPEN_FILES);
    hNew = cMax;
    CHECK_EQ(DosDupHandle(s_ahf[0], &hNew), ERROR_TOO_MANY_OPEN_FILES);
    hNew = 900;
    CHECK_EQ(DosDupHandle(s_ahf[0], &hNew), ERROR_INVALID_TARGET_HANDLE);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), ERROR_TOO_MANY_OPEN_FILES);
    hNew = s_ahf[1];
    CHECK_EQ(DosDupHandle(s_ahf[0], &hNew), NO_ERROR);      /* onto an open number below it */

    /* The limit never drops, and cannot pass the layer's range. */
    CHECK_EQ(DosSetMaxFH(cMax - 1), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosSetMaxFH(901), ERROR_NOT_ENOUGH_MEMORY);
    CHECK_EQ(limit(0), cMax);
    /* Raised, exactly the new numbers can be opened. */
    CHECK_EQ(DosSetMaxFH(cMax + 2), NO_ERROR);
    CHECK_EQ(DosOpen("NUL", &s_ahf[c], &ulAction, 0, 0, EXISTING, OPEN_RW, 0), NO_ERROR);
    CHECK_EQ(DosOpen("NUL", &s_ahf[c + 1], &ulAction, 0, 0, EXISTING, OPEN_RW, 0), NO_ERROR);
    CHECK_EQ(s_ahf[c + 1], cMax + 1);
    CHECK_EQ(DosOpen("NUL", &hNew, &ulAction, 0, 0, EXISTING, OPEN_RW, 0), ERROR_TOO_MANY_OPEN_FILES);
    c += 2;
    CHECK_EQ(limit(3), cMax + 5);
    /* Lowering stops above the highest open handle. */
    CHECK_EQ(limit(-50), cMax + 2);
    /* Only what the layer has is granted, and it is reported. */
    CHECK_EQ(limit(2000), 900);
    for (unsigned i = 0; i < c; i++)
        CHECK_EQ(DosClose(s_ahf[i]), NO_ERROR);
    /* With the handles closed the limit goes down again, not below 20. */
    CHECK_EQ(limit(-2000), 20);
}

static void devices(void)
{
    static const struct { const char *psz; ULONG ulAttr; int fReadsNothing; } s_aDev[] = {
        {"NUL", DEVATTR_NUL, 1},           {"nul", DEVATTR_NUL, 1},
        {"\\DEV\\NUL", DEVATTR_NUL, 1},    {"/dev/Nul", DEVATTR_NUL, 1},
        {"CLOCK$", DEVATTR_CLOCK, 1},      {"\\dev\\clock$", DEVATTR_CLOCK, 1},
        {"CON", DEVATTR_STDIN | DEVATTR_STDOUT, 0}, {"/DEV/con", DEVATTR_STDIN | DEVATTR_STDOUT, 0},
        /* in any directory that exists, as OS/2 finds devices */
        {"C:\\NUL", DEVATTR_NUL, 1},      {"c:/tmp/nul", DEVATTR_NUL, 1},
        {"C:\\TMP\\Clock$", DEVATTR_CLOCK, 1}, {"c:nul", DEVATTR_NUL, 1},
        {"\\tmp\\con", DEVATTR_STDIN | DEVATTR_STDOUT, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aDev) / sizeof(s_aDev[0]); i++) {
        HFILE hf = 0;
        ULONG ulAction = 0, ulType = 77, ulAttr = 77, cb = 0;
        char ab[4];
        if (!CHECK_EQ(DosOpen(s_aDev[i].psz, &hf, &ulAction, 0, 0, EXISTING, OPEN_RW, 0), NO_ERROR)) {
            report(s_aDev[i].psz);
            continue;
        }
        CHECK_EQ(ulAction, FILE_EXISTED);
        if (!CHECK_EQ(DosQueryHType(hf, &ulType, &ulAttr), NO_ERROR) | !CHECK_EQ(ulType, HANDTYPE_DEVICE)
            | !CHECK_EQ(ulAttr, s_aDev[i].ulAttr))
            report(s_aDev[i].psz);
        if (s_aDev[i].fReadsNothing) {
            if (!CHECK_EQ(DosWrite(hf, "abc", 3, &cb), NO_ERROR) | !CHECK_EQ(cb, 3)
                | !CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), NO_ERROR) | !CHECK_EQ(cb, 0))
                report(s_aDev[i].psz);
        }
        CHECK_EQ(DosClose(hf), NO_ERROR);
    }

    /* Devices always exist; the access must be one OS/2 knows. */
    HFILE hf, hfDup = 0xffffffff, hfRead, hfWrite;
    ULONG ulAction, ulType, ulAttr;
    CHECK_EQ(DosOpen("NUL", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_RW, 0), ERROR_OPEN_FAILED);
    CHECK_EQ(DosOpen("C:\\tmp\\NUL", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_RW, 0), ERROR_OPEN_FAILED);
    CHECK_EQ(DosOpen("C:\\zarvo6-no-such-dir\\NUL", &hf, &ulAction, 0, 0, EXISTING, OPEN_RW, 0), ERROR_PATH_NOT_FOUND);
    CHECK_EQ(DosOpen("C:\\tmp\\NULL", &hf, &ulAction, 0, 0, EXISTING, OPEN_RW, 0), ERROR_OPEN_FAILED);
    CHECK_EQ(DosOpen("NUL", &hf, &ulAction, 0, 0, EXISTING, OPEN_SHARE_DENYNONE | 3, 0), ERROR_INVALID_PARAMETER);

    /* A duplicate keeps the class; the number, once closed, is what opens next. */
    CHECK_EQ(DosOpen("CLOCK$", &hf, &ulAction, 0, 0, EXISTING, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
             NO_ERROR);
    CHECK_EQ(DosDupHandle(hf, &hfDup), NO_ERROR);
    CHECK_EQ(DosQueryHType(hfDup, &ulType, &ulAttr), NO_ERROR);
    CHECK_EQ(ulAttr, DEVATTR_CLOCK);
    CHECK_EQ(DosClose(hf), NO_ERROR);
    CHECK_EQ(DosClose(hfDup), NO_ERROR);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    CHECK_EQ(hfRead < hfWrite ? hfRead : hfWrite, hf < hfDup ? hf : hfDup);
    CHECK_EQ(DosQueryHType(hf, &ulType, &ulAttr), NO_ERROR);
    CHECK_EQ(ulType, HANDTYPE_PIPE);
    DosClose(hfRead);
    DosClose(hfWrite);
}

static LONGLONG sizeOf(HFILE hf)
{
    LONGLONG llCur = 0, llEnd = -1, llBack;
    DosSetFilePtrL(hf, 0, FILE_CURRENT, &llCur);
    DosSetFilePtrL(hf, 0, FILE_END, &llEnd);
    DosSetFilePtrL(hf, llCur, FILE_BEGIN, &llBack);
    return llEnd;
}

static void sizes(void)
{
    HFILE hf, hfRo, hfRead, hfWrite;
    ULONG ulAction, cb, ulPos = 0;
    DosForceDelete("os2_handle_size.tmp");
    if (!CHECK_EQ(DosOpen("os2_handle_size.tmp", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_RW, 0),
                  NO_ERROR))
        return;
    CHECK_EQ(DosWrite(hf, "abcdef", 6, &cb), NO_ERROR);
    CHECK_EQ(DosSetFilePtr(hf, 2, FILE_BEGIN, &ulPos), NO_ERROR);

    static const struct { const char *pszWhat; int fLarge; LONGLONG ll; APIRET rc; LONGLONG llSize; } s_aSize[] = {
        {"grow", 0, 70000, NO_ERROR, 70000},
        {"shrink", 0, 4, NO_ERROR, 4},
        {"grow, 64-bit", 1, 0x140000000LL, NO_ERROR, 0x140000000LL},
        {"negative", 1, -1, ERROR_INVALID_PARAMETER, 0x140000000LL},
        {"2 GB, 32-bit", 0, 0x80000000LL, ERROR_INVALID_PARAMETER, 0x140000000LL},
        {"grow again", 0, 5000, NO_ERROR, 5000},
    };
    for (unsigned i = 0; i < sizeof(s_aSize) / sizeof(s_aSize[0]); i++) {
        APIRET rc = s_aSize[i].fLarge ? DosSetFileSizeL(hf, s_aSize[i].ll) : DosSetFileSize(hf, (ULONG)s_aSize[i].ll);
        if (!CHECK_EQ(rc, s_aSize[i].rc) | !CHECK_EQ(sizeOf(hf), s_aSize[i].llSize))
            report(s_aSize[i].pszWhat);
    }
    /* The file pointer stays; the bytes kept stay, the grown ones read as zeros. */
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_CURRENT, &ulPos), NO_ERROR);
    CHECK_EQ(ulPos, 2);
    static char s_ab[5000];
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ulPos), NO_ERROR);
    CHECK_EQ(DosRead(hf, s_ab, sizeof(s_ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 5000);
    CHECK_MEM(s_ab, "abcd", 4);
    unsigned cNonZero = 0;
    for (unsigned i = 4; i < sizeof(s_ab); i++)
        cNonZero += s_ab[i] != 0;
    CHECK_EQ(cNonZero, 0);

    /* Handles that cannot change a size. */
    CHECK_EQ(DosOpen("os2_handle_size.tmp", &hfRo, &ulAction, 0, 0, EXISTING,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(DosSetFileSize(hfRo, 10), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    CHECK_EQ(DosSetFileSize(hfWrite, 10), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosSetFileSizeL(899, 10), ERROR_INVALID_HANDLE);
    DosClose(hfRead);
    DosClose(hfWrite);
    DosClose(hfRo);
    DosClose(hf);
    DosForceDelete("os2_handle_size.tmp");
}

/* Grown space on drives of each kind (with_drives.sh): zeros, but the
   fill pattern on RAMFS, which does not clear it. */
static void drives(void)
{
    static const struct { const char *pszFile; unsigned char bGrown; } s_aDrives[] = {
        {"J:\\grow.tmp", 0}, {"F:\\GROW.TMP", 0}, {"R:\\grow.tmp", 0xcc},
    };
    for (unsigned i = 0; i < sizeof(s_aDrives) / sizeof(s_aDrives[0]); i++) {
        HFILE hf;
        ULONG ulAction, cb, ulPos;
        static unsigned char s_ab[70000];
        if (!CHECK_EQ(DosOpen(s_aDrives[i].pszFile, &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_RW, 0),
                      NO_ERROR)) {
            report(s_aDrives[i].pszFile);
            continue;
        }
        CHECK_EQ(DosWrite(hf, "abc", 3, &cb), NO_ERROR);
        CHECK_EQ(DosSetFileSize(hf, sizeof(s_ab)), NO_ERROR);
        CHECK_EQ(DosSetFileSize(hf, 2), NO_ERROR);          /* grown again from 2 bytes */
        CHECK_EQ(DosSetFileSizeL(hf, sizeof(s_ab)), NO_ERROR);
        CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ulPos), NO_ERROR);
        CHECK_EQ(DosRead(hf, s_ab, sizeof(s_ab), &cb), NO_ERROR);
        CHECK_EQ(cb, sizeof(s_ab));
        unsigned cOther = 0;
        for (unsigned j = 2; j < sizeof(s_ab); j++)
            cOther += s_ab[j] != s_aDrives[i].bGrown;
        if (!CHECK_MEM(s_ab, "ab", 2) | !CHECK_EQ(cOther, 0))
            report(s_aDrives[i].pszFile);
        DosClose(hf);
        DosForceDelete(s_aDrives[i].pszFile);
    }
}

/* A process started holding a handle above the default limit starts with
   the limit just above it, started afresh or by a child made ahead (the
   third start of a program on). */
static void startedAbove(void)
{
    HFILE hHigh = 40;
    CHECK_EQ(DosSetMaxFH(41), NO_ERROR);
    CHECK_EQ(DosDupHandle(0, &hHigh), NO_ERROR);
    for (int i = 0; i < 4; i++) {
        RESULTCODES res = {0, 0};
        CHECK_EQ(spawn_self("limit", 0, 0, &res, 0), NO_ERROR);
        CHECK_EQ(res.codeResult, 41);
    }
    CHECK_EQ(DosClose(hHigh), NO_ERROR);
}

int main(void)
{
    if (self_arg_is("limit"))
        return (int)limit(0);
    if (self_arg_is("drives")) {
        drives();
        return test_done();
    }
    limits();
    devices();
    sizes();
    startedAbove();
    return test_done();
}
