/* The text mode's cases: CR LF and a held-back CR at the ends of chunks, one-byte reads, the final
   Ctrl-Z of a file, the translated bit, what is left of them when the mode becomes binary; the
   writer's buffers, its short writes to pipes (the LF still due) and to files (the dangling CR taken
   back, the file cut only at its end), and the results of writes that move nothing.  A kind of the test's own scripts what a handle accepts. */
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "io_test.h"

/* ---- Files ------------------------------------------------------------------------ */

static int text_file(const char *pszPath, const char *pch, unsigned cb)
{
    int fd = open(pszPath, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    write(fd, pch, cb);
    close(fd);
    return open(pszPath, O_RDONLY | O_TEXT);
}

static void reads(void)
{
    static const struct {
        const char *pszName;
        const char *pchFile;
        unsigned cbFile;
        unsigned cbChunk;
        const char *pszExpect;      /* the reads' results: "|" between them */
        unsigned cTranslated;       /* reads that collapsed pairs */
    } s_aCases[] = {
        {"pair", "a\r\nb", 4, 100, "a\nb", 1},
        {"CR at a chunk's end", "ab\r\ncd", 6, 3, "ab|\nc|d", 1},
        {"lone CR at a chunk's end", "ab\rxcd", 6, 3, "ab|\rxc|d", 0},
        {"one byte, CR LF", "\r\nx", 3, 1, "\n|x", 1},
        {"one byte, lone CR", "\rx", 2, 1, "\r|x", 0},
        {"CR at the end", "a\r", 2, 100, "a|\r", 0},
        {"CR CR LF", "\r\r\n", 3, 100, "\r\n", 1},
        {"final Ctrl-Z", "abc\x1a", 4, 100, "abc", 0},
        {"Ctrl-Z alone", "\x1a", 1, 100, "", 0},
        {"Ctrl-Z inside", "a\x1a" "b", 3, 100, "a\x1a" "b", 0},
        {"Ctrl-Z after CR", "a\r\x1a", 3, 2, "a|\r", 0},
        {"Ctrl-Z, one byte", "ab\x1a", 3, 1, "a|b", 0},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char szGot[64], ab[128];
        unsigned off = 0, cTranslated = 0;
        int fd = text_file("J:/text-read", s_aCases[i].pchFile, s_aCases[i].cbFile), cb;
        while ((cb = (int)read(fd, ab, s_aCases[i].cbChunk)) > 0) {
            if (off)
                szGot[off++] = '|';
            memcpy(szGot + off, ab, (size_t)cb);
            off += (unsigned)cb;
            cTranslated += (__libc_FH(fd)->fFlags & F_TRANSLATED) != 0;
        }
        szGot[off] = '\0';
        if (!CHECK_EQ(cb, 0) | !CHECK_STR(szGot, s_aCases[i].pszExpect)
            | !CHECK_EQ(cTranslated, s_aCases[i].cTranslated) | !CHECK_EQ(eof(fd), 1)) {
            test_write("    in the case: ");
            test_write(s_aCases[i].pszName);
            test_write("\n");
        }
        close(fd);
    }
}

/* Switched to binary, a descriptor still gives what text reading left: the held-back CR first, nothing
   after the final Ctrl-Z until a seek (even when the file grew), and the next read clears the
   translated bit. */
static void binary_after_text(void)
{
    static const struct {
        const char *pchFile;
        unsigned cbFile;
        const char *pszText;        /* the text read's result */
        const char *pszBinary;      /* then the binary read's, after "de" was appended */
    } s_aCases[] = {
        {"a\r", 2, "a", "\rde"},
        {"abc\x1a", 4, "abc", ""},
        {"a\r\nb", 4, "a\nb", "de"},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char ab[16];
        int fd = text_file("J:/text-bin", s_aCases[i].pchFile, s_aCases[i].cbFile), fdAppend, cb;
        cb = (int)read(fd, ab, sizeof(ab));
        CHECK_EQ(cb, (int)strlen(s_aCases[i].pszText));
        CHECK_MEM(ab, s_aCases[i].pszText, strlen(s_aCases[i].pszText));
        fdAppend = open("J:/text-bin", O_WRONLY | O_APPEND | O_BINARY);
        CHECK_EQ(write(fdAppend, "de", 2), 2);
        close(fdAppend);
        CHECK_EQ(setmode(fd, O_BINARY), O_TEXT);
        cb = (int)read(fd, ab, sizeof(ab));
        if (cb == 1)
            cb += (int)read(fd, ab + 1, sizeof(ab) - 1);
        CHECK_EQ(cb, (int)strlen(s_aCases[i].pszBinary));
        CHECK_MEM(ab, s_aCases[i].pszBinary, strlen(s_aCases[i].pszBinary));
        CHECK_EQ(__libc_FH(fd)->fFlags & F_TRANSLATED, 0);
        close(fd);
    }
}

static void ctrlz_positions(void)
{
    char ab[8];
    int fd = text_file("J:/text-z", "abc\x1a", 4);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3);
    CHECK(__libc_FH(fd)->fFlags & F_CTRLZ);
    CHECK_EQ(eof(fd), 1);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 0);
    /* The caller's view is before the Ctrl-Z; a seek drops the state. */
    CHECK_EQ(tell(fd), 3);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 3);
    CHECK(!(__libc_FH(fd)->fFlags & F_CTRLZ));
    CHECK_EQ(eof(fd), 0);
    CHECK_EQ(lseek(fd, 1, SEEK_SET), 1);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 2);
    CHECK_MEM(ab, "bc", 2);
    close(fd);
    /* A held-back CR: tell is one less than the handle's position, a seek drops the byte. */
    fd = text_file("J:/text-cr", "ab\rz", 4);
    CHECK_EQ(read(fd, ab, 3), 2);
    CHECK_EQ(__libc_FH(fd)->iLookAhead, '\r');
    CHECK_EQ(tell(fd), 2);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 2);
    CHECK_EQ(__libc_FH(fd)->iLookAhead, -1);
    CHECK_EQ(read(fd, ab, 8), 2);
    CHECK_MEM(ab, "\rz", 2);
    close(fd);
    /* A Ctrl-Z that a pipe delivers is data. */
    {
        int afd[2];
        CHECK_EQ(pipe(afd), 0);
        CHECK_EQ(write(afd[1], "ab\x1a", 3), 3);
        close(afd[1]);
        CHECK_EQ(read(afd[0], ab, sizeof(ab)), 3);
        CHECK_EQ(read(afd[0], ab, sizeof(ab)), 0);
        close(afd[0]);
    }
}

