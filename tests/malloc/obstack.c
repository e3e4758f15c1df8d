/*
 * Obstacks: growing, finishing and moving objects between chunks, the
 * chunk sizes asked for, freeing back to an object or everything, the
 * allocated-address test, the extra-argument form, and failures: the
 * default handler's message and status, a size that would wrap, and
 * freeing an address of no chunk.
 */
#include "harness.h"
#include "core/panic/capture.h"
#include <obstack.h>
#include <stdlib.h>
#include <string.h>

/* The chunk functions record what was asked of them. */
static long s_acbAsked[64];
/* s_cAsked counts only requests that were granted. Once it reaches s_cFailAfter, chunkAlloc
   returns 0; ~0u means no limit in practice. */
static unsigned s_cAsked, s_cFreed, s_cFailAfter = ~0u;
static void *s_pvArgSeen;

static void *chunkAlloc(long cb)
{
    if (s_cAsked >= s_cFailAfter)
        return 0;
    /* The slot wraps after 64 requests but the count does not. growth() indexes with the plain
       count, so it must stay under 64 requests after a reset(). */
    s_acbAsked[s_cAsked++ % 64] = cb;
    return malloc((size_t)cb);
}

static void chunkFree(void *pv)
{
    s_cFreed++;
    free(pv);
}

static void *chunkAllocArg(void *pvArg, long cb)
{
    s_pvArgSeen = pvArg;
    return chunkAlloc(cb);
}

static void chunkFreeArg(void *pvArg, void *pv)
{
    s_pvArgSeen = pvArg;
    chunkFree(pv);
}

/* obstack_init and obstack_begin are macros that pick up these two names where they are used, so
   both must be defined before the first use. */
#define obstack_chunk_alloc chunkAlloc
#define obstack_chunk_free chunkFree

/* Call this only while no obstack holds chunks; otherwise a later free is counted without its
   request and the asked/freed comparisons fail. */
static void reset(void)
{
    s_cAsked = s_cFreed = 0;
    s_cFailAfter = ~0u;
}

/* Starts from zeroed memory and clears each flag before setting the next, so byte 40 shows a
   single bit at a time: 1, 2, then 4. */
static void layout(void)
{
    struct obstack o;
    CHECK_EQ(sizeof(o), 44);
    memset(&o, 0, sizeof(o));
    o.use_extra_arg = 1;
    CHECK_EQ(((unsigned char *)&o)[40], 0x1);
    o.use_extra_arg = 0;
    o.maybe_empty_object = 1;
    CHECK_EQ(((unsigned char *)&o)[40], 0x2);
    o.maybe_empty_object = 0;
    o.alloc_failed = 1;
    CHECK_EQ(((unsigned char *)&o)[40], 0x4);
}

static void growth(void)
{
    struct obstack o;
    reset();
    CHECK_EQ(obstack_init(&o), 1);
    CHECK_EQ(s_acbAsked[0], 4072);
    CHECK_EQ(obstack_memory_used(&o), 4072);
    CHECK(obstack_empty_p(&o));
    CHECK_EQ((unsigned)(size_t)obstack_base(&o) % 4, 0);

    /* Small objects, finished and copied. */
    char *psz1 = obstack_copy0(&o, "hello", 5);
    CHECK_STR(psz1, "hello");
    CHECK(!obstack_empty_p(&o));
    obstack_1grow(&o, 'a');
    obstack_grow(&o, "bc", 2);
    /* The terminator is grown like any other byte, so the size below is 4: 'a', 'b', 'c' and 0. */
    obstack_1grow(&o, 0);
    CHECK_EQ(obstack_object_size(&o), 4);
    char *psz2 = obstack_finish(&o);
    CHECK_STR(psz2, "abc");
    CHECK_EQ((unsigned)(size_t)psz2 % 4, 0);
    CHECK(_obstack_allocated_p(&o, psz1 + 1));

    /* An object grown byte by byte past its chunk moves whole to a chunk
       of at least obj + length + obj / 8 + 103 bytes. */
    static const unsigned acbObject[] = {100, 4000, 5000, 20000, 70000};
    for (unsigned i = 0; i < sizeof(acbObject) / sizeof(acbObject[0]); i++) {
        /* Remembers where this object's requests begin, so the size check below looks only at
           chunks asked for on its behalf. */
        unsigned cAsked = s_cAsked;
        for (unsigned j = 0; j < acbObject[i]; j++)
            obstack_1grow(&o, (char)(j * 7 + i));
        unsigned char *pb = obstack_finish(&o);
        unsigned fSame = 1;
        /* The pattern depends on position and object, so a byte lost or shifted in a move shows
           up. For i = 1, j = 40 it is 281, stored as 25. */
        for (unsigned j = 0; j < acbObject[i]; j++)
            fSame &= pb[j] == (unsigned char)(j * 7 + i);
        CHECK(fSame);
        for (unsigned k = cAsked; k < s_cAsked; k++)
            CHECK(s_acbAsked[k] >= 4072);
        CHECK(_obstack_allocated_p(&o, pb + acbObject[i] - 1));
    }
    CHECK_STR(psz1, "hello");
    CHECK_STR(psz2, "abc");

    /* A direct request for more than the room. */
    unsigned cAsked = s_cAsked;
    obstack_1grow(&o, 'x');
    obstack_1grow(&o, 'y');
    obstack_blank(&o, 10000);
    CHECK_EQ(s_cAsked, cAsked + 1);
    /* The two bytes already grown move along with the request: 2 + 10000 + 2 / 8 (which is 0) +
       103 = 10105 bytes at least. */
    CHECK(s_acbAsked[cAsked] >= 2 + 10000 + 0 + 103);
    char *pch = obstack_finish(&o);
    CHECK(pch[0] == 'x' && pch[1] == 'y');
    int cbUsed = obstack_memory_used(&o);
    CHECK(cbUsed > 10000 + 70000);

    /* Freeing back to an object frees the chunks after it. */
    unsigned cFreed = s_cFreed;
    /* psz2 lies in the first chunk, so every later chunk goes and 4072 bytes remain. psz1 was
       finished before psz2 and survives. */
    obstack_free(&o, psz2);
    CHECK(s_cFreed > cFreed);
    CHECK(obstack_memory_used(&o) == 4072);
    CHECK(!_obstack_allocated_p(&o, pch));
    CHECK_STR(psz1, "hello");
    CHECK_EQ((char *)obstack_next_free(&o) - psz2, 0);
    char *psz3 = obstack_copy(&o, "zz", 3);
    CHECK(psz3 == psz2);
    /* A null object releases everything, the first chunk included; o needs a new init before
       further use. */
    obstack_free(&o, 0);
    CHECK_EQ(s_cFreed, s_cAsked);
    CHECK(o.chunk == 0);
}

