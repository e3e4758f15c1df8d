/* Descriptor control: fcntl's flags and F_DUPFD, byte-range locks, flock and lockf between two
   processes, ioctl's handle types, isatty, setmode, and select over a kind's operations (with the
   bytes held back by text reading counted as readable) or as a sleep. */
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>
#include "io_test.h"

#define LOCKFILE "J:/ctl-locks"

static void descriptor_flags(void)
{
    int fd = open("J:/ctl-flags", O_RDWR | O_CREAT | O_APPEND | O_BINARY, 0644);
    char ab[8];
    CHECK_EQ(fcntl(fd, F_GETFD), 0);
    CHECK_EQ(fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
    CHECK_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    CHECK_EQ(fcntl(fd, F_GETFL), O_RDWR | O_APPEND | O_BINARY | O_NOINHERIT);
    CHECK_EQ(fcntl(fd, F_SETFD, 0), 0);
    CHECK_EQ(fcntl(fd, F_GETFL), O_RDWR | O_APPEND | O_BINARY);
    /* The no-inherit flag set behind the library's back: F_GETFD sees it and repairs the record. */
    CHECK_EQ(DosSetFHState((HFILE)fd, OPEN_FLAGS_NOINHERIT), NO_ERROR);
    CHECK_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    CHECK_EQ(__libc_FH(fd)->fFlags & (F_CLOEXEC_BIT | F_NOINHERIT_BIT), F_CLOEXEC_BIT | F_NOINHERIT_BIT);
    CHECK_EQ(fcntl(fd, F_SETFD, 0), 0);
    /* F_SETFL: text mode on, O_APPEND off; O_NOINHERIT and the access mode stay as they are. */
    CHECK_EQ(fcntl(fd, F_SETFL, O_TEXT | O_NOINHERIT | O_WRONLY), 0);
    CHECK_EQ(fcntl(fd, F_GETFL), O_RDWR | O_TEXT);
    CHECK_EQ(write(fd, "a\n", 2), 2);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(__read(fd, ab, sizeof(ab)), 3);
    /* O_NONBLOCK on a file is the descriptor's only. */
    CHECK_EQ(fcntl(fd, F_SETFL, O_NONBLOCK), 0);
    CHECK_EQ(fcntl(fd, F_GETFL), O_RDWR | O_NONBLOCK);
    static const int s_aBad[] = {5, 6, 10, 100, -1};
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        errno = 0;
        CHECK_EQ(fcntl(fd, s_aBad[i], 0), -1);
        CHECK_EQ(errno, EINVAL);
    }
    close(fd);
    errno = 0;
    CHECK_EQ(fcntl(fd, F_GETFL), -1);
    CHECK_EQ(errno, EBADF);
}

