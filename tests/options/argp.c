/*
 * argp beyond what argp_diff.c compares with the host: the line-wrapping
 * stream on its own, the program name when argv[0] is parsed, getopt's
 * messages followed by argp's, the program-error message, argp_input,
 * exits through argp_failure, help without memory, and ARGP_HELP_FMT values
 * that put columns at or past the right margin (the output must end, and
 * stay bounded).
 */
#include "harness.h"
#include "core/panic/capture.h"
#include "gen/stderr_pipe.h"
#include <argp.h>
#include <argp-fmtstream.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* What a stream wrote, read back from its temporary file. */
static void readBack(FILE *pf, char *pch, size_t cb)
{
    fflush(pf);
    rewind(pf);
    size_t cbRead = fread(pch, 1, cb - 1, pf);
    pch[cbRead] = '\0';
    fclose(pf);
}

static void fmtstream(void)
{
    static const struct {
        size_t lmargin, rmargin;
        ssize_t wmargin;
        const char *apszPieces[3];
        const char *pszWant;
    } aRows[] = {
        {0, 20, 0, {"the quick brown fox jumps over the lazy dog\n"}, "the quick brown fox\njumps over the lazy\ndog\n"},
        {0, 20, 4, {"the quick brown fox jumps over the lazy dog\n"},
         "the quick brown fox\n    jumps over the\n    lazy dog\n"},
        /* Blanks before the break are dropped. */
        {0, 10, 0, {"abc  def   ghi\n"}, "abc  def\nghi\n"},
        {3, 20, 3, {"abc\n", "def\n"}, "   abc\n   def\n"},
        {2, 79, 2, {"x", "y\n", "\n"}, "  xy\n  \n"},
        /* A negative wrap margin drops the rest of the line. */
        {0, 10, -1, {"0123456789abc\nxy\n"}, "0123456789\nxy\n"},
        /* A word longer than the line stays whole. */
        {0, 10, 2, {"a verylongwordhere b\n"}, "a\n  verylongwordhere\n  b\n"},
        {0, 6, 0, {"abcdefghijkl\n"}, "abcdefghijkl\n"},
        {0, 16, 4, {"ab [--very-long-word] [--x]\n"}, "ab\n    [--very-long-word]\n    [--x]\n"},
        /* Margins at or past the right one still make progress. */
        {0, 5, 8, {"aa bb cc dd\n"}, "aa bb\n        cc\n        dd\n"},
        {6, 4, 6, {"x y\n"}, "      x\n      y\n"},
        {0, 0, 0, {"a b\n"}, "a\nb\n"},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        FILE *pf = tmpfile();
        if (!CHECK(pf))
            return;
        argp_fmtstream_t fs = __argp_make_fmtstream(pf, aRows[i].lmargin, aRows[i].rmargin, aRows[i].wmargin);
        if (!CHECK(fs))
            return;
        for (unsigned j = 0; j < 3 && aRows[i].apszPieces[j]; j++)
            CHECK_EQ(__argp_fmtstream_puts(fs, aRows[i].apszPieces[j]), 0);
        __argp_fmtstream_free(fs);
        char sz[256];
        readBack(pf, sz, sizeof(sz));
        if (!CHECK_STR(sz, aRows[i].pszWant))
            test_write_num(i, 0, 10);
    }

    /* printf past its first guess, text past the first buffer, the point,
       margin setters returning the old value. */
    FILE *pf = tmpfile();
    argp_fmtstream_t fs = __argp_make_fmtstream(pf, 0, 1000, 0);
    static char szLong[701];
    memset(szLong, 'a', 700);
    CHECK_EQ(__argp_fmtstream_printf(fs, "<%s>", szLong), 702);
    CHECK_EQ(__argp_fmtstream_point(fs), 702);
    CHECK_EQ(__argp_fmtstream_putc(fs, '\n'), '\n');
    CHECK_EQ(__argp_fmtstream_point(fs), 0);
    CHECK_EQ(__argp_fmtstream_set_lmargin(fs, 4), 0);
    CHECK_EQ(__argp_fmtstream_set_rmargin(fs, 12), 1000);
    CHECK_EQ(__argp_fmtstream_set_wmargin(fs, 4), 0);
    CHECK_EQ(__argp_fmtstream_write(fs, "one two three", 13), 13);
    CHECK_EQ(__argp_fmtstream_point(fs), 9);
    __argp_fmtstream_free(fs);
    static char szGot[1024], szWant[1024];
    readBack(pf, szGot, sizeof(szGot));
    strcpy(szWant, "<");
    strcat(szWant, szLong);
    strcat(szWant, ">\n    one two\n    three");
    CHECK_STR(szGot, szWant);
}

/* A parse whose messages go to a temporary file. */
static FILE *s_pfOut;
static char s_szSeen[256];
static const char *s_pszName;
static void *s_pvChildInput, *s_pvOther;

static const struct argp_option s_aOpts[] = {
    {"verbose", 'v', 0, 0, "Be verbose", 0},
    {"output", 'o', "FILE", 0, "Output to FILE", 0},
    {"forgot", 'f', 0, 0, "An option the parser forgets", 0},
    {"lost", 600, 0, 0, "A long one it forgets", 0},
    {0, 0, 0, 0, 0, 0},
};

