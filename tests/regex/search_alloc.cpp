// Searching with the allocator failing at each call in turn: a failure is
// reported as running out of memory (REG_ESPACE, -2 from the GNU calls),
// never as "no match" or a wrong match; nothing leaks; and the pattern
// searches correctly afterwards.
#include "harness.h"
#include "regex_internal.h"

#include <locale.h>
#include <string.h>

// Checks regexec and re_search while one allocation at a time is made to fail. Each round arms a
// failure at call number iFail, counted from 0, runs one search and compares its result with what
// the pattern should give. Rounds go on until a search finishes without reaching the armed call,
// so every allocation the search makes has had its turn. The harness counters g_cCalls, g_iFailAt
// and g_cLive are shared by all rounds, so the order of resetting, arming, reading and disarming
// matters.
struct Case {
    int cflags;
    const char *pattern;
    const char *subject;
    size_t nmatch;
};

static bool same_regs(const regmatch_t *a, const regmatch_t *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (a[i].rm_so != b[i].rm_so || a[i].rm_eo != b[i].rm_eo)
            return false;
    return true;
}

static void report(const Case &c, long iFail)
{
    test_write(c.pattern);
    test_write(" <- pattern, failing call ");
    // Digits are filled in from the back: 12 puts '2' at index 14 and '1' at 13. The do loop lets
    // 0 print as "0".
    char sz[16];
    int i = 15;
    sz[i] = '\0';
    do
        sz[--i] = (char)('0' + iFail % 10);
    while (iFail /= 10);
    test_write(sz + i);
    test_write("\n");
}

// Each round compiles afresh, so that the search builds its states again.
static void fail_each_call(const Case &c)
{
    regex_t re;
    // Four entries are the limit for a case's nmatch.
    regmatch_t expect[4], got[4];
    if (!CHECK_EQ(regcomp(&re, c.pattern, c.cflags), 0))
        return;
    int rcExpect = regexec(&re, c.subject, c.nmatch, expect, 0);
    regfree(&re);

    for (long iFail = 0;; iFail++) {
        long cLiveBefore = g_cLive;
        CHECK_EQ(regcomp(&re, c.pattern, c.cflags), 0);
        // Zeroed after compiling, so that only the search's own allocations are numbered.
        g_cCalls = 0;
        g_iFailAt = iFail;
        int rc = regexec(&re, c.subject, c.nmatch, got, 0);
        // Must be read before the second search adds to the count. With iFail 2, a count of 3
        // means that call 2 was reached.
        bool fFailed = g_cCalls > iFail;
        g_iFailAt = -1;
        bool ok = fFailed ? CHECK_EQ(rc, REG_ESPACE)
                          : CHECK_EQ(rc, rcExpect) && CHECK(rc != 0 || same_regs(got, expect, c.nmatch));
        // The same compiled pattern is searched again, so states left half built by the failure
        // would show here.
        rc = regexec(&re, c.subject, c.nmatch, got, 0);
        ok = ok && CHECK_EQ(rc, rcExpect) && CHECK(rc != 0 || same_regs(got, expect, c.nmatch));
        regfree(&re);
        ok = ok && CHECK_EQ(g_cLive, cLiveBefore);
        if (!ok)
            report(c, iFail);
        // A search finishing in round 0 would have tested no failure at all, hence the check that
        // iFail is above 0.
        if (!fFailed || !ok) {
            CHECK(iFail > 0);
            return;
        }
    }
}

// The GNU search: registers the library allocates, and -2.
static void fail_each_call_gnu(const char *pattern, const char *subject)
{
    for (long iFail = 0;; iFail++) {
        long cLiveBefore = g_cLive;
        re_pattern_buffer buf;
        re_registers regs;
        memset(&buf, 0, sizeof(buf));
        memset(&regs, 0, sizeof(regs));
        re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
        CHECK(re_compile_pattern(pattern, strlen(pattern), &buf) == nullptr);
        int len = (int)strlen(subject);
        g_cCalls = 0;
        g_iFailAt = iFail;
        int rc = re_search(&buf, subject, len, 0, len, &regs);
        bool fFailed = g_cCalls > iFail;
        g_iFailAt = -1;
        // "bc" matches at 2 to 4 and the first group ends at 3. The four registers are the whole
        // match, two groups and one extra.
        bool ok = fFailed ? CHECK_EQ(rc, -2) : CHECK_EQ(rc, 2) && CHECK_EQ(regs.num_regs, 4u) && CHECK_EQ(regs.end[1], 3);
        // regfree does not release the register arrays; they belong to the caller once allocated.
        if (buf.regs_allocated == REGS_REALLOCATE) {
            free(regs.start);
            free(regs.end);
        }
        regfree(&buf);
        ok = ok && CHECK_EQ(g_cLive, cLiveBefore);
        if (!ok)
            report(Case{0, pattern, subject, 0}, iFail);
        if (!fFailed || !ok) {
            CHECK(iFail > 0);
            return;
        }
    }
}

int main(void)
{
    static const Case cases[] = {
        {REG_EXTENDED, "(a|b)*c(d)?", "xxababcd", 3},
        {REG_EXTENDED, "x(a|b)*y", "zzxabababy", 0},
        {REG_EXTENDED, "(a|ab)(c|bcd)(d*)", "abcd", 4},
        {REG_EXTENDED | REG_ICASE | REG_NEWLINE, "^b[a-c]+$", "a\nBcA\n", 1},
        {0, "\\(a*\\)\\1b", "aaaab", 2},
        {0, "\\(a\\|b\\)*\\1", "abb", 2},
    };
    for (const auto &c : cases)
        fail_each_call(c);
    fail_each_call_gnu("(b)(c)", "abbcd");
    if (setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && MB_CUR_MAX >= 3) {
        fail_each_call(Case{REG_EXTENDED, "(.)\\1[\xc3\xa9x]", "a\xc3\xa9\xc3\xa9\xc3\xa9", 2});
        fail_each_call(Case{REG_EXTENDED | REG_ICASE, "\xc3\x89+.", "x\xc3\xa9\xc3\x89z", 1});
        setlocale(LC_ALL, "C");
    } else {
        test_write("skipped: no UTF-8 locale\n");
    }
    return test_done();
}