static void dupfd(void)
{
    int afd[13], i, fd;
    /* Descriptors 0 to 12 taken: the first at or above 10 is 13, and nothing else stays open. */
    for (i = 3; i < 40; i++)
        DosClose((HFILE)i);
    close(open("J:/ctl-dupfd", O_RDWR | O_CREAT, 0644));
    for (i = 3; i < 13; i++)
        afd[i] = open("J:/ctl-dupfd", O_RDONLY);
    CHECK_EQ(afd[12], 12);
    for (i = 3; i < 10; i++)
        close(afd[i]);
    fd = fcntl(12, F_DUPFD, 10);
    CHECK_EQ(fd, 13);
    for (i = 3; i < 10; i++)
        CHECK(__libc_FH(i) == 0);
    close(fd);
    /* Holes below the minimum are left as they were. */
    fd = fcntl(12, F_DUPFD, 5);
    CHECK_EQ(fd, 5);
    close(fd);
    errno = 0;
    CHECK_EQ(fcntl(12, F_DUPFD, 10000), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(fcntl(12, F_DUPFD, -1), -1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK_EQ(fcntl(39, F_DUPFD, 0), -1);
    CHECK_EQ(errno, EBADF);
    for (i = 10; i < 13; i++)
        close(afd[i]);
}

/* ---- Locks between two processes -------------------------------------------------- */

/* In the child: a lock of the range given ("lock TYPE START LEN"): 0 taken, 1 refused at once
   (EACCES), 2 any other failure, 3 an overflow. */
static int child_lock(void)
{
    int fd = open(LOCKFILE, O_RDWR);
    struct flock fl;
    fl.l_type = (short)arg_num(1);
    fl.l_whence = SEEK_SET;
    fl.l_start = arg_num(2) * 65536LL + arg_num(3);
    fl.l_len = arg_num(4);
    fl.l_pid = 0;
    if (fcntl(fd, F_SETLK, &fl) == 0)
        return 0;
    return errno == EACCES ? 1 : errno == EOVERFLOW ? 3 : 2;
}

/* A child's lock of [llStart, llStart + cbLen). */
static int try_in_child(int iType, long long llStart, long cbLen)
{
    char szArg[64], *psz = szArg;
    RESULTCODES res;
    PID pid;
    memcpy(psz, "lock ", 5);
    psz = num_text(psz + 5, iType);
    *psz++ = ' ';
    psz = num_text(psz, (long)(llStart / 65536));
    *psz++ = ' ';
    psz = num_text(psz, (long)(llStart % 65536));
    *psz++ = ' ';
    num_text(psz, cbLen);
    if (spawn_self(szArg, 0, 0, &res, &pid) != NO_ERROR)
        return -1;
    return (int)res.codeResult;
}

static int set_lock(int fd, int iCmd, int iType, int iWhence, long long llStart, long long cbLen)
{
    struct flock fl;
    fl.l_type = (short)iType;
    fl.l_whence = (short)iWhence;
    fl.l_start = llStart;
    fl.l_len = cbLen;
    fl.l_pid = 0;
    return fcntl(fd, iCmd, &fl);
}

static void locks(int fNoLarge)
{
    int fd = open(LOCKFILE, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK_EQ(write(fd, "0123456789abcdefghij", 20), 20);
    /* The last 10 bytes, by the end of the file. */
    CHECK_EQ(set_lock(fd, F_SETLK, F_WRLCK, SEEK_END, -10, 10), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 15, 1), 1);
    CHECK_EQ(try_in_child(F_WRLCK, 9, 1), 0);
    CHECK_EQ(set_lock(fd, F_SETLK, F_UNLCK, SEEK_SET, 10, 10), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 15, 1), 0);
    /* By the position. */
    CHECK_EQ(lseek(fd, 4, SEEK_SET), 4);
    CHECK_EQ(set_lock(fd, F_SETLK, F_RDLCK, SEEK_CUR, 1, 2), 0);
    CHECK_EQ(try_in_child(F_RDLCK, 5, 2), 0);      /* shared with shared */
    CHECK_EQ(try_in_child(F_WRLCK, 6, 1), 1);
    CHECK_EQ(set_lock(fd, F_SETLK, F_UNLCK, SEEK_SET, 5, 2), 0);
    /* A length of 0 reaches the largest offset: on 32 bits, 0xffffffff bytes. */
    CHECK_EQ(set_lock(fd, F_SETLK, F_WRLCK, SEEK_SET, 100, 0), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 99, 1), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 0x7ffffff0LL, 1), 1);
    if (fNoLarge)
        CHECK_EQ(try_in_child(F_WRLCK, 0x80000000LL, 1), 3);
    else
        CHECK_EQ(try_in_child(F_WRLCK, 0x10000000000LL, 1), 1);
    CHECK_EQ(set_lock(fd, F_SETLK, F_UNLCK, SEEK_SET, 100, 0), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 0x7ffffff0LL, 1), 0);
    /* Without 64-bit locks, ranges beyond 2 GB cannot be had. */
    errno = 0;
    CHECK_EQ(set_lock(fd, F_SETLK, F_WRLCK, SEEK_SET, 0x80000000LL, 10), fNoLarge ? -1 : 0);
    if (fNoLarge) {
        CHECK_EQ(errno, EOVERFLOW);
        CHECK_EQ(set_lock(fd, F_SETLK, F_WRLCK, SEEK_SET, 0x7ffffff0LL, 0x100), -1);
        CHECK_EQ(errno, EOVERFLOW);
    } else
        CHECK_EQ(set_lock(fd, F_SETLK, F_UNLCK, SEEK_SET, 0x80000000LL, 10), 0);
    /* Descriptions the calls refuse. */
    static const struct {
        int iCmd, iType, iWhence;
        long long llStart, cbLen;
        int iErrNo;
    } s_aBad[] = {
        {F_GETLK, F_WRLCK, SEEK_SET, 0, 1, EINVAL},
        {F_SETLK, F_WRLCK, SEEK_SET, -1, 1, EINVAL},
        {F_SETLK, F_WRLCK, SEEK_END, -21, 1, EINVAL},
        {F_SETLK, F_WRLCK, 3, 0, 1, EINVAL},
        {F_SETLK, 7, SEEK_SET, 0, 1, EINVAL},
        {F_SETLK, F_WRLCK, SEEK_SET, 0x7fffffffffffff00LL, 0x1000, EINVAL},
        {F_SETLK, F_WRLCK, SEEK_SET, 0, -5, EINVAL},
        {F_SETLK, F_UNLCK, SEEK_SET, 0, 3, EINVAL},     /* no such range held (ranges are exact) */
    };
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        errno = 0;
        CHECK_EQ(set_lock(fd, s_aBad[i].iCmd, s_aBad[i].iType, s_aBad[i].iWhence, s_aBad[i].llStart, s_aBad[i].cbLen),
                 -1);
        if (!CHECK_EQ(errno, s_aBad[i].iErrNo))
            CHECK_EQ(i, -1);
    }
    CHECK_EQ(fcntl(fd, F_SETLK, 0), -1);
    CHECK_EQ(errno, EINVAL);
    close(fd);
}

