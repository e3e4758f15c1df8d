/* strtok and strerror keep their state per thread. */
#include <os2.h>
#include <string.h>
#include "strtest.h"

/* Two threads interleave strtok scans of separate strings, taking turns through g_iStep: the
   thread waits for odd values, main for even ones. Each scan must resume in its own string, and
   each strerror text must survive the other thread's call. */
int _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg)
    __asm__("_beginthread");

static volatile int g_iStep;
static char *g_apszThreadTokens[3];
static const char *g_pszThreadError;

static void wait_step(int iStep)
{
    /* The count bounds the wait, so a stalled partner leads to failed checks instead of a hang. */
    for (int i = 0; g_iStep < iStep && i < 30000; i++)
        DosSleep(1);
}

static void thread_main(void *pv)
{
    /* Static because main reads the tokens, which point into this array, after the thread may have
       ended. */
    static char s_ach[] = "x y z";
    wait_step(1);
    g_apszThreadTokens[0] = strtok(s_ach, " ");
    g_pszThreadError = strerror(1000);
    g_iStep = 2;
    wait_step(3);
    g_apszThreadTokens[1] = strtok(NULL, " ");
    g_apszThreadTokens[2] = strtok(NULL, " ");
    g_iStep = 4;
}

int main(void)
{
    char ach[] = "a b c";
    CHECK(_beginthread(thread_main, NULL, 65536, NULL) > 0);
    CHECK_STR(strtok(ach, " "), "a");
    /* Fetched before step 1 lets the thread make its own call, which would overwrite a shared
       buffer. */
    const char *pszError = strerror(-5);
    g_iStep = 1;
    wait_step(2);
    CHECK_STR(strtok(NULL, " "), "b");
    g_iStep = 3;
    wait_step(4);
    CHECK_EQ(g_iStep, 4);
    CHECK_STR(strtok(NULL, " "), "c");
    CHECK(strtok(NULL, " ") == NULL);
    static const char *const s_apszWant[] = {"x", "y", "z"};
    for (unsigned i = 0; i < 3; i++) {
        CHECK(g_apszThreadTokens[i] != NULL);
        if (g_apszThreadTokens[i])
            CHECK_STR(g_apszThreadTokens[i], s_apszWant[i]);
    }
    CHECK_STR(pszError, "Unknown error -5");
    CHECK(g_pszThreadError != NULL && g_pszThreadError != pszError);
    if (g_pszThreadError)
        CHECK_STR(g_pszThreadError, "Unknown error 1000");
    return test_done();
}
