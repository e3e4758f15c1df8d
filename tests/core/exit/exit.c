/* Ending a process: exit codes seen by the parent, atexit/on_exit order, nested exit, unloaded modules, abort. */
#include <os2.h>
#include <stdlib.h>
#include "harness.h"
#include "../startup/child.h"

/* Called directly with the program's own module handle, so that the "unload" child can have its
   handlers dropped without really unloading a module. */
void __libc_Back_termDll(unsigned uIgnored, unsigned long hmod) __asm__("__libc_Back_termDll");

static int streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

/* ---- Child behaviours ---------------------------------------------------- */

#define ORDER_HANDLERS 70
/* Holds the digit of each handler in the order they ran. The handlers append without a bound
   check, so no more than ORDER_HANDLERS of them may be registered. */
static int g_aiRan[ORDER_HANDLERS];
static int g_cRan;
static int g_iUser = 42;

/* Ten small functions serve all 70 registrations, each logging its own digit. */
#define ORDER_HANDLER(n) static void order##n(void) { g_aiRan[g_cRan++] = n; }
ORDER_HANDLER(0) ORDER_HANDLER(1) ORDER_HANDLER(2) ORDER_HANDLER(3) ORDER_HANDLER(4)
ORDER_HANDLER(5) ORDER_HANDLER(6) ORDER_HANDLER(7) ORDER_HANDLER(8) ORDER_HANDLER(9)
static void (*const g_apfnOrder[10])(void) = {order0, order1, order2, order3, order4,
                                              order5, order6, order7, order8, order9};

/* Registered first, so it runs last: checks what ran before it. */
static void orderCheck(int iStatus, void *pvUser)
{
    int i, fOk = iStatus == 17 && pvUser == &g_iUser && g_cRan == ORDER_HANDLERS;
    /* Registration k used handler k % 10; newest first means 69 ... 0. */
    for (i = 0; fOk && i < ORDER_HANDLERS; i++)
        fOk = g_aiRan[i] == (ORDER_HANDLERS - 1 - i) % 10;
    /* The verdict becomes the exit code in place of 17; _exit ends the process here without going
       through the handlers again. */
    _exit(fOk ? 0 : 1);
}

static int g_cNestedA, g_cNestedB, g_cNestedC;
static void nestedB(void) { g_cNestedB++; }
/* Registered last, so exit(9) runs it first. Its exit(5) must carry on with the handlers still
   waiting, B and then A, and pass status 5. If C were still on the list, it would run again and A
   would see a wrong count. */
static void nestedC(void) { g_cNestedC++; exit(5); }
static void nestedA(int iStatus, void *pvUser)
{
    /* Reached once, from the nested exit, after B; C ran once. */
    g_cNestedA++;
    _exit(g_cNestedA == 1 && g_cNestedB == 1 && g_cNestedC == 1 && iStatus == 5 ? 0 : 1);
}

static int g_fAfterRan;
static void unloadedHandler(void) { _exit(99); }
static void afterUnload(void) { g_fAfterRan = 1; }
/* Runs after afterUnload, which was registered later. Both were added after the module's handlers
   were dropped, so this also proves that new registrations still work. */
static void unloadCheck(void)
{
    if (!g_fAfterRan)
        _exit(98);
}

/* Runs one behaviour in the child. The exit codes 97, 98 and 99 tell apart the failures in
   "unload", and an unknown mode returns 100, which no case expects. */
static int runChild(const char *pszMode)
{
    int i;
    if (streq(pszMode, "exit0"))      exit(0);
    if (streq(pszMode, "exit1"))      exit(1);
    if (streq(pszMode, "exit255"))    exit(255);
    if (streq(pszMode, "exit256"))    exit(256);
    if (streq(pszMode, "exitneg"))    exit(-1);
    if (streq(pszMode, "exit1000"))   exit(1000);
    if (streq(pszMode, "return42"))   return 42;
    if (streq(pszMode, "_exit7"))     _exit(7);
    if (streq(pszMode, "abort"))      abort();
    if (streq(pszMode, "order")) {
        on_exit(orderCheck, &g_iUser);
        /* 70 is well beyond the 32 registrations that the C standard guarantees, so the handler
           list has to grow. */
        for (i = 0; i < ORDER_HANDLERS; i++)
            if (atexit(g_apfnOrder[i % 10]) != 0)
                _exit(2);
        exit(17);
    }
    if (streq(pszMode, "nested")) {
        on_exit(nestedA, 0);
        atexit(nestedB);
        atexit(nestedC);
        exit(9);
    }
    if (streq(pszMode, "unload")) {
        HMODULE hmod = 0;
        ULONG iObj, off;
        char szName[260];
        /* Finds the module that holds unloadedHandler, which is the program itself, from the
           function's address. */
        if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off, (ULONG)&unloadedHandler) || !hmod)
            _exit(97);
        atexit(unloadedHandler);
        __libc_Back_termDll(0, hmod);
        atexit(unloadCheck);
        atexit(afterUnload);
        exit(0);
    }
    return 100;
}

/* ---- The parent ---------------------------------------------------------- */

/* abort ends through the panic routine, which kills its own process; the
   code it records for the parent's wait is the shared process manager's. */
static const struct {
    const char *pszMode;
    ULONG       ulTerm;
    /* Codes outside 0 to 255 arrive as 255 and are not cut to the low byte: 256 would otherwise
       look like 0, a success. */
    ULONG       ulResult;
} g_aCases[] = {
    {"exit0", TC_EXIT, 0},       {"exit1", TC_EXIT, 1},       {"exit255", TC_EXIT, 255},
    {"exit256", TC_EXIT, 255},   {"exitneg", TC_EXIT, 255},   {"exit1000", TC_EXIT, 255},
    {"return42", TC_EXIT, 42},   {"_exit7", TC_EXIT, 7},      {"abort", TC_KILLPROCESS, 0},
    {"order", TC_EXIT, 0},       {"nested", TC_EXIT, 0},      {"unload", TC_EXIT, 0},
};

int main(int argc, char **argv)
{
    unsigned i;
    if (argc > 1)
        return runChild(argv[1]);
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        /* 99 matches no expected value, so a result that was never filled in fails the checks. */
        RESULTCODES res = {99, 99};
        const char *psz = g_aCases[i].pszMode;
        CHECK_EQ(child_run(psz, child_strlen(psz), NULL, &res), NO_ERROR);
        if (!CHECK_EQ(res.codeTerminate, g_aCases[i].ulTerm) || !CHECK_EQ(res.codeResult, g_aCases[i].ulResult)) {
            test_write("    in case ");
            test_write(psz);
            test_write("\n");
        }
    }
    return test_done();
}
