/*
 * Regular expressions against the host's C library: compile codes,
 * re_nsub, match results and registers of the POSIX and GNU calls, in the
 * "C" locale and in UTF-8.  Both builds print the same lines when the
 * two libraries agree.
 *
 * Left out on purpose, because this library differs by design (tested in
 * match.c): intervals above RE_DUP_MAX (REG_BADBR here, REG_ESIZE there),
 * REG_STARTEND bounds outside the string, a two-string stop past the
 * strings' end, regerror's texts and unknown codes.
 */
#define _GNU_SOURCE
#define _REGEX_RE_COMP
#include <locale.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "compare.h"

/* The UTF-8 locale of each library. */
#ifdef __ZARVO__
#define LOCALE_UTF8 "de_DE.UTF-8"
#else
#define LOCALE_UTF8 "C.UTF-8"
#endif

/* Short names keep the rows narrow. They are bits to be joined with |, and a row with 0 compiles
   as basic syntax, where groups are written \( and \). */
#define E REG_EXTENDED
#define I REG_ICASE
#define N REG_NEWLINE

/* Prints n pairs as they stand, without looking at the call's result. The array must hold n
   entries, and each must have been written by the caller or by the match, or the two builds would
   print leftover memory. */
static void out_regs(const regmatch_t *m, int n)
{
    for (int i = 0; i < n; i++) {
        out_str(" (");
        out_int(m[i].rm_so);
        out_str(",");
        out_int(m[i].rm_eo);
        out_str(")");
    }
}

/* A pattern with its flags, and a subject searched with its own. */
struct posix_row {
    int cflags;
    const char *pattern;
    const char *subject;
    /* Passed to regexec as it is, apart from every_match_rows, which adds REG_STARTEND to it. */
    int eflags;
};

/* A row's pattern may have at most six groups, because posix_table asks for two registers more
   than re_nsub from an array of eight. Rows that are to fail in regcomp keep an empty subject,
   which is then not searched. */
static const struct posix_row posix_rows[] = {
    /* leftmost, then longest; alternatives and repetitions */
    {E, "a*", "baaa", 0},
    {E, "(a|ab)(c|bcd)(d*)", "abcd", 0},
    {E, "(a*)*", "b", 0},
    {E, "(a*)+", "b", 0},
    {E, "(a?)*", "aa", 0},
    {E, "((a))", "a", 0},
    {E, "(a|b)*", "abab", 0},
    {E, "(a|b)*c", "ababc", 0},
    {E, "(ab|a)(bc|c)", "abc", 0},
    {E, "(a|ab|abc)(bcd|cd|d)", "abcd", 0},
    {E, "(.*)(.*)", "abc", 0},
    {E, "(a*)(a*)", "aaa", 0},
    {E, "(a*)(ab)*(b*)", "abab", 0},
    {E, "((a)|b)+", "ab", 0},
    {E, "((a)|b)*", "ba", 0},
    {E, "(a)|(b)", "b", 0},
    {E, "x(a|b)*y", "zzxababy", 0},
    {E, "(wee|week)(knights|night)", "weeknights", 0},
    {E, "(a{2,3})*", "aaaaaaa", 0},
    {E, "a{2}b{0,1}", "aaab", 0},
    {E, "(^|b)a", "ba", 0},
    {E, "()", "x", 0},
    {E, "(|a)+", "aa", 0},
    {E, "(a|)+b", "aab", 0},
    {E, "((a*)b)*", "abab", 0},
    {E, "(a(b)?)+", "aba", 0},
    {E, "[a-c]+", "xxbcay", 0},
    {E, "[^a-c]+", "abcxyz", 0},
    {E, "[[:digit:]]+", "ab123c", 0},
    {E, "a.c", "a\nc", 0},
    {E | N, "a.c", "a\nc", 0},
    {E | N, "[^x]c", "\nc", 0},
    {E, "abc", "xabcx", 0},
    {E, "", "abc", 0},
    {E, "b+", "aaa", 0},
    /* anchors and context */
    {E, "^a", "ba", 0},
    {E | N, "^b", "a\nb", 0},
    {E, "^b", "a\nb", 0},
    {E | N, "a$", "a\nb", 0},
    {E, "a$", "a", REG_NOTEOL},
    {E, "^a", "a", REG_NOTBOL},
    {E, "\\`a", "a", REG_NOTBOL},
    {E, "a\\'", "ab", 0},
    {E, "\\<w", "a wow", 0},
    {E, "w\\>", "wow wa", 0},
    {E, "\\bo", "foo o", 0},
    {E, "o\\B", "foo o", 0},
    {E, "\\w+", "  ab_9 ", 0},
    {E, "\\W+", "ab  cd", 0},
    {E, "\\s\\S", "a b", 0},
    /* case */
    {E | I, "ab+C", "xAbBc", 0},
    {E | I, "[a-c]+", "ABCD", 0},
    /* basic syntax and back-references */
    {0, "\\(a*\\)\\1", "aaaa", 0},
    {0, "\\(a\\)\\1", "ab", 0},
    {0, "\\(a\\)\\1", "baa", 0},
    {0, "\\(\\)\\1*\\1*", "x", 0},
    {0, "\\(a\\|b\\)*\\1", "abb", 0},
    {0, "\\(a\\)*\\1", "b", 0},
    {E, "(a*)*\\1", "a", 0},
    {E, "(a?)*\\1", "a", 0},
    {E, ".(a*)*\\1", "xa", 0},
    {0, ".\\(a*\\)*\\1", "xab ", 0},
    {E, "().\\1*{2}(a*)", "b", 0},
    {0, "\\(ab*\\)\\1c", "abbabbc", 0},
    {0, "\\(a\\)\\(b\\)\\2\\1", "xabba", 0},
    {0, "\\([ab]*\\)x\\1", "abxab abxa", 0},
    {0, "a\\{2,\\}", "aaaa", 0},
    {0, "a\\{1,2\\}\\(b\\)", "aaab", 0},
    {0, "a*\\{", "a", 0},
    {0, "a\\)", "a", 0},
    {E, "a)", "a)", 0},
    {E, "(a)\\1", "aa", 0},
    {E | I, "(a)\\1", "aA", 0},
    /* compile errors */
    {E, "a(", "", 0},
    {E, "[a", "", 0},
    {E, "a{1", "", 0},
    {E, "a{2,1}", "", 0},
    {E, "*a", "", 0},
    {E, "a**", "", 0},
    {E, "[[:foo:]]", "", 0},
    {E, "a\\", "", 0},
    {0, "\\(a\\)\\2", "", 0},
    {E, "[z-a]", "", 0},
};

