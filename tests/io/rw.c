/* Reading and writing: scatter and gather with their limits, transfers at an offset (in every mode,
   and beside another thread's reads and seeks), broken pipes
   and SIGPIPE, O_APPEND after another process grew the file, the raw calls, _crlf, _seek_hdr, and
   the layer's knobs: the x87 control word changed inside the services, buffers above 512 MB. */
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>
#include "io_test.h"

/* Runs the descriptor calls against small files, pipes and the null device and checks the result,
   errno, the data and the file position. With no argument main runs the ordinary checks in turn;
   grow is the child that appends starts, while fpu and high each run one knob's check alone.
   Several checks park the position away from the offsets under test, so that an unwanted move
   shows. fpu_knob compares the control word read here after its transfers. */
static unsigned short fpu_cw(void)
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

static void vectors(void)
{
    static struct iovec s_aVecs[1025];
    static char s_ab[1025];
    char ab[16], abA[3], abB[2], abC[5];
    struct iovec aVecs[3] = {{abA, sizeof(abA)}, {abB, sizeof(abB)}, {abC, sizeof(abC)}};
    int fd = open("J:/rw-vec", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644), i;
    struct iovec aOut[3] = {{(void *)"abc", 3}, {(void *)"", 0}, {(void *)"defgh", 5}};
    CHECK_EQ(writev(fd, aOut, 3), 8);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    /* The buffers hold 3 + 2 + 5 = 10 bytes but the file has 8, so the data is split differently
       than it was written and the last buffer gets only 3. */
    CHECK_EQ(readv(fd, aVecs, 3), 8);
    CHECK_MEM(abA, "abc", 3);
    CHECK_MEM(abB, "de", 2);
    CHECK_MEM(abC, "fgh", 3);
    /* The counts and totals the calls refuse, before anything moves. */
    static const struct {
        int cVecs;
        /* The last three rows test the sum in a 32-bit size_t: 0x7fffffff + 1 no longer fits a
           signed result, twice 0x80000000 wraps to 0 and 0xffffffff + 2 wraps to 1. A check of the
           finished sum alone would take the last two for small transfers. */
        size_t cbFirst, cbSecond;
    } s_aBad[] = {{0, 1, 1}, {-1, 1, 1}, {1025, 1, 1}, {2, 0x7fffffff, 1}, {2, 0x80000000u, 0x80000000u},
                  {2, 0xffffffffu, 2}};
    for (i = 0; i < (int)(sizeof(s_aBad) / sizeof(s_aBad[0])); i++) {
        /* Both vectors share one small buffer, whatever length they claim; this works only because
           the calls refuse before they touch the data. */
        s_aVecs[0].iov_base = s_ab;
        s_aVecs[0].iov_len = s_aBad[i].cbFirst;
        s_aVecs[1].iov_base = s_ab;
        s_aVecs[1].iov_len = s_aBad[i].cbSecond;
        errno = 0;
        CHECK_EQ(writev(fd, s_aVecs, s_aBad[i].cVecs), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(readv(fd, s_aVecs, s_aBad[i].cVecs), -1);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_EQ(filelength(fd), 8);
    /* 1,024 vectors of a byte each. */
    for (i = 0; i < 1024; i++) {
        s_ab[i] = (char)('a' + i % 26);
        s_aVecs[i].iov_base = &s_ab[i];
        s_aVecs[i].iov_len = 1;
    }
    /* The position is still 8, where the first readv ended, so these bytes follow the old ones. */
    CHECK_EQ(writev(fd, s_aVecs, 1024), 1024);
    CHECK_EQ(lseek(fd, 8, SEEK_SET), 8);
    CHECK_EQ(read(fd, ab, 4), 4);
    CHECK_MEM(ab, "abcd", 4);
    close(fd);
}

static void at_offsets(void)
{
    char ab[8];
    int fd = open("J:/rw-at", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644), afd[2];
    CHECK_EQ(write(fd, "0123456789", 10), 10);
    /* The first read at an offset ends at 10 and the write at 3, so a position that moved with
       either would no longer be 4. */
    CHECK_EQ(lseek(fd, 4, SEEK_SET), 4);
    CHECK_EQ(pread(fd, ab, 3, 7), 3);
    CHECK_MEM(ab, "789", 3);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 4);
    CHECK_EQ(pwrite(fd, "xy", 2, 1), 2);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 4);
    CHECK_EQ(pread(fd, ab, 8, 20), 0);
    CHECK_EQ(pread(fd, ab, 4, 0), 4);
    CHECK_MEM(ab, "0xy3", 4);
    errno = 0;
    CHECK_EQ(pread(fd, ab, 4, -1), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 4);
    CHECK_EQ(pipe(afd), 0);
    errno = 0;
    CHECK_EQ(pread(afd[0], ab, 1, 0), -1);
    CHECK_EQ(errno, ESPIPE);
    close(afd[0]);
    close(afd[1]);
    close(fd);
}

