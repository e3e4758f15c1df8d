/*
 * A program that defines argp's variables itself, as programs commonly
 * do, instead of assigning the library's at run time: argp sees the
 * program's values (version option, bug address, error status).
 */
#include "harness.h"
#include "core/panic/capture.h"
#include "gen/stderr_pipe.h"
#include <argp.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

const char *argp_program_version = "defined 2.1";
const char *argp_program_bug_address = "<bugs@example.org>";
error_t argp_err_exit_status = 3;

static const struct argp s_argp = {0, 0, 0, "Doc.", 0, 0, 0};

static int child(const char *pszArg)
{
    static char sz[64];
    strcpy(sz, pszArg);
    char *apsz[] = {"prog", sz, 0};
    dup2(2, 1);                         /* the captured stream takes both */
    argp_parse(&s_argp, 2, apsz, 0, 0, 0);
    return 42;
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return child(self_arg());
    static const struct {
        const char *pszArg;
        const char *pszWant;            /* in the output */
        unsigned uStatus;
    } aRows[] = {
        {"--version", "defined 2.1\n", 0},
        {"-V", "defined 2.1\n", 0},
        {"--help", "\nReport bugs to <bugs@example.org>.\n", 0},
        {"--bogus", "unrecognized option `--bogus'", 3},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        static char sz[4096];
        RESULTCODES res;
        PID pid;
        res.codeTerminate = res.codeResult = 0xffff;
        if (!CHECK_EQ(capture_child(aRows[i].pszArg, 0, "argp_defined.out", sz, sizeof(sz), &res, &pid), 0))
            continue;
        text_lines(sz);
        if (!CHECK(strstr(sz, aRows[i].pszWant) != 0))
            fprintf(stderr, "row %u: %s\n", i, sz);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, aRows[i].uStatus);
    }
    return test_done();
}
