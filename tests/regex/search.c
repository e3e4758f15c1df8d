/*
 * Searching through the public calls: which match wins and what the
 * subexpressions report, the checks on the caller's bounds, the error
 * texts, the bounds on time and memory, deep walks on a small stack, and
 * eight threads on one pattern.
 */
#include <locale.h>
#include <os2.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "harness.h"

#define E REG_EXTENDED
#define I REG_ICASE
#define N REG_NEWLINE
#define NOMATCH {{-9, -9}}

struct row {
    int cflags;
    const char *pattern;
    const char *subject;
    int eflags;
    regmatch_t expect[4]; /* -9: no match expected */
};

/* Runs a table: each row with room for every subexpression and one more,
   whose -1 proves the extra slot is cleared. */
static void run_rows(const struct row *rows, unsigned count)
{
    for (unsigned i = 0; i < count; i++) {
        const struct row *r = &rows[i];
        regex_t re;
        regmatch_t m[5];
        if (!CHECK_EQ(regcomp(&re, r->pattern, r->cflags), 0)) {
            test_write(r->pattern);
            test_write(" <- did not compile\n");
            continue;
        }
        size_t n = re.re_nsub + 2;
        int rc = regexec(&re, r->subject, n, m, r->eflags);
        int ok;
        if (r->expect[0].rm_so == -9) {
            ok = CHECK_EQ(rc, REG_NOMATCH);
        } else {
            ok = CHECK_EQ(rc, 0);
            for (size_t j = 0; ok && j + 1 < n; j++)
                ok = CHECK_EQ(m[j].rm_so, r->expect[j].rm_so) && CHECK_EQ(m[j].rm_eo, r->expect[j].rm_eo);
            ok = ok && CHECK_EQ(m[n - 1].rm_so, -1) && CHECK_EQ(m[n - 1].rm_eo, -1);
        }
        if (!ok) {
            test_write(r->pattern);
            test_write(" <- pattern, subject -> ");
            test_write(r->subject);
            test_write("\n");
        }
        regfree(&re);
    }
}

/* The leftmost match wins, then the longest at that start; at a branch
   the lowest alternative that still reaches the end; a subexpression
   reports its last iteration, an empty pass of an optional group does not
   overwrite a non-empty one, and one that took no part stays -1. */
