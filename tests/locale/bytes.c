/* Classification and case mapping of every byte value, EOF and values out of range in the "C" locale. */
#include <ctype.h>
#include "harness.h"
#include "ctype_expect.h"

/* The standard functions; each answers for the type bits of its mask. */
static int macroCall(unsigned i, int c)
{
    /* The case numbers follow the rows of g_aFuncs, because test_functions passes one index to
       both; a row added to the table needs a case at the same position. */
    switch (i) {
    case 0: return isalnum(c);
    case 1: return isalpha(c);
    case 2: return isblank(c);
    case 3: return iscntrl(c);
    case 4: return isdigit(c);
    case 5: return isgraph(c);
    case 6: return islower(c);
    case 7: return isprint(c);
    case 8: return ispunct(c);
    case 9: return isspace(c);
    case 10: return isupper(c);
    case 11: return isxdigit(c);
    case 12: return ishexnumber(c);
    case 13: return isnumber(c);
    case 14: return isideogram(c);
    case 15: return isrune(c);
    }
    /* -1 equals neither of the expected answers 0 and 1, so a table row without a case here is
       counted as wrong. */
    return -1;
}

/* A name without a following parenthesis does not expand a function-like macro, so pfn reaches the
   out-of-line function while macroCall uses the call form. One matching bit of fMask is enough for
   a yes. */
static const struct {
    const char *pszName;
    int (*pfn)(int);
    unsigned fMask;
} g_aFuncs[] = {
    {"isalnum", isalnum, 0x10000 | 0x400},
    {"isalpha", isalpha, 0x10000},
    {"isblank", isblank, 0x4000},
    {"iscntrl", iscntrl, 0x2000},
    {"isdigit", isdigit, 0x400},
    {"isgraph", isgraph, 0x40000},
    {"islower", islower, 0x200},
    {"isprint", isprint, 0x80000},
    {"ispunct", ispunct, 0x1000},
    {"isspace", isspace, 0x800},
    {"isupper", isupper, 0x100},
    {"isxdigit", isxdigit, 0x8000},
    {"ishexnumber", ishexnumber, 0x8000},
    {"isnumber", isnumber, 0x400},       /* the digit bit, not the number bit */
    {"isideogram", isideogram, 0x400000},
    {"isrune", isrune, 0xffffff00},
};
#define FUNC_COUNT (sizeof(g_aFuncs) / sizeof(g_aFuncs[0]))

/* Gives exactly 1 or 0, not the matching bits, and the caller compares with !=, so a function that
   returns its raw mask bit fails. For isalnum the mask is 0x10400: a byte in the class of either
   bit gives 1. */
static int expectFunc(unsigned iFunc, unsigned b)
{
    for (unsigned i = 0; i < CLASS_COUNT; i++)
        if ((g_aClasses[i].fBit & g_aFuncs[iFunc].fMask) && expectBit(i, b))
            return 1;
    return 0;
}

/* Values from -128 to 255 except EOF index by their byte. */
static int inRange(int c) { return c >= -128 && c <= 255 && c != -1; }

/* -129 and 256 lie just outside the accepted range. 0x10041 has the low byte 0x41, so code that
   merely cut the value to a byte would answer for 'A'. The last entry is the smallest int, written
   so that the constant does not overflow. */
static const int g_aOutside[] = {-1, -129, -256, 256, 300, 0x10041, 0x7fffffff, -0x7fffffff - 1};

static void test_type_words(void)
{
    for (int c = -128; c <= 255; c++) {
        /* -1 is EOF and not byte 0xff, which is therefore tested only as 255. */
        if (c == -1)
            continue;
        unsigned b = (unsigned)c & 0xff;
        /* The type word carries the digit value in its low bits beside the class bits, so the
           expected word starts with it: 10 for 'a', then the classes are ORed in. */
        unsigned fWant = expectDigit(b);
        for (unsigned i = 0; i < CLASS_COUNT; i++)
            if (expectBit(i, b))
                fWant |= g_aClasses[i].fBit;
        /* Compared first so that c is reported only on a mismatch: c is at most 255, so the check
           against 1000 must fail. */
        if (__ctype(c, 0xffffffff) != fWant) {
            CHECK_EQ(c, 1000);   /* shows which value */
            CHECK_EQ(__ctype(c, 0xffffffff), fWant);
        }
        /* The out-of-line reader gives the same. */
        CHECK_EQ((__ctype)(c, 0xffffffff), fWant);
        /* __istype reduces the masked word to 0 or 1, whereas __ctype returns the bits themselves. */
        CHECK_EQ((__istype)(c, 0x10000), (fWant & 0x10000) != 0);
        CHECK_EQ(digittoint(c), (int)expectDigit(b));
        CHECK_EQ((digittoint)(c), (int)expectDigit(b));
    }
    for (unsigned i = 0; i < sizeof(g_aOutside) / sizeof(g_aOutside[0]); i++) {
        CHECK_EQ(__ctype(g_aOutside[i], 0xffffffff), 0);
        CHECK_EQ((__ctype)(g_aOutside[i], 0xffffffff), 0);
        CHECK_EQ(digittoint(g_aOutside[i]), 0);
    }
}