/* flock and lockf: the other process is refused at once with LOCK_NB, waits without. */
static int child_flock(void)
{
    int fd = open(LOCKFILE, O_RDWR), fOp = (int)arg_num(1);
    if (fOp == LOCK_EX) {
        /* The parent holds the file: refused now, then had once the parent lets go (it does when
           it reads the byte on the pipe). */
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EACCES)
            return 2;
        if (write((int)arg_num(2), "w", 1) != 1)
            return 4;
        return flock(fd, LOCK_EX) == 0 ? 0 : 3;
    }
    return flock(fd, fOp) == 0 ? 0 : errno == EACCES ? 1 : 2;
}

static void whole_file_locks(void)
{
    int fd = open(LOCKFILE, O_RDWR | O_CREAT | O_BINARY, 0644);
    RESULTCODES res;
    PID pid;
    CHECK_EQ(flock(fd, LOCK_SH), 0);
    CHECK_EQ(spawn_self("flock 1", 0, 0, &res, &pid), NO_ERROR);      /* LOCK_SH beside ours */
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(spawn_self("flock 6", 0, 0, &res, &pid), NO_ERROR);      /* LOCK_EX | LOCK_NB */
    CHECK_EQ(res.codeResult, 1);
    CHECK_EQ(flock(fd, LOCK_UN), 0);
    CHECK_EQ(flock(fd, LOCK_EX), 0);
    {
        int afd[2];
        char szArg[24], ch;
        CHECK_EQ(pipe(afd), 0);
        memcpy(szArg, "flock 2 ", 8);
        num_text(szArg + 8, afd[1]);
        CHECK_EQ(spawn_self(szArg, 0, 1, &res, &pid), NO_ERROR);     /* waits for us */
        /* Only the child holds the writing end now: if it fails before it writes, the read
           sees the end rather than waiting for ever. */
        close(afd[1]);
        CHECK_EQ(read(afd[0], &ch, 1), 1);
        close(afd[0]);
    }
    CHECK_EQ(flock(fd, LOCK_UN), 0);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    static const int s_aBad[] = {0, LOCK_SH | LOCK_EX, LOCK_NB, LOCK_UN | LOCK_SH, 16};
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        errno = 0;
        CHECK_EQ(flock(fd, s_aBad[i]), -1);
        CHECK_EQ(errno, EINVAL);
    }
    /* lockf from the position over the length. */
    CHECK_EQ(lseek(fd, 2, SEEK_SET), 2);
    CHECK_EQ(lockf(fd, F_TLOCK, 3), 0);
    CHECK_EQ(try_in_child(F_WRLCK, 4, 1), 1);
    CHECK_EQ(try_in_child(F_WRLCK, 5, 1), 0);
    CHECK_EQ(lockf(fd, F_ULOCK, 3), 0);
    CHECK_EQ(lockf(fd, F_LOCK, 3), 0);
    CHECK_EQ(lockf(fd, F_ULOCK, 3), 0);
    errno = 0;
    CHECK_EQ(lockf(fd, F_TEST, 3), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(lockf(fd, 9, 3), -1);
    CHECK_EQ(errno, EINVAL);
    close(fd);
}

