/*
 * Buffering: the directions of a stream, fflush of reading and writing
 * streams, setvbuf and its family, the writes the layer sees for a line
 * buffered "abc\n" and for the buffer lent to an unbuffered stream, append
 * streams, and the layer's fault knobs (short writes, an interrupted read,
 * a failing open) through the stream paths.
 */
#include "stdio_test.h"

/* The stack buffer lent to an unbuffered stream for one call. */
int _tmpbuf1(FILE *pStream, char *pchBuf);
int _endbuf1(FILE *pStream);

static void check_directions(void)
{
    FILE *pf = fopen("buffer_dir.txt", "w");
    errno = 0;
    CHECK_EQ(getc(pf), EOF);
    CHECK(ferror(pf));
    CHECK_EQ(errno, EACCES);
    fclose(pf);
    pf = fopen("buffer_dir.txt", "r");
    errno = 0;
    CHECK_EQ(putc('x', pf), EOF);
    CHECK(ferror(pf));
    CHECK_EQ(errno, EACCES);
    errno = 0;
    CHECK_EQ(fwrite("ab", 1, 2, pf), 0);
    CHECK_EQ(errno, EACCES);
    fclose(pf);

    /* An update stream turns from reading to writing by itself. */
    CHECK(write_file("buffer_dir.txt", "abcdef", 6));
    pf = fopen("buffer_dir.txt", "r+b");
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(fgetc(pf), 'b');
    CHECK_EQ(fputc('X', pf), 'X');
    CHECK_EQ(fgetc(pf), 'd');
    CHECK_EQ(fclose(pf), 0);
    char ach[16];
    CHECK_EQ(read_file("buffer_dir.txt", ach, sizeof(ach)), 6);
    CHECK_MEM(ach, "abXdef", 6);
    unlink("buffer_dir.txt");
}

/* fflush of a reading stream puts the descriptor where the reader stands;
   on a pipe it only drops what was read ahead. */
static void check_fflush_read(void)
{
    CHECK(write_file("buffer_rd.txt", "0123456789", 10));
    FILE *pf = fopen("buffer_rd.txt", "rb");
    CHECK_EQ(fgetc(pf), '0');
    CHECK_EQ(fgetc(pf), '1');
    CHECK_EQ(tell(fileno(pf)), 10);
    CHECK_EQ(fflush(pf), 0);
    CHECK_EQ(tell(fileno(pf)), 2);
    CHECK_EQ(fgetc(pf), '2');
    fclose(pf);
    unlink("buffer_rd.txt");

    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(write(afd[1], "abcdef", 6), 6);
    close(afd[1]);
    pf = fdopen(afd[0], "rb");
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(fflush(pf), 0);
    CHECK_EQ(fgetc(pf), EOF);           /* "bcdef" was read ahead and dropped */
    CHECK(feof(pf));
    fclose(pf);
}

/* fflush(NULL) reports a failing stream and still writes out the others. */
static void check_fflush_all(void)
{
    FILE *pfGood = fopen("buffer_good.txt", "w");
    FILE *pfBad = fopen("buffer_bad.txt", "w");
    fputs("kept", pfGood);
    fputs("lost", pfBad);
    int fdBad = fileno(pfBad);
    close(fdBad);
    CHECK_EQ(fflush(NULL), EOF);
    char ach[16];
    CHECK_EQ(read_file("buffer_good.txt", ach, sizeof(ach)), 4);
    CHECK(ferror(pfBad));
    fclose(pfGood);
    fclose(pfBad);
    unlink("buffer_good.txt");
    unlink("buffer_bad.txt");
}

