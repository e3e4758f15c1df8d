/* Reading and writing: scatter and gather with their limits, transfers at an offset, broken pipes
   and SIGPIPE, O_APPEND after another process grew the file, the raw calls, _crlf, _seek_hdr, and
   the layer's knobs: the x87 control word changed inside the services, buffers above 512 MB. */
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>
#include "io_test.h"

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
    CHECK_EQ(readv(fd, aVecs, 3), 8);
    CHECK_MEM(abA, "abc", 3);
    CHECK_MEM(abB, "de", 2);
    CHECK_MEM(abC, "fgh", 3);
    /* The counts and totals the calls refuse, before anything moves. */
    static const struct {
        int cVecs;
        size_t cbFirst, cbSecond;
    } s_aBad[] = {{0, 1, 1}, {-1, 1, 1}, {1025, 1, 1}, {2, 0x7fffffff, 1}, {2, 0x80000000u, 0x80000000u},
                  {2, 0xffffffffu, 2}};
    for (i = 0; i < (int)(sizeof(s_aBad) / sizeof(s_aBad[0])); i++) {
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

static int g_cSigPipe;
static void on_sigpipe(int iSig)
{
    (void)iSig;
    g_cSigPipe++;
}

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
    CHECK_EQ(tell(fd), 4096);
    CHECK_EQ(read(fd, ab, 4), 4);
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

/* The knob loads 0x0c7f inside DosRead and DosWrite. */
static void fpu_knob(void)
{
    unsigned short cwMine = 0x027f;
    char ab[4];
    int fd = open("J:/rw-fpu", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644);
    __asm__ __volatile__("fldcw %0" : : "m"(cwMine));
    CHECK_EQ(write(fd, "a\nb", 3), 3);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(write(fd, "cd", 2), 2);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3);
    CHECK_EQ(fpu_cw(), cwMine);
    CHECK_EQ(__read(fd, ab, 1), 1);
    CHECK_EQ(fpu_cw(), cwMine);
    close(fd);
}

/* The strict knob makes character devices refuse buffers above 512 MB: the library copies them
   below the line. */
static void high_buffers(void)
{
    char *pb = 0;
    int fd = open("/dev/null", O_RDWR | O_BINARY);
    CHECK_EQ(DosAllocMem((PPVOID)&pb, 65536, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_ANY), NO_ERROR);
    if (!CHECK((unsigned long)pb >= 0x20000000))
        return;
    memset(pb, 'q', 65536);
    CHECK_EQ(write(fd, pb, 100), 100);          /* through the stack */
    CHECK_EQ(write(fd, pb, 60000), 60000);      /* through the low heap */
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
    CHECK_EQ(write(fd, 0, 0), 0);
    close(fd);
}

int main(void)
{
    if (self_arg_is("grow"))
        return child_grow();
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
    broken_pipes();
    appends();
    raw_and_access();
    crlf();
    program_headers();
    null_pointers();
    return test_done();
}
