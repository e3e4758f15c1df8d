/* Classification, case mapping and display width of wide characters in the "C" locale. */
#include <wctype.h>
#include "harness.h"
#include "ctype_expect.h"

/* Checks the wide-character functions against expected answers built from ctype_expect.h for 0 to
   0x7f, and against fixed answers for chosen values beyond that and for display widths. Each
   classifier is reached two ways: through its address in g_aFuncs, and through this switch, where
   the call is spelled out so that a macro of that name would expand. One index serves both, so the
   case numbers must follow the row order of g_aFuncs. An index with no case yields -1, which
   matches neither 0 nor 1 and so fails the comparison. */
static int macroCall(unsigned i, wint_t wc)
{
    switch (i) {
    case 0: return iswalnum(wc);
    case 1: return iswalpha(wc);
    case 2: return iswblank(wc);
    case 3: return iswcntrl(wc);
    case 4: return iswdigit(wc);
    case 5: return iswgraph(wc);
    case 6: return iswlower(wc);
    case 7: return iswprint(wc);
    case 8: return iswpunct(wc);
    case 9: return iswspace(wc);
    case 10: return iswupper(wc);
    case 11: return iswxdigit(wc);
    case 12: return iswhexnumber(wc);
    case 13: return iswnumber(wc);
    case 14: return iswideogram(wc);
    case 15: return iswrune(wc);
    }
    return -1;
}

/* A new row needs a case with the same index in macroCall. The bare names here are not followed by
   a parenthesis, so a function-like macro cannot replace them and the real functions are taken. */
static const struct {
    const char *pszName;
    int (*pfn)(wint_t);
    /* The class bits that make the function answer 1; one of them is enough. iswalnum has 0x10000
       | 0x400, the masks of iswalpha and iswdigit joined. */
    unsigned fMask;
} g_aFuncs[] = {
    {"iswalnum", iswalnum, 0x10000 | 0x400},
    {"iswalpha", iswalpha, 0x10000},
    {"iswblank", iswblank, 0x4000},
    {"iswcntrl", iswcntrl, 0x2000},
    {"iswdigit", iswdigit, 0x400},
    {"iswgraph", iswgraph, 0x40000},
    {"iswlower", iswlower, 0x200},
    {"iswprint", iswprint, 0x80000},
    {"iswpunct", iswpunct, 0x1000},
    {"iswspace", iswspace, 0x800},
    {"iswupper", iswupper, 0x100},
    {"iswxdigit", iswxdigit, 0x8000},
    {"iswhexnumber", iswhexnumber, 0x8000},
    {"iswnumber", iswnumber, 0x400},
    {"iswideogram", iswideogram, 0x400000},
    {"iswrune", iswrune, 0xffffff00},
};
#define FUNC_COUNT (sizeof(g_aFuncs) / sizeof(g_aFuncs[0]))

/* The result is exactly 0 or 1, and test_ascii compares with !=, so a classifier returning some
   other nonzero value counts as wrong. */
static int expectFunc(unsigned iFunc, unsigned b)
{
    for (unsigned i = 0; i < CLASS_COUNT; i++)
        if ((g_aClasses[i].fBit & g_aFuncs[iFunc].fMask) && expectBit(i, b))
            return 1;
    return 0;
}

/* Beyond ASCII nothing has a class or a case in "C": Latin-1, other
   planes of UCS-2, values above 0xffff that share their low bits with
   ASCII letters, and WEOF. */
static const wint_t g_aBeyond[] = {
    0x80, 0x9f, 0xa0, 0xaa, 0xb5, 0xc4, 0xd7, 0xdf, 0xe4, 0xf7, 0xff, 0x100, 0x101, 0x178,
    0x3b1, 0x4e00, 0xff21, 0xffff, 0x10041, 0x10061, 0x1ff30, WEOF,
};
#define BEYOND_COUNT (sizeof(g_aBeyond) / sizeof(g_aBeyond[0]))