static void check_setvbuf(void)
{
    static char s_achBig[0x400001];
    char achSmall[16];
    FILE *pf = fopen("buffer_vbuf.txt", "w");
    CHECK_EQ(setvbuf(pf, NULL, _IOFBF, 0), 0);
    CHECK_EQ(__fbufsize(pf), 8192);
    CHECK_EQ(pf->_flags & _SF_BUFMASK, _SF_BUFLIB);
    CHECK_EQ(setvbuf(pf, s_achBig, _IOFBF, sizeof(s_achBig)), 0);
    CHECK(pf->_buffer != s_achBig);
    CHECK_EQ(__fbufsize(pf), 8192);
    CHECK_EQ(setvbuf(pf, s_achBig, _IOFBF, 0x400000), 0);
    CHECK(pf->_buffer == s_achBig && (pf->_flags & _SF_BUFMASK) == _SF_BUFUSER);
    unsigned fBefore = pf->_flags;
    CHECK_EQ(setvbuf(pf, NULL, 0x10, 0), -1);
    CHECK_EQ(pf->_flags, fBefore);
    CHECK_EQ(setvbuf(pf, achSmall, _IOLBF, sizeof(achSmall)), 0);
    CHECK(pf->_flags & _SF_LINEBUF);
    CHECK_EQ(setlinebuf(pf), 0);
    CHECK(pf->_flags & _SF_LINEBUF);
    CHECK_EQ(__fbufsize(pf), 8192);
    setbuf(pf, NULL);
    CHECK_EQ(__fbufsize(pf), 1);
    CHECK(pf->_flags & _SF_NOBUF);
    setbuffer(pf, achSmall, sizeof(achSmall));
    CHECK_EQ(__fbufsize(pf), sizeof(achSmall));
    fputs("pending", pf);
    CHECK_EQ(__fpending(pf), 7);
    fclose(pf);
    pf = fopen("buffer_vbuf.txt", "r");
    CHECK_EQ(fgetc(pf), 'p');
    CHECK_EQ(__fpending(pf), 0);
    fclose(pf);
    unlink("buffer_vbuf.txt");
}

/* A stream in append mode moves to the end of the file whenever a byte
   goes into its empty buffer. */
static void check_append(void)
{
    CHECK(write_file("buffer_app.txt", "12345", 5));
    FILE *pf = fopen("buffer_app.txt", "ab");
    int fd = open("buffer_app.txt", O_WRONLY | O_APPEND | O_BINARY);
    CHECK_EQ(write(fd, "678", 3), 3);
    fputc('x', pf);
    fputc('y', pf);
    CHECK_EQ(ftell(pf), 10);
    fflush(pf);
    CHECK_EQ(write(fd, "Z", 1), 1);
    fputc('w', pf);
    CHECK_EQ(ftell(pf), 12);
    close(fd);
    fclose(pf);
    char ach[16];
    CHECK_EQ(read_file("buffer_app.txt", ach, sizeof(ach)), 12);
    CHECK_MEM(ach, "12345678xyZw", 12);
    unlink("buffer_app.txt");
}