static void file_writes(void)
{
    char ab[4100];
    int fd = open("J:/text-write", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644), i;
    CHECK_EQ(write(fd, "x\n", 2), 2);
    CHECK_EQ(write(fd, "", 0), 0);
    CHECK_EQ(write(fd, "yz", 2), 2);
    memset(ab, '\n', 2000);
    CHECK_EQ(write(fd, ab, 2000), 2000);
    close(fd);
    fd = open("J:/text-write", O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3 + 2 + 4000);
    CHECK_MEM(ab, "x\r\nyz", 5);
    for (i = 0; i < 2000 && ab[5 + 2 * i] == '\r' && ab[6 + 2 * i] == '\n'; i++)
        ;
    CHECK_EQ(i, 2000);
    close(fd);
}

/* ---- A kind whose handle accepts what the test says ------------------------------------ */
static unsigned g_acbAccept[8], g_cWrites, g_acbAsked[16];
static char g_achSent[8192];
static unsigned g_cbSent;

static int scriptWrite(FH *pFH, int fh, const void *pv, size_t cb, size_t *pcb)
{
    unsigned cbTake = g_cWrites < 8 && g_acbAccept[g_cWrites] != ~0u ? g_acbAccept[g_cWrites] : (unsigned)cb;
    (void)pFH, (void)fh;
    if (cbTake > cb)
        cbTake = (unsigned)cb;
    if (g_cWrites < 16)
        g_acbAsked[g_cWrites] = (unsigned)cb;
    g_cWrites++;
    memcpy(g_achSent + g_cbSent, pv, cbTake);
    g_cbSent += cbTake;
    *pcb = cbTake;
    return 0;
}

