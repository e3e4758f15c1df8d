/* The file-handle table: records made on first use for handles the library did not open, numbers
   reserved on the null device for kinds with an operations table, growth with the handle limit, the
   close rules, the no-inherit flag in step with close-on-exec, and a record kept alive while a call
   uses it although another thread closed its descriptor. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include "io_test.h"

#define OPEN_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)

static ULONG handle_limit(void)
{
    LONG cReq = 0;
    ULONG cMax = 0;
    DosSetRelMaxFH(&cReq, &cMax);
    return cMax;
}

/* A kind of the test's own. */
static int g_rcClose, g_cClose, g_cDestroy;
static HEV g_hevRead, g_hevInRead;
static volatile int g_cDestroyInRead = -1;

static int fakeClose(FH *pFH, int fh)
{
    (void)pFH, (void)fh;
    g_cClose++;
    return g_rcClose;
}

static int fakeRead(FH *pFH, int fh, void *pv, size_t cb, size_t *pcb)
{
    ULONG c;
    (void)fh;
    DosPostEventSem(g_hevInRead);
    DosWaitEventSem(g_hevRead, SEM_INDEFINITE_WAIT);
    DosResetEventSem(g_hevRead, &c);
    /* The descriptor was closed meanwhile: the record is still this call's. */
    g_cDestroyInRead = g_cDestroy;
    memset(pv, 'r', cb);
    *pcb = cb;
    pFH->Dev = 0x1234;
    return 0;
}

static void fakeDestroy(FH *pFH)
{
    (void)pFH;
    g_cDestroy++;
}

static const FHOPS g_ops = {2, fakeClose, fakeRead, 0, 0, 0, 0, 0, 0, 0, fakeDestroy};

/* In a child whose standard input is the null device and output a pipe. */
static int child_std(void)
{
    FH *pFH = __libc_FH(0);
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags & K_MASK, K_DEV);
        CHECK_EQ(pFH->Dev, 0x6304);
        CHECK_EQ(pFH->fFlags & O_ACCMODE, O_RDONLY);
        CHECK(pFH->fFlags & O_TEXT);
        CHECK(pFH->pOps == 0 && pFH->iLookAhead == -1);
    }
    pFH = __libc_FH(1);
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags & K_MASK, K_PIPE);
        CHECK_EQ(pFH->Dev, 0x7000);
        CHECK_EQ(pFH->fFlags & O_ACCMODE, O_WRONLY);
    }
    return test_done();
}

static void standard_handles(void)
{
    HFILE hfNul, hfRead, hfWrite, hfSave0 = 0xffffffff, hfSave1 = 0xffffffff, hf;
    ULONG ulAction;
    RESULTCODES res;
    PID pid;
    CHECK_EQ(DosOpen("NUL", &hfNul, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    CHECK_EQ(DosDupHandle(0, &hfSave0), NO_ERROR);
    CHECK_EQ(DosDupHandle(1, &hfSave1), NO_ERROR);
    hf = 0;
    DosDupHandle(hfNul, &hf);
    hf = 1;
    DosDupHandle(hfWrite, &hf);
    CHECK_EQ(spawn_self("std", 0, 0, &res, &pid), NO_ERROR);
    hf = 0;
    DosDupHandle(hfSave0, &hf);
    hf = 1;
    DosDupHandle(hfSave1, &hf);
    CHECK_EQ(res.codeResult, 0);
    DosClose(hfSave0);
    DosClose(hfSave1);
    DosClose(hfNul);
    DosClose(hfRead);
    DosClose(hfWrite);
}

static void native_handles(void)
{
    HFILE hf, hfHigh;
    ULONG ulAction, cb, cLimit;
    char ab[8];
    FH *pFH;
    /* A handle of OS/2's own opening works through the descriptor calls. */
    CHECK_EQ(DosOpen("J:/native", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW, OPEN_RW | OPEN_FLAGS_NOINHERIT, 0),
             NO_ERROR);
    CHECK_EQ(write((int)hf, "abc", 3), 3);
    CHECK_EQ(lseek((int)hf, 0, SEEK_SET), 0);
    CHECK_EQ(read((int)hf, ab, sizeof(ab)), 3);
    pFH = __libc_FH((int)hf);
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags & K_MASK, K_FILE);
        CHECK_EQ(pFH->fFlags & O_ACCMODE, O_RDWR);
        CHECK_EQ(pFH->fFlags & (F_CLOEXEC_BIT | F_NOINHERIT_BIT), F_CLOEXEC_BIT | F_NOINHERIT_BIT);
        CHECK_EQ(pFH->Dev, 0);
    }
    /* A number beyond the table, within a limit raised behind the library's back. */
    cLimit = handle_limit();
    CHECK_EQ(DosSetMaxFH(cLimit + 100), NO_ERROR);
    hfHigh = cLimit + 50;
    CHECK_EQ(DosDupHandle(hf, &hfHigh), NO_ERROR);
    CHECK_EQ(lseek((int)hfHigh, 1, SEEK_SET), 1);
    CHECK_EQ(read((int)hfHigh, ab, 1), 1);
    CHECK_EQ(ab[0], 'b');
    CHECK_EQ(close((int)hfHigh), 0);
    CHECK_EQ(close((int)hf), 0);
    /* Numbers that are no handle. */
    static const int s_aBad[] = {-1, 899, 65535, 65536, 100000};
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        errno = 0;
        CHECK(__libc_FH(s_aBad[i]) == 0);
        CHECK_EQ(errno, EBADF);
        CHECK_EQ(__libc_FHEx(s_aBad[i], &pFH), -EBADF);
        CHECK_EQ(read(s_aBad[i], ab, 1), -1);
        CHECK_EQ(close(s_aBad[i]), -1);
        CHECK_EQ(errno, EBADF);
    }
    (void)cb;
}

