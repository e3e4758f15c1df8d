/* fnmatch by its own rules: drive letters and colons, the Unix mode's two leading slashes, backslashes and sets,
   the OS/2 and DOS modes' components and dots, multibyte characters, and patterns whose stars would take
   exponential time if each tried the rest of the pattern everywhere. */
#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"

static const struct {
    const char *pszPattern, *pszName;
    int fFlags, iWant;
} g_aCases[] = {
    {"*.c", "a.c", 0, 0},
    {"*", "a/b", FNM_PATHNAME, FNM_NOMATCH},
    {"*", ".x", FNM_PERIOD, FNM_NOMATCH},
    {"*.*", ".x", FNM_PERIOD, FNM_NOMATCH},
    {".*", ".x", FNM_PERIOD, 0},
    {"a/*", "a/.x", FNM_PATHNAME | FNM_PERIOD, FNM_NOMATCH},
    {"a/?x", "a/.x", FNM_PATHNAME | FNM_PERIOD, FNM_NOMATCH},
    {"a*", "a/.x", FNM_PERIOD, 0},                          /* without FNM_PATHNAME only the name's start counts */
    /* Drives must agree; any other colon is an error. */
    {"C:*", "c:foo", FNM_CASEFOLD, 0},
    {"C:*", "c:foo", 0, FNM_NOMATCH},
    {"c:*", "foo", 0, FNM_NOMATCH},
    {"*", "c:foo", 0, FNM_NOMATCH},
    {"c:*", "d:foo", FNM_CASEFOLD, FNM_NOMATCH},
    {"a:b:c", "a:b:c", 0, _FNM_ERROR},
    {"[:]", "x", 0, _FNM_ERROR},
    {"x", "ab:", _FNM_OS2, _FNM_ERROR},
    {"x", "a:", _FNM_OS2, FNM_NOMATCH},                    /* a drive on one side only */
    {"1:*", "1:x", 0, _FNM_ERROR},
    /* Unix mode: two leading slashes, backslashes, sets. */
    {"//x", "//x", 0, 0},
    {"\\/\\/x", "//x", 0, 0},
    {"/\\/x", "//x", 0, 0},
    {"/x", "//x", 0, FNM_NOMATCH},
    {"*", "//x", 0, FNM_NOMATCH},
    {"\\*", "*", 0, 0},
    {"\\*", "a", 0, FNM_NOMATCH},
    {"\\?", "?", 0, 0},
    {"\\a", "a", 0, 0},                                     /* dropped before other characters */
    {"\\[a]", "a", 0, 0},
    {"\\\\*", "*", 0, 0},
    {"a\\", "a", 0, 0},
    {"\\a", "\\a", FNM_NOESCAPE, 0},
    {"\\a", "a", FNM_NOESCAPE, FNM_NOMATCH},
    {"[ab", "[ab", 0, 0},
    {"[]]", "]", 0, 0},
    {"[!]]", "]", 0, FNM_NOMATCH},
    {"[a-c]", "b", 0, 0},
    {"[a-]", "-", 0, 0},
    {"[\\]]", "]", 0, 0},
    {"[A]", "a", FNM_CASEFOLD, FNM_NOMATCH},                /* never folded inside a set */
    {"ABC", "abc", FNM_CASEFOLD, 0},
    {"ABC", "abc", 0, FNM_NOMATCH},
    {"a[/]b", "a/b", FNM_PATHNAME, FNM_NOMATCH},
    {"a?b", "a/b", FNM_PATHNAME, FNM_NOMATCH},
    {"a?b", "a/b", 0, 0},
    {"a", "a/b", FNM_LEADING_DIR, 0},
    {"a*", "ab/c", FNM_LEADING_DIR | FNM_PATHNAME, 0},
    {"a/", "a", FNM_LEADING_DIR, 0},                        /* nothing left but the slash */
    {"a/", "a", 0, FNM_NOMATCH},
    {"a", "ab", FNM_LEADING_DIR, FNM_NOMATCH},
    /* OS/2 and DOS modes: components, dots, either slash. */
    {"*.*", "README", _FNM_OS2, 0},
    {"??", "A", _FNM_OS2, 0},
    {"?.?", "a", _FNM_OS2, 0},
    {"a?", "a.b", _FNM_OS2, FNM_NOMATCH},
    {"*.", "README", _FNM_OS2, 0},
    {"*.", "a.b", _FNM_OS2, FNM_NOMATCH},
    {".", "", _FNM_OS2, 0},
    {"*", "a.b", _FNM_OS2, 0},
    {"*", "a.b", _FNM_DOS, FNM_NOMATCH},
    {"*.*", "a.b", _FNM_DOS, 0},
    {"*.b", "a.b", _FNM_DOS, 0},
    {"*b", "a.b", _FNM_DOS, FNM_NOMATCH},
    {"*", "a/b", _FNM_OS2, FNM_NOMATCH},
    {"*/*", "a\\b", _FNM_OS2, 0},
    {"a\\b", "a/b", _FNM_DOS, 0},
    {"A*", "abc", _FNM_OS2 | FNM_CASEFOLD, 0},
    {"A*", "abc", _FNM_OS2, FNM_NOMATCH},
    {"//srv/*", "\\\\srv\\x", _FNM_OS2, 0},
    {"/x", "//x", _FNM_OS2, FNM_NOMATCH},
    {"a", "a/b", _FNM_OS2 | FNM_LEADING_DIR, 0},
    {"a", "ab", _FNM_OS2 | FNM_LEADING_DIR, FNM_NOMATCH},
    {"", "abc", _FNM_OS2 | FNM_LEADING_DIR, 0},
    {"a/b", "a", _FNM_OS2, FNM_NOMATCH},
    {"a/", "a/", _FNM_OS2, 0},
    {"[a]", "[a]", _FNM_OS2, 0},                            /* no sets here */
    {"a", "a", 3, _FNM_ERROR},
    {"a", "a", 15, _FNM_ERROR},
    {"", "", 3, 0},
};

