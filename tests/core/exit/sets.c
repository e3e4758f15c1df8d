/* The set walkers of start-up: terminated and counted sets, run first to last and last to first. */
#include <os2.h>
#include "harness.h"

/* Both walkers take either form of set: -2, functions and a closing 0, or a count, -1 and
   functions. Init runs the functions first to last, Term last to first. */
void __ctordtorInit1(void **papfn) __asm__("__ctordtorInit1");
void __ctordtorTerm1(void **papfn) __asm__("__ctordtorTerm1");
int _CRT_init(void) __asm__("_CRT_init");
void _CRT_term(void) __asm__("_CRT_term");

static char g_achLog[16];
static unsigned g_cLog;
static void f1(void) { g_achLog[g_cLog++] = '1'; }
static void f2(void) { g_achLog[g_cLog++] = '2'; }
static void f3(void) { g_achLog[g_cLog++] = '3'; }

#define T(p) ((void *)(p))
static void *g_aTerminated[] = {T(-2), T(f1), T(f2), T(f3), T(0)};
static void *g_aTerminatedEmpty[] = {T(-2), T(0)};
/* The count includes the -1 word, so three functions need 4. */
static void *g_aCounted[] = {T(4), T(-1), T(f1), T(f2), T(f3)};
/* A count of 1 covers only the -1 word, so f1 must not run. */
static void *g_aCountedOne[] = {T(1), T(-1), T(f1)};
/* Without a -1 or -2 marker, nothing may be called. */
static void *g_aCountedBad[] = {T(3), T(f1), T(f2), T(f3)};

static const struct {
    void      **papfn;
    const char *pszInit;
    const char *pszTerm;
} g_aCases[] = {
    {g_aTerminated, "123", "321"},
    {g_aTerminatedEmpty, "", ""},
    {g_aCounted, "123", "321"},
    {g_aCounted + 1, "123", "321"},     /* pointing at the -1 word */
    {g_aCountedOne, "", ""},
    {g_aCountedBad, "", ""},
};

int main(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        /* Emptied before each walk, so that the log holds that walk's calls alone. */
        g_cLog = 0;
        __ctordtorInit1(g_aCases[i].papfn);
        g_achLog[g_cLog] = '\0';
        CHECK_STR(g_achLog, g_aCases[i].pszInit);
        g_cLog = 0;
        __ctordtorTerm1(g_aCases[i].papfn);
        g_achLog[g_cLog] = '\0';
        CHECK_STR(g_achLog, g_aCases[i].pszTerm);
    }
    /* Matched start-up calls leave the process able to exit normally. */
    CHECK_EQ(_CRT_init(), 0);
    _CRT_term();
    return test_done();
}