/* Runs each row through regcomp and, when that succeeds, through three regexec calls that differ
   in how many registers they ask for: all groups and one more, the whole match alone, and none.
   The three results should tell the same story, although a library may take a shorter way when it
   has fewer registers to fill. */
static void posix_table(void)
{
    for (unsigned i = 0; i < sizeof(posix_rows) / sizeof(posix_rows[0]); i++) {
        regex_t re;
        regmatch_t m[8];
        out_str(posix_rows[i].pattern);
        out_str(" | ");
        int rc = regcomp(&re, posix_rows[i].pattern, posix_rows[i].cflags);
        out_str("comp ");
        out_int(rc);
        if (rc == 0) {
            out_str(" nsub ");
            out_int((long long)re.re_nsub);
            /* No subject here is 77 bytes long, so a 77 in the output marks a register the call
               did not write. It also gives the registers a known value when the search fails,
               since they are printed then too. */
            for (int j = 0; j < 8; j++)
                m[j].rm_so = m[j].rm_eo = 77;
            /* One register for the whole match, one for each group and one past the last group,
               which shows how unused entries are filled. "(a|ab)(c|bcd)(d*)" has three groups, so
               five registers are asked for. */
            int n = (int)re.re_nsub + 2;
            rc = regexec(&re, posix_rows[i].subject, (size_t)n, m, posix_rows[i].eflags);
            out_str(" exec ");
            out_int(rc);
            out_regs(m, n);
            /* Only whether it matches, and where, with one register. */
            rc = regexec(&re, posix_rows[i].subject, 1, m, posix_rows[i].eflags);
            out_str(" / ");
            out_int(rc);
            out_regs(m, 1);
            /* With a count of 0 the array is not used, so NULL may be passed and the return code
               is the whole answer. */
            rc = regexec(&re, posix_rows[i].subject, 0, NULL, posix_rows[i].eflags);
            out_str(" / ");
            out_int(rc);
            /* Reached only after a successful regcomp; a pattern that was refused leaves nothing
               here to free. */
            regfree(&re);
        }
        out_nl();
    }
}

