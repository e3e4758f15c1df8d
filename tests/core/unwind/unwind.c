/*
 * The compiler's unwinder as the library exports it: backtraces from nested
 * calls in the program and through a module see every frame, a forced
 * unwind runs the C cleanups of every frame it passes, a raised exception
 * that nothing catches reaches the end of the stack, and frame tables
 * registered at run time are found and forgotten.
 */
#include <os2.h>
#include <setjmp.h>
#include <unwind.h>
#include "harness.h"

#define NOINLINE __attribute__((noinline, noclone))

typedef int (*PFNTHROUGH)(int (*pfn)(int), int x, void (*pfnNote)(int));
static PFNTHROUGH s_pfnThrough;     /* MODUNW's modunw_through */
static int s_fModule;               /* the next call chain goes through MODUNW */

/* The cleanups that ran, in order. */
static int s_aiNotes[8];
static unsigned s_cNotes;

static void note(int i)
{
    if (s_cNotes < sizeof(s_aiNotes) / sizeof(s_aiNotes[0]))
        s_aiNotes[s_cNotes++] = i;
}

static void cleanup_note(int *pi)
{
    note(*pi);
}

/* ---- Backtraces ---------------------------------------------------------- */

#define MAX_FRAMES 16
static void *s_apvFrames[MAX_FRAMES];       /* the function of each frame seen */
static unsigned s_cFrames;

static _Unwind_Reason_Code trace_frame(struct _Unwind_Context *pCtx, void *pv)
{
    (void)pv;
    if (s_cFrames < MAX_FRAMES)
        s_apvFrames[s_cFrames++] = _Unwind_FindEnclosingFunction((void *)_Unwind_GetIP(pCtx));
    return _URC_NO_REASON;
}

static _Unwind_Reason_Code s_rcTrace;
int main(void);

static NOINLINE int trace_level3(int x)
{
    s_rcTrace = _Unwind_Backtrace(trace_frame, 0);
    return x + 1;
}

static NOINLINE int trace_level2(int x)
{
    int r = s_fModule ? s_pfnThrough(trace_level3, x, 0) : trace_level3(x);
    return r + 1;
}

static NOINLINE int trace_level1(int x)
{
    return trace_level2(x) + 1;
}

static void test_backtrace(void)
{
    for (s_fModule = 0; s_fModule < 2; s_fModule++) {
        void *apvWant[] = {(void *)trace_level3, (void *)s_pfnThrough, (void *)trace_level2,
                           (void *)trace_level1, (void *)test_backtrace};
        unsigned cWant = 0;
        for (unsigned i = 0; i < sizeof(apvWant) / sizeof(apvWant[0]); i++)
            if (i != 1 || s_fModule)
                apvWant[cWant++] = apvWant[i];
        s_cFrames = 0;
        CHECK_EQ(trace_level1(1), 4 + s_fModule);
        CHECK_EQ(s_rcTrace, _URC_END_OF_STACK);
        /* The frames named, innermost first, then main and the start-up's. */
        CHECK(s_cFrames > cWant);
        for (unsigned i = 0; i < cWant && i < s_cFrames; i++)
            if (!CHECK_EQ((ULONG)s_apvFrames[i], (ULONG)apvWant[i]))
                test_write(s_fModule ? "through the module: " : "in the program: "), test_write("a frame is missing\n");
        if (s_cFrames > cWant)
            CHECK_EQ((ULONG)s_apvFrames[cWant], (ULONG)main);
    }
}

/* ---- Forced unwinding and raised exceptions ------------------------------ */

static jmp_buf s_jb;
static struct _Unwind_Exception s_exc;
static _Unwind_Reason_Code s_rcRaise;
static int s_fRaise;                /* raise instead of forcing */
static int s_fReturned;             /* code after an unwound call ran */

static void unwind_driver(void);

/* Stops the forced unwind at the driver's frame, which setjmp left. */
static _Unwind_Reason_Code stop_at_driver(int iVersion, _Unwind_Action fActions, _Unwind_Exception_Class cls,
                                          struct _Unwind_Exception *pExc, struct _Unwind_Context *pCtx, void *pv)
{
    (void)iVersion, (void)cls, (void)pExc, (void)pv;
    if ((fActions & _UA_END_OF_STACK)
        || _Unwind_FindEnclosingFunction((void *)_Unwind_GetIP(pCtx)) == (void *)unwind_driver)
        longjmp(s_jb, 1);
    return _URC_NO_REASON;
}

static NOINLINE int unwind_inner(int x)
{
    int i __attribute__((cleanup(cleanup_note))) = 3;
    s_exc.exception_class = 0x5a41525655574e44ull;
    s_exc.exception_cleanup = 0;
    if (s_fRaise)
        s_rcRaise = _Unwind_RaiseException(&s_exc);
    else
        _Unwind_ForcedUnwind(&s_exc, stop_at_driver, 0);
    return x + i;
}

static NOINLINE int unwind_outer(int x)
{
    int i __attribute__((cleanup(cleanup_note))) = 1;
    int r = s_fModule ? s_pfnThrough(unwind_inner, x, note) : unwind_inner(x);
    s_fReturned = 1;
    return r + i;
}

static NOINLINE void unwind_driver(void)
{
    if (!setjmp(s_jb))
        unwind_outer(2);
}