static void test_leftmost_longest(void)
{
    static const struct row rows[] = {
        {E, "a*", "baaa", 0, {{0, 0}}},
        {E, "a+", "baaa", 0, {{1, 4}}},
        {E, "(a|ab)(c|bcd)(d*)", "abcd", 0, {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
        {E, "(a|b)*c|(a|ab)*c", "abc", 0, {{0, 3}, {1, 2}, {-1, -1}}},
        {E, "(wee|week)(knights|night)", "weeknights", 0, {{0, 10}, {0, 3}, {3, 10}}},
        {E, "(aba|a)*b", "ababab", 0, {{0, 4}, {0, 3}}},
        {E, "(a|ab)(bc|c)*", "abcc", 0, {{0, 4}, {0, 1}, {3, 4}}},
        {E, "(.?)(b)?", "ab", 0, {{0, 2}, {0, 1}, {1, 2}}},
        /* repetitions */
        {E, "(a*)*", "b", 0, {{0, 0}, {0, 0}}},
        {E, "(a*)+b", "aab", 0, {{0, 3}, {0, 2}}},
        {E, "(a?)*", "aa", 0, {{0, 2}, {1, 2}}},
        {E, "(a+|b)*", "ab", 0, {{0, 2}, {1, 2}}},
        {E, "(a+|b)?", "ab", 0, {{0, 1}, {0, 1}}},
        {E, "([abc])*d", "abbbcd", 0, {{0, 6}, {4, 5}}},
        {E, "([abc])*bcd", "abcd", 0, {{0, 4}, {0, 1}}},
        {E, "(a{2,3})*", "aaaaaaa", 0, {{0, 7}, {5, 7}}},
        {E, "(ab)*(c)*", "ababx", 0, {{0, 4}, {2, 4}, {-1, -1}}},
        {E, "x*(y*)", "xxz", 0, {{0, 2}, {2, 2}}},
        /* inner groups keep what an earlier iteration gave them */
        {E, "((a)|(b))*", "ab", 0, {{0, 2}, {1, 2}, {0, 1}, {1, 2}}},
        {E, "(a|(b))*c", "abac", 0, {{0, 4}, {2, 3}, {1, 2}}},
        {E, "(a)?(b)", "b", 0, {{0, 1}, {-1, -1}, {0, 1}}},
        {E, "((a))", "a", 0, {{0, 1}, {0, 1}, {0, 1}}},
        /* context */
        {E | N, "^b", "a\nb", 0, {{2, 3}}},
        {E, "^b", "a\nb", 0, NOMATCH},
        {E, "a$", "a", REG_NOTEOL, NOMATCH},
        {E, "^a", "a", REG_NOTBOL, NOMATCH},
        {E, "\\`a", "a", REG_NOTBOL, {{0, 1}}},
        {E, "\\<w", "a wow", 0, {{2, 3}}},
        /* back-references */
        {0, "\\(a*\\)\\1", "aaaa", 0, {{0, 4}, {0, 2}}},
        {0, "\\(a\\)\\1", "ab", 0, NOMATCH},
        {0, "\\(a\\)\\1", "baa", 0, {{1, 3}, {1, 2}}},
        {0, "\\(\\)\\1*\\1*", "x", 0, {{0, 0}, {0, 0}}},
        {0, "\\(a\\|b\\)*\\1", "abb", 0, {{0, 3}, {1, 2}}},
        {0, "\\(a\\)*\\1", "b", 0, NOMATCH},
        /* a group the register walk leaves open is reported as unset, not
           as a start without an end */
        {0, "\\(a*\\)*\\1", "aaa", 0, {{0, 3}, {-1, -1}}},
        /* empty back-references that reach each other end */
        {E, "(|)(\\1\\1)*", "x", 0, {{0, 0}, {0, 0}, {0, 0}}},
        {E, "(|a)(\\1\\1)*b", "aaaab", 0, {{1, 5}, {1, 2}, {2, 4}}},
    };
    run_rows(rows, sizeof(rows) / sizeof(rows[0]));
}

/* What the calls refuse, and the texts. */
static void test_refusals(void)
{
    regex_t re;
    regmatch_t m[2];
    CHECK_EQ(regcomp(&re, "b", E), 0);
    static const struct {
        int so, eo;
        int expect;
    } bounds[] = {{-5, 2}, {3, 2}, {-1, -1}, {0, 2}, {2, 2}};
    for (unsigned i = 0; i < sizeof(bounds) / sizeof(bounds[0]); i++) {
        m[0].rm_so = bounds[i].so;
        m[0].rm_eo = bounds[i].eo;
        int rc = regexec(&re, "ab", 1, m, REG_STARTEND);
        CHECK_EQ(rc, i < 3 ? REG_BADPAT : i == 3 ? 0 : REG_NOMATCH);
    }
    CHECK_EQ(regexec(&re, "ab", 0, NULL, 8), REG_BADPAT);
    regfree(&re);

    /* Registers shared through a group of one group stay within the
       caller's array. */
    CHECK_EQ(regcomp(&re, "((a))", E), 0);
    regmatch_t m3[3] = {{7, 7}, {7, 7}, {55, 55}};
    CHECK_EQ(regexec(&re, "xa", 2, m3, 0), 0);
    CHECK_EQ(m3[0].rm_so, 1);
    CHECK_EQ(m3[1].rm_eo, 2);
    CHECK_EQ(m3[2].rm_so, 55);
    CHECK_EQ(m3[2].rm_eo, 55);
    regfree(&re);

    /* Counts above RE_DUP_MAX are a bad interval, however many digits. */
    static const char *const big[] = {"a{32768}", "a{327680}", "a{99999999999}", "a{1,32768}"};
    for (unsigned i = 0; i < sizeof(big) / sizeof(big[0]); i++)
        CHECK_EQ(regcomp(&re, big[i], E), REG_BADBR);

    /* regerror: sizes with and without room, codes it does not know. */
    char buf[64];
    CHECK_EQ(regerror(REG_EBRACK, NULL, buf, sizeof(buf)), 18);
    CHECK_STR(buf, "Unmatched [ or [^");
    memset(buf, 'x', sizeof(buf));
    CHECK_EQ(regerror(REG_BADPAT, NULL, buf, 0), 27);
    CHECK_EQ(buf[0], 'x');
    CHECK_EQ(regerror(REG_BADPAT, NULL, buf, 1), 27);
    CHECK_EQ(buf[0], '\0');
    CHECK_EQ(regerror(REG_BADPAT, NULL, buf, 8), 27);
    CHECK_STR(buf, "Invalid");
    CHECK_EQ(regerror(99, NULL, buf, sizeof(buf)), 14);
    CHECK_STR(buf, "Unknown error");
    CHECK_EQ(regerror(-1, NULL, buf, sizeof(buf)), 14);

    /* The two-string calls: a stop past the strings' end, lengths whose
       sum does not fit. */
    struct re_pattern_buffer gb;
    memset(&gb, 0, sizeof(gb));
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    CHECK(re_compile_pattern("b", 1, &gb) == NULL);
    CHECK_EQ(re_search_2(&gb, "a", 1, "b", 1, 0, 2, NULL, 5), -2);
    CHECK_EQ(re_match_2(&gb, "a", 1, "b", 1, 1, NULL, 3), -2);
    CHECK_EQ(re_search_2(&gb, "a", 0x7fffffff, "b", 1, 0, 2, NULL, 1), -2);
    CHECK_EQ(re_search_2(&gb, "a", 1, "b", 1, 0, 2, NULL, 2), 1);
    regfree(&gb);
}

/* A pattern buffer with nothing compiled. */
static void test_empty_buffers(void)
{
    regex_t re;
    memset(&re, 0, sizeof(re));
    CHECK_EQ(regexec(&re, "a", 0, NULL, 0), REG_NOMATCH);
    CHECK_EQ(re_search(&re, "a", 1, 0, 1, NULL), -1);
    CHECK_EQ(regcomp(&re, "a(", E), REG_EPAREN);
    CHECK(re.buffer == NULL && re.fastmap == NULL);
    CHECK_EQ(regexec(&re, "a", 0, NULL, 0), REG_NOMATCH);
}

/* In UTF-8 a bracket's range follows code points. */
static void test_utf8_ranges(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == NULL) {
        test_write("skipped: no UTF-8 locale\n");
        return;
    }
    static const struct row rows[] = {
        {E, "[\xc3\xa0-\xc3\xbf]+", "a\xc3\xa1\xc3\xbfz", 0, {{1, 5}}},
        {E, "[^\xc3\xa0-\xc3\xbf]+", "\xc3\xa1" "ab\xc3\xbf", 0, {{2, 4}}},
        {E | I, "\xc3\xa9+", "x\xc3\x89\xc3\xa9", 0, {{1, 5}}},
        {E, "a.c", "a\xc3\xa9" "c", 0, {{0, 4}}},
        {E, "(.)\\1", "\xc3\xa9\xc3\xa9", 0, {{0, 4}, {0, 2}}},
    };
    run_rows(rows, sizeof(rows) / sizeof(rows[0]));
    setlocale(LC_ALL, "C");
}

static char *repeat(const char *unit, size_t times, const char *tail)
{
    size_t cb = strlen(unit);
    char *s = malloc(cb * times + strlen(tail) + 1);
    for (size_t i = 0; i < times; i++)
        memcpy(s + i * cb, unit, cb);
    strcpy(s + cb * times, tail);
    return s;
}

/* Searches that would otherwise run for minutes end with the same results
   within bounds: a failing search without back-references is one pass, a
   runaway search with them runs out of its budget (REG_ESPACE, -2 from
   the GNU calls, never "no match"), and a pattern that needs more states
   than the cache keeps still finds the same matches. */
static void test_budgets(void)
{
    static const struct {
        int cflags;
        const char *pattern;
        const char *unit;
        size_t times;
        const char *tail;
        int expect; /* -1: the whole subject matches */
    } rows[] = {
        {E, "(a|aa)*c", "a", 200000, "", REG_NOMATCH},
        {E, "(a*)*b", "a", 1000000, "", REG_NOMATCH},
        {E, "(a*)*b", "a", 1000000, "b", -1},
        {E, "x(a|aa)*c", "a", 200000, "x", REG_NOMATCH},
        {0, "\\(\\(a*\\)*\\)*\\2\\1c", "a", 2000, "", REG_ESPACE},
        {0, "\\(a*\\)*\\1b", "a", 3000, "", REG_ESPACE},
        {0, "\\(a*\\)\\1b", "a", 3000, "b", -1},
    };
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        char *s = repeat(rows[i].unit, rows[i].times, rows[i].tail);
        regex_t re;
        regmatch_t m[2];
        CHECK_EQ(regcomp(&re, rows[i].pattern, rows[i].cflags), 0);
        for (size_t nmatch = 0; nmatch <= 2; nmatch += 2) {
            int rc = regexec(&re, s, nmatch, m, 0);
            if (rows[i].expect == -1) {
                CHECK_EQ(rc, 0);
                if (nmatch)
                    CHECK_EQ(m[0].rm_eo, (regoff_t)strlen(s));
            } else if (!CHECK_EQ(rc, rows[i].expect)) {
                test_write(rows[i].pattern);
                test_write(" <- budget row\n");
            }
        }
        regfree(&re);
        if (rows[i].expect == REG_ESPACE) {
            struct re_pattern_buffer gb;
            memset(&gb, 0, sizeof(gb));
            re_set_syntax(RE_SYNTAX_POSIX_BASIC);
            CHECK(re_compile_pattern(rows[i].pattern, strlen(rows[i].pattern), &gb) == NULL);
            CHECK_EQ(re_search(&gb, s, (int)strlen(s), 0, (int)strlen(s), NULL), -2);
            regfree(&gb);
        }
        free(s);
    }

    /* Some 2^13 states of about a kilobyte each: past the cache's budget
       within one search and again in the next, without registers (the
       cache is flushed) and with them (the log keeps the states, their
       tables go). */
    size_t cch = 1 << 20;
    char *s = malloc(cch + 1);
    unsigned long seed = 7;
    size_t last_a = 0;
    for (size_t i = 0; i < cch; i++) {
        seed = seed * 1103515245UL + 12345UL;
        s[i] = (seed >> 16) & 1 ? 'a' : 'b';
        if (s[i] == 'a' && i + 13 <= cch)
            last_a = i;
    }
    s[cch] = '\0';
    regex_t re;
    regmatch_t m[3];
    CHECK_EQ(regcomp(&re, "(a|b)*a(a|b){12}", E), 0);
    for (int pass = 0; pass < 3; pass++) {
        size_t nmatch = pass < 2 ? 1 : 3;
        CHECK_EQ(regexec(&re, s, nmatch, m, 0), 0);
        CHECK_EQ(m[0].rm_so, 0);
        CHECK_EQ(m[0].rm_eo, (regoff_t)(last_a + 13));
        if (nmatch == 3)
            CHECK_EQ(m[2].rm_so, (regoff_t)(last_a + 12));
    }
    regfree(&re);
    free(s);
}