/* REG_STARTEND inside the string, REG_NOSUB, flags the call refuses. */
static void posix_flags(void)
{
    static const struct {
        int cflags;
        const char *pattern;
        const char *subject;
        /* The part of the subject to search, from so up to but not including eo. {3, 3} on "abc"
           is the empty range at the string's end, and {1, 2} on "ab" asks whether "^" matches at a
           start that is not the string's own. */
        int so, eo;
    } rows[] = {
        {E, "^b", "ab", 1, 2}, {E, "b$", "abc", 0, 2}, {E, "a+", "aaaa", 1, 3}, {E, "\\<b", "ab b", 1, 4},
        {E, "c", "abc", 0, 2}, {E, "x*", "abc", 3, 3}, {E, "(b)(c)?", "abc", 1, 2},
    };
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        regex_t re;
        regmatch_t m[3];
        regcomp(&re, rows[i].pattern, rows[i].cflags);
        /* With REG_STARTEND the first register is input as well as output: it carries the bounds
           in and the match out. It has to be set before the call, while the other two only get the
           marker value. */
        m[0].rm_so = rows[i].so;
        m[0].rm_eo = rows[i].eo;
        m[1].rm_so = m[1].rm_eo = m[2].rm_so = m[2].rm_eo = 77;
        int rc = regexec(&re, rows[i].subject, 3, m, REG_STARTEND);
        out_str("startend ");
        out_str(rows[i].pattern);
        out_str(" ");
        out_int(rc);
        out_regs(m, 3);
        out_nl();
        regfree(&re);
    }

    regex_t re;
    /* Four different values, none of which a match in "xa" could give, show whether regexec
       touches the array when the pattern was compiled with REG_NOSUB. */
    regmatch_t m[2] = {{5, 6}, {7, 8}};
    regcomp(&re, "(a)", E | REG_NOSUB);
    out_str("nosub nsub ");
    out_int((long long)re.re_nsub);
    out_str(" exec ");
    out_int(regexec(&re, "xa", 2, m, 0));
    out_regs(m, 2);
    out_str(" eflags 8 ");
    out_int(regexec(&re, "xa", 0, NULL, 8));
    out_nl();
    regfree(&re);
}

/* Takes the count from the structure and not from the pattern, so the output also shows how many
   registers the library set up. With num_regs 0 the arrays are not read, which lets a zeroed
   structure with null pointers be printed. */
static void out_gnu_regs(const struct re_registers *r)
{
    out_str(" num ");
    out_int(r->num_regs);
    for (unsigned i = 0; i < r->num_regs; i++) {
        out_str(" (");
        out_int(r->start[i]);
        out_str(",");
        out_int(r->end[i]);
        out_str(")");
    }
}

/* The GNU calls: syntax bits, both directions, the two-string forms and
   the three register states. */
static void gnu_calls(void)
{
    static const struct {
        reg_syntax_t syntax;
        const char *pattern;
        const char *subject;
        /* The search tries start first and then moves by up to range positions, backwards when
           range is negative. {5, -5} tries 5 down to 0, {6, 0} tries the end of the six-byte
           subject alone, and the rows with 7, 100 and -100 reach outside it. */
        int start, range;
    } rows[] = {
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 0, 6},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 5, -5},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 3, -2},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 6, 0},
        {RE_SYNTAX_POSIX_EXTENDED, "b*", "abbcbb", 6, 0},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 7, 1},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 2, 100},
        {RE_SYNTAX_POSIX_EXTENDED, "b+", "abbcbb", 4, -100},
        {RE_SYNTAX_POSIX_EXTENDED, "(a)|(b)", "xxb", 0, 3},
        {RE_SYNTAX_EMACS, "a\\(b\\|c\\)+", "xacbz", 0, 5},
        {RE_SYNTAX_EMACS, "a+", "a+", 0, 2},
        {RE_SYNTAX_GREP, "ab\nc", "xxc", 0, 3},
        {RE_SYNTAX_EGREP, "a|b\nc", "xxc", 0, 3},
        {RE_SYNTAX_AWK, "[\\]]x", "]x", 0, 2},
        {RE_SYNTAX_POSIX_BASIC | RE_ICASE, "\\(A\\)\\1", "xaA", 0, 3},
        {RE_SYNTAX_POSIX_EXTENDED | RE_NO_SUB, "(a)(b)", "ab", 0, 2},
        {RE_SYNTAX_POSIX_EXTENDED, "^a", "b\na", 0, 3},
        {RE_SYNTAX_POSIX_MINIMAL_BASIC, "a+", "aa+", 0, 3},
        {RE_SYNTAX_POSIX_EXTENDED | RE_INVALID_INTERVAL_ORD, "a{1", "a{1", 0, 3},
        {RE_SYNTAX_POSIX_EXTENDED, "a{1", "a{1", 0, 3},
    };
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        struct re_pattern_buffer buf;
        struct re_registers regs;
        /* The zeroes matter: no compiled pattern yet, no fastmap, no translation table, and a
           register state of REGS_UNALLOCATED, which tells the first search with registers to
           allocate the arrays itself. */
        memset(&buf, 0, sizeof(buf));
        memset(&regs, 0, sizeof(regs));
        /* The syntax is a global setting that re_compile_pattern reads, so it has to be set before
           the compile. It stays in force until the next call, also for the functions that run
           later. */
        re_set_syntax(rows[i].syntax);
        const char *err = re_compile_pattern(rows[i].pattern, strlen(rows[i].pattern), &buf);
        out_str("gnu ");
        out_str(rows[i].pattern);
        out_str(" | ");
        /* re_compile_pattern returns NULL on success and a message otherwise. Just the fact of an
           error is printed, as the wording may differ between the libraries. */
        out_int(err != NULL);
        if (err == NULL) {
            int len = (int)strlen(rows[i].subject);
            out_str(" nsub ");
            out_int((long long)buf.re_nsub);
            out_str(" search ");
            /* re_search returns the position where the match starts, or a negative number. "b+" in
               "abbcbb" from 0 gives 1. */
            out_int(re_search(&buf, rows[i].subject, len, rows[i].start, rows[i].range, &regs));
            out_gnu_regs(&regs);
            out_str(" state ");
            /* Printed after the search because the search may change it, from unallocated to
               REGS_REALLOCATE once the library has supplied the arrays. */
            out_int(buf.regs_allocated);
            out_str(" match ");
            /* Unlike the search, re_match tries the start position alone and returns the length of
               the match, so the two numbers on a line are not meant to be equal. */
            out_int(re_match(&buf, rows[i].subject, len, rows[i].start, NULL));
            out_str(" noregs ");
            out_int(re_search(&buf, rows[i].subject, len, rows[i].start, rows[i].range, NULL));
            /* The library allocated these arrays but they belong to the caller, and regfree does
               not know of them. Where a search left them unset they are still null, which free
               accepts. */
            free(regs.start);
            free(regs.end);
            regfree(&buf);
        }
        out_nl();
    }

    /* With a fastmap, built by the first forward search; not_bol, not_eol. */
    struct re_pattern_buffer buf;
    memset(&buf, 0, sizeof(buf));
    /* One byte for each byte value. It must come from malloc, because regfree releases it together
       with the buffer. */
    buf.fastmap = malloc(256);
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    re_compile_pattern("^x|y$", 5, &buf);
    out_str("fastmap accurate ");
    /* Read before and after the first search, so that the line shows when the map gets filled. */
    out_int(buf.fastmap_accurate);
    out_str(" search ");
    out_int(re_search(&buf, "axy", 3, 0, 3, NULL));
    out_str(" accurate ");
    out_int(buf.fastmap_accurate);
    /* These bits are set in the buffer itself and last for the searches that follow. In "axy" the
       "y" matches "y$" at 2 at first; with not_eol the string's end no longer counts as a line
       end, and "^x" cannot match at 1 either, so nothing is found. */
    buf.not_eol = 1;
    out_str(" not_eol ");
    out_int(re_search(&buf, "axy", 3, 0, 3, NULL));
    buf.not_bol = 1;
    out_str(" not_bol ");
    out_int(re_search(&buf, "xay", 3, 0, 3, NULL));
    out_str(" backward ");
    /* Still under both bits. The subject has newlines inside it, so anchors can be tried next to
       them even though the string's own ends no longer count. */
    out_int(re_search(&buf, "x\nxy\nb", 6, 5, -5, NULL));
    out_nl();
    regfree(&buf);
}