/* A double-byte code set for a while: 0x81 leads a two-byte character. */
static unsigned char g_au2Saved[64], g_bSavedMbcs;
static void doubleByte(int fOn)
{
    if (fOn) {
        memcpy(g_au2Saved, __libc_GLocaleCtype.au2MBCSPrefixs, sizeof(g_au2Saved));
        g_bSavedMbcs = __libc_GLocaleCtype.mbcs;
        __libc_GLocaleCtype.au2MBCSPrefixs[0x81 / 4] = (unsigned char)((g_au2Saved[0x81 / 4] & ~(3 << 4)) | (2 << 4));
        __libc_GLocaleCtype.mbcs = 2;
    } else {
        memcpy(__libc_GLocaleCtype.au2MBCSPrefixs, g_au2Saved, sizeof(g_au2Saved));
        __libc_GLocaleCtype.mbcs = g_bSavedMbcs;
    }
}

static void check(const char *pszPat, const char *pszName, int fFlags, int iWant, const char *pszWhat)
{
    if (!CHECK_EQ(fnmatch(pszPat, pszName, fFlags), iWant)) {
        test_write("    pattern \"");
        test_write(pszPat);
        test_write("\" name \"");
        test_write(pszName);
        test_write("\" ");
        test_write(pszWhat);
        test_write("\n");
    }
}

int main(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++)
        check(g_aCases[i].pszPattern, g_aCases[i].pszName, g_aCases[i].fFlags, g_aCases[i].iWant, "");
    CHECK_EQ(fnmatch(NULL, "a", 0), _FNM_ERROR);
    CHECK_EQ(fnmatch("a", NULL, 0), _FNM_ERROR);

    /* Multibyte characters are units: a wildcard takes all of one, a set none. */
    static const struct {
        const char *pszPattern, *pszName;
        int fFlags, iSingle, iDouble;
    } s_aMb[] = {
        {"\x81@", "\x81@", 0, 0, 0},
        {"?", "\x81@", 0, FNM_NOMATCH, 0},
        {"??", "\x81@", 0, 0, FNM_NOMATCH},
        {"*@", "\x81@", 0, 0, FNM_NOMATCH},
        {"*@", "\x81@", _FNM_OS2, 0, FNM_NOMATCH},
        {"[!a]", "\x81@", 0, FNM_NOMATCH, 0},
        {"[!a]@", "\x81@", 0, 0, FNM_NOMATCH},
        {"[\x81-\x82]@", "\x81@", 0, 0, _FNM_ERROR},
        {"\x81:", "\x81:", 0, _FNM_ERROR, 0},               /* a colon inside a character is none */
        {"x\x81", "x\x81", 0, 0, 0},                        /* a lead byte without its second byte */
    };
    for (i = 0; i < sizeof(s_aMb) / sizeof(s_aMb[0]); i++) {
        check(s_aMb[i].pszPattern, s_aMb[i].pszName, s_aMb[i].fFlags, s_aMb[i].iSingle, "single-byte");
        doubleByte(1);
        check(s_aMb[i].pszPattern, s_aMb[i].pszName, s_aMb[i].fFlags, s_aMb[i].iDouble, "double-byte");
        doubleByte(0);
    }

    /* Many stars against long names: each star goes back only as far as the last one (these would not end if
       every star tried the rest of the pattern at every position). */
    static char s_achLong[5002];
    memset(s_achLong, 'a', 5000);
    s_achLong[5000] = '\0';
    static const int s_aiModes[] = {0, FNM_PATHNAME | FNM_PERIOD, _FNM_OS2, _FNM_DOS};
    for (i = 0; i < 4; i++) {
        check("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", s_achLong, s_aiModes[i], FNM_NOMATCH, "(long)");
        check("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", s_achLong, s_aiModes[i], 0, "(long)");
        check("*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*b", s_achLong, s_aiModes[i], FNM_NOMATCH, "(long)");
    }
    s_achLong[5000] = 'b';
    check("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", s_achLong, 0, 0, "(long)");
    return test_done();
}