/* Walks whose depth grows with the subject run on the heap: a 64 KB
   stack is enough. */
static volatile int g_fDeepDone;

static void deep_walks(void *pv)
{
    (void)pv;
    static const struct row rows[] = {
        {E, "(|)(\\1\\1)*", "", 0, {{0, 0}, {0, 0}, {0, 0}}},
        {0, "\\(\\)\\1*\\1*", "", 0, {{0, 0}, {0, 0}}},
    };
    run_rows(rows, sizeof(rows) / sizeof(rows[0]));

    char *s = repeat("ab", 200, "");
    regex_t re;
    regmatch_t m[3];
    CHECK_EQ(regcomp(&re, "((a|b)\\2?)*$", E), 0);
    CHECK_EQ(regexec(&re, s, 3, m, 0), 0);
    CHECK_EQ(m[0].rm_eo, 400);
    CHECK_EQ(m[1].rm_so, 399);
    CHECK_EQ(m[2].rm_so, 399);
    regfree(&re);
    free(s);

    s = repeat("a", 10000, "b");
    CHECK_EQ(regcomp(&re, "\\(a\\)\\1*b", 0), 0);
    CHECK_EQ(regexec(&re, s, 2, m, 0), 0);
    CHECK_EQ(m[0].rm_eo, 10001);
    CHECK_EQ(m[1].rm_eo, 1);
    regfree(&re);
    free(s);

    s = repeat("ab", 50000, "");
    CHECK_EQ(regcomp(&re, "(a|b|ab)*(b)", E), 0);
    CHECK_EQ(regexec(&re, s, 3, m, 0), 0);
    CHECK_EQ(m[0].rm_eo, 100000);
    CHECK_EQ(m[2].rm_so, 99999);
    regfree(&re);
    free(s);
    g_fDeepDone = 1;
}