/* Every match from left to right, each search starting where the last
   ended (REG_STARTEND): the search skips to the bytes a match can start
   with, and to line starts for patterns anchored there. */
static void every_match_rows(void)
{
    static const struct posix_row rows[] = {
        {E | N, "^[A-Z][a-z]+:", "Ab: x\nCd: Ef: \nxGh:\n\nIj:", 0},
        {E | N, "^[A-Z][a-z]+:", "Ab: x\nCd: Ef: \nxGh:\n\nIj:", REG_NOTBOL},
        {E | N, "^a", "a\nba\n\na\naa", 0},
        {E | N, "^a|b", "a\nba\n\nab\nb", 0},
        {E | N, "^(a|\n)", "\n\na\na\n", 0},
        {E | N, "^.", "x\n\ny\n", REG_NOTBOL},
        {E | N, "^a$", "a\na\nab\na", REG_NOTEOL},
        {E, "^a", "a\na\na", 0},
        {E | N, "a^b", "ab\nb", 0},
        {E, "singing", "singing sing singinging singingsinging", 0},
        {E, "s", "sss s", 0},
        {E, "a+", "baaab aa", 0},
        {E, "ab|ac", "abacad", 0},
        {E | I, "k", "kKk", 0},
        {E, "\n", "a\n\nb\n", 0},
        {E, "(x)y", "xyxxy", 0},
    };
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        regex_t re;
        regmatch_t m[1];
        /* The next search position, moved on in the loop below. The subject is never cut: the
           library gets the whole string and so can see the byte before the start, which decides
           whether "^" matches there. */
        int len = (int)strlen(rows[i].subject), at = 0;
        regcomp(&re, rows[i].pattern, rows[i].cflags);
        out_str("every ");
        /* The row's index stands in for its pattern, since some of these patterns contain a
           newline that would break the output line. */
        out_int(i);
        out_str(" |");
        /* The end itself is a valid start, as an empty match could lie there. "a+" in "baaab aa"
           gives (1,4) and (6,8), then one last search of the empty rest at 8 fails and ends the
           loop. */
        while (at <= len) {
            /* Both bounds are set anew on each pass, because the previous match overwrote them. */
            m[0].rm_so = at;
            m[0].rm_eo = len;
            if (regexec(&re, rows[i].subject, 1, m, rows[i].eflags | REG_STARTEND) != 0)
                break;
            out_regs(m, 1);
            /* Goes on from the match's end, or one byte further after an empty match, which would
               otherwise be found again without end. None of the present patterns can match empty,
               but a new row might. */
            at = m[0].rm_eo > m[0].rm_so ? m[0].rm_eo : m[0].rm_so + 1;
        }
        out_nl();
        regfree(&re);
    }

    /* One fastmap buffer for a pattern and then another compiled into the
       same record (each compile has the next search fill it again).  Then
       the caller's own buffer, said to be accurate, in place of the one
       the search filled: it is read as it stands (it holds only "b", so
       the "a" it leaves out is not found), not the filled one's byte. */
    struct re_pattern_buffer buf;
    memset(&buf, 0, sizeof(buf));
    buf.fastmap = malloc(256);
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    re_compile_pattern("a", 1, &buf);
    out_str("fastmap reused ");
    out_int(re_search(&buf, "xxab", 4, 0, 4, NULL));
    /* The second compile must make the map of the first one void. If the map for "a" were still
       used, the search for "b" would skip the very byte it needs at 3. */
    re_compile_pattern("b", 1, &buf);
    out_str(" ");
    out_int(re_search(&buf, "xxab", 4, 0, 4, NULL));
    re_compile_pattern("[ab]", 4, &buf);
    out_str(" ");
    out_int(re_search(&buf, "xxba", 4, 0, 4, NULL));
    re_compile_pattern("a", 1, &buf);
    out_str(" ");
    out_int(re_search(&buf, "xxab", 4, 0, 4, NULL));
    /* The filled map is kept aside so that it can be freed by hand: regfree frees whatever
       buf.fastmap points to at the end, which is by then the calloc'd one. */
    char *pchFilled = buf.fastmap;
    buf.fastmap = calloc(256, 1);
    buf.fastmap['b'] = 1;
    out_str(" own ");
    out_int(buf.fastmap_accurate);
    out_str(" ");
    out_int(re_search(&buf, "xxab", 4, 0, 4, NULL));
    out_nl();
    free(pchFilled);
    regfree(&buf);
}