/* The writes the layer sees. */
static void check_write_shapes(void)
{
    long acb[64];
    FILE *pf = fopen("buffer_shape.txt", "wb");
    setvbuf(pf, NULL, _IOLBF, 0);
    int fd = fileno(pf);
    trace_reset();
    fputs("abc", pf);
    putc('\n', pf);
    CHECK_EQ(trace_writes(fd, acb, 64), 1);
    CHECK_EQ(acb[0], 4);                /* "abc" and the '\n' in one write */
    trace_reset();
    putc('\n', pf);
    CHECK_EQ(trace_writes(fd, acb, 64), 1);
    CHECK_EQ(acb[0], 1);
    trace_reset();
    CHECK_EQ(fwrite("a\nb", 1, 3, pf), 3);
    CHECK_EQ(trace_writes(fd, acb, 64), 1);
    CHECK_EQ(acb[0], 2);                /* "a\n" at once, "b" still in the buffer */
    CHECK_EQ(__fpending(pf), 1);
    fclose(pf);

    /* The buffer lent to an unbuffered stream: 8192 bytes in one write,
       then a write for each byte. */
    pf = fopen("buffer_shape.txt", "wb");
    setvbuf(pf, NULL, _IONBF, 0);
    fd = fileno(pf);
    char achLent[8192] __attribute__((aligned(16)));
    trace_reset();
    _tmpbuf1(pf, achLent);
    for (int i = 0; i < 8192 + 3; i++)
        putc('a' + i % 26, pf);
    CHECK_EQ(_endbuf1(pf), 0);
    CHECK_EQ(trace_writes(fd, acb, 64), 4);
    CHECK_EQ(acb[0], 8192);
    CHECK(acb[1] == 1 && acb[2] == 1 && acb[3] == 1);
    CHECK(pf->_buffer == &pf->_char_buf && pf->_buf_size == 1 && (pf->_flags & _SF_BUFMASK) == _SF_BUFCHAR);
    fclose(pf);

    /* puts on an unbuffered stream: the line and its '\n' in one write. */
    int fdSaved = dup(1);
    fd = open("buffer_puts.txt", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    dup2(fd, 1);
    close(fd);
    setvbuf(stdout, NULL, _IONBF, 0);
    trace_reset();
    CHECK_EQ(puts("one line"), 10);
    CHECK_EQ(puts(""), 10);
    CHECK_EQ(trace_writes(1, acb, 64), 2);
    CHECK(acb[0] == 9 && acb[1] == 1);
    dup2(fdSaved, 1);
    close(fdSaved);
    char ach[16];
    CHECK_EQ(read_file("buffer_puts.txt", ach, sizeof(ach)), 10);
    CHECK_MEM(ach, "one line\n\n", 10);
    unlink("buffer_puts.txt");
    unlink("buffer_shape.txt");
}

/* ---- The fault knobs, each in a child run with its knob ------------------------- */

/* Writes of at most 3 bytes: every path writes the rest again. */
static void child_short_write(void)
{
    static char s_ach[40000];
    FILE *pf = fopen("buffer_short.txt", "wb");
    for (int i = 0; i < 10000; i++)
        putc('0' + i % 10, pf);
    CHECK_EQ(fwrite("0123456789", 1, 10, pf), 10);
    for (int i = 0; i < 1000; i++)
        fwrite("abcdefghijklmnopqrstuvwxyz", 1, 26, pf);
    CHECK(!ferror(pf));
    CHECK_EQ(fclose(pf), 0);
    pf = fopen("buffer_short.txt", "ab");
    setvbuf(pf, NULL, _IOLBF, 0);
    CHECK_EQ(fputs("line\n", pf), 0);
    CHECK(!ferror(pf));
    CHECK_EQ(fclose(pf), 0);
    long cb = read_file("buffer_short.txt", s_ach, sizeof(s_ach));
    unlink("buffer_short.txt");
    CHECK_EQ(cb, 10000 + 10 + 26000 + 5);
    int cWrong = 0;
    for (int i = 0; i < 10010; i++)
        cWrong += s_ach[i] != '0' + i % 10;
    CHECK_EQ(cWrong, 0);
    CHECK_MEM(s_ach + 10010, "abcdefghijklmnopqrstuvwxyz", 26);
    CHECK_MEM(s_ach + 36010, "line\n", 5);
}

/* The first read is interrupted: the stream reads again (errno keeps the
   interruption, which shows that it happened). */
static void child_interrupted_read(void)
{
    CHECK(write_file("buffer_intr.txt", "q", 1));
    FILE *pf = fopen("buffer_intr.txt", "rb");
    errno = 0;
    CHECK_EQ(fgetc(pf), 'q');
    CHECK_EQ(errno, EINTR);
    CHECK(!ferror(pf));
    fclose(pf);
    unlink("buffer_intr.txt");
}

/* One DosOpen of the process fails: the descriptor layer gets more handles
   and opens again, so every fopen works and no record is lost. */
static void child_failed_open(void)
{
    int cFree = stdin->__pSV->cFree;
    FILE *apf[30];
    for (int i = 0; i < 30; i++)
        CHECK((apf[i] = fopen("buffer_open.txt", "w")) != NULL);
    CHECK_EQ(stdin->__pSV->cFree, cFree - 30);
    for (int i = 0; i < 30; i++)
        if (apf[i])
            CHECK_EQ(fclose(apf[i]), 0);
    unlink("buffer_open.txt");
    CHECK_EQ(stdin->__pSV->cFree, cFree);
}

int main(int argc, char **argv)
{
    if (!enter_drive())
        return test_skip("no drive J:");
    if (argc > 1 && !strcmp(argv[1], "short-write")) {
        child_short_write();
        return test_done();
    }
    if (argc > 1 && !strcmp(argv[1], "interrupted-read")) {
        child_interrupted_read();
        return test_done();
    }
    if (argc > 1 && !strcmp(argv[1], "failed-open")) {
        child_failed_open();
        return test_done();
    }
    if (argc > 1)
        g_pszTrace = argv[1];
    check_directions();
    check_fflush_read();
    check_fflush_all();
    check_setvbuf();
    check_append();
    if (g_pszTrace)
        check_write_shapes();
    else
        CHECK(!"no trace of writes");
    return test_done();
}