/* ---- ioctl, isatty, setmode ----------------------------------------------------------- */
static void handle_types(void)
{
    int fdFile = open("J:/ctl-types", O_RDWR | O_CREAT, 0644), afd[2], iType;
    int fdNul = open("/dev/null", O_RDWR);
    HFILE hfClock, hfPipe;
    ULONG ulAction;
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(DosOpen("CLOCK$", &hfClock, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(DosCreateNPipe("\\PIPE\\io-ctl-types", &hfPipe, NP_ACCESS_DUPLEX, NP_WAIT | 1, 512, 512, 0), NO_ERROR);
    static const struct {
        int fd;
        int iType;
        int iDevInfo;
        int fTty;
    } s_aCases[] = {
        {0, HT_FILE, 0, 0}, {0, HT_UPIPE, 0x80, 0}, {0, HT_NPIPE, 0x80, 0}, {0, HT_DEV_NUL, 0x84, 1},
        {0, HT_DEV_CLK, 0x88, 1},
    };
    int afdCase[5];
    afdCase[0] = fdFile;
    afdCase[1] = afd[0];
    afdCase[2] = (int)hfPipe;
    afdCase[3] = fdNul;
    afdCase[4] = (int)hfClock;
    for (unsigned i = 0; i < 5; i++) {
        iType = -1;
        CHECK_EQ(ioctl(afdCase[i], FGETHTYPE, &iType), 0);
        CHECK_EQ(iType, s_aCases[i].iType);
        CHECK_EQ(__ioctl1(afdCase[i], 0), s_aCases[i].iDevInfo);
        CHECK_EQ(isatty(afdCase[i]), s_aCases[i].fTty);
        CHECK_EQ(_isterm(afdCase[i]), 0);
    }
    errno = 0;
    CHECK_EQ(__ioctl1(fdFile, 1), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(ioctl(fdFile, FIONBIO, &iType), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK(!(__libc_FH(fdFile)->fFlags & O_NONBLOCK));
    errno = 0;
    CHECK_EQ(isatty(99), 0);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(ioctl(99, FGETHTYPE, &iType), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(__ioctl1(99, 0), -1);
    CHECK_EQ(errno, EBADF);
    /* setmode: the mode it had. */
    CHECK_EQ(setmode(fdFile, O_BINARY), O_TEXT);
    CHECK_EQ(setmode(fdFile, O_TEXT), O_BINARY);
    CHECK_EQ(setmode(fdFile, O_TEXT), O_TEXT);
    CHECK_EQ(fcntl(fdFile, F_GETFL) & (O_TEXT | O_BINARY), O_TEXT);
    errno = 0;
    CHECK_EQ(setmode(fdFile, O_TEXT | O_BINARY), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(setmode(99, O_TEXT), -1);
    CHECK_EQ(errno, EBADF);
    close(fdFile);
    close(fdNul);
    close(afd[0]);
    close(afd[1]);
    DosClose(hfClock);
    DosClose(hfPipe);
}

/* ---- select ------------------------------------------------------------------------- */
static int g_cSelect, g_cReadyScript, g_fReadyFh;
static long g_lTimeoutSeen;

static int scriptSelect(int cFHs, void *pRead, void *pWrite, void *pExcept, void *pTimeout, int *prc)
{
    fd_set *pr = (fd_set *)pRead, *pw = (fd_set *)pWrite;
    (void)pExcept;
    g_cSelect++;
    g_lTimeoutSeen = pTimeout ? ((struct timeval *)pTimeout)->tv_sec * 1000000 + ((struct timeval *)pTimeout)->tv_usec
                              : -1;
    if (pr)
        FD_ZERO(pr);
    if (pw)
        FD_ZERO(pw);
    if (g_cReadyScript && pw)
        FD_SET(g_fReadyFh, pw);
    (void)cFHs;
    *prc = g_cReadyScript;
    return 0;
}
static int otherSelect(int cFHs, void *pRead, void *pWrite, void *pExcept, void *pTimeout, int *prc)
{
    (void)cFHs, (void)pRead, (void)pWrite, (void)pExcept, (void)pTimeout;
    *prc = 0;
    return 0;
}
static int ioctlReadable(FH *pFH, int fh, unsigned long ulReq, int iArg, int *prc)
{
    (void)pFH, (void)fh, (void)ulReq;
    *(int *)iArg = 5;
    *prc = 0;
    return 0;
}
static const FHOPS g_opsA = {2, 0, 0, 0, 0, 0, ioctlReadable, scriptSelect, 0, 0, 0};
static const FHOPS g_opsB = {1, 0, 0, 0, 0, 0, 0, otherSelect, 0, 0, 0};

static void on_alarm(int iSig)
{
    (void)iSig;
}

static void selects(void)
{
    int fhA1, fhA2, fhB, fdFile = open("J:/ctl-select", O_RDWR | O_CREAT, 0644), iReadable;
    FH *pA1, *pA2;
    fd_set rd, wr;
    struct timeval tv;
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH), &g_opsA, &pA1, &fhA1), 0);
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH), &g_opsA, &pA2, &fhA2), 0);
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH), &g_opsB, 0, &fhB), 0);

    /* What select refuses. */
    FD_ZERO(&rd);
    FD_SET(fdFile, &rd);
    errno = 0;
    CHECK_EQ(select(fdFile + 1, &rd, 0, 0, 0), -1);
    CHECK_EQ(errno, EINVAL);
    FD_ZERO(&rd);
    FD_SET(fhA1, &rd);
    FD_SET(fhB, &rd);
    CHECK_EQ(select(64, &rd, 0, 0, 0), -1);
    CHECK_EQ(errno, EINVAL);
    FD_ZERO(&rd);
    FD_SET(60, &rd);
    CHECK_EQ(select(64, &rd, 0, 0, 0), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(select(-1, 0, 0, 0, 0), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(select(2049, &rd, 0, 0, 0), -1);
    CHECK_EQ(errno, EINVAL);

    /* One kind: its select with the caller's time-out. */
    FD_ZERO(&rd);
    FD_SET(fhA1, &rd);
    FD_SET(fhA2, &rd);
    tv.tv_sec = 3;
    tv.tv_usec = 5;
    g_cSelect = g_cReadyScript = 0;
    CHECK_EQ(select(64, &rd, 0, 0, &tv), 0);
    CHECK_EQ(g_cSelect, 1);
    CHECK_EQ(g_lTimeoutSeen, 3000005);
    /* A held-back byte: a look without waiting, and the descriptor readable. */
    pA2->iLookAhead = 'x';
    FD_ZERO(&rd);
    FD_SET(fhA1, &rd);
    FD_SET(fhA2, &rd);
    g_cSelect = 0;
    CHECK_EQ(select(64, &rd, 0, 0, &tv), 1);
    CHECK_EQ(g_cSelect, 1);
    CHECK_EQ(g_lTimeoutSeen, 0);
    CHECK(FD_ISSET(fhA2, &rd));
    CHECK(!FD_ISSET(fhA1, &rd));
    /* ... and merged with what the look found. */
    FD_ZERO(&rd);
    FD_SET(fhA2, &rd);
    FD_ZERO(&wr);
    FD_SET(fhA1, &wr);
    g_cReadyScript = 1;
    g_fReadyFh = fhA1;
    CHECK_EQ(select(64, &rd, &wr, 0, &tv), 2);
    CHECK(FD_ISSET(fhA2, &rd));
    CHECK(FD_ISSET(fhA1, &wr));
    /* FIONREAD counts the held-back byte. */
    iReadable = 0;
    CHECK_EQ(ioctl(fhA2, FIONREAD, &iReadable), 0);
    CHECK_EQ(iReadable, 6);
    pA2->iLookAhead = -1;

    /* Without descriptors: a sleep. */
    tv.tv_sec = 0;
    tv.tv_usec = 1;
    CHECK_EQ(select(0, 0, 0, 0, &tv), 0);
    tv.tv_usec = 0;
    CHECK_EQ(select(64, 0, 0, 0, &tv), 0);
    tv.tv_sec = -1;
    errno = 0;
    CHECK_EQ(select(0, 0, 0, 0, &tv), -1);
    CHECK_EQ(errno, EINVAL);
    /* ... which a signal ends. */
    signal(SIGALRM, on_alarm);
    ualarm(50000, 0);
    errno = 0;
    CHECK_EQ(select(0, 0, 0, 0, 0), -1);
    CHECK_EQ(errno, EINTR);
    close(fhA1);
    close(fhA2);
    close(fhB);
    close(fdFile);
}

int main(void)
{
    if (self_arg_is("lock"))
        return child_lock();
    if (self_arg_is("flock"))
        return child_flock();
    if (self_arg_is("nolarge")) {
        locks(1);
        return test_done();
    }
    descriptor_flags();
    dupfd();
    locks(0);
    whole_file_locks();
    handle_types();
    selects();
    return test_done();
}
