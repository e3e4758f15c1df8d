/* The high-memory-safe OS/2 calls give the same results with every argument below and above 512 MB (strict layer). */
#include "safe_decl.h"
#include "harness.h"

/* Everything a run of the wrappers hands over by pointer, kept together so
   that one run places it below the line and the other above. */
struct Args {
    /* copyStr checks no bounds, so these arrays must hold the longest text written:
       "safe_wrap_strict" takes 17 bytes with its NUL, the pipe name 16. */
    char szName[32], szPipe[32];
    HFILE hf, hfDup, hfRead, hfWrite, hfRef;
    ULONG ulAction, ulMode, ulType, ulAttr, ulPos, ulState, cbCp, cbCtry, cEntries;
    LONGLONG llPos;
    ULONG aCp[4];
    COUNTRYCODE cc;
    COUNTRYINFO ci;
    DATETIME dt;
    unsigned char abEnum[64];
};

/* The results of one run. */
struct Results {
    /* checkSame reads the APIRET and ULONG members by offset as 32-bit values. A new member of
       that kind also needs an entry in its table, or the two runs are not compared on it. */
    APIRET rcOpen, rcState, rcType, rcPtr, rcPtrL, rcDup, rcPipe, rcNP, rcWait, rcCp, rcCtry, rcEnumPath,
        rcEnumHandle, rcDate, rcDelete, rcReopen, rcOpenL;
    ULONG ulAction, ulMode, ulType, ulAttr, ulPos, cbCp, cbCtry, cEntriesPath, cEntriesHandle, ulActionL;
    LONGLONG llPos;
    ULONG aCp[4];
    COUNTRYINFO ci;
    int fDupDistinct, fPipeWorks;
};

/* Only p changes its place between the runs; pr points to static storage both times. Outputs are
   copied to pr soon after each call, because later calls reuse members such as hf, ulAction and
   cEntries. */
