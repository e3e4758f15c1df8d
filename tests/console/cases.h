/*
 * The keystrokes of the console input test and what the runtime makes of
 * them, shared by the test program and its terminal driver.
 */
#ifndef CONSOLE_CASES_H
#define CONSOLE_CASES_H

/* _read_kbd: the bytes the terminal sends, then the results of cCalls
   calls (waiting, with the echo flag given, signals off). */
struct KbdCase {
    const char *pszWhat;
    const char *pchSend;
    unsigned    cbSend;
    int         fEcho;
    unsigned    cCalls;
    int         aiResults[4];
};

static const struct KbdCase g_aKbdCases[] = {
    {"letter", "a", 1, 0, 1, {'a'}},
    {"enter", "\r", 1, 0, 1, {13}},
    {"delete key", "\x7f", 1, 0, 1, {8}},
    {"backspace", "\x08", 1, 0, 1, {8}},
    /* A two-byte key: 0, then its scan code without another key read. */
    {"up, then a letter", "\x1b[Ax", 4, 0, 3, {0, 0x48, 'x'}},
    {"home", "\x1b[H", 3, 0, 2, {0, 0x47}},
    {"F1", "\x1bOP", 3, 0, 2, {0, 0x3b}},
    {"UTF-8 bytes", "\xc3\xa9", 2, 0, 2, {0xc3, 0xa9}},
    {"ctrl-c without signals", "\x03", 1, 0, 1, {3}},
    {"echoed letter", "e", 1, 1, 1, {'e'}},
};
#define KBD_CASES (sizeof(g_aKbdCases) / sizeof(g_aKbdCases[0]))

/* getpass: the bytes, in up to three writes (each once the terminal is raw
   again), and the secret. */
struct PassCase {
    const char *pszWhat;
    const char *apszSend[3];
    const char *pszSecret;
};

#define X10 "xxxxxxxxxx"
#define X128 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 "xxxxxxxx"

static const struct PassCase g_aPassCases[] = {
    {"plain", {"s3cret\r"}, "s3cret"},
    {"line feed ends it", {"abc\n"}, "abc"},
    {"delete key", {"abd\x7f" "c\r"}, "abc"},
    {"backspace at the start", {"\x08\x08ok\r"}, "ok"},
    {"ctrl-u", {"wrong\x15right\r"}, "right"},
    {"escape", {"wrong", "\x1b", "again\r"}, "again"},
    {"arrow keys are no characters", {"a\x1b[Db\r"}, "ab"},
    {"more than 128", {X128 "yz\r"}, X128},
    {"empty", {"\r"}, ""},
};
#define PASS_CASES (sizeof(g_aPassCases) / sizeof(g_aPassCases[0]))

/* The window the driver gives the terminal, and the one it changes to. */
#define CONSOLE_COLS_FIRST  100
#define CONSOLE_ROWS_FIRST  40
#define CONSOLE_COLS_SECOND 132
#define CONSOLE_ROWS_SECOND 50

#endif
