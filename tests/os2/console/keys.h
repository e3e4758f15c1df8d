/*
 * The keystrokes of the console test: what the terminal sends, and the key
 * records KbdCharIn makes of it (chChar, chScan, fbStatus), one per call.
 * Shared by the test program and its terminal driver.
 */
#ifndef OS2_CONSOLE_KEYS_H
#define OS2_CONSOLE_KEYS_H

struct KeyCase {
    const char   *pszWhat;
    const char   *pchSend;
    unsigned      cbSend;
    int           fBinary;          /* the keyboard in binary mode */
    unsigned      cKeys;
    unsigned char aabKey[6][3];
};

#define EXT 0x42                    /* a complete character with an extended code */
#define CHR 0x40                    /* a complete character */

static const struct KeyCase g_aKeyCases[] = {
    {"letter", "a", 1, 0, 1, {{'a', 0, CHR}}},
    {"enter", "\r", 1, 0, 1, {{0x0d, 0x1c, CHR}}},
    {"backspace", "\x7f", 1, 0, 1, {{0x08, 0x0e, CHR}}},
    {"tab", "\t", 1, 0, 1, {{0x09, 0x0f, CHR}}},
    {"escape alone", "\x1b", 1, 0, 1, {{0x1b, 0x01, CHR}}},
    {"up", "\x1b[A", 3, 0, 1, {{0xe0, 0x48, EXT}}},
    {"down", "\x1b[B", 3, 0, 1, {{0xe0, 0x50, EXT}}},
    {"right", "\x1b[C", 3, 0, 1, {{0xe0, 0x4d, EXT}}},
    {"left", "\x1b[D", 3, 0, 1, {{0xe0, 0x4b, EXT}}},
    {"up, application mode", "\x1bOA", 3, 0, 1, {{0xe0, 0x48, EXT}}},
    {"home", "\x1b[H", 3, 0, 1, {{0xe0, 0x47, EXT}}},
    {"end", "\x1b[4~", 4, 0, 1, {{0xe0, 0x4f, EXT}}},
    {"insert", "\x1b[2~", 4, 0, 1, {{0xe0, 0x52, EXT}}},
    {"delete", "\x1b[3~", 4, 0, 1, {{0xe0, 0x53, EXT}}},
    {"page up", "\x1b[5~", 4, 0, 1, {{0xe0, 0x49, EXT}}},
    {"page down", "\x1b[6~", 4, 0, 1, {{0xe0, 0x51, EXT}}},
    {"F1", "\x1bOP", 3, 0, 1, {{0x00, 0x3b, EXT}}},
    {"F5", "\x1b[15~", 5, 0, 1, {{0x00, 0x3f, EXT}}},
    {"F12", "\x1b[24~", 5, 0, 1, {{0x00, 0x86, EXT}}},
    {"ctrl-up", "\x1b[1;5A", 6, 0, 1, {{0xe0, 0x8d, EXT}}},
    {"alt-left", "\x1b[1;3D", 6, 0, 1, {{0x00, 0x9b, EXT}}},
    {"shift-F5", "\x1b[15;2~", 7, 0, 1, {{0x00, 0x58, EXT}}},
    {"shift-tab", "\x1b[Z", 3, 0, 1, {{0x00, 0x0f, EXT}}},
    {"unknown sequence", "\x1b[99~", 5, 0, 5,
     {{0x1b, 0x01, CHR}, {'[', 0, CHR}, {'9', 0, CHR}, {'9', 0, CHR}, {'~', 0, CHR}}},
    {"two keys at once", "ab", 2, 0, 2, {{'a', 0, CHR}, {'b', 0, CHR}}},
    {"an arrow and a letter", "\x1b[Bx", 4, 0, 2, {{0xe0, 0x50, EXT}, {'x', 0, CHR}}},
    {"UTF-8 bytes", "\xc3\xa9", 2, 0, 2, {{0xc3, 0, CHR}, {0xa9, 0, CHR}}},
    {"ctrl-c, binary mode", "\x03", 1, 1, 1, {{0x03, 0, CHR}}},
};

#define KEY_CASES (sizeof(g_aKeyCases) / sizeof(g_aKeyCases[0]))

/* The window the driver gives the terminal, and the one it changes to. */
#define COLS_FIRST  100
#define ROWS_FIRST  40
#define COLS_SECOND 132
#define ROWS_SECOND 50

#endif