static const struct argp s_child;
static const struct argp s_outside = {s_aOpts, 0, 0, 0, 0, 0, 0};

static error_t parser(int key, char *pszArg, struct argp_state *state)
{
    switch (key) {
    case ARGP_KEY_INIT:
        if (s_pfOut)
            state->out_stream = state->err_stream = s_pfOut;
        state->child_inputs[0] = "child's";
        return 0;
    case 'v': case 'o':
        return 0;
    case ARGP_KEY_ARG:
        strcat(s_szSeen, pszArg);
        strcat(s_szSeen, ";");
        return 0;
    case ARGP_KEY_END:
        s_pszName = state->name;
        return 0;
    }
    return ARGP_ERR_UNKNOWN;
}

static error_t childParser(int key, char *pszArg, struct argp_state *state)
{
    (void)pszArg;
    if (key == ARGP_KEY_INIT) {
        s_pvChildInput = __argp_input(&s_child, state);
        s_pvOther = __argp_input(&s_outside, state);
    }
    return ARGP_ERR_UNKNOWN;
}

static const struct argp s_child = {0, childParser, 0, 0, 0, 0, 0};
static const struct argp_child s_aChildren[] = {{&s_child, 0, 0, 0}, {0, 0, 0, 0}};
static const struct argp s_argp = {s_aOpts, parser, "ARG", 0, s_aChildren, 0, 0};

static error_t parseTo(char *pszOut, size_t cbOut, char **argv, unsigned fFlags)
{
    int argc = 0;
    while (argv[argc])
        argc++;
    s_pfOut = tmpfile();
    s_szSeen[0] = '\0';
    s_pszName = 0;
    error_t err = argp_parse(&s_argp, argc, argv, fFlags | ARGP_NO_EXIT, 0, 0);
    readBack(s_pfOut, pszOut, cbOut);
    s_pfOut = 0;
    return err;
}

static void names(void)
{
    char sz[512];
    /* Parsing argv[0]: the vector is moved, and the name comes from the
       program, not from what lies before the caller's array. */
    char *apszMoved[] = {"/before/array", "/bin/first", "x", 0};
    CHECK_EQ(parseTo(sz, sizeof(sz), apszMoved + 1, ARGP_PARSE_ARGV0 | ARGP_NO_ERRS), 0);
    CHECK_STR(s_szSeen, "/bin/first;x;");
    CHECK_STR(s_pszName, getprogname());
    CHECK_STR(sz, "");

    char *apszPlain[] = {"/bin/first", "x", 0};
    CHECK_EQ(parseTo(sz, sizeof(sz), apszPlain, ARGP_PARSE_ARGV0), 0);
    CHECK_STR(s_szSeen, "x;");
    CHECK_STR(s_pszName, "first");

    char *apszNone[] = {0};
    CHECK_EQ(parseTo(sz, sizeof(sz), apszNone, 0), 0);
    CHECK_STR(s_pszName, getprogname());

    /* Each group's input, and none for an argp outside the tree. */
    CHECK_STR((const char *)s_pvChildInput, "child's");
    CHECK(s_pvOther == 0);
    CHECK(__argp_input(&s_argp, 0) == 0);
}

/* Without exiting, the line that points to --help comes once for the
   message and once for the failed parse. */
static void programErrors(void)
{
    static const struct {
        const char *pszArg;
        const char *pszWant;
    } aRows[] = {
        {"-f", "prog: -f: (PROGRAM ERROR) Option should have been recognized!?\n"
               "Try `prog --help' or `prog --usage' for more information.\n"
               "Try `prog --help' or `prog --usage' for more information.\n"},
        {"--lost", "prog: --lost: (PROGRAM ERROR) Option should have been recognized!?\n"
                   "Try `prog --help' or `prog --usage' for more information.\n"
                   "Try `prog --help' or `prog --usage' for more information.\n"},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        char sz[512], szArg[16];
        strcpy(szArg, aRows[i].pszArg);
        char *apsz[] = {"prog", szArg, 0};
        CHECK_EQ(parseTo(sz, sizeof(sz), apsz, 0), EINVAL);
        CHECK_STR(sz, aRows[i].pszWant);
    }
}

