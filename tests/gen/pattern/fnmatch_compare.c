/* fnmatch in the Unix mode against the host's C library, over a table of patterns and names and every combination
   of the flags the two share (the host's values through its own header): no colons or backslashes, no names
   starting with two slashes, no pattern ending in a slash for FNM_LEADING_DIR, and no sets where a leading period or letter case is at stake, where the two
   libraries' rules differ. */
#include <fnmatch.h>
#include <string.h>
#include "compare.h"

static const char *const g_apszPatterns[] = {
    "", "*", "**", "?", "a", "A", "*.c", "a*", "*a", "*a*", "a?c", "?.*", ".*", "*/*", "a/*", "*/b*", "a/b",
    "a*/", "a/", "*/", "[ab]*", "[!a]*", "[^a]?", "[a-c]x", "[]a]*", "[a-]", "[!]]", "[ab", "x[", "*[*]*", "a[/]b",
    "*b*c*d", "**/**", "?*?", "*.*", "/*", "//x", "*.", "a.b*", "[.]*", "?a*/??", "*a*a*a*a*b",
};
static const char *const g_apszNames[] = {
    "", "a", "A", "b", "a.c", "A.C", ".x", ".", "..", "abc", "ab/c", "a/b", "a/.b", "a/bc", "ba/b", "x/y/z", "/a",
    "a/", "-", "]", "[ab", "x[", "a*b", "bcd", "aXbYcZd", "a.b.c", "aaaaaaaaaaaab", "aaaaaaaaaaaa", "a..b",
    "abcdefghijklmnopqrstuvwxyz/0123", ".a/.b",
};

int main(void)
{
    static const int s_afFlags[] = {FNM_PATHNAME, FNM_PERIOD, FNM_LEADING_DIR, FNM_CASEFOLD};
    unsigned i, k, m, b;
    for (m = 0; m < 16; m++) {
        int fl = 0;
        for (b = 0; b < 4; b++)
            if (m & (1u << b))
                fl |= s_afFlags[b];
        fl |= FNM_NOESCAPE;
        for (i = 0; i < sizeof(g_apszPatterns) / sizeof(g_apszPatterns[0]); i++) {
            size_t cch = strlen(g_apszPatterns[i]);
            if ((fl & (FNM_PERIOD | FNM_CASEFOLD)) && strchr(g_apszPatterns[i], '['))
                continue;
            /* This library's pattern ending in a slash also matches a name that ends there. */
            if ((fl & FNM_LEADING_DIR) && cch && g_apszPatterns[i][cch - 1] == '/')
                continue;
            out_int(m), out_str(" "), out_str(g_apszPatterns[i]), out_str(":");
            for (k = 0; k < sizeof(g_apszNames) / sizeof(g_apszNames[0]); k++)
                out_str(fnmatch(g_apszPatterns[i], g_apszNames[k], fl) == 0 ? " 1" : " 0");
            out_nl();
        }
    }
    return 0;
}