/* The object that started a chunk moves out of it and the chunk goes. */
static void emptiedChunk(void)
{
    struct obstack o;
    reset();
    obstack_begin(&o, 200);
    CHECK_EQ(s_acbAsked[0], 200);
    obstack_blank(&o, 150);
    /* 300 bytes cannot fit in a 200-byte chunk. The growing object was all the first chunk held,
       so that chunk is freed after the move. */
    obstack_blank(&o, 150);
    CHECK_EQ(s_cAsked, 2);
    CHECK_EQ(s_cFreed, 1);
    CHECK_EQ(obstack_object_size(&o), 300);
    obstack_free(&o, 0);
    CHECK_EQ(s_cFreed, 2);
}

static void extraArgument(void)
{
    struct obstack o;
    int iArg;
    reset();
    /* Size 0 selects the default chunk size. The alignment of 16 puts the object after a 1-byte
       one 16 bytes further on. */
    obstack_specify_allocation_with_arg(&o, 0, 16, chunkAllocArg, chunkFreeArg, &iArg);
    CHECK(s_pvArgSeen == &iArg);
    CHECK(o.use_extra_arg);
    obstack_1grow(&o, 1);
    void *pv = obstack_finish(&o);
    void *pv2 = obstack_alloc(&o, 1);
    CHECK_EQ((unsigned)((char *)pv2 - (char *)pv), 16);
    /* Cleared so that the check below can only pass if chunkFreeArg received the argument too. */
    s_pvArgSeen = 0;
    obstack_free(&o, 0);
    CHECK(s_pvArgSeen == &iArg);
}

/* Ends the process instead of returning. Status 9 differs from the default handler's 1 and from
   child()'s 42. */
static void handlerReturns(void)
{
    exit(9);
}

/* Each case should end the process inside an obstack call; 42 reports that the call came back. */
static int child(const char *pszCase)
{
    struct obstack o;
    if (!strcmp(pszCase, "first")) {
        s_cFailAfter = 0;
        obstack_init(&o);
    } else if (!strcmp(pszCase, "later")) {
        obstack_init(&o);
        /* With one chunk granted the limit becomes 1, so the very next request fails. */
        s_cFailAfter = s_cAsked;
        obstack_blank(&o, 5000);
    } else if (!strcmp(pszCase, "wrap")) {
        obstack_init(&o);
        obstack_blank(&o, 100);
        /* In 32 bits 100 + 0xfffffff0 wraps to 84, which would look like a small request if the
           overflow went unnoticed. */
        obstack_alloc(&o, 0xfffffff0u);
    } else if (!strcmp(pszCase, "handler")) {
        obstack_alloc_failed_handler = handlerReturns;
        obstack_init(&o);
        obstack_make_room(&o, 0x7ffffff0u);
    } else if (!strcmp(pszCase, "foreign")) {
        static char achElsewhere[16];
        obstack_init(&o);
        obstack_free(&o, achElsewhere + 1);
    }
    return 42;
}

static void failures(void)
{
    static const struct {
        const char *pszCase;
        int fAbort;
        int iStatus;
        const char *pszErr;
    } aRows[] = {
        {"first", 0, 1, "memory exhausted\r\n"},
        {"later", 0, 1, "memory exhausted\r\n"},
        {"wrap", 0, 1, "memory exhausted\r\n"},
        {"handler", 0, 9, ""},
        {"foreign", 1, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        static char szErr[1024];
        RESULTCODES res = {0, 0};
        PID pid;
        if (!CHECK_EQ(capture_child(aRows[i].pszCase, 0, "mem_obstack.err", szErr, sizeof(szErr), &res, &pid), 0))
            continue;
        /* For an abort row, any ending but a normal exit with 42 passes; iStatus and pszErr are
           not looked at. */
        if (aRows[i].fAbort)
            CHECK(res.codeTerminate != TC_EXIT || res.codeResult != 42);
        else {
            CHECK_EQ(res.codeTerminate, TC_EXIT);
            CHECK_EQ(res.codeResult, aRows[i].iStatus);
            CHECK_STR(szErr, aRows[i].pszErr);
        }
    }
}

/* With an argument the program acts as the child for that one failure case; without one it runs
   all the tests. */
int main(int argc, char **argv)
{
    if (argc > 1)
        return child(argv[1]);
    layout();
    growth();
    emptiedChunk();
    extraArgument();
    failures();
    return test_done();
}