/* A transfer at an offset does what seeking there, the read or write and seeking back do, in every
   mode of a descriptor: text reads are translated (a CR at the end held back and dropped), append
   mode writes at the end; refusals leave the position. */
static void at_offsets_modes(void)
{
    /* Each row starts with the 7 bytes a, CR, LF, b, c, CR, LF. The text read of 3 at offset 1
       takes CR, LF, b and returns 2; that of 2 at offset 4 takes c and CR and returns 1. The text
       write at offset 1 puts q, CR, LF over bytes 1 to 3 but returns 2, the caller's count. */
    static const struct {
        int fFlags;
        int fWrite;
        off_t off;
        size_t cb;
        long lrc;
        int iErr;
        /* A refused write expects the file unchanged. The refused read has nothing to compare, so
           its null pointer is not used. */
        const char *pszFile;    /* after the step; the data read otherwise */
    } s_aCases[] = {
        {O_RDWR | O_TEXT, 0, 0, 7, 5, 0, "a\nbc\n"},
        {O_RDWR | O_TEXT, 0, 1, 3, 2, 0, "\nb"},
        {O_RDWR | O_TEXT, 0, 4, 2, 1, 0, "c"},
        {O_RDWR | O_TEXT, 1, 1, 2, 2, 0, "aq\r\nc\r\n"},
        {O_RDWR | O_BINARY | O_APPEND, 1, 1, 2, 2, 0, "a\r\nbc\r\nq\n"},
        {O_RDWR | O_BINARY, 1, 1, 0, 0, 0, "a\r\nbc\r\n"},
        {O_RDONLY | O_BINARY, 1, 1, 2, -1, EBADF, "a\r\nbc\r\n"},
        {O_WRONLY | O_BINARY, 0, 1, 2, -1, EBADF, 0},
        {O_RDWR | O_BINARY, 0, 1, 0, 0, 0, ""},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char ab[16];
        int fd = open("J:/rw-modes", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
        CHECK_EQ(write(fd, "a\r\nbc\r\n", 7), 7);
        close(fd);
        fd = open("J:/rw-modes", s_aCases[i].fFlags);
        /* No row starts at 3 and no successful transfer ends there, so a missing seek back is
           noticed. */
        CHECK_EQ(lseek(fd, 3, SEEK_SET), 3);
        errno = 0;
        if (s_aCases[i].fWrite)
            CHECK_EQ(pwrite(fd, "q\n", s_aCases[i].cb, s_aCases[i].off), s_aCases[i].lrc);
        else
            CHECK_EQ(pread(fd, ab, s_aCases[i].cb, s_aCases[i].off), s_aCases[i].lrc);
        CHECK_EQ(errno, s_aCases[i].iErr);
        CHECK_EQ(lseek(fd, 0, SEEK_CUR), 3);
        if (!s_aCases[i].fWrite && s_aCases[i].lrc > 0)
            CHECK_MEM(ab, s_aCases[i].pszFile, (size_t)s_aCases[i].lrc);
        close(fd);
        if (s_aCases[i].fWrite) {
            fd = open("J:/rw-modes", O_RDONLY | O_BINARY);
            CHECK_EQ(read(fd, ab, sizeof(ab)), (long)strlen(s_aCases[i].pszFile));
            CHECK_MEM(ab, s_aCases[i].pszFile, strlen(s_aCases[i].pszFile));
            close(fd);
        }
    }
    /* A closed descriptor, and a null buffer. */
    {
        char ab[4];
        int fd = open("J:/rw-modes", O_RDWR | O_BINARY);
        errno = 0;
        CHECK_EQ(pread(fd, 0, 2, 0), -1);
        CHECK_EQ(errno, EFAULT);
        errno = 0;
        CHECK_EQ(pwrite(fd, 0, 2, 0), -1);
        CHECK_EQ(errno, EFAULT);
        close(fd);
        errno = 0;
        CHECK_EQ(pread(fd, ab, 2, 0), -1);
        CHECK_EQ(errno, EBADF);
        errno = 0;
        CHECK_EQ(pwrite(fd, ab, 2, 0), -1);
        CHECK_EQ(errno, EBADF);
    }
}

/* Transfers at an offset in two threads while a third reads on and asks the position: each gets the
   words at its own offsets, none moves the position of the reader. */
#define AT_WORDS 16384
#define AT_CALLS 20000
static int g_fdShared;
static volatile unsigned g_cAtBad, g_cAtDone;

/* Word k of the file holds the value k, and a write stores the same k at offset k * 4, so the
   contents stay the same throughout. A read can therefore be checked at any moment: another value
   means that it took place at a wrong offset. Even calls read, odd ones write. */
static void APIENTRY at_offsets_thread(ULONG iThread)
{
    unsigned long ul = iThread * 7919 + 1;
    int i;
    for (i = 0; i < AT_CALLS; i++) {
        unsigned u, k;
        ul = ul * 1103515245UL + 12345UL;
        k = (unsigned)(ul >> 8) % AT_WORDS;
        if ((i & 1) ? pwrite(g_fdShared, &k, 4, (off_t)k * 4) != 4
                    : pread(g_fdShared, &u, 4, (off_t)k * 4) != 4 || u != k)
            __atomic_add_fetch(&g_cAtBad, 1, __ATOMIC_RELAXED);
    }
    /* The release pairs with the acquire load in the reader's loop, which ends when both threads
       have counted themselves here. */
    __atomic_add_fetch(&g_cAtDone, 1, __ATOMIC_RELEASE);
}

static void at_offsets_threads(void)
{
    static unsigned s_au[AT_WORDS];
    TID atid[2];
    unsigned cBad = 0, k = 0, u, i;
    g_fdShared = open("J:/rw-threads", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    for (i = 0; i < AT_WORDS; i++)
        s_au[i] = i;
    CHECK_EQ(write(g_fdShared, s_au, sizeof(s_au)), (long)sizeof(s_au));
    CHECK_EQ(lseek(g_fdShared, 0, SEEK_SET), 0);
    for (i = 0; i < 2; i++)
        CHECK_EQ(DosCreateThread(&atid[i], at_offsets_thread, i, 0, 65536), NO_ERROR);
    while (__atomic_load_n(&g_cAtDone, __ATOMIC_ACQUIRE) < 2) {
        if (read(g_fdShared, &u, 4) != 4 || u != k)
            cBad++;
        /* After 16,384 words the position is 65,536, the end of the file, and without the seek to
           0 the next read would return nothing. Otherwise the position must be k * 4, for example
           4 after the first word. */
        if (++k == AT_WORDS) {
            k = 0;
            if (lseek(g_fdShared, 0, SEEK_SET) != 0)
                cBad++;
        } else if (lseek(g_fdShared, 0, SEEK_CUR) != (off_t)k * 4)
            cBad++;
    }
    /* A thread counts itself done shortly before it ends, so both are joined before the descriptor
       they share is closed. */
    for (i = 0; i < 2; i++)
        CHECK_EQ(test_join(atid[i]), NO_ERROR);
    CHECK_EQ(cBad, 0);
    CHECK_EQ(g_cAtBad, 0);
    close(g_fdShared);
}

static int g_cSigPipe;
static void on_sigpipe(int iSig)
{
    (void)iSig;
    g_cSigPipe++;
}

/* With the reading end closed a write must both fail with EPIPE and raise SIGPIPE. The count
   reaches 2 without a second call of signal, so the handler has to stay installed; ignoring the
   signal stops the count but not the EPIPE. */
static void broken_pipes(void)
{
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    close(afd[0]);
    signal(SIGPIPE, on_sigpipe);
    errno = 0;
    CHECK_EQ(write(afd[1], "abc", 3), -1);
    CHECK_EQ(errno, EPIPE);
    CHECK_EQ(g_cSigPipe, 1);
    CHECK_EQ(write(afd[1], "a\nb", 3), -1);     /* through the text writer */
    CHECK_EQ(errno, EPIPE);
    CHECK_EQ(g_cSigPipe, 2);
    signal(SIGPIPE, SIG_IGN);
    CHECK_EQ(write(afd[1], "abc", 3), -1);
    CHECK_EQ(errno, EPIPE);
    CHECK_EQ(g_cSigPipe, 2);
    signal(SIGPIPE, SIG_DFL);
    close(afd[1]);
    /* The other end's end of data. */
    CHECK_EQ(pipe(afd), 0);
    close(afd[1]);
    /* The descriptor array doubles as the buffer, which works because no byte arrives: afd[0]
       stays intact for the close. */
    CHECK_EQ(read(afd[0], afd, 1), 0);
    close(afd[0]);
}

/* Another process grows the file between two appends. */
static int child_grow(void)
{
    int fd = open("J:/rw-append", O_WRONLY | O_BINARY);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 1);
    CHECK_EQ(write(fd, "bbb", 3), 3);
    close(fd);
    return test_done();
}

/* The parent's position is 1 when the child makes the file 4 bytes long. The second append must
   find the new end and give abbbc; at the old position the c would give acbb. */
static void appends(void)
{
    RESULTCODES res;
    PID pid;
    char ab[8];
    int fd = open("J:/rw-append", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_BINARY, 0644);
    CHECK_EQ(write(fd, "a", 1), 1);
    CHECK_EQ(spawn_self("grow", 0, 0, &res, &pid), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(write(fd, "c", 1), 1);
    close(fd);
    fd = open("J:/rw-append", O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 5);
    CHECK_MEM(ab, "abbbc", 5);
    close(fd);
}

static void raw_and_access(void)
{
    char ab[8];
    int fd = open("J:/rw-raw", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644), fdR, fdW;
    /* The descriptor is in text mode, yet the raw call adds no CR to the LF. With one added, the
       raw read would return 4 bytes instead of 3. */
    CHECK_EQ(__write(fd, "a\nb", 3), 3);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(__read(fd, ab, sizeof(ab)), 3);
    CHECK_MEM(ab, "a\nb", 3);
    close(fd);
    fdR = open("J:/rw-raw", O_RDONLY);
    fdW = open("J:/rw-raw", O_WRONLY);
    errno = 0;
    CHECK_EQ(write(fdR, "x", 1), -1);
    CHECK_EQ(errno, EBADF);
    errno = 0;
    CHECK_EQ(read(fdW, ab, 1), -1);
    CHECK_EQ(errno, EBADF);
    errno = 0;
    CHECK_EQ(__read(fdW, ab, 1), -1);
    CHECK_EQ(errno, EBADF);
    close(fdR);
    close(fdW);
    errno = 0;
    CHECK_EQ(write(fdR, "x", 1), -1);
    CHECK_EQ(errno, EBADF);
}

/* _crlf converts in place and returns 1 when a CR at the end is held back, as its LF may still
   follow. Of two CRs the first stays, having no LF after it, and the last is taken off: length 1,
   result 1. In CR, CR, LF only the second CR goes, and the result is 0. */
static void crlf(void)
{
    static const struct {
        const char *pszIn;
        const char *pszOut;
        int fHeldBack;
    } s_aCases[] = {
        {"", "", 0},           {"abc", "abc", 0},       {"a\r\nb", "a\nb", 0}, {"a\r", "a", 1},
        {"\r\r", "\r", 1},     {"\r\r\n", "\r\n", 0},   {"\n\r\n\r\n", "\n\n\n", 0},
        {"x\ry\r\n\r", "x\ry\n", 1},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char ab[16];
        /* 99 is no expected length, so a call that leaves it unset is noticed even for the empty
           string. */
        size_t cbNew = 99, cb = strlen(s_aCases[i].pszIn);
        memcpy(ab, s_aCases[i].pszIn, cb + 1);
        CHECK_EQ(_crlf(ab, cb, &cbNew), s_aCases[i].fHeldBack);
        CHECK_EQ(cbNew, strlen(s_aCases[i].pszOut));
        CHECK_MEM(ab, s_aCases[i].pszOut, cbNew);
    }
}

static void program_headers(void)
{
    char szExe[260], ab[4];
    PTIB ptib;
    PPIB ppib;
    int fd;
    DosGetInfoBlocks(&ptib, &ppib);
    DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe);
    fd = open(szExe, O_RDONLY | O_BINARY);
    CHECK_EQ(_seek_hdr(fd), 0);
    /* The running program is the sample: its ELF header starts at 4096, behind a DOS header. */
    CHECK_EQ(tell(fd), 4096);
    CHECK_EQ(read(fd, ab, 4), 4);
    /* Split in two because E is a hexadecimal digit and would be read as part of the escape. */
    CHECK_MEM(ab, "\x7f" "ELF", 4);
    close(fd);
    /* No DOS header: the position stays. */
    fd = open("J:/rw-hdr", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK_EQ(write(fd, "plain text, no header", 21), 21);
    CHECK_EQ(lseek(fd, 3, SEEK_SET), 3);
    CHECK_EQ(_seek_hdr(fd), 0);
    CHECK_EQ(tell(fd), 3);
    /* A DOS header without the bound-image record, and one too short: -1, the position back. */
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(write(fd, "MZxxxxxx\x01\x00 no record here, none at all", 40), 40);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    errno = 0;
    CHECK_EQ(_seek_hdr(fd), -1);
    CHECK_EQ(errno, ENOEXEC);
    CHECK_EQ(tell(fd), 0);
    CHECK_EQ(ftruncate(fd, 5), 0);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(_seek_hdr(fd), -1);
    CHECK_EQ(tell(fd), 0);
    close(fd);
}

/* The knob loads 0x0c7f inside DosRead and DosWrite and the transfers at an offset. */
static void fpu_knob(void)
{
    /* Differs from the word the knob loads, so a transfer that does not restore the caller's word
       is caught. */
    unsigned short cwMine = 0x027f;
    char ab[4];
    int fd = open("J:/rw-fpu", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644);
    __asm__ __volatile__("fldcw %0" : : "m"(cwMine));
    CHECK_EQ(write(fd, "a\nb", 3), 3);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(write(fd, "cd", 2), 2);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    /* The file holds a, CR, LF, b, c, d. The read takes four bytes and drops the CR, which leaves
       3. */
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(__read(fd, ab, 1), 1);
    CHECK_EQ(fpu_cw(), cwMine);
    close(fd);
    fd = open("J:/rw-fpu", O_RDWR | O_BINARY);
    CHECK_EQ(pwrite(fd, "x", 1, 1), 1);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(pread(fd, ab, 2, 0), 2);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_MEM(ab, "ax", 2);
    close(fd);
}

/* The strict knob makes character devices refuse buffers above 512 MB: the library copies them
   below the line. */
static void high_buffers(void)
{
    char *pb = 0;
    int fd = open("/dev/null", O_RDWR | O_BINARY);
    CHECK_EQ(DosAllocMem((PPVOID)&pb, 65536, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_ANY), NO_ERROR);
    /* 0x20000000 is 512 MB; with memory below it the writes would not show the copying, so the
       rest is left out. */
    if (!CHECK((unsigned long)pb >= 0x20000000))
        return;
    memset(pb, 'q', 65536);
    CHECK_EQ(write(fd, pb, 100), 100);          /* through the stack */
    CHECK_EQ(write(fd, pb, 60000), 60000);      /* through the low heap */
    /* The null device has no data, so nothing may be copied back: the buffer must keep its q at
       both ends of the 5,000 bytes asked for. */
    CHECK_EQ(read(fd, pb, 5000), 0);
    CHECK_EQ(pb[0], 'q');
    CHECK_EQ(pb[4999], 'q');
    /* A file takes high buffers as they are. */
    {
        int fdFile = open("J:/rw-high", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
        CHECK_EQ(write(fdFile, pb, 10), 10);
        close(fdFile);
    }
    close(fd);
    DosFreeMem(pb);
}

/* Null buffers and arrays get an error, never a fault. */
static void null_pointers(void)
{
    int fd = open("J:/rw-null", O_RDWR | O_CREAT | O_TEXT, 0644), i;
    for (i = 0; i < 8; i++) {
        long lrc;
        errno = 0;
        switch (i) {
        case 0: lrc = (long)write(fd, 0, 5); break;
        case 1: lrc = (long)read(fd, 0, 5); break;
        case 2: lrc = (long)writev(fd, 0, 1); break;
        case 3: lrc = (long)readv(fd, 0, 1); break;
        case 4: lrc = __write(fd, 0, 5); break;
        case 5: lrc = __read(fd, 0, 5); break;
        case 6: lrc = pipe(0); break;
        default: lrc = __findfirst("J:/*", 0, 0); break;
        }
        CHECK_EQ(lrc, -1);
        CHECK_EQ(errno, EFAULT);
    }
    /* With a length of 0 there is nothing to take from the buffer, and null must be accepted. */
    CHECK_EQ(write(fd, 0, 0), 0);
    close(fd);
}

int main(void)
{
    if (self_arg_is("grow"))
        return child_grow();
    /* The plain run includes neither knob's check, so its success says nothing about them. A
       process of its own also keeps the control word loaded here away from the other checks. */
    if (self_arg_is("fpu")) {
        fpu_knob();
        return test_done();
    }
    if (self_arg_is("high")) {
        high_buffers();
        return test_done();
    }
    vectors();
    at_offsets();
    at_offsets_modes();
    at_offsets_threads();
    broken_pipes();
    appends();
    raw_and_access();
    crlf();
    program_headers();
    null_pointers();
    return test_done();
}
