/* Thread-local memory: lowest-first words of the window, errors, contents per thread, zeroed when handed out. */
#include <os2.h>
#include <sys/os2tls.h>
#include "harness.h"

#define BASE __OS2_TLM_BASE

static ULONG *alloc(ULONG c)
{
    PULONG p = 0;
    return DosAllocThreadLocalMemory(c, &p) == NO_ERROR ? p : 0;
}

/* Words the runtime left free; the runtime holds some of its own. */
static ULONG g_fFree;

static ULONG addrOf(unsigned i)
{
    return BASE + 4 * i;
}

/* Takes every free word one by one: lowest first, up to the end of the window. */
static void checkExhaustion(void)
{
    ULONG *ap[32];
    unsigned c = 0;
    PULONG p;
    while (c < 32 && (ap[c] = alloc(1)) != 0) {
        CHECK(c == 0 || ap[c] > ap[c - 1]);
        CHECK((ULONG)ap[c] >= BASE && (ULONG)ap[c] < BASE + 128);
        g_fFree |= 1UL << (((ULONG)ap[c] - BASE) / 4);
        c++;
    }
    CHECK_EQ(DosAllocThreadLocalMemory(1, &p), ERROR_NOT_ENOUGH_MEMORY);
    CHECK(c >= 16);
    /* One word given back is the only one to be had. */
    CHECK_EQ(DosFreeThreadLocalMemory(ap[c / 2]), NO_ERROR);
    CHECK_EQ(DosAllocThreadLocalMemory(2, &p), ERROR_NOT_ENOUGH_MEMORY);
    CHECK_EQ((ULONG)alloc(1), (ULONG)ap[c / 2]);
    for (unsigned i = 0; i < c; i++)
        CHECK_EQ(DosFreeThreadLocalMemory(ap[i]), NO_ERROR);
}

/* The lowest run of c words that is free and not taken by the test. */
static ULONG lowestRun(ULONG fTaken, ULONG c)
{
    for (unsigned i = 0; i + c <= 32; i++) {
        ULONG fRun = (c == 32 ? ~0UL : (1UL << c) - 1) << i;
        if ((g_fFree & fRun) == fRun && !(fTaken & fRun))
            return addrOf(i);
    }
    return 0;
}

static void checkPlacement(void)
{
    /* Each step takes words, or gives back what an earlier step took. */
    static const struct { ULONG cWords; unsigned iStepFreed; } s_a[] = {
        {1, 0}, {3, 0}, {1, 0}, {0, 0}, {2, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 0}, {8, 0},
    };
    ULONG auAddr[sizeof(s_a) / sizeof(s_a[0])] = {0}, fTaken = 0;
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        if (s_a[i].cWords == 0) {
            unsigned j = s_a[i].iStepFreed;
            CHECK_EQ(DosFreeThreadLocalMemory((ULONG *)auAddr[j]), NO_ERROR);
            fTaken &= ~(((1UL << s_a[j].cWords) - 1) << ((auAddr[j] - BASE) / 4));
            auAddr[j] = 0;
            continue;
        }
        ULONG uWant = lowestRun(fTaken, s_a[i].cWords);
        auAddr[i] = (ULONG)alloc(s_a[i].cWords);
        if (!CHECK_EQ(auAddr[i], uWant)) {
            test_write("    at step ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
        if (auAddr[i])
            fTaken |= ((1UL << s_a[i].cWords) - 1) << ((auAddr[i] - BASE) / 4);
    }
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (auAddr[i])
            CHECK_EQ(DosFreeThreadLocalMemory((ULONG *)auAddr[i]), NO_ERROR);
}

static void checkErrors(void)
{
    PULONG p;
    static const ULONG s_acBad[] = {0, 9, 0xffffffff};
    for (unsigned i = 0; i < sizeof(s_acBad) / sizeof(s_acBad[0]); i++)
        CHECK_EQ(DosAllocThreadLocalMemory(s_acBad[i], &p), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosAllocThreadLocalMemory(1, 0), ERROR_INVALID_PARAMETER);

    ULONG *pRun = alloc(3);
    CHECK(pRun != 0);
    ULONG uRun = (ULONG)pRun;
    ULONG auBad[] = {uRun + 4, uRun + 8, uRun + 2, BASE - 4, BASE + 128, 0};
    for (unsigned i = 0; i < sizeof(auBad) / sizeof(auBad[0]); i++)
        CHECK_EQ(DosFreeThreadLocalMemory((ULONG *)auBad[i]), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosFreeThreadLocalMemory(pRun), NO_ERROR);
    CHECK_EQ(DosFreeThreadLocalMemory(pRun), ERROR_INVALID_PARAMETER);
}

static ULONG *g_pWord;
static volatile ULONG g_ulSeenByThread, g_fStep;

static void APIENTRY worker(ULONG ulArg)
{
    g_ulSeenByThread = __os2_tlm_get(g_pWord);
    __os2_tlm_set(g_pWord, 0x5678);
    g_fStep = 1;
    while (g_fStep != 2)
        DosSleep(1);
    /* The word was given back and handed out again meanwhile. */
    g_ulSeenByThread = __os2_tlm_get(g_pWord);
    g_fStep = 3;
}

static void checkThreads(void)
{
    g_pWord = alloc(1);
    CHECK(g_pWord != 0);
    CHECK_EQ(__os2_tlm_get(g_pWord), 0);
    __os2_tlm_set(g_pWord, 0x1234);
    TID tid;
    CHECK_EQ(DosCreateThread(&tid, worker, 0, STACK_COMMITTED, 0x10000), NO_ERROR);
    for (unsigned i = 0; i < 30000 && g_fStep != 1; i++)
        DosSleep(1);
    CHECK_EQ(g_fStep, 1);
    CHECK_EQ(g_ulSeenByThread, 0);
    CHECK_EQ(__os2_tlm_get(g_pWord), 0x1234);

    CHECK_EQ(DosFreeThreadLocalMemory(g_pWord), NO_ERROR);
    CHECK_EQ((ULONG)alloc(1), (ULONG)g_pWord);
    CHECK_EQ(__os2_tlm_get(g_pWord), 0);
    g_fStep = 2;
    for (unsigned i = 0; i < 30000 && g_fStep != 3; i++)
        DosSleep(1);
    CHECK_EQ(g_fStep, 3);
    CHECK_EQ(g_ulSeenByThread, 0);
    /* The thread may have ended already, which OS/2 answers with 309. */
    APIRET rc = DosWaitThread(&tid, DCWW_WAIT);
    CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);
    CHECK_EQ(DosFreeThreadLocalMemory(g_pWord), NO_ERROR);
}

int main(void)
{
    checkExhaustion();
    checkPlacement();
    checkErrors();
    checkThreads();
    return test_done();
}
