/*
 * The classes of the ASCII characters in the "C" locale, written out as
 * ranges of characters, and the functions and macros that answer them.
 */
#ifndef LOC_CTYPE_EXPECT_H
#define LOC_CTYPE_EXPECT_H

/* A class: its type bit and its members as inclusive ranges (pairs of
   characters, ended by two zeros). */
struct ClassRanges {
    const char *pszName;
    unsigned fBit;
    unsigned char aRanges[18];
};

static const struct ClassRanges g_aClasses[] = {
    {"upper",    0x100,    {'A', 'Z'}},
    {"lower",    0x200,    {'a', 'z'}},
    {"digit",    0x400,    {'0', '9'}},
    {"space",    0x800,    {0x09, 0x0d, ' ', ' '}},
    {"punct",    0x1000,   {'!', '/', ':', '@', '[', '`', '{', '~'}},
    {"cntrl",    0x2000,   {0x01, 0x1f, 0x7f, 0x7f}},               /* NUL too: see expectBit */
    {"blank",    0x4000,   {'\t', '\t', ' ', ' '}},
    {"xdigit",   0x8000,   {'0', '9', 'A', 'F', 'a', 'f'}},
    {"alpha",    0x10000,  {'A', 'Z', 'a', 'z'}},
    {"alnum",    0x20000,  {'0', '9', 'A', 'Z', 'a', 'z'}},
    {"graph",    0x40000,  {'!', '~'}},
    {"print",    0x80000,  {' ', '~'}},
    {"number",   0x100000, {'0', '9'}},
    {"symbol",   0x200000, {'$', '$', '+', '+', '<', '>', '^', '^', '`', '`', '|', '|', '~', '~'}},
    {"ideogram", 0x400000, {0}},
    {"ascii",    0x800000, {0x01, 0x7f}},                           /* NUL too: see expectBit */
};
#define CLASS_COUNT (sizeof(g_aClasses) / sizeof(g_aClasses[0]))

/* Whether byte b is in class i.  The ranges cannot start at NUL (a zero
   pair ends them), so NUL's two classes are added here. */
static int expectBit(unsigned i, unsigned b)
{
    const unsigned char *p = g_aClasses[i].aRanges;
    if (b == 0)
        return g_aClasses[i].fBit == 0x2000 || g_aClasses[i].fBit == 0x800000;
    for (; p[0] || p[1]; p += 2)
        if (b >= p[0] && b <= p[1])
            return 1;
    return 0;
}

/* The digit value that the low byte of the type word holds. */
static unsigned expectDigit(unsigned b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return 0;
}

static int expectUpper(unsigned b) { return b >= 'a' && b <= 'z' ? (int)b - 32 : (int)b; }
static int expectLower(unsigned b) { return b >= 'A' && b <= 'Z' ? (int)b + 32 : (int)b; }

#endif