static void run(struct Args *p, const char *pszTag, struct Results *pr)
{
    copyStr(p->szName, "safe_wrap_");
    /* The prefix has 10 characters, so the tag overwrites its NUL: "lo" gives "safe_wrap_lo". */
    copyStr(p->szName + 10, pszTag);
    /* OPEN_NEW_RW fails on an existing file, so a leftover would spoil rcOpen. The result is
       ignored because the file is normally absent. */
    SafeDosForceDelete(p->szName);     /* what an interrupted earlier run left */
    pr->rcOpen = SafeDosOpen(p->szName, &p->hf, &p->ulAction, 100, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0);
    pr->ulAction = p->ulAction;
    pr->rcState = SafeDosQueryFHState(p->hf, &p->ulMode);
    pr->ulMode = p->ulMode;
    pr->rcType = SafeDosQueryHType(p->hf, &p->ulType, &p->ulAttr);
    pr->ulType = p->ulType;
    pr->ulAttr = p->ulAttr;
    /* The file was created with 100 bytes, so 10 back from the end is position 90, the value main
       expects. */
    pr->rcPtr = SafeDosSetFilePtr(p->hf, -10, FILE_END, &p->ulPos);
    pr->ulPos = p->ulPos;
    /* The offset needs more than 32 bits: a wrapper that dropped the upper half would report 5
       instead of 0x100000005. */
    pr->rcPtrL = SafeDosSetFilePtrL(p->hf, 0x100000005LL, FILE_BEGIN, &p->llPos);
    pr->llPos = p->llPos;
    /* On input this value asks for a new handle. It also serves as a marker: if the wrapper fails
       to copy the handle back, fDupDistinct becomes 0. */
    p->hfDup = 0xffffffffUL;
    pr->rcDup = SafeDosDupHandle(p->hf, &p->hfDup);
    pr->fDupDistinct = p->hfDup != 0xffffffffUL && p->hfDup != p->hf;
    DosClose(p->hfDup);

    pr->rcPipe = SafeDosCreatePipe(&p->hfRead, &p->hfWrite, 4096);
    ULONG cb = 0;
    char ach[4] = {0};
    /* The order matters: the read is tried only after three bytes were written, so it cannot wait
       on an empty pipe. It asks for four bytes and must report three. */
    pr->fPipeWorks = pr->rcPipe == NO_ERROR && DosWrite(p->hfWrite, "abc", 3, &cb) == NO_ERROR && cb == 3
                  && DosRead(p->hfRead, ach, sizeof(ach), &cb) == NO_ERROR && cb == 3 && ach[2] == 'c';
    /* The handle belongs to an unnamed pipe, so the expected answer is ERROR_BAD_PIPE; the query
       has to come before the handle is closed. */
    pr->rcNP = SafeDosQueryNPHState(p->hfRead, &p->ulState);
    DosClose(p->hfRead);
    DosClose(p->hfWrite);
    copyStr(p->szPipe, "\\PIPE\\SAFE\\NONE");
    pr->rcWait = SafeDosWaitNPipe(p->szPipe, 0);

    /* main expects 12 bytes, three of the four elements. All four are still copied and compared,
       so a write beyond the returned length in one run only would show. */
    pr->rcCp = SafeDosQueryCp(sizeof(p->aCp), p->aCp, &p->cbCp);
    pr->cbCp = p->cbCp;
    for (int i = 0; i < 4; i++)
        pr->aCp[i] = p->aCp[i];
    /* Zero in both members selects the current country and code page; main expects country 1 and
       code page 850 in the answer. */
    p->cc.country = 0;
    p->cc.codepage = 0;
    pr->rcCtry = SafeDosQueryCtryInfo(sizeof(p->ci), &p->cc, &p->ci, &p->cbCtry);
    pr->cbCtry = p->cbCtry;
    pr->ci = p->ci;

    /* The count is both input and output: this value asks for as many entries as fit, and a file
       without extended attributes must turn it into 0. It is set again before the second call,
       which would otherwise start from the first call's result. */
    p->cEntries = 0xffffffffUL;
    pr->rcEnumPath = SafeDosEnumAttribute(ENUMEA_REFTYPE_PATH, p->szName, 1, p->abEnum, sizeof(p->abEnum),
                                          &p->cEntries, ENUMEA_LEVEL_NO_VALUE);
    pr->cEntriesPath = p->cEntries;
    /* For a handle the call takes a pointer to it, so the handle is put into the block and that
       pointer is high in the high run too. */
    p->hfRef = p->hf;
    p->cEntries = 0xffffffffUL;
    pr->rcEnumHandle = SafeDosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &p->hfRef, 1, p->abEnum, sizeof(p->abEnum),
                                            &p->cEntries, ENUMEA_LEVEL_NO_VALUE);
    pr->cEntriesHandle = p->cEntries;

    DosGetDateTime(&p->dt);
    /* Only the return code is kept, since the time itself differs between the runs. */
    pr->rcDate = SafeDosSetDateTime(&p->dt);

    DosClose(p->hf);
    pr->rcDelete = SafeDosForceDelete(p->szName);
    /* Without a create action this open must fail, which proves that the delete took effect. The
       next open relies on that as well, because it accepts only a new file. */
    pr->rcReopen = SafeDosOpen(p->szName, &p->hf, &p->ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, MODE_RW, 0);
    /* The size is exactly 4 GB, whose lower 32 bits are zero, so it has to pass through the
       wrapper as a 64-bit value. */
    pr->rcOpenL = SafeDosOpenL(p->szName, &p->hf, &p->ulAction, 0x100000000LL, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0);
    pr->ulActionL = p->ulAction;
    DosClose(p->hf);
    SafeDosForceDelete(p->szName);
}

/* Equality alone would accept two runs that are wrong in the same way, so main also checks the low
   run against fixed values. */
static void checkSame(const struct Results *pLo, const struct Results *pHi)
{
    static const struct { const char *pszWhat; unsigned off; } s_a[] = {
#define F(m) {#m, __builtin_offsetof(struct Results, m)}
        F(rcOpen), F(rcState), F(rcType), F(rcPtr), F(rcPtrL), F(rcDup), F(rcPipe), F(rcNP), F(rcWait), F(rcCp),
        F(rcCtry), F(rcEnumPath), F(rcEnumHandle), F(rcDate), F(rcDelete), F(rcReopen), F(rcOpenL), F(ulAction),
        F(ulMode), F(ulType), F(ulAttr), F(ulPos), F(cbCp), F(cbCtry), F(cEntriesPath), F(cEntriesHandle),
        F(ulActionL),
#undef F
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG uLo = *(const ULONG *)((const char *)pLo + s_a[i].off);
        ULONG uHi = *(const ULONG *)((const char *)pHi + s_a[i].off);
        /* The check's own message cannot tell which table entry failed, so the member's name is
           written after it. */
        if (!CHECK_EQ(uHi, uLo)) {
            test_write("    in ");
            test_write(s_a[i].pszWhat);
            test_write("\n");
        }
    }
    /* The table compares 32 bits per entry, so the 64-bit position needs a check of its own. */
    CHECK_EQ(pHi->llPos, pLo->llPos);
    CHECK_MEM(pHi->aCp, pLo->aCp, sizeof(pLo->aCp));
    CHECK_MEM(&pHi->ci, &pLo->ci, sizeof(pLo->ci));
    CHECK(pHi->fDupDistinct);
    CHECK(pHi->fPipeWorks);
}

