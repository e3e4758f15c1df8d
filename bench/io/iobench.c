/* Descriptor reading and writing: a file of 256 MB in 1 MB blocks and of 1 MB in 1-byte calls,
   binary and in text mode; transfers at an offset of 1 byte and of 4 KB within a cached 1 MB file.  The host's build converts the same text itself (LF to CR LF on
   writing, CR LF to LF on reading) around plain reads and writes.
     iobench DIR */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include "../bench.h"

#ifndef O_BINARY
#define O_BINARY 0
#define O_TEXT 0
#define HOST_CONVERTS 1
#else
#define HOST_CONVERTS 0
#endif

#define MB (1024 * 1024)
#define BLOCKS 256

static char g_abData[MB];           /* lines of 63 characters and an LF */
static char g_abBuf[2 * MB + 16];
static char g_szBin[600], g_szText[600];

static int open_for(const char *pszPath, int fWrite, int fText)
{
    int fMode = fText ? O_TEXT : O_BINARY;
    return fWrite ? open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | fMode, 0644) : open(pszPath, O_RDONLY | fMode);
}

/* LF to CR LF into g_abBuf: its length. */
static size_t to_crlf(const char *pch, size_t cb)
{
    size_t i, o = 0;
    for (i = 0; i < cb; i++) {
        if (pch[i] == '\n')
            g_abBuf[o++] = '\r';
        g_abBuf[o++] = pch[i];
    }
    return o;
}

/* CR LF to LF in place, a CR at the end held back in *pfCR for the next block. */
static size_t from_crlf(char *pch, size_t cb, int *pfCR)
{
    size_t i, o = 0;
    if (*pfCR) {
        if (!cb || pch[0] != '\n')
            ; /* the held CR stands alone: the host's side never meets one here */
        *pfCR = 0;
    }
    for (i = 0; i < cb; i++) {
        if (pch[i] == '\r') {
            if (i + 1 == cb) {
                *pfCR = 1;
                break;
            }
            if (pch[i + 1] == '\n')
                continue;
        }
        pch[o++] = pch[i];
    }
    return o;
}

static void blocks_write(const char *pszCase, const char *pszPath, int fText)
{
    double t0 = bench_now_ns();
    int fd = open_for(pszPath, 1, fText), i;
    for (i = 0; i < BLOCKS; i++) {
        if (HOST_CONVERTS && fText) {
            size_t cb = to_crlf(g_abData, MB);
            if (write(fd, g_abBuf, cb) != (long)cb)
                exit(1);
        } else if (write(fd, g_abData, MB) != MB)
            exit(1);
    }
    close(fd);
    bench_report(pszCase, bench_now_ns() - t0);
}

static void blocks_read(const char *pszCase, const char *pszPath, int fText)
{
    double t0 = bench_now_ns();
    int fd = open_for(pszPath, 0, fText), fCR = 0;
    long cb, cbAll = 0;
    while ((cb = (long)read(fd, g_abBuf, MB)) > 0)
        cbAll += HOST_CONVERTS && fText ? (long)from_crlf(g_abBuf, (size_t)cb, &fCR) : cb;
    close(fd);
    if (cbAll != (long)BLOCKS * MB)
        exit(2);
    bench_report(pszCase, bench_now_ns() - t0);
}

static void bytes_write(const char *pszCase, const char *pszPath, int fText)
{
    double t0 = bench_now_ns();
    int fd = open_for(pszPath, 1, fText), i;
    for (i = 0; i < MB; i++) {
        if (HOST_CONVERTS && fText && g_abData[i] == '\n') {
            if (write(fd, "\r\n", 2) != 2)
                exit(3);
        } else if (write(fd, &g_abData[i], 1) != 1)
            exit(3);
    }
    close(fd);
    bench_report(pszCase, bench_now_ns() - t0);
}

static void bytes_read(const char *pszCase, const char *pszPath, int fText)
{
    double t0 = bench_now_ns();
    int fd = open_for(pszPath, 0, fText), iHeld = -1;
    long cbAll = 0;
    char ch;
    for (;;) {
        if (HOST_CONVERTS && fText) {
            if (iHeld >= 0)
                ch = (char)iHeld, iHeld = -1;
            else if (read(fd, &ch, 1) != 1)
                break;
            if (ch == '\r') {
                char chNext;
                if (read(fd, &chNext, 1) == 1) {
                    if (chNext == '\n')
                        ch = '\n';
                    else
                        iHeld = (unsigned char)chNext;
                }
            }
        } else if (read(fd, &ch, 1) != 1)
            break;
        cbAll++;
    }
    close(fd);
    if (cbAll != MB)
        exit(4);
    bench_report(pszCase, bench_now_ns() - t0);
}

/* cCalls transfers of cb bytes at offsets stepping through the first MB of the file. */
static void at_offsets(const char *pszCase, const char *pszPath, int fWrite, size_t cb, long cCalls)
{
    int fd = open(pszPath, (fWrite ? O_RDWR : O_RDONLY) | O_BINARY);
    long i;
    double t0 = bench_now_ns();
    for (i = 0; i < cCalls; i++) {
        off_t off = (off_t)((unsigned long)i * 4099 % (MB - cb + 1));
        ssize_t cbDone = fWrite ? pwrite(fd, g_abData + off, cb, off) : pread(fd, g_abBuf, cb, off);
        if (cbDone != (ssize_t)cb)
            exit(5);
    }
    bench_report(pszCase, bench_now_ns() - t0);
    close(fd);
}

int main(int argc, char **argv)
{
    int i;
    if (argc < 2)
        return 9;
    for (i = 0; i < MB; i++)
        g_abData[i] = (i % 64) == 63 ? '\n' : (char)('a' + i % 26);
    strcpy(g_szBin, argv[1]);
    strcat(g_szBin, "/bin");
    strcpy(g_szText, argv[1]);
    strcat(g_szText, "/text");
    blocks_write("write_1MB_binary", g_szBin, 0);
    blocks_read("read_1MB_binary", g_szBin, 0);
    blocks_write("write_1MB_text", g_szText, 1);
    blocks_read("read_1MB_text", g_szText, 1);
    bytes_write("write_1B_binary", g_szBin, 0);
    bytes_read("read_1B_binary", g_szBin, 0);
    at_offsets("pread_1B", g_szBin, 0, 1, MB);
    at_offsets("pread_4KB", g_szBin, 0, 4096, MB / 4);
    at_offsets("pwrite_4KB", g_szBin, 1, 4096, MB / 4);
    bytes_write("write_1B_text", g_szText, 1);
    bytes_read("read_1B_text", g_szText, 1);
    unlink(g_szBin);
    unlink(g_szText);
    return 0;
}