/* A translation table (upper case to lower) applies to pattern and
   subject alike, in the searches with a fastmap both ways and without. */
static void gnu_translate(void)
{
    static const struct {
        const char *pattern;
        const char *subject;
        int start, range;
        /* Zero leaves the fastmap null, so that the row's search runs without one. */
        int fFastmap;
    } rows[] = {
        {"abc", "xxABcx", 0, 6, 1}, {"abc", "xxABcx", 5, -5, 1}, {"a[b-d]+", "zAbDCz", 0, 6, 0},
        {"(B)(c)", "abC", 0, 3, 1},  {"^x", "ax\nX", 0, 4, 1},   {"Q", "qQ", 1, -1, 1},
    };
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        struct re_pattern_buffer buf;
        struct re_registers regs;
        memset(&buf, 0, sizeof(buf));
        memset(&regs, 0, sizeof(regs));
        /* Set before the compile because the pattern goes through the table as well. Like the
           fastmap it is released by regfree and has to come from malloc. */
        buf.translate = malloc(256);
        /* The table is indexed by any byte, so all 256 entries are filled; bytes other than A to Z
           map to themselves. */
        for (int c = 0; c < 256; c++)
            buf.translate[c] = (unsigned char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (rows[i].fFastmap)
            buf.fastmap = malloc(256);
        out_str("translate ");
        out_str(rows[i].pattern);
        /* The compile is done inside the output call, and the search below depends on it. It
           prints 1 for success, directly behind the pattern. */
        out_int(re_compile_pattern(rows[i].pattern, strlen(rows[i].pattern), &buf) == NULL);
        out_str(" search ");
        /* "abc" is found at 2 in "xxABcx" from either side: forwards from 0, or backwards through
           5, 4 and 3. */
        out_int(re_search(&buf, rows[i].subject, (int)strlen(rows[i].subject), rows[i].start, rows[i].range, &regs));
        out_gnu_regs(&regs);
        out_nl();
        free(regs.start);
        free(regs.end);
        regfree(&buf);
    }
}

/* A negative length, out of the compiler's sight. */
static volatile int s_negative = -1;

/* The two strings are searched as if they were joined, and positions count through both. "bc" over
   "ab" and "cd" starts at 1 and crosses the seam, which no search of one string alone would find. */