static void test_ascii(void)
{
    for (unsigned iFunc = 0; iFunc < FUNC_COUNT; iFunc++) {
        /* Wrong characters are counted per function, so a broken classifier gives one failed check
           after its name, not up to 128. */
        unsigned cBad = 0;
        for (wint_t wc = 0; wc <= 0x7f; wc++) {
            int iWant = expectFunc(iFunc, wc);
            if (g_aFuncs[iFunc].pfn(wc) != iWant || macroCall(iFunc, wc) != iWant)
                cBad++;
        }
        if (cBad) {
            test_write(g_aFuncs[iFunc].pszName);
            test_write(": wrong answers\n");
        }
        CHECK_EQ(cBad, 0);
    }
    for (wint_t wc = 0; wc <= 0x7f; wc++) {
        /* The wide type word is the byte's, digit value included. */
        CHECK_EQ(__wctype(wc, 0xffffffff), __ctype((int)wc, 0xffffffff));
        /* The parentheses around the name keep a function-like macro from expanding, so this line
           tests the function itself and the one above whatever the header supplies. */
        CHECK_EQ((__wctype)(wc, 0xffffffff), __ctype((int)wc, 0xffffffff));
        CHECK_EQ(iswctype(wc, 0x200000), __istype((int)wc, 0x200000));
        CHECK_EQ((iswctype)(wc, 0x800000), 1);
        CHECK_EQ(towupper(wc), (wint_t)expectUpper(wc));
        CHECK_EQ((towupper)(wc), (wint_t)expectUpper(wc));
        CHECK_EQ((__towupper)(wc), (wint_t)expectUpper(wc));
        CHECK_EQ(towlower(wc), (wint_t)expectLower(wc));
        CHECK_EQ((towlower)(wc), (wint_t)expectLower(wc));
        CHECK_EQ((__towlower)(wc), (wint_t)expectLower(wc));
        CHECK_EQ(iswascii(wc), 1);
        CHECK_EQ((iswascii)(wc), 1);
    }
}

static void test_beyond_ascii(void)
{
    for (unsigned i = 0; i < BEYOND_COUNT; i++) {
        wint_t wc = g_aBeyond[i];
        for (unsigned iFunc = 0; iFunc < FUNC_COUNT; iFunc++) {
            CHECK_EQ(g_aFuncs[iFunc].pfn(wc), 0);
            CHECK_EQ(macroCall(iFunc, wc), 0);
        }
        CHECK_EQ(__wctype(wc, 0xffffffff), 0);
        CHECK_EQ(___wctype(wc), 0);
        CHECK_EQ(iswctype(wc, 0xffffffff), 0);
        /* A character without a case must come back unchanged: 0x10061 stays 0x10061, though its
           low 16 bits are those of 'a'. */
        CHECK_EQ(towupper(wc), wc);
        CHECK_EQ((towupper)(wc), wc);
        CHECK_EQ(___towupper(wc), wc);
        CHECK_EQ(towlower(wc), wc);
        CHECK_EQ((towlower)(wc), wc);
        CHECK_EQ(___towlower(wc), wc);
        CHECK_EQ(iswascii(wc), 0);
        CHECK_EQ((iswascii)(wc), 0);
    }
    /* Called directly, the out-of-line readers answer ASCII from the tables. */
    CHECK_EQ(___wctype('a'), __ctype('a', 0xffffffff));
    CHECK_EQ(___towupper('a'), 'A');
    CHECK_EQ(___towlower('Z'), 'z');
    CHECK_EQ(towupper(WEOF), WEOF);
    CHECK_EQ(towlower(WEOF), WEOF);
}

static void test_width(void)
{
    /* NUL has width 0, printable ASCII 1, and control characters and everything without a class
       -1. */
    static const struct { wint_t wc; int iWidth; } s_a[] = {
        {0, 0}, {0x41, 1}, {' ', 1}, {'~', 1}, {0x07, -1}, {0x7f, -1}, {'\n', -1},
        {0xe4, -1}, {0x4e00, -1}, {WEOF, -1},   /* no class beyond ASCII in "C" */
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(__wcwidth(s_a[i].wc), s_a[i].iWidth);
        CHECK_EQ((__wcwidth)(s_a[i].wc), s_a[i].iWidth);
    }
}

int main(void)
{
    /* A C program starts in the "C" locale and nothing here calls setlocale, so the tests need no
       setup. */
    test_ascii();
    test_beyond_ascii();
    test_width();
    return test_done();
}