static void test_unwind(void)
{
    static const struct {
        const char *pszName;
        int fModule, fRaise;
        int aiNotes[3];             /* the cleanups in the order they must run */
        unsigned cNotes;
        int fReturned;
    } s_aCases[] = {
        {"forced, in the program", 0, 0, {3, 1}, 2, 0},
        {"forced, through a module", 1, 0, {3, 20, 1}, 3, 0},
        /* Nothing catches it: the search reaches the end of the stack, no
           cleanup runs early, and the calls return as usual. */
        {"raised, in the program", 0, 1, {3, 1}, 2, 1},
        {"raised, through a module", 1, 1, {3, 20, 1}, 3, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        s_fModule = s_aCases[i].fModule;
        s_fRaise = s_aCases[i].fRaise;
        s_cNotes = 0;
        s_fReturned = 0;
        s_rcRaise = _URC_NO_REASON;
        unwind_driver();
        int fOk = CHECK_EQ(s_cNotes, s_aCases[i].cNotes);
        for (unsigned j = 0; j < s_cNotes && j < s_aCases[i].cNotes; j++)
            fOk &= CHECK_EQ(s_aiNotes[j], s_aCases[i].aiNotes[j]);
        fOk &= CHECK_EQ(s_fReturned, s_aCases[i].fReturned);
        if (s_fRaise)
            fOk &= CHECK_EQ(s_rcRaise, _URC_END_OF_STACK);
        if (!fOk)
            test_write(s_aCases[i].pszName), test_write(": failed\n");
    }
}

/* ---- Frame tables registered at run time --------------------------------- */

struct dwarf_eh_bases {
    void *tbase, *dbase, *func;
};
const void *_Unwind_Find_FDE(void *pc, struct dwarf_eh_bases *bases);
void __register_frame_info(const void *pvBegin, void *pvObject);
void *__deregister_frame_info(const void *pvBegin);

/* A made-up function and its frame description: a CIE with absolute
   pointers, one FDE covering the 64 bytes, and the closing zero word. */
static unsigned char s_abFakeCode[64];
static unsigned char s_abFrames[48] __attribute__((aligned(4)));

static void put32(unsigned char *pb, unsigned long u)
{
    for (unsigned i = 0; i < 4; i++)
        pb[i] = (unsigned char)(u >> (8 * i));
}

static void make_frames(void)
{
    static const unsigned char s_abCie[24] = {
        20, 0, 0, 0,                /* length */
        0, 0, 0, 0,                 /* CIE id */
        1, 'z', 'R', 0,             /* version, augmentation */
        1, 0x7c, 8,                 /* code alignment 1, data alignment -4, return address in eip */
        1, 0x00,                    /* augmentation data: absolute FDE pointers */
        0x0c, 4, 4,                 /* CFA = esp + 4 */
        0x88, 1,                    /* eip at CFA - 4 */
        0, 0,                       /* padding */
    };
    for (unsigned i = 0; i < sizeof(s_abCie); i++)
        s_abFrames[i] = s_abCie[i];
    unsigned char *pb = s_abFrames + 24;
    put32(pb, 16);                  /* length */
    put32(pb + 4, 28);              /* back to the CIE */
    put32(pb + 8, (unsigned long)s_abFakeCode);
    put32(pb + 12, sizeof(s_abFakeCode));
    for (unsigned i = 16; i < 24; i++)
        pb[i] = 0;                  /* no augmentation data, padding, and the end */
}

static void test_registration(void)
{
    make_frames();
    struct dwarf_eh_bases bases = {0, 0, 0};
    /* Not known before: the executable's own tables do not cover its data. */
    CHECK(_Unwind_Find_FDE(s_abFakeCode + 8, &bases) == 0);

    static long s_alObject[8];
    __register_frame_info(s_abFrames, s_alObject);
    const struct {
        unsigned off;
        int fFound;
    } s_aAt[] = {{0, 1}, {8, 1}, {63, 1}, {64, 0}};
    for (unsigned i = 0; i < sizeof(s_aAt) / sizeof(s_aAt[0]); i++) {
        const void *pFde = _Unwind_Find_FDE(s_abFakeCode + s_aAt[i].off, &bases);
        CHECK_EQ((ULONG)pFde, s_aAt[i].fFound ? (ULONG)(s_abFrames + 24) : 0);
        if (pFde)
            CHECK_EQ((ULONG)bases.func, (ULONG)s_abFakeCode);
    }
    CHECK_EQ((ULONG)_Unwind_FindEnclosingFunction(s_abFakeCode + 9), (ULONG)s_abFakeCode);

    CHECK_EQ((ULONG)__deregister_frame_info(s_abFrames), (ULONG)s_alObject);
    CHECK(_Unwind_Find_FDE(s_abFakeCode + 8, &bases) == 0);
    /* The program's own tables are still found through the system. */
    CHECK_EQ((ULONG)_Unwind_FindEnclosingFunction((char *)test_registration + 5), (ULONG)test_registration);
}

int main(void)
{
    HMODULE hmod = 0;
    if (!CHECK_EQ(DosLoadModule(0, 0, "MODUNW", &hmod), NO_ERROR)
        || !CHECK_EQ(DosQueryProcAddr(hmod, 0, "modunw_through", (PFN *)&s_pfnThrough), NO_ERROR))
        return test_done();
    test_backtrace();
    test_unwind();
    test_registration();
    return test_done();
}
