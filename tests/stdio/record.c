/*
 * The stream record, the vector and the lock: the record's layout as
 * programs see it, the slots of the vector, the recursive lock between
 * threads (also when a second thread first shares a stream the program's
 * only thread was using), the fatal errors, the standard streams.
 */
#include <stddef.h>
#include "stdio_test.h"

static void check_layout(void)
{
    static const struct { const char *pszField; size_t off, offWant; } s_a[] = {
        {"__uVersion", offsetof(FILE, __uVersion), 0},  {"_ptr", offsetof(FILE, _ptr), 4},
        {"_buffer", offsetof(FILE, _buffer), 8},        {"_rcount", offsetof(FILE, _rcount), 12},
        {"_wcount", offsetof(FILE, _wcount), 16},       {"_handle", offsetof(FILE, _handle), 20},
        {"_flags", offsetof(FILE, _flags), 24},         {"_buf_size", offsetof(FILE, _buf_size), 28},
        {"_tmpidx", offsetof(FILE, _tmpidx), 32},       {"_pid", offsetof(FILE, _pid), 36},
        {"_char_buf", offsetof(FILE, _char_buf), 40},   {"_ungetc_count", offsetof(FILE, _ungetc_count), 41},
        {"_mbstate", offsetof(FILE, _mbstate), 42},     {"_flush", offsetof(FILE, _flush), 44},
        {"__u", offsetof(FILE, __u), 48},               {"hev", offsetof(FILE, __u.__fsem.hev), 48},
        {"Owner", offsetof(FILE, __u.__fsem.Owner), 56},{"__pSV", offsetof(FILE, __pSV), 64},
        {"sizeof", sizeof(FILE), 68},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (!CHECK_EQ(s_a[i].off, s_a[i].offWant))
            test_write(s_a[i].pszField), test_write("\n");
    CHECK_EQ(stdin->__uVersion, 0x06000044);
}

/* The standard streams as start-up left them; a child sees its standard
   output on the null device (a character device) as unbuffered, in a file
   as buffered. */
static void check_standard_streams(void)
{
    char sz[200];
    CHECK(stdin == __stdinp && stdout == __stdoutp && stderr == __stderrp);
    CHECK_EQ(stdin->_flags & 0xffffff, _SF_STD | _SF_OPEN | _SF_READ | _SF_BUFUSER);
    CHECK_EQ(stdin->_buf_size, 8192);
    CHECK_EQ(stderr->_flags & (_SF_STD | _SF_OPEN | _SF_WRITE | _SF_NOBUF),
             _SF_STD | _SF_OPEN | _SF_WRITE | _SF_NOBUF);
    CHECK(stdin->_handle == 0 && stdout->_handle == 1 && stderr->_handle == 2);

    int fdSaved = dup(1), fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    close(fd);
    CHECK_EQ(run_child("stdout-kind", sz, sizeof(sz)), 1);
    fd = open("record_stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    CHECK_EQ(run_child("stdout-kind", sz, sizeof(sz)), 0);
    dup2(fdSaved, 1);
    close(fdSaved);
}

/* Forty records are static (three of them the standard streams); the 41st
   stream takes a new chunk of 64, and the search for a free record starts
   at the newest chunk even when an older one has a free slot. */
static void check_vector(void)
{
    FILE *apf[38];
    struct streamvec *pFirst = stdin->__pSV;
    CHECK(pFirst == _streamvec_head);
    CHECK_EQ(pFirst->cFiles, 40);
    int cFree = pFirst->cFree;
    for (int i = 0; i < 37; i++)
        apf[i] = fopen("record_vector.txt", "w");
    CHECK_EQ(pFirst->cFree, cFree - 37);
    CHECK_EQ(pFirst->cFree, 0);
    apf[37] = fopen("record_vector.txt", "w");
    if (CHECK(apf[37] != NULL)) {
        struct streamvec *pNew = apf[37]->__pSV;
        CHECK(pNew != pFirst && pNew == _streamvec_tail && pFirst->pNext == pNew && pNew->pPrev == pFirst);
        CHECK(apf[37] == &pNew->aFiles[0]);
        CHECK_EQ(pNew->cFiles, 64);
        CHECK_EQ(pNew->cFree, 63);
        CHECK_EQ((unsigned long)pNew->aFiles % 16, 0);
    }
    CHECK_EQ(fclose(apf[10]), 0);
    CHECK_EQ(pFirst->cFree, 1);
    FILE *pf = fopen("record_vector.txt", "w");
    CHECK(pf && pf->__pSV == _streamvec_tail && pf != apf[10]);
    fclose(pf);
    for (int i = 0; i < 38; i++)
        if (i != 10)
            fclose(apf[i]);
    CHECK_EQ(pFirst->cFree, cFree);
    unlink("record_vector.txt");
}

/* ---- The lock between threads ------------------------------------------------ */
static FILE *g_pf;
static volatile int g_iResult;

static void tryFromOther(void *pv)
{
    g_iResult = ftrylockfile(g_pf);
    if (g_iResult == 0)
        funlockfile(g_pf);
}

static void check_recursion(void)
{
    g_pf = fopen("record_lock.txt", "w");
    flockfile(g_pf);
    flockfile(g_pf);
    CHECK_EQ(g_pf->_flags >> 24, 2);
    funlockfile(g_pf);
    wait_thread(start_thread(tryFromOther, NULL));
    CHECK_EQ(g_iResult, -1);            /* still held by this thread */
    CHECK_EQ(ftrylockfile(g_pf), 0);    /* the holder's try nests */
    CHECK_EQ(g_pf->_flags >> 24, 2);
    funlockfile(g_pf);
    funlockfile(g_pf);
    CHECK_EQ(g_pf->_flags >> 24, 0);
    wait_thread(start_thread(tryFromOther, NULL));
    CHECK_EQ(g_iResult, 0);
    fclose(g_pf);
    unlink("record_lock.txt");
}

/* Threads that hold the lock for 100 characters each time: the file is
   made of whole runs of 100. */
#define RUN_THREADS 6
#define RUN_ROUNDS 40

static void writeRuns(void *pv)
{
    int ch = (int)(long)pv;
    for (int r = 0; r < RUN_ROUNDS; r++) {
        flockfile(g_pf);
        for (int i = 0; i < 100; i++)
            fputc(ch, g_pf);
        funlockfile(g_pf);
        if (r % 8 == 0)
            DosSleep(0);
    }
}

static void check_runs(void)
{
    static char s_ach[RUN_THREADS * RUN_ROUNDS * 100 + 1];
    TID atid[RUN_THREADS];
    g_pf = fopen("record_runs.txt", "wb");
    setvbuf(g_pf, NULL, _IOFBF, 64);
    for (int i = 0; i < RUN_THREADS; i++)
        atid[i] = start_thread(writeRuns, (void *)(long)('a' + i));
    for (int i = 0; i < RUN_THREADS; i++)
        wait_thread(atid[i]);
    CHECK_EQ(fclose(g_pf), 0);
    long cb = read_file("record_runs.txt", s_ach, sizeof(s_ach));
    CHECK_EQ(cb, RUN_THREADS * RUN_ROUNDS * 100);
    int cBroken = 0, acRuns[RUN_THREADS] = {0};
    for (long i = 0; i + 100 <= cb; i += 100) {
        for (int k = 1; k < 100; k++)
            if (s_ach[i + k] != s_ach[i])
                cBroken++;
        if (s_ach[i] >= 'a' && s_ach[i] < 'a' + RUN_THREADS)
            acRuns[s_ach[i] - 'a']++;
    }
    CHECK_EQ(cBroken, 0);
    for (int i = 0; i < RUN_THREADS; i++)
        CHECK_EQ(acRuns[i], RUN_ROUNDS);
    unlink("record_runs.txt");
}

/* Runs in a fresh process: the main thread is the only one that has used
   streams, without their locks, and keeps writing while a second thread
   starts to write to the same stream.  Not one character is lost. */
#define SHARE_COUNT 200000
static volatile int g_fWorkerStarted;

static void writeB(void *pv)
{
    g_fWorkerStarted = 1;
    for (int i = 0; i < SHARE_COUNT; i++)
        putc('b', g_pf);
}

static int child_share(void)
{
    static char s_ach[2 * SHARE_COUNT + 1];
    g_pf = fopen("record_share.txt", "wb");
    if (*(unsigned char *)&g_pf->_mbstate != 1)
        return 2;                       /* not marked as the first thread's */
    setvbuf(g_pf, NULL, _IOFBF, 512);
    TID tid = 0;
    for (int i = 0; i < SHARE_COUNT; i++) {
        if (i == 1000)
            tid = start_thread(writeB, NULL);
        putc('a', g_pf);
        if (i % 4096 == 0 && fputc('a', g_pf) != EOF)
            i++;
    }
    wait_thread(tid);
    if (*(unsigned char *)&g_pf->_mbstate != 0)
        return 3;
    fclose(g_pf);
    long cb = read_file("record_share.txt", s_ach, sizeof(s_ach));
    long ca = 0, cbB = 0;
    for (long i = 0; i < cb; i++)
        ca += s_ach[i] == 'a', cbB += s_ach[i] == 'b';
    unlink("record_share.txt");
    return g_fWorkerStarted && cb == 2 * SHARE_COUNT && ca == SHARE_COUNT && cbB == SHARE_COUNT ? 0 : 1;
}

/* clearerr from another thread while the owner nests the lock: the count
   in the same word must stay right. */
static volatile int g_fStop;

static void clearLoop(void *pv)
{
    while (!g_fStop)
        clearerr(g_pf);
}

static void check_clearerr_race(void)
{
    g_pf = fopen("record_clear.txt", "w");
    g_fStop = 0;
    TID tid = start_thread(clearLoop, NULL);
    for (int i = 0; i < 200000; i++) {
        flockfile(g_pf);
        flockfile(g_pf);
        funlockfile(g_pf);
        funlockfile(g_pf);
    }
    g_fStop = 1;
    wait_thread(tid);
    CHECK_EQ(g_pf->_flags >> 24, 0);
    wait_thread(start_thread(tryFromOther, NULL));
    CHECK_EQ(g_iResult, 0);
    fclose(g_pf);
    unlink("record_clear.txt");
}

/* ---- Fatal errors, each in a child -------------------------------------------- */
static void check_fatal(void)
{
    static const struct { const char *pszArg; const char *pszMsg; } s_a[] = {
        {"unlock-free", "\r\nLIBC fatal error - streams: unlock, 0 count\r\n"},
        {"bad-version", "\r\nLIBC fatal error - streams: version error (stream version mismatch (too))\r\n"},
        {"deep-lock", "\r\nLIBC fatal error - streams: lock count overflow\r\n"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char sz[300];
        int rc = run_child(s_a[i].pszArg, sz, sizeof(sz));
        if (!CHECK(rc != 0 && rc != -1) || !CHECK(!strncmp(sz, s_a[i].pszMsg, strlen(s_a[i].pszMsg))))
            test_write(s_a[i].pszArg), test_write(": "), test_write(sz), test_write("\n");
    }
}

int main(int argc, char **argv)
{
    if (self_arg_is("stdout-kind"))
        return (stdout->_flags & _SF_NOBUF) ? 1 : 0;
    if (self_arg_is("unlock-free")) {
        funlockfile(stdout);
        return 0;
    }
    if (self_arg_is("bad-version")) {
        FILE *pf = fopen("record_bad.txt", "w");
        pf->__uVersion = 0x06000040;
        fputc('x', pf);
        return 0;
    }
    if (self_arg_is("deep-lock")) {
        for (int i = 0; i < 256; i++)
            flockfile(stdout);
        return 0;
    }
    if (self_arg_is("share"))
        return child_share();
    if (!enter_drive())
        return test_skip("no drive J:");
    check_layout();
    check_standard_streams();
    check_vector();
    {
        char sz[100];
        CHECK_EQ(run_child("share", sz, sizeof(sz)), 0);
    }
    check_recursion();
    check_runs();
    check_clearerr_race();
    check_fatal();
    return test_done();
}
