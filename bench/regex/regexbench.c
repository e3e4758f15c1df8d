/*
 * Regular expressions: every match in 1 MB of text for five patterns, and
 * two searches whose failing starts the engine must not retry one by one.
 */
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "../bench.h"

static const char *const s_apszWords[] = {"the",   "thing", "is",     "singing", "of",    "ring",  "a",
                                          "long",  "road",  "going",  "home",    "with",  "bring", "data",
                                          "error", "king",  "string", "over",    "water", "light"};

/* 1 MB of lines: words, some lines opened by a capitalised word and a
   colon, some number pairs. */
static char *make_text(size_t cb)
{
    char *p = malloc(cb + 64), *q = p;
    while ((size_t)(q - p) < cb) {
        unsigned long r = bench_rand();
        if (r % 7 == 0) {
            *q++ = (char)('A' + r % 26);
            memcpy(q, "ctor: ", 6);
            q += 6;
        }
        for (int w = 0; w < 8; w++) {
            unsigned long x = bench_rand();
            if (x % 11 == 0) {
                unsigned long a = x % 1000, b = (x >> 10) % 10000;
                char num[24], *n = num + sizeof(num);
                *--n = '\0';
                do
                    *--n = (char)('0' + b % 10);
                while (b /= 10);
                *--n = '-';
                do
                    *--n = (char)('0' + a % 10);
                while (a /= 10);
                size_t len = strlen(n);
                memcpy(q, n, len);
                q += len;
            } else {
                const char *word = s_apszWords[x % (sizeof(s_apszWords) / sizeof(s_apszWords[0]))];
                size_t len = strlen(word);
                memcpy(q, word, len);
                q += len;
            }
            *q++ = ' ';
        }
        q[-1] = '\n';
    }
    *q = '\0';
    return p;
}

/* Every match from left to right: each search starts where the last
   match ended (REG_STARTEND, so that no call measures the rest again). */
static int every_match(const regex_t *re, const char *text, int cch, size_t nmatch)
{
    regmatch_t m[3];
    int c = 0, at = 0;
    for (;;) {
        m[0].rm_so = at;
        m[0].rm_eo = cch;
        if (at >= cch || regexec(re, text, nmatch, m, REG_STARTEND) != 0)
            return c;
        c++;
        at = m[0].rm_eo > m[0].rm_so ? m[0].rm_eo : m[0].rm_so + 1;
    }
}

static void bench_matches(const char *pszCase, const char *pattern, int cflags, size_t nmatch, const char *text)
{
    regex_t re;
    if (regcomp(&re, pattern, cflags) != 0)
        return;
    double best = 1e30;
    for (int run = 0; run < 3; run++) {
        double t0 = bench_now_ns();
        every_match(&re, text, (int)strlen(text), nmatch);
        double t = bench_now_ns() - t0;
        if (t < best)
            best = t;
    }
    bench_report(pszCase, best);
    regfree(&re);
}

static void bench_failing(const char *pszCase, const char *pattern, char ch, size_t cb, size_t nmatch)
{
    char *s = malloc(cb + 1);
    memset(s, ch, cb);
    s[cb] = '\0';
    regex_t re;
    regmatch_t m[2];
    regcomp(&re, pattern, REG_EXTENDED);
    double t0 = bench_now_ns();
    regexec(&re, s, nmatch, m, 0);
    bench_report(pszCase, bench_now_ns() - t0);
    regfree(&re);
    free(s);
}

int main(void)
{
    char *text = make_text(1 << 20);
    bench_matches("literal", "singing", REG_EXTENDED, 1, text);
    bench_matches("[a-z]+ing", "[a-z]+ing", REG_EXTENDED, 1, text);
    bench_matches("alternation", "water|light|road", REG_EXTENDED, 1, text);
    bench_matches("^[A-Z][a-z]+:", "^[A-Z][a-z]+:", REG_EXTENDED | REG_NEWLINE, 1, text);
    bench_matches("([0-9]+)-([0-9]+)", "([0-9]+)-([0-9]+)", REG_EXTENDED, 3, text);
    free(text);
    /* Sizes the host still finishes in seconds. */
    bench_failing("(a|aa)*c_20KB", "(a|aa)*c", 'a', 20000, 0);
    bench_failing("(a*)*b_1MB", "(a*)*b", 'a', 1 << 20, 0);
    bench_failing("(a*)*b_1MB_regs", "(a*)*b", 'a', 1 << 20, 2);
    return 0;
}