static void test_functions(void)
{
    for (unsigned iFunc = 0; iFunc < FUNC_COUNT; iFunc++) {
        unsigned cBad = 0;
        /* The loop runs past both ends of -128 to 255, so EOF and the neighbours outside are
           covered too, with 0 expected. */
        for (int c = -300; c <= 300; c++) {
            int iWant = inRange(c) ? expectFunc(iFunc, (unsigned)c & 0xff) : 0;
            /* Mismatches are counted, so a broken function gives its name and one failed check
               instead of up to 601. */
            if (g_aFuncs[iFunc].pfn(c) != iWant || macroCall(iFunc, c) != iWant)
                cBad++;
        }
        if (cBad) {
            test_write(g_aFuncs[iFunc].pszName);
            test_write(": wrong answers\n");
        }
        CHECK_EQ(cBad, 0);
        CHECK_EQ(g_aFuncs[iFunc].pfn(0x7fffffff), 0);
        CHECK_EQ(macroCall(iFunc, -0x7fffffff - 1), 0);
    }
}

static void test_case_maps(void)
{
    for (int c = -300; c <= 300; c++) {
        /* Outside the range the argument comes back unchanged, but a negative value inside it
           comes back as its byte: -28 is expected to give 228, not -28. */
        int iUpper = inRange(c) ? expectUpper((unsigned)c & 0xff) : c;
        int iLower = inRange(c) ? expectLower((unsigned)c & 0xff) : c;
        CHECK_EQ(toupper(c), iUpper);
        CHECK_EQ((toupper)(c), iUpper);
        /* The underscore forms must also leave characters without a case form alone, so they share
           the expected values of toupper and tolower. */
        CHECK_EQ(_toupper(c), iUpper);
        CHECK_EQ((_toupper)(c), iUpper);
        CHECK_EQ((__toupper)(c), iUpper);
        CHECK_EQ(tolower(c), iLower);
        CHECK_EQ((tolower)(c), iLower);
        CHECK_EQ(_tolower(c), iLower);
        CHECK_EQ((_tolower)(c), iLower);
        CHECK_EQ((__tolower)(c), iLower);
    }
    CHECK_EQ(toupper(EOF), EOF);
    CHECK_EQ(toupper(0x7fffffff), 0x7fffffff);
    CHECK_EQ(tolower(-0x7fffffff - 1), -0x7fffffff - 1);
}

static void test_edges(void)
{
    /* A byte above ASCII, as a negative char or as its value. */
    char ch = (char)0xe4;
    CHECK_EQ(isalpha(ch), 0);
    CHECK_EQ(isalpha(0xe4), 0);
    CHECK_EQ(toupper(0xe4), 0xe4);
    /* Where char is signed, ch is -28, yet the result is the byte's value 0xe4. */
    CHECK_EQ(toupper(ch), 0xe4);
    /* A negative char indexes like its byte. */
    CHECK_EQ(toupper((char)'a'), 'A');
    CHECK_EQ(isalpha(EOF), 0);
    CHECK_EQ(isascii(-1), 0);
    CHECK_EQ((isascii)(-1), 0);

    /* isascii accepts only 0 to 0x7f, while toascii keeps the low seven bits of anything: 0xc1
       becomes 0x41 and -1 becomes 0x7f. */
    static const struct { int c, iAscii, iToAscii; } s_aAscii[] = {
        {0, 1, 0}, {0x7f, 1, 0x7f}, {0x80, 0, 0}, {0xc1, 0, 0x41}, {-1, 0, 0x7f}, {256, 0, 0},
        {-128, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aAscii) / sizeof(s_aAscii[0]); i++) {
        CHECK_EQ(isascii(s_aAscii[i].c), s_aAscii[i].iAscii);
        CHECK_EQ((isascii)(s_aAscii[i].c), s_aAscii[i].iAscii);
        CHECK_EQ(toascii(s_aAscii[i].c), s_aAscii[i].iToAscii);
        CHECK_EQ((toascii)(s_aAscii[i].c), s_aAscii[i].iToAscii);
    }

    /* 0 is the answer for '0' and for every non-digit here, so a caller cannot tell them apart by
       digittoint alone. */
    static const struct { int c, iValue; } s_aDigit[] = {
        {'0', 0}, {'9', 9}, {'f', 15}, {'F', 15}, {'a', 10}, {'g', 0}, {'G', 0}, {' ', 0}, {EOF, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aDigit) / sizeof(s_aDigit[0]); i++)
        CHECK_EQ(digittoint(s_aDigit[i].c), s_aDigit[i].iValue);

    CHECK_EQ(isnumber('5'), 1);
    CHECK_EQ(isnumber('a'), 0);

    /* __isctype always answers for "C", and only for 0 to 255. */
    static const struct { int c; unsigned fMask; int iWant; } s_aIsCtype[] = {
        {0x61, 0x200, 1}, {0x61, 0x100, 0}, {0x41, 0x100, 1}, {0x20, 0x4000, 1}, {256, 0xffffffff, 0},
        {-1, 0xffffffff, 0}, {-100, 0xffffffff, 0}, {0xe4, 0xffffffff, 0}, {0x7f, 0x2000, 1},
    };
    /* The answer is 0 or 1, not the mask bit: 0x61 with mask 0x200 gives 1. -100 is refused here,
       although __ctype takes it as byte 0x9c. */
    for (unsigned i = 0; i < sizeof(s_aIsCtype) / sizeof(s_aIsCtype[0]); i++) {
        CHECK_EQ(__isctype(s_aIsCtype[i].c, s_aIsCtype[i].fMask), s_aIsCtype[i].iWant);
        CHECK_EQ((__isctype)(s_aIsCtype[i].c, s_aIsCtype[i].fMask), s_aIsCtype[i].iWant);
    }
}

/* No setlocale call comes before the tests: a C program starts in the "C" locale, and the expected
   values hold for that one. */
int main(void)
{
    test_type_words();
    test_functions();
    test_case_maps();
    test_edges();
    return test_done();
}