static const char *g_pchReadData;
static int scriptRead(FH *pFH, int fh, void *pv, size_t cb, size_t *pcb)
{
    size_t cch = strlen(g_pchReadData);
    (void)pFH, (void)fh;
    if (cb > cch)
        cb = cch;
    memcpy(pv, g_pchReadData, cb);
    g_pchReadData += cb;
    *pcb = cb;
    return 0;
}

static int scriptIOControl(FH *pFH, int fh, unsigned long ulReq, int iArg, int *prc)
{
    (void)pFH, (void)fh, (void)ulReq, (void)iArg;
    *prc = 0;
    return 0;
}

static const FHOPS g_ops = {2, 0, scriptRead, scriptWrite, 0, 0, scriptIOControl, 0, 0, 0, 0};

static void reset(const unsigned *pacb, unsigned c)
{
    unsigned i;
    for (i = 0; i < 8; i++)
        g_acbAccept[i] = i < c ? pacb[i] : ~0u;
    g_cWrites = 0;
    g_cbSent = 0;
}

static void stream_writes(void)
{
    int fh;
    FH *pFH;
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR | O_TEXT, sizeof(FH), &g_ops, &pFH, &fh), 0);

    /* 2,000 LFs: buffers of at most 1,024 bytes, the whole count returned. */
    {
        char ab[2000];
        unsigned i, cbAll = 0;
        memset(ab, '\n', sizeof(ab));
        reset(0, 0);
        CHECK_EQ(write(fh, ab, sizeof(ab)), 2000);
        CHECK(g_cWrites >= 4 && g_cWrites <= 16);
        for (i = 0; i < g_cWrites && i < 16; i++) {
            CHECK(g_acbAsked[i] <= 1024);
            cbAll += g_acbAsked[i];
        }
        CHECK_EQ(cbAll, 4000);
    }
    /* Only the CR of a pair goes: the count without the LF; the retry sends the LF alone. */
    {
        static const unsigned s_acb[] = {3};
        reset(s_acb, 1);
        CHECK_EQ(write(fh, "ab\ncd", 5), 2);
        CHECK(pFH->fFlags & F_CRPENDING);
        CHECK_EQ(write(fh, "\ncd", 3), 3);
        CHECK(!(pFH->fFlags & F_CRPENDING));
        CHECK_EQ(g_cbSent, 6);
        CHECK_MEM(g_achSent, "ab\r\ncd", 6);
    }
    /* Pending, but the next data start with something else: the bit goes. */
    {
        static const unsigned s_acb[] = {1};
        reset(s_acb, 1);
        CHECK_EQ(write(fh, "\n", 1), -1);           /* only the CR: nothing of the data went */
        CHECK_EQ(errno, ENOSPC);
        CHECK(pFH->fFlags & F_CRPENDING);
        reset(0, 0);
        CHECK_EQ(write(fh, "q", 1), 1);
        CHECK(!(pFH->fFlags & F_CRPENDING));
        CHECK_MEM(g_achSent, "q", 1);
    }
    /* A short write in the middle of the data counts the CRs among what went. */
    {
        static const unsigned s_acb[] = {5};
        reset(s_acb, 1);
        CHECK_EQ(write(fh, "a\nb\nc\nd", 7), 3);    /* "a\r\nb\r" went: a, LF, b; the CR is pending */
        CHECK(pFH->fFlags & F_CRPENDING);
        reset(0, 0);
        CHECK_EQ(write(fh, "\nc", 2), 2);
        CHECK_MEM(g_achSent, "\nc", 2);
    }
    /* Nothing moved: EAGAIN when non-blocking, else ENOSPC; a leading Ctrl-Z on a device is 0. */
    {
        static const unsigned s_acb[] = {0, 0, 0, 0};
        int fhDev;
        FH *pDev;
        reset(s_acb, 4);
        errno = 0;
        CHECK_EQ(write(fh, "abc", 3), -1);
        CHECK_EQ(errno, ENOSPC);
        pFH->fFlags |= O_NONBLOCK;
        errno = 0;
        CHECK_EQ(write(fh, "abc", 3), -1);
        CHECK_EQ(errno, EAGAIN);
        CHECK_EQ(__libc_FHAllocate(-1, K_DEV | O_RDWR | O_BINARY, sizeof(FH), &g_ops, &pDev, &fhDev), 0);
        reset(s_acb, 4);
        CHECK_EQ(write(fhDev, "\x1a" "abc", 4), 0);
        errno = 0;
        CHECK_EQ(write(fhDev, "abc", 3), -1);
        CHECK_EQ(errno, ENOSPC);
        close(fhDev);
    }
    /* Terminal settings stop the translation of reads. */
    {
        char ab[8];
        g_pchReadData = "a\r\nb";
        CHECK_EQ(read(fh, ab, sizeof(ab)), 3);
        CHECK_EQ(ioctl(fh, 9, 0), 0);
        CHECK(pFH->fFlags & F_TERMIOS);
        g_pchReadData = "a\r\nb";
        CHECK_EQ(read(fh, ab, sizeof(ab)), 4);
        CHECK_MEM(ab, "a\r\nb", 4);
    }
    close(fh);
}