static void gnu_two_strings(void)
{
    static const struct {
        const char *s1, *s2;
        const char *pattern;
        /* No match may go past stop, counted in the joined text. With stop 2 "bc" is no longer
           found in "abcd"; "a+" from 1 in "aaaa" has length 3 with stop 4 and 2 with stop 3. */
        int start, range, stop;
    } rows[] = {
        {"ab", "cd", "bc", 0, 4, 4},   {"ab", "cd", "bc", 0, 4, 2},  {"", "cd", "c", 0, 2, 2},
        {"ab", "", "b", 0, 2, 2},      {"ab", "cd", "d", 3, -3, 4},  {"ab", "cd", "(b)(c)", 0, 4, 4},
        {"aa", "aa", "a+", 1, 0, 4},   {"aa", "aa", "a+", 1, 0, 3},
    };
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        struct re_pattern_buffer buf;
        struct re_registers regs;
        memset(&buf, 0, sizeof(buf));
        memset(&regs, 0, sizeof(regs));
        re_compile_pattern(rows[i].pattern, strlen(rows[i].pattern), &buf);
        int l1 = (int)strlen(rows[i].s1), l2 = (int)strlen(rows[i].s2);
        out_str("two ");
        out_str(rows[i].pattern);
        out_str(" search ");
        out_int(re_search_2(&buf, rows[i].s1, l1, rows[i].s2, l2, rows[i].start, rows[i].range, &regs, rows[i].stop));
        out_gnu_regs(&regs);
        out_str(" match ");
        out_int(re_match_2(&buf, rows[i].s1, l1, rows[i].s2, l2, rows[i].start, NULL, rows[i].stop));
        out_str(" negative ");
        /* Asks for the answer to an invalid length. It passes no registers, so the arrays printed
           above are left alone. */
        out_int(re_search_2(&buf, rows[i].s1, s_negative, rows[i].s2, l2, 0, 1, NULL, 1));
        out_nl();
        free(regs.start);
        free(regs.end);
        regfree(&buf);
    }
}

/* REGS_REALLOCATE grows, REGS_FIXED takes only what it has room for,
   re_set_registers hands arrays over and back. */
static void gnu_register_states(void)
{
    struct re_pattern_buffer buf;
    struct re_registers regs;
    memset(&buf, 0, sizeof(buf));
    memset(&regs, 0, sizeof(regs));
    re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    re_compile_pattern("(a)(b)(c)", 9, &buf);

    /* Room for two registers, while "(a)(b)(c)" needs four, so the search has to enlarge the
       arrays. They must therefore come from malloc, and afterwards only regs.start and regs.end
       may be used, as the pointers kept here can be stale. */
    regoff_t *starts = malloc(2 * sizeof(regoff_t)), *ends = malloc(2 * sizeof(regoff_t));
    /* Has to follow the compile, which resets the register state. It records the arrays and their
       size in regs and marks them as ones the library may reallocate. */
    re_set_registers(&buf, &regs, 2, starts, ends);
    out_str("handed ");
    out_int(buf.regs_allocated);
    out_int(re_search(&buf, "xabc", 4, 0, 4, &regs));
    out_gnu_regs(&regs);
    out_int(buf.regs_allocated);
    out_nl();

    regoff_t fs[2], fe[2];
    /* Now the size of the two arrays on the stack, no longer the count the search above left
       behind. */
    regs.num_regs = 2;
    /* The enlarged arrays are freed before their pointers are replaced; nothing else refers to
       them. */
    free(regs.start);
    free(regs.end);
    regs.start = fs;
    regs.end = fe;
    /* Without this the state would still allow reallocation, and the library could pass stack
       memory to realloc. Of the four registers of the match, just the first two have room. */
    buf.regs_allocated = REGS_FIXED;
    out_str("fixed ");
    out_int(re_match(&buf, "abc", 3, 0, &regs));
    out_gnu_regs(&regs);
    out_int(buf.regs_allocated);
    out_nl();

    /* Takes the stack arrays out of regs and returns the state to unallocated, so that the library
       would supply its own arrays at the next match. */
    re_set_registers(&buf, &regs, 0, NULL, NULL);
    out_str("cleared ");
    out_int(buf.regs_allocated);
    out_int(regs.num_regs);
    out_int(regs.start == NULL && regs.end == NULL);
    /* "abd" does not match, so no registers are due and none are allocated. The state printed next
       shows this, and it is why regs needs no free at the end. */
    out_int(re_match(&buf, "abd", 3, 0, &regs));
    out_int(buf.regs_allocated);
    out_nl();
    regfree(&buf);
}

/* re_comp and re_exec share one pattern kept inside the library, so each line here depends on
   those before it. */
