// Compiling with the allocator failing at each call in turn: every failure
// is REG_ESPACE, leaves no automaton and frees all that was allocated.
#include "harness.h"
#include "regex_internal.h"

#include <locale.h>
#include <string.h>

// Fails call 0, 1, 2, ... of each compile until one runs without a failure.
static void fail_each_call(const char *pattern, reg_syntax_t syntax, bool no_sub)
{
    // The loop has no upper bound: it ends at the first compile that makes no more than iFail
    // calls, or at a failed check. If a pattern needs 5 allocations, rounds 0 to 4 each fail one
    // of them and round 5 runs through.
    for (long iFail = 0;; iFail++) {
        regex_t preg;
        memset(&preg, 0, sizeof(preg));
        preg.no_sub = no_sub;
        g_cCalls = 0;
        g_iFailAt = iFail;
        reg_errcode_t err = re_compile_internal(&preg, pattern, strlen(pattern), syntax);
        // Calls count from 0, so call iFail was reached only if more than iFail were made. This is
        // read before the fastmap and the cleanup run.
        bool fFailed = g_cCalls > iFail;
        // No call has number -1, so what follows runs without forced failures.
        g_iFailAt = -1;
        // Only a successful compile is freed here. After an error nothing is, so whatever the
        // compile left behind shows in g_cLive below.
        if (err == REG_NOERROR) {
            char fastmap[256];
            re_compile_fastmap_iter(&preg, preg.buffer->init_state, fastmap);
            free_dfa_content(preg.buffer);
        }
        bool ok = CHECK_EQ(err, fFailed ? REG_ESPACE : REG_NOERROR) && CHECK_EQ(g_cLive, 0) &&
                  CHECK(err == REG_NOERROR || (preg.buffer == nullptr && preg.allocated == 0));
        if (!ok) {
            test_write(pattern);
            test_write(" <- pattern, failing call ");
            // The digits are filled in from the end: 12 puts '2' in sz[14] and '1' in sz[13], and
            // printing starts at sz + i.
            char sz[16];
            int i = 15;
            sz[i] = '\0';
            long n = iFail;
            do
                sz[--i] = (char)('0' + n % 10);
            while (n /= 10);
            test_write(sz + i);
            test_write("\n");
        }
        if (!fFailed || !ok) {
            // The wrapper was in the engine's way: some calls were failed.
            CHECK(iFail > 0);
            return;
        }
    }
}

int main(void)
{
    static const struct {
        reg_syntax_t syntax;
        bool no_sub;
        const char *pattern;
    } cases[] = {
        {RE_SYNTAX_POSIX_EXTENDED, false, "(a|b)*c{2,3}[[:alpha:]x-z]\\w"},
        {RE_SYNTAX_POSIX_EXTENDED, false, "^((a)|\\<b)*\\2$"},
        {RE_SYNTAX_POSIX_EXTENDED, true, "(x)(y)?\\1"},
        {RE_SYNTAX_POSIX_BASIC, false, "\\(a*\\)\\{0,2\\}[^q]\\b"},
        {RE_SYNTAX_POSIX_EXTENDED, false, "((((a))))(b){0}|a{,4}"},
        {RE_SYNTAX_POSIX_EXTENDED | RE_ICASE, false, "[a-c]+(.)"},
    };
    for (const auto &c : cases)
        fail_each_call(c.pattern, c.syntax, c.no_sub);
    if (setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && MB_CUR_MAX >= 3) {
        fail_each_call("[\xc3\xa9-\xc3\xbf[:alpha:]]+.\\W", RE_SYNTAX_POSIX_EXTENDED, false);
        fail_each_call("\xc3\xa9(a|b)*\\s", RE_SYNTAX_POSIX_EXTENDED | RE_ICASE, false);
        setlocale(LC_ALL, "C");
    } else {
        test_write("skipped: no UTF-8 locale\n");
    }
    return test_done();
}