/* ---- The knobs: short writes to a file, an interrupted read -------------------------------- */
static void short_file_writes(void)
{
    char ab[16];
    int fd = open("J:/text-short", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644);
    /* The knob lets 3 bytes through: "ab\r" of "ab\r\n", at the end of the file: taken back. */
    CHECK_EQ(write(fd, "ab\n", 3), 2);
    CHECK_EQ(filelength(fd), 2);
    CHECK_EQ(tell(fd), 2);
    CHECK_EQ(write(fd, "\n", 1), 1);
    CHECK_EQ(filelength(fd), 4);
    close(fd);
    /* Inside the file: the position goes back, the data behind stay. */
    fd = open("J:/text-short", O_RDWR | O_TRUNC | O_BINARY);
    CHECK_EQ(write(fd, "012", 3), 3);
    CHECK_EQ(write(fd, "345", 3), 3);
    CHECK_EQ(write(fd, "678", 3), 3);
    CHECK_EQ(write(fd, "9", 1), 1);
    close(fd);
    fd = open("J:/text-short", O_RDWR | O_TEXT);
    CHECK_EQ(lseek(fd, 1, SEEK_SET), 1);
    CHECK_EQ(write(fd, "ab\n", 3), 2);              /* "ab\r" went over "123" */
    CHECK_EQ(tell(fd), 3);
    CHECK_EQ(filelength(fd), 10);
    close(fd);
    fd = open("J:/text-short", O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 10);
    CHECK_MEM(ab, "0ab\r456789", 10);
    close(fd);
}

/* The knob interrupts the first DosRead: the held-back CR delivered before it is not lost. */
static void interrupted_read(void)
{
    char ab[8];
    int fd = text_file("J:/text-intr", "a\rb", 3);
    /* As a read of "x\r" leaves it. */
    __libc_FH(fd)->iLookAhead = '\r';
    errno = 0;
    CHECK_EQ(read(fd, ab, sizeof(ab)), 1);      /* the DosRead behind the CR was interrupted */
    CHECK_EQ(ab[0], '\r');
    CHECK_EQ(errno, 0);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3);
    close(fd);
}

int main(void)
{
    if (self_arg_is("short")) {
        short_file_writes();
        return test_done();
    }
    if (self_arg_is("interrupt")) {
        interrupted_read();
        return test_done();
    }
    reads();
    binary_after_text();
    ctrlz_positions();
    file_writes();
    stream_writes();
    return test_done();
}