static void bsd_calls(void)
{
    re_set_syntax(RE_SYNTAX_POSIX_BASIC);
    out_str("re_comp ");
    /* With NULL, re_comp reports on the pattern it holds. None has been compiled yet, so it
       returns a message that can be printed; an earlier re_comp in the program would make it
       return NULL. */
    out_str(re_comp(NULL));
    out_str(" | ");
    out_int(re_comp("b\\(c\\)") == NULL);
    /* "b\(c\)" is in "abc" but not in "acb", so these two print 1 and 0. After "x" is compiled,
       "abc" no longer matches, which shows that the old pattern was replaced. */
    out_int(re_exec("abc"));
    out_int(re_exec("acb"));
    out_int(re_comp(NULL) == NULL);
    out_int(re_comp("x") == NULL);
    out_int(re_exec("abc"));
    out_str(" ");
    out_str(re_comp("a\\("));
    out_str(" ");
    /* The failed compile has left no pattern behind, so this is once more the message and not
       NULL. */
    out_str(re_comp(NULL));
    out_nl();
}

/* In UTF-8: characters of several bytes, case pairs whose encodings
   differ in length, bytes that are no character, and cut tails. */
static void utf8_rows(void)
{
    static const struct {
        int cflags;
        const char *pattern;
        /* Some literals are split, as in "\xc3\xa9" "c", because a hex escape takes in all hex
           digits that follow it and would swallow the "c". */
        const char *subject;
    } rows[] = {
        {E, "a.c", "a\xc3\xa9" "c"},
        {E, "a..c", "a\xc3\xa9" "c"},
        {E, "[\xc3\xa9x]+", "y\xc3\xa9x\xc3\xa9z"},
        {E, "[^a]", "\xc3\xa9"},
        {E, "\xe2\x82\xac+", "x\xe2\x82\xac\xe2\x82\xac"},
        {E, "(.)\\1", "\xc3\xa9\xc3\xa9"},
        {E | I, "x", "\xc4\xb1x"},
        {E | I, "S", "\xc5\xbf"},
        {E | I, "\xc3\x89", "x\xc3\xa9"},
        {E | I, "k", "\xe2\x84\xaa"},
        {E | I, "[a-z]+", "\xc3\x84" "Ab"},
        {E, ".", "\xc3"},
        {E, "a.", "a\xe2\x82"},
        {E, "b", "\xc3" "b"},
        {E, "\\w+", "\xc3\xa9t\xc3\xa9!"},
        {E, "\\<\xc3\xa9", "x \xc3\xa9"},
        {E, "(\xc3\xa9|e)+", "e\xc3\xa9" "e"},
        {E, "[[:alpha:]]+", "1\xd0\x96\xd0\xb4" "2"},
        {E, ".*", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    };
    /* Must precede the compiles, since the locale decides how pattern and subject bytes form
       characters. If the locale is missing, one line says so and the program goes on in the "C"
       locale. */
    if (!setlocale(LC_ALL, LOCALE_UTF8)) {
        out_str("no UTF-8 locale");
        out_nl();
        return;
    }
    for (unsigned i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        regex_t re;
        regmatch_t m[3];
        int rc = regcomp(&re, rows[i].pattern, rows[i].cflags);
        out_str("utf8 ");
        out_int(i);
        out_str(" comp ");
        out_int(rc);
        if (rc == 0) {
            rc = regexec(&re, rows[i].subject, 3, m, 0);
            out_str(" exec ");
            out_int(rc);
            /* The registers are not filled beforehand here, so they are printed only after a
               match. Three entries limit a row to two groups. */
            if (rc == 0)
                out_regs(m, (int)re.re_nsub + 1);
            regfree(&re);
        }
        out_nl();
    }

    /* GNU searches backwards through multibyte subjects: starts inside a
       character are skipped. */
    static const struct {
        reg_syntax_t syntax;
        const char *pattern;
        const char *subject;
    } back[] = {
        {RE_SYNTAX_POSIX_EXTENDED | RE_ICASE, "\xc3\xa9", "a\xc3\x89" "b\xc3\xa9" "c"},
        {RE_SYNTAX_POSIX_EXTENDED, ".b", "\xc3\xa9" "b\xe2\x82\xac" "b"},
        {RE_SYNTAX_POSIX_EXTENDED, "[^a]+", "a\xc3\xa9\xc3\xa9"},
    };
    for (unsigned i = 0; i < sizeof(back) / sizeof(back[0]); i++) {
        struct re_pattern_buffer buf;
        memset(&buf, 0, sizeof(buf));
        buf.fastmap = malloc(256);
        re_set_syntax(back[i].syntax);
        int len = (int)strlen(back[i].subject);
        out_str("utf8 back ");
        out_int(i);
        out_int(re_compile_pattern(back[i].pattern, strlen(back[i].pattern), &buf) == NULL);
        out_str(" ");
        /* Starts at the end and goes back over the whole subject, while the search below goes
           forward over it. In row 0 the accented letters begin at 1 and 4, so backwards finds 4
           and forwards 1. */
        out_int(re_search(&buf, back[i].subject, len, len, -len, NULL));
        out_str(" ");
        out_int(re_search(&buf, back[i].subject, len, 0, len, NULL));
        out_nl();
        regfree(&buf);
    }
    /* The drawn rows that follow are meant for the "C" locale. */
    setlocale(LC_ALL, "C");
}

/* Drawn patterns: small EREs over a, b and c with groups, alternatives,
   repetitions, brackets and anchors, under the flags in turn; the same
   draws in both builds. */
static unsigned s_uSeed = 12345;
/* Callers index strings with the result and count on 0 to n - 1. All draws share one seed, so an
   added or removed call changes every pattern and subject after it. */
static unsigned draw(unsigned n)
{
    return compare_draw(&s_uSeed, n);
}

/* Appends one to three parts at p, each an atom with or without a repetition, and calls itself for
   the inside of a group. Each part written ends in a null byte, so callers find the new end with
   strlen. */
static void draw_pattern(char *p, int depth)
{
    int parts = 1 + (int)draw(3);
    for (int i = 0; i < parts; i++) {
        /* From depth 2 on the draw stops short of the group case, so groups nest at most two deep
           and the recursion ends. */
        unsigned k = draw(depth > 1 ? 6 : 9);
        if (k < 3) {
            p[0] = "abc"[k];
            p[1] = '\0';
        } else if (k == 3) {
            strcpy(p, ".");
        } else if (k == 4) {
            strcpy(p, "[ab]");
        } else if (k == 5) {
            strcpy(p, draw(2) ? "^" : "$");
        } else {
            *p++ = '(';
            draw_pattern(p, depth + 1);
            p += strlen(p);
            /* One group in three gets a second alternative. Bars are written nowhere else, so a
               pattern is never an alternation at its top level. */
            if (draw(3) == 0) {
                *p++ = '|';
                draw_pattern(p, depth + 1);
                p += strlen(p);
            }
            *p++ = ')';
            *p = '\0';
        }
        p += strlen(p);
        /* Seven outcomes, of which the last three add nothing. The interval is written at depth 0
           only, so intervals never nest. A repetition may follow an anchor, and whether that
           compiles is part of what is compared. */
        unsigned q = draw(7);
        if (q == 0)
            strcpy(p, "*");
        else if (q == 1)
            strcpy(p, "+");
        else if (q == 2)
            strcpy(p, "?");
        else if (q == 3 && depth == 0)
            strcpy(p, "{1,2}");
        p += strlen(p);
    }
}

/* Short subjects over a, b, c, A and newline; or long ones over a and b
   with every other pattern needing a "c" at its end, so that failing
   searches retry many starts (and take the one pass that settles them). */
static void drawn_rows(int rows, int fLong)
{
    char pattern[512], subject[320];
    for (int row = 0; row < rows; row++) {
        pattern[0] = '\0';
        draw_pattern(pattern, 0);
        /* Since bars occur only inside groups, this "c" is required by the whole pattern, and the
           long subjects have none, in either case. */
        if (fLong && row % 2)
            strcat(pattern, "c");
        /* Long subjects have 100 to 299 bytes and short ones 0 to 7, the empty string included.
           Both fit the array with their null byte. */
        int n = fLong ? 100 + (int)draw(200) : (int)draw(8);
        for (int i = 0; i < n; i++)
            subject[i] = fLong ? "aab"[draw(3)] : "abcA\n"[draw(5)];
        subject[n] = '\0';
        int cflags = E | (draw(3) == 0 ? I : 0) | (draw(3) == 0 ? N : 0);
        regex_t re;
        regmatch_t m[10];
        int rc = regcomp(&re, pattern, cflags);
        out_str(pattern);
        out_str(" | ");
        out_int(rc);
        if (rc == 0) {
            /* Capped at the size of m; a drawn pattern can have more than nine groups, and those
               beyond are not compared. */
            int nm = re.re_nsub + 1 < 10 ? (int)re.re_nsub + 1 : 10;
            rc = regexec(&re, subject, (size_t)nm, m, 0);
            out_str(" ");
            out_int(rc);
            if (rc == 0)
                out_regs(m, nm);
            regfree(&re);
        }
        out_nl();
    }
}

/* The order matters: the sections up to bsd_calls rely on the "C" locale a program starts in, and
   both drawn runs go on with the same seed, so changing the first count changes the second run
   too. */
int main(void)
{
    posix_table();
    posix_flags();
    every_match_rows();
    gnu_calls();
    gnu_translate();
    gnu_two_strings();
    gnu_register_states();
    bsd_calls();
    utf8_rows();
    drawn_rows(6000, 0);
    drawn_rows(1500, 1);
    return 0;
}
