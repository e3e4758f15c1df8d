/* Command-line splitting at start-up: quotes, backslashes, the pre-split marker and flag bytes. */
#include <os2.h>
#include <stdlib.h>
#include "harness.h"
#include "child.h"

/* Checks how start-up code turns a raw argument area into argv, by starting itself once for each
   table entry. The parent passes the raw bytes and puts the case number into the ARGS_CASE
   variable, because the command line is what is being tested. The child looks up the same entry,
   compares argv with it and returns its failures as exit code. Started with arguments but without
   the variable, the program checks a command line given by its launcher instead. */
#define RAW(s) s, sizeof(s) - 1

static const struct Case {
    const char   *pchArgs;
    /* Stored because pre-split areas contain zero bytes, at which a string length would stop. */
    unsigned      cbArgs;
    int           cArgs;            /* without argv[0] */
    const char   *apsz[3];
    /* The expected byte just before each argument. For split lines it is 0x80, plus 1 if quotes
       were removed. An escaped quote does not count: three backslashes and a quote give one
       backslash and a quote with 0x80, while two backslashes leave the quote to open a quoted
       part, giving 0x81. */
    unsigned char afFlags[3];
} g_aCases[] = {
    {RAW("    \t "), 0, {0}, {0}},
    {RAW("a\"\"b"), 1, {"ab"}, {0x81}},
    {RAW("\"\""), 1, {""}, {0x81}},
    {RAW("'a b'"), 1, {"a b"}, {0x81}},
    {RAW("x'a b'"), 2, {"x'a", "b'"}, {0x80, 0x80}},
    {RAW("\\\\\\\""), 1, {"\\\""}, {0x80}},
    {RAW("\\\\\"a b\""), 1, {"\\a b"}, {0x81}},
    {RAW("a\\b"), 1, {"a\\b"}, {0x80}},
    {RAW("\\\\\\\\\"x\" y"), 2, {"\\\\x", "y"}, {0x81, 0x80}},
    {RAW("\\\\ z"), 2, {"\\\\", "z"}, {0x80, 0x80}},
    {RAW("\"a b  c"), 1, {"a b  c"}, {0x81}},
    {RAW("\"a\\\"b\" c"), 2, {"a\"b", "c"}, {0x81, 0x80}},
    {RAW("'a\\\"b' 'it\"s'"), 2, {"a\\\"b", "it\"s"}, {0x81, 0x81}},
    {RAW("\"it's\" \"'q'\""), 2, {"it's", "'q'"}, {0x81, 0x81}},
    {RAW("\"\"'a b'"), 1, {"a b"}, {0x81}},
    {RAW("  one\ttwo  "), 2, {"one", "two"}, {0x80, 0x80}},
    /* 0x7F that is not the marker: an ordinary line. */
    {RAW("\x7fZarvoX rest"), 2, {"\x7fZarvoX", "rest"}, {0x80, 0x80}},
    {RAW("\x7fZarvo\x7f" "x"), 1, {"\x7fZarvo\x7fx"}, {0x80}},
    /* Pre-split areas: flag bytes are kept as they are. */
    {RAW("\x7fZarvo\x7f\0" "\x80one\0" "\xa3two words\0" "\x90\0"), 3, {"one", "two words", ""}, {0x80, 0xa3, 0x90}},
    {RAW("\x7fZarvo\x7f\0" "\x81\"q\" \\\0"), 1, {"\"q\" \\"}, {0x81}},
    {RAW("\x7fZarvo\x7f\0"), 0, {0}, {0}},
};

#define CASE_COUNT (sizeof(g_aCases) / sizeof(g_aCases[0]))

static int streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

/* In a child: compares the arguments with the case; exit code = failures. */
static int checkCase(const struct Case *pCase, int argc, char **argv)
{
    char szExe[260];
    int i;
    CHECK_EQ(argc, pCase->cArgs + 1);
    CHECK(argv[argc] == NULL);
    child_self_name(szExe, sizeof(szExe));
    CHECK_STR(argv[0], szExe);
    /* Even the program name has a flag byte in front of it, so index -1 is valid for each
       argument. */
    CHECK_EQ((unsigned char)argv[0][-1], 0x80);
    /* The second condition keeps the loop inside argv when fewer arguments arrived than expected. */
    for (i = 0; i < pCase->cArgs && i + 1 < argc; i++) {
        CHECK_STR(argv[i + 1], pCase->apsz[i]);
        CHECK_EQ((unsigned char)argv[i + 1][-1], pCase->afFlags[i]);
    }
    return test_done();
}

/* Arguments given by the launcher (pre-split, flag 0xa0) or as one raw string. */
static int checkDirect(int argc, char **argv)
{
    /* The first argument selects the expectation, and callers have made sure that it exists. */
    if (streq(argv[1], "--presplit")) {
        static const char *const apsz[] = {"--presplit", "a b", "c\"d", " \\\" "};
        int i;
        CHECK_EQ(argc, 5);
        for (i = 1; i < argc && i < 5; i++) {
            CHECK_STR(argv[i], apsz[i - 1]);
            CHECK_EQ((unsigned char)argv[i][-1], 0xa0);
        }
    } else {
        CHECK_EQ(argc, 5);
        /* With a wrong count the entries may not exist, so the failed count is all that is
           reported. */
        if (argc == 5) {
            CHECK_STR(argv[2], "x y");
            CHECK_EQ((unsigned char)argv[2][-1], 0x81);
            CHECK_STR(argv[3], "z\"");
            CHECK_EQ((unsigned char)argv[3][-1], 0x80);
            CHECK_STR(argv[4], "");
            CHECK_EQ((unsigned char)argv[4][-1], 0x81);
        }
    }
    return test_done();
}

int main(int argc, char **argv)
{
    /* Looked at before the arguments, because a case's own arguments would otherwise be taken for
       a launcher's. */
    const char *pszCase = getenv("ARGS_CASE");
    unsigned i;
    if (pszCase) {
        i = 0;
        while (*pszCase >= '0' && *pszCase <= '9')
            i = i * 10 + (unsigned)(*pszCase++ - '0');
        /* 100 marks a number outside the table. */
        return i < CASE_COUNT ? checkCase(&g_aCases[i], argc, argv) : 100;
    }
    if (argc > 1)
        return checkDirect(argc, argv);

    for (i = 0; i < CASE_COUNT; i++) {
        char achEnv[32] = "ARGS_CASE=";
        /* Starts with values that no check accepts, so a result that was never filled in can't
           pass for success. */
        RESULTCODES res = {99, 99};
        /* Just behind the 10 characters of the prefix. Case 12 gives ARGS_CASE=12, and the digits
           allow for up to 100 cases. */
        unsigned off = 10;
        if (i >= 10)
            achEnv[off++] = (char)('0' + i / 10);
        achEnv[off++] = (char)('0' + i % 10);
        achEnv[off++] = '\0';
        /* An environment block ends with an empty string, hence the second zero byte. */
        achEnv[off] = '\0';
        CHECK_EQ(child_run(g_aCases[i].pchArgs, g_aCases[i].cbArgs, achEnv, &res), NO_ERROR);
        /* The exit code means something only if the child ended normally, so the way it ended is
           checked first. */
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        if (!CHECK_EQ(res.codeResult, 0)) {
            test_write("    in case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    return test_done();
}
