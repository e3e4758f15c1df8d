/*
 * error and error_at_line: what each prints, the count, error_one_per_line,
 * error_print_progname, and exiting with a non-zero status.
 */
#include "harness.h"
#include "gen/stderr_pipe.h"
#include "core/panic/capture.h"
#include <errno.h>
#include <error.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Filled once by main before forms and exits run, because both build their expected text from it. */
static char s_szProg[260];

/* Stands in for the whole program name prefix. The row for case 6 expects "HOOK>a" with no colon
   or space added behind the hook's own text. */
static void hook(void)
{
    fputs("HOOK>", stderr);
}

/* The calls of one case, by number. */
static int s_iCase;
/* Takes no arguments because it is handed to capture_stderr as a callback, so the case travels
   through s_iCase. The case numbers are indexes into aRows in forms, and the two must stay in
   step. */
static void run(void)
{
    switch (s_iCase) {
    case 0: error(0, 0, "x %d", 5); break;
    case 1: error(0, ENOENT, "x"); break;
    case 2: error(0, 99999, "odd"); break;
    case 3: error_at_line(0, 0, "f.c", 12, "m%s", "sg"); break;
    case 4: error_at_line(0, EINVAL, 0, 3, "m"); break;
    case 5: {
        /* Same place twice (also through another copy of the name), then
           another line, then back. */
        static char szCopy[] = "f.c";
        /* With the flag set, "b" is dropped because the name is compared by its text, and "g"
           because a null name equals the null name before it. "d" is printed, as only the last
           place is remembered. The flag is global, so it is cleared again before "h", which
           repeats the place of "g" and still appears. */
        error_one_per_line = 1;
        error_at_line(0, 0, "f.c", 1, "a");
        error_at_line(0, 0, szCopy, 1, "b");
        error_at_line(0, 0, "f.c", 2, "c");
        error_at_line(0, 0, "f.c", 1, "d");
        error_at_line(0, 0, "g.c", 1, "e");
        error_at_line(0, 0, 0, 1, "f");
        error_at_line(0, 0, 0, 1, "g");
        error_one_per_line = 0;
        error_at_line(0, 0, 0, 1, "h");
        break;
    }
    case 6:
        error_print_progname = hook;
        error(0, 0, "a");
        error_at_line(0, 0, "f.c", 7, "b");
        error_print_progname = 0;
        break;
    }
}

static void forms(void)
{
    static const struct {
        const char *pszWant;      /* "%P" stands for the program name */
        unsigned cMessages;
    } aRows[] = {
        {"%P: x 5\n", 1},
        {"%P: x: No such file or directory\n", 1},
        {"%P: odd: Unknown system error\n", 1},
        {"%P:f.c:12: msg\n", 1},
        {"%P: m: Invalid argument\n", 1},
        {"%P:f.c:1: a\n%P:f.c:2: c\n%P:f.c:1: d\n%P:g.c:1: e\n%P: f\n%P: h\n", 6},
        {"HOOK>a\nHOOK>f.c:7: b\n", 2},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        char szGot[1024], szWant[1024], *pch = szWant;
        for (const char *p = aRows[i].pszWant; *p; p++)
            if (p[0] == '%' && p[1] == 'P') {
                strcpy(pch, s_szProg);
                pch += strlen(pch);
                p++;
            } else
                *pch++ = *p;
        *pch = '\0';
        /* The counter runs on across the rows, so only its growth is compared. Case 5 makes eight
           calls but expects 6, since suppressed messages are not counted. */
        unsigned cBefore = error_message_count;
        s_iCase = (int)i;
        capture_stderr(run, szGot, sizeof(szGot));
        CHECK_STR(szGot, szWant);
        CHECK_EQ(error_message_count - cBefore, aRows[i].cMessages);
    }
}

/* A non-zero status ends the process with it, after the message. */
static void exits(void)
{
    static char szErr[512];
    char szWant[300];
    RESULTCODES res = {0, 0};
    PID pid;
    if (!CHECK_EQ(capture_child("exit", 0, "svc_error.err", szErr, sizeof(szErr), &res, &pid), 0))
        return;
    text_lines(szErr);
    strcpy(szWant, s_szProg);
    strcat(szWant, ": leaving: Permission denied\n");
    CHECK_STR(szErr, szWant);
    CHECK_EQ(res.codeResult, 3);
}

int main(int argc, char **argv)
{
    if (argc > 1) {
        error(3, EACCES, "leaving");
        /* Reached only if error returns despite its non-zero status; exits expects 3, so 42 would
           fail there. */
        return 42;
    }
    strcpy(s_szProg, getprogname());
    forms();
    exits();
    return test_done();
}