static void dummy_and_close(void)
{
    static const struct {
        int rcClose;        /* the kind's close answers */
        int fFreed;         /* the descriptor is gone afterwards */
        int iErrNo;         /* errno of close, 0 when it succeeds */
    } s_aCases[] = {
        {0, 1, 0},
        {ERROR_INVALID_HANDLE, 1, EBADF},
        {-EBADF, 1, EBADF},
        {-ENOTSOCK, 1, ENOTSOCK},
        {-EIO, 0, EIO},
        {ERROR_ACCESS_DENIED, 0, EACCES},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        FH *pFH = 0;
        int fh = -2;
        HFILE hf;
        ULONG ulAction, ulType, fAttr;
        CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH) + 16, &g_ops, &pFH, &fh), 0);
        if (!CHECK(pFH != 0 && fh >= 0))
            continue;
        CHECK(pFH->pOps == (const void *)&g_ops);
        CHECK_EQ(pFH->iLookAhead, -1);
        CHECK_EQ(pFH->fFlags, K_SOCKET | O_RDWR);
        /* The number holds a handle on the null device: no open gets it. */
        CHECK_EQ(DosQueryHType((HFILE)fh, &ulType, &fAttr), NO_ERROR);
        CHECK_EQ(fAttr & 4, 4);
        CHECK_EQ(DosOpen("NUL", &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_RW, 0), NO_ERROR);
        CHECK(hf != (HFILE)fh);
        DosClose(hf);
        g_rcClose = s_aCases[i].rcClose;
        g_cClose = g_cDestroy = 0;
        errno = 0;
        CHECK_EQ(close(fh), s_aCases[i].iErrNo ? -1 : 0);
        CHECK_EQ(errno, s_aCases[i].iErrNo);
        CHECK_EQ(g_cClose, 1);
        CHECK_EQ(g_cDestroy, s_aCases[i].fFreed);
        CHECK_EQ(__libc_FH(fh) == 0, s_aCases[i].fFreed);
        CHECK_EQ(DosQueryHType((HFILE)fh, &ulType, &fAttr) == NO_ERROR, !s_aCases[i].fFreed);
        if (!s_aCases[i].fFreed) {
            g_rcClose = 0;
            CHECK_EQ(close(fh), 0);
            CHECK_EQ(g_cDestroy, 1);
        }
    }

    /* At a number of the caller's choice: a plain record there is replaced. */
    {
        int fd = open("J:/replaced", O_RDWR | O_CREAT, 0666), fh = -2;
        FH *pFH;
        ULONG ulType, fAttr;
        CHECK(fd >= 0);
        CHECK_EQ(__libc_FHAllocate(fd, K_SOCKET | O_RDWR, sizeof(FH), &g_ops, &pFH, &fh), 0);
        CHECK_EQ(fh, fd);
        CHECK(__libc_FH(fd) == pFH);
        CHECK_EQ(DosQueryHType((HFILE)fd, &ulType, &fAttr), NO_ERROR);
        CHECK_EQ(ulType & 0xff, HANDTYPE_DEVICE);
        g_rcClose = 0;
        CHECK_EQ(close(fd), 0);
    }
    /* Inode numbers come from the counter. */
    {
        int fh1, fh2;
        FH *p1, *p2;
        int iBefore = _sys_ino;
        CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET, sizeof(FH), &g_ops, &p1, &fh1), 0);
        CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | F_NOINHERIT_BIT, sizeof(FH), &g_ops, &p2, &fh2), 0);
        CHECK_EQ(p1->Inode, (unsigned long long)(iBefore + 1));
        CHECK_EQ(p2->Inode, (unsigned long long)(iBefore + 2));
        /* O_NOINHERIT brings close-on-exec, and the reserving handle is not inherited either. */
        CHECK_EQ(p2->fFlags & (F_CLOEXEC_BIT | F_NOINHERIT_BIT), F_CLOEXEC_BIT | F_NOINHERIT_BIT);
        {
            ULONG fState = 0;
            CHECK_EQ(DosQueryFHState((HFILE)fh2, &fState), NO_ERROR);
            CHECK(fState & OPEN_FLAGS_NOINHERIT);
        }
        close(fh1);
        close(fh2);
    }
}