int main(void)
{
    static struct Args s_argsLow;
    static struct Results s_lo, s_hi;
    struct Args *pHigh = highBlock(sizeof(struct Args));
    /* OBJ_ANY permits a high address but does not force one, so the address is checked against 512
       MB (0x20000000). With a low block the second run would prove nothing, and the test ends
       here. */
    if (!CHECK(pHigh && (ULONG)pHigh >= 0x20000000UL))
        return test_done();

    /* The layer itself refuses high arguments: a missing copy would show. */
    copyStr(pHigh->szName, "safe_wrap_strict");
    /* Only the name lies high, the other pointers are low, so the refusal can be put down to that
       one argument. The next check does the same with an output pointer. */
    CHECK_EQ(DosOpen(pHigh->szName, &s_argsLow.hf, &s_argsLow.ulAction, 0, FILE_NORMAL, OPEN_NEW_RW, MODE_RW, 0),
             ERROR_INVALID_ADDRESS);
    CHECK_EQ(DosQueryHType(0, &pHigh->ulType, &s_argsLow.ulAttr), ERROR_INVALID_ADDRESS);

    /* The tags give each run a file name of its own. */
    run(&s_argsLow, "lo", &s_lo);
    run(pHigh, "hi", &s_hi);

    /* The low run gives what the services answer. */
    CHECK_EQ(s_lo.rcOpen, NO_ERROR);
    CHECK_EQ(s_lo.ulAction, FILE_CREATED);
    CHECK_EQ(s_lo.rcState, NO_ERROR);
    CHECK_EQ(s_lo.ulMode, MODE_RW);
    CHECK_EQ(s_lo.rcType, NO_ERROR);
    CHECK_EQ(s_lo.ulType, HANDTYPE_FILE);
    CHECK_EQ(s_lo.rcPtr, NO_ERROR);
    CHECK_EQ(s_lo.ulPos, 90);
    CHECK_EQ(s_lo.rcPtrL, NO_ERROR);
    CHECK_EQ(s_lo.llPos, 0x100000005LL);
    CHECK_EQ(s_lo.rcDup, NO_ERROR);
    CHECK(s_lo.fDupDistinct);
    CHECK(s_lo.fPipeWorks);
    CHECK_EQ(s_lo.rcNP, ERROR_BAD_PIPE);
    CHECK_EQ(s_lo.rcWait, ERROR_FILE_NOT_FOUND);
    CHECK_EQ(s_lo.rcCp, NO_ERROR);
    CHECK_EQ(s_lo.cbCp, 12);
    CHECK_EQ(s_lo.aCp[0], 850);
    CHECK_EQ(s_lo.rcCtry, NO_ERROR);
    CHECK_EQ(s_lo.cbCtry, 44);
    CHECK_EQ(s_lo.ci.country, 1);
    CHECK_EQ(s_lo.ci.codepage, 850);
    CHECK_STR(s_lo.ci.szCurrency, "$");
    CHECK_EQ(s_lo.rcEnumPath, NO_ERROR);
    CHECK_EQ(s_lo.cEntriesPath, 0);
    CHECK_EQ(s_lo.rcEnumHandle, NO_ERROR);
    CHECK_EQ(s_lo.cEntriesHandle, 0);
    CHECK_EQ(s_lo.rcDate, NO_ERROR);
    CHECK_EQ(s_lo.rcDelete, NO_ERROR);
    CHECK_EQ(s_lo.rcReopen, ERROR_OPEN_FAILED);
    CHECK_EQ(s_lo.rcOpenL, NO_ERROR);
    CHECK_EQ(s_lo.ulActionL, FILE_CREATED);

    checkSame(&s_lo, &s_hi);
    return test_done();
}