static void predicates(void)
{
    static const struct {
        struct argp_option opt;
        int fShort, fEnd;
    } aRows[] = {
        {{"x", 'x', 0, 0, 0, 0}, 1, 0},
        {{"x", 'x', 0, OPTION_DOC, 0, 0}, 0, 0},
        {{"x", 300, 0, 0, 0, 0}, 0, 0},
        {{"x", -2, 0, 0, 0, 0}, 0, 0},
        {{0, '\n', 0, 0, 0, 0}, 0, 0},
        {{0, 0, 0, 0, 0, 0}, 0, 1},
        {{0, 0, 0, 0, "header", 0}, 0, 0},
        {{0, 0, 0, 0, 0, 2}, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        CHECK_EQ(_option_is_short(&aRows[i].opt), aRows[i].fShort);
        CHECK_EQ(_option_is_end(&aRows[i].opt), aRows[i].fEnd);
    }
}

/* The children: each row of a table run as its own process (the layout
   parameters are read once per process). */
static const char *const s_apszFmts[] = {
    "rmargin=10", "short-opt-col=200", "rmargin=20,usage-indent=30", "opt-doc-col=100",
    "rmargin=0,header-col=99999999999,long-opt-col=3000000000",
};

static const struct argp_option s_aHelpOpts[] = {
    {"verbose", 'v', 0, 0, "Produce verbose output, with a long text that has to be wrapped", 0},
    {"output", 'o', "FILE", 0, "Output to FILE", 0},
    {0, 0, 0, 0, "A header:", 0},
    {"level", 'l', "N", OPTION_ARG_OPTIONAL, "The level", 0},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp s_helpArgp = {s_aHelpOpts, 0, "ARG1 ARG2\nOTHER", "Before.\vAfter the options.", 0, 0, 0};

static int child(const char *pszArg)
{
    if (!strncmp(pszArg, "fmt ", 4)) {
        setenv("ARGP_HELP_FMT", s_apszFmts[atoi(pszArg + 4)], 1);
        argp_help(&s_helpArgp, stderr, ARGP_HELP_USAGE | ARGP_HELP_LONG | ARGP_HELP_DOC, "prog");
        return 0;
    }
    if (!strcmp(pszArg, "failure")) {
        argp_failure(0, 5, EACCES, "x%d", 1);
        return 42;
    }
    if (!strcmp(pszArg, "oom")) {
        /* With the heap used up the help says nothing and returns. */
        FILE *pf = tmpfile();
        setvbuf(pf, 0, _IONBF, 0);
        while (malloc(1 << 20))
            ;
        while (malloc(16))
            ;
        argp_help(&s_helpArgp, pf, ARGP_HELP_USAGE | ARGP_HELP_LONG | ARGP_HELP_DOC, "prog");
        return ftell(pf) == 0 ? 9 : 10;
    }
    if (!strcmp(pszArg, "hang")) {
        char *apsz[] = {"prog", "--HANG=1", 0};
        return argp_parse(0, 2, apsz, 0, 0, 0) == 0 ? 7 : 8;
    }
    /* getopt's own messages, then argp's line and status. */
    static char sz[64];
    strcpy(sz, pszArg);
    char *apsz[] = {"prog", sz, 0};
    argp_parse(&s_argp, 2, apsz, 0, 0, 0);
    return 42;
}

static void runChild(const char *pszArg, char *pszOut, size_t cbOut, RESULTCODES *pres)
{
    PID pid;
    pres->codeTerminate = pres->codeResult = 0xffff;
    if (CHECK_EQ(capture_child(pszArg, 0, "argp_child.err", pszOut, (ULONG)cbOut, pres, &pid), 0))
        text_lines(pszOut);
}

static void exits(void)
{
    static const struct {
        const char *pszArg;
        const char *pszWant;
        unsigned uStatus;
    } aRows[] = {
        {"--bogus", "prog: unrecognized option `--bogus'\nTry `prog --help' or `prog --usage' for more information.\n",
         64},
        {"-o", "prog: option requires an argument -- o\n"
               "Try `prog --help' or `prog --usage' for more information.\n", 64},
        {"-z", "prog: invalid option -- z\nTry `prog --help' or `prog --usage' for more information.\n", 64},
        {"failure", "%P: x1: Permission denied\n", 5},
        {"hang", "", 7},
        {"oom", "", 9},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        static char sz[1024], szWant[512];
        RESULTCODES res;
        runChild(aRows[i].pszArg, sz, sizeof(sz), &res);
        const char *pchP = strstr(aRows[i].pszWant, "%P");
        if (pchP) {
            strcpy(szWant, getprogname());
            strcat(szWant, pchP + 2);
        } else
            strcpy(szWant, aRows[i].pszWant);
        CHECK_STR(sz, szWant);
        CHECK_EQ(res.codeResult, aRows[i].uStatus);
    }
}

/* Columns past the margin are kept left of it: the help ends, bounded
   (words stand alone on their lines where the margin leaves no room). */
static void extremeLayouts(void)
{
    for (unsigned i = 0; i < sizeof(s_apszFmts) / sizeof(s_apszFmts[0]); i++) {
        static char sz[65536];
        char szArg[16];
        RESULTCODES res;
        snprintf(szArg, sizeof(szArg), "fmt %u", i);
        runChild(szArg, sz, sizeof(sz), &res);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, 0);
        CHECK(strlen(sz) < 4096);
        CHECK(strstr(sz, "verbose") && strstr(sz, "options."));
    }
    /* short-opt-col=200 puts the letters at column 78. */
    static char sz[65536];
    RESULTCODES res;
    runChild("fmt 1", sz, sizeof(sz), &res);
    char szWant[100];
    memset(szWant, ' ', 78);
    strcpy(szWant + 78, "-v");
    CHECK(strstr(sz, szWant) != 0);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return child(self_arg());
    fmtstream();
    names();
    programErrors();
    predicates();
    exits();
    extremeLayouts();
    return test_done();
}