static void growth(void)
{
    ULONG cLimit = handle_limit();
    CHECK_EQ(__libc_FHMoreHandles(), 0);
    CHECK_EQ(handle_limit(), cLimit + 64);
    /* A number wanted beyond the limit raises it to that number plus one. */
    CHECK_EQ(__libc_FHEnsureHandles((int)cLimit + 200), 0);
    CHECK_EQ(handle_limit(), cLimit + 201);
    CHECK_EQ(__libc_FHEnsureHandles(5), 0);
    CHECK_EQ(handle_limit(), cLimit + 201);
    /* dup2 onto such a number. */
    CHECK_EQ(dup2(2, (int)cLimit + 250), (int)cLimit + 250);
    CHECK_EQ(handle_limit(), cLimit + 251);
    CHECK_EQ(close((int)cLimit + 250), 0);
}

static void flags_and_inheritance(void)
{
    int fd = open("J:/flags", O_RDWR | O_CREAT, 0666);
    FH *pFH = __libc_FH(fd);
    ULONG fState;
    if (!CHECK(pFH != 0))
        return;
    CHECK_EQ(__libc_FHSetFlags(pFH, fd, pFH->fFlags | F_CLOEXEC_BIT | F_NOINHERIT_BIT), 0);
    CHECK_EQ(DosQueryFHState((HFILE)fd, &fState), NO_ERROR);
    CHECK(fState & OPEN_FLAGS_NOINHERIT);
    CHECK_EQ(__libc_FHSetFlags(pFH, fd, pFH->fFlags & ~(F_CLOEXEC_BIT | F_NOINHERIT_BIT)), 0);
    CHECK_EQ(DosQueryFHState((HFILE)fd, &fState), NO_ERROR);
    CHECK(!(fState & OPEN_FLAGS_NOINHERIT));
    close(fd);
    CHECK_EQ(__libc_FHSetFlags(pFH, fd, 0), -EBADF);
}

/* A read in another thread holds the record while this thread closes its descriptor. */
static void reader(void *pv)
{
    char ab[4];
    *(int *)pv = (int)read(*(int *)pv, ab, sizeof(ab));
}

static void record_in_use(void)
{
    int fh, iResult;
    FH *pFH;
    TID tid;
    CHECK_EQ(DosCreateEventSem(0, &g_hevRead, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &g_hevInRead, 0, FALSE), NO_ERROR);
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH), &g_ops, &pFH, &fh), 0);
    iResult = fh;
    g_rcClose = 0;
    g_cDestroy = 0;
    tid = (TID)_beginthread(reader, 0, 65536, &iResult);
    CHECK(tid != (TID)-1);
    CHECK_EQ(DosWaitEventSem(g_hevInRead, 10000), NO_ERROR);
    CHECK_EQ(close(fh), 0);
    CHECK_EQ(g_cDestroy, 0);
    CHECK(__libc_FH(fh) == 0);
    DosPostEventSem(g_hevRead);
    CHECK_EQ(test_join(tid), NO_ERROR);
    CHECK_EQ(iResult, 4);
    CHECK_EQ(g_cDestroyInRead, 0);
    CHECK_EQ(g_cDestroy, 1);
}

int main(void)
{
    if (self_arg_is("std"))
        return child_std();
    standard_handles();
    native_handles();
    dummy_and_close();
    growth();
    flags_and_inheritance();
    record_in_use();
    return test_done();
}