static void test_small_stack(void)
{
    CHECK(_beginthread(deep_walks, NULL, 64 * 1024, NULL) > 0);
    while (!g_fDeepDone)
        DosSleep(1);
}

/* Eight threads search with one pattern at once: each search holds the
   pattern's lock while it adds states. */
#define CTHREADS 8
static regex_t g_shared;
static volatile int g_cDone, g_acFailed[CTHREADS];

static void searcher(void *pv)
{
    int iThread = (int)(long)pv;
    char subject[64];
    for (int i = 0; i < 300; i++) {
        int k = (iThread * 300 + i) % 26;
        int cch = 0;
        for (int j = 0; j <= k; j++)
            subject[cch++] = (char)('a' + j);
        memcpy(subject + cch, "@host.com", 10);
        regmatch_t m[3];
        if (regexec(&g_shared, subject, 3, m, 0) != 0 || m[1].rm_eo != k + 1 || m[2].rm_so != k + 2 ||
            m[2].rm_eo != k + 6)
            g_acFailed[iThread]++;
        if (regexec(&g_shared, "no address", 0, NULL, 0) != REG_NOMATCH)
            g_acFailed[iThread]++;
    }
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

static void test_threads(void)
{
    CHECK_EQ(regcomp(&g_shared, "([a-z]+)@([a-z]+)\\.(com|org)", E), 0);
    for (long i = 0; i < CTHREADS; i++)
        CHECK(_beginthread(searcher, NULL, 128 * 1024, (void *)i) > 0);
    while (__atomic_load_n(&g_cDone, __ATOMIC_ACQUIRE) < CTHREADS)
        DosSleep(1);
    for (int i = 0; i < CTHREADS; i++)
        CHECK_EQ(g_acFailed[i], 0);
    regfree(&g_shared);
}

int main(void)
{
    /* Before any pattern: re_exec has none, re_comp(NULL) says so. */
    CHECK_EQ(re_exec("abc"), 0);
    CHECK_STR(re_comp(NULL), "No previous regular expression");
    CHECK(re_comp("a\\(") != NULL);
    CHECK_STR(re_comp(NULL), "No previous regular expression");
    CHECK_EQ(re_exec("abc"), 0);

    test_leftmost_longest();
    test_refusals();
    test_empty_buffers();
    test_utf8_ranges();
    test_budgets();
    test_small_stack();
    test_threads();
    return test_done();
}
