/* Log instances written to files: the header, every entry type's line, depth, groups, cutting, dumps, raw text. */
#include "harness.h"
#include "log_test.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* Writes logs through the exported functions, reads each file into g_achFile and compares its
   lines, copied one by one into g_sz, with patterns or exact text. Both buffers are shared and
   overwritten by the next read, so a test has to finish with one file before it loads another. No
   test closes its instance before reading, so entries must have reached the file by the time the
   logging calls return. main passes its arguments on to test_header, which compares them with the
   logged command line. */
static char g_achFile[65536];
/* Large enough for the longest line compared whole: "Arg 1     : " plus the 600-character argument
   makes 612 characters. */
static char g_sz[1024];

/* Lines of one file, checked in order against patterns ('#' = a hex digit). */
static void check_lines(const char *pszText, int iFirst, const char *const *papszPattern, int cPatterns)
{
    for (int i = 0; i < cPatterns; i++) {
        /* A missing line prints its pattern and the loop goes on, so one run reports all
           mismatches. */
        if (!log_line(pszText, iFirst + i, g_sz, sizeof(g_sz))) {
            CHECK(!"line missing");
            test_write(papszPattern[i]);
            test_write("\n");
            continue;
        }
        if (!CHECK(log_match(g_sz, papszPattern[i]))) {
            test_write(g_sz);
            test_write("\n   expected: ");
            test_write(papszPattern[i]);
            test_write("\n");
        }
    }
}

/* The data of the dumps, and its hex and character columns, 16 bytes to a line. */
static const unsigned char g_abData[20] = {'0', 'A', 'z', 0x7f, 0x20, 0x80, 0, 1, 2, 3,
                                           4, 5, 6, 7, 8, 9, 10, 11, 0xff, '9'};
/* The hex column is 47 characters wide, followed by three spaces, and a short row is padded to the
   same width. The '-' stands before the tenth byte. In the character column 0x20 appears as '.',
   but 0x7f appears as itself. A full row has 47 + 3 + 16 = 66 characters. */
static const char *const g_apszColumns[2] = {
    "30 41 7a 7f 20 80 00 01 02-03 04 05 06 07 08 09   0Az\x7f............",
    "0a 0b ff 39                                       ...9",
};

/* With base 0 the group number is the index: group 0 is on, group 1 is off, and group 2 is on but
   has no name. */
static LOGGROUP g_aGroups[3] = {{1, "ONE"}, {0, "TWO"}, {1, 0}};
static LOGGROUPS g_Groups = {0, 3, g_aGroups};

static void test_entries(void)
{
    void *pInst = __libc_LogInitEx("tst", LOGINST_NO_HEADER, &g_Groups, 0, "logfile-%s.log", "entries");
    CHECK(pInst != 0);
    CHECK_STR(__libc_LogGetOrigin(pInst), "tst");
    CHECK_EQ(__libc_LogIsOutputToConsole(pInst), 0);
    *_errno() = 0x21;
    /* errno was just set to 0x21, and the entries below must all show 0021, so no logging call may
       change it on the way. */
    unsigned ts = __libc_LogEnter(pInst, 0, "fn", "in %d", 1);
    /* This message brings its own LF and the next one does not; either way the file must hold
       exactly one line end. */
    __libc_LogMsg(ts, pInst, 0, "fn", "msg %s\n", "x");
    __libc_LogMsg(LOG_NO_TS, pInst, 0, "fn", "nots");
    __libc_LogError(ts, pInst, 0, "fn", "a.c", 12, "err %d", 2);
    __libc_LogError(LOG_NO_TS, pInst, 0, "fn", "b.c", 13, "err2");
    /* Group 1 is off, so this entry must be absent; LOGF_ALWAYS forces the next one out, and group
       7, outside the table of three, counts as enabled. */
    __libc_LogMsg(LOG_NO_TS, pInst, 1, "fn", "disabled group");
    __libc_LogMsg(LOG_NO_TS, pInst, 1 | LOGF_ALWAYS, "fn", "forced");
    __libc_LogMsg(LOG_NO_TS, pInst, 7 | LOGF_FLUSH, "fn", "beyond the table");
    /* The limit of 8 cuts before the LF, leaving the line open, so the Leave entry is expected on
       the same line right behind "raw text". */
    __libc_LogRaw(pInst, 0, "raw text\nmore", 8);
    __libc_LogRaw(pInst, 1, "raw hidden\n", 100);
    __libc_LogLeave(ts, pInst, 0, "fn", "out");
    __libc_LogErrorLeave(ts, pInst, 2, "fn", "c.c", 14, "failed");
    __libc_LogDumpHex(LOG_NO_TS, pInst, 0, "fn", g_abData, sizeof(g_abData), "data %d", 20);
    __libc_LogDumpHex(ts, pInst, 0, "fn", g_abData, 3, "short");

    char szAddr[16];
    /* The address of g_abData is known only at run time, so the dump patterns are built here.
       Their address and column text contain neither '#' nor '*', which log_match would take as
       wildcards. */
    __libc_LogSNPrintf(0, szAddr, sizeof(szAddr), "%08x", (unsigned)g_abData);
    static char aszDump[3][128];
    __libc_LogSNPrintf(0, aszDump[0], 128, "######## 01 ff 0000 Dump: %s 00000000  %s", szAddr, g_apszColumns[0]);
    __libc_LogSNPrintf(0, aszDump[1], 128, "######## 01 ff 0000 Dump: %s 00000010  %s", szAddr, g_apszColumns[1]);
    __libc_LogSNPrintf(0, aszDump[2], 128, "######## 01 ff 0000 Dump: %s 00000000  "
                       "30 41 7a                                          0Az", szAddr);

    CHECK(log_read_file("logfile-entries.log", g_achFile, sizeof(g_achFile)) > 0);
    const char *const apsz[] = {
        "######## 01 ff 0000 Entr 0021 fn: in 1",
        "######## 01 ff 0000 Mesg 0021 fn (* ms): msg x",
        "######## 01 ff 0000 Mesg 0021 fn: nots",
        "######## 01 ff 0000 ErrM 0021 fn (* ms): a.c(12):",
        "######## 01 ff 0000 ErrM 0021: err 2",
        "######## 01 ff 0000 ErrM 0021 fn: b.c(13):",
        "######## 01 ff 0000 ErrM 0021: err2",
        "######## 01 ff 0001 Mesg 0021 fn: forced",
        "######## 01 ff 0007 Mesg 0021 fn: beyond the table",
        "raw text######## 01 ff 0000 Leav 0021 fn (* ms): out",
        "######## 01 ff 0002 ErrL 0021 fn (* ms): c.c(14):",
        "######## 01 ff 0002 ErrL 0021: failed",
        "######## 01 ff 0000 Dump 0021 fn: data 20",
        aszDump[0],
        aszDump[1],
        "######## 01 ff 0000 Dump 0021 fn (* ms): short",
        aszDump[2],
    };
    check_lines(g_achFile, 0, apsz, sizeof(apsz) / sizeof(apsz[0]));
    /* Nothing may follow the last pattern; with the ordered match above, this also shows that the
       entries of the disabled group left no trace. */
    CHECK(log_line(g_achFile, sizeof(apsz) / sizeof(apsz[0]), g_sz, sizeof(g_sz)) == 0);
}

/* A message longer than the line buffer: 511 characters and the LF. */
static void test_long_line(void)
{
    void *pInst = __libc_LogInit(LOGINST_NO_HEADER, 0, "logfile-long.log");
    CHECK(pInst != 0);
    static char szLong[700];
    /* Fills 699 characters; the last element stays zero because the array is static, and ends the
       string. */
    for (int i = 0; i < 699; i++)
        szLong[i] = (char)('a' + i % 26);
    __libc_LogMsg(LOG_NO_TS, pInst, 0, "fn", "%s", szLong);
    __libc_LogMsg(LOG_NO_TS, pInst, 0, "fn", "next");
    int cb = log_read_file("logfile-long.log", g_achFile, sizeof(g_achFile));
    CHECK(log_line(g_achFile, 0, g_sz, sizeof(g_sz)) != 0);
    /* The cut line takes 512 bytes in the file: characters 0 to 510 and the LF at index 511. */
    CHECK_EQ((int)strlen(g_sz), 511);
    CHECK_EQ(g_achFile[511], '\n');
    const char *pszMsg = strstr(g_sz, "fn: ");  /* the message's characters up to the cut */
    /* The prefix up to and including "fn: " is 34 characters long, so 511 - 34 = 477 characters of
       the message must have survived. */
    CHECK(pszMsg && !memcmp(pszMsg + 4, szLong, 511 - (pszMsg + 4 - g_sz)));
    /* The next message has to start on a line of its own, which shows that cutting did not lose
       the LF. */
    CHECK(log_line(g_achFile, 1, g_sz, sizeof(g_sz)) && log_match(g_sz, "######## 01 ff 0000 Mesg #### fn: next"));
    CHECK(cb > 512);
}

/* The header of a file instance, with and without the legend; the program's arguments are a string of 600
   characters and "tail". */
static void test_header(int argc, char **argv)
{
    LOGGROUP aGrp[2] = {{0, "A"}, {0, "B"}};
    LOGGROUPS grps = {0, 2, aGrp};
    void *pInst = __libc_LogInitEx(0, 0, &grps, 0, "logfile-header.log");
    CHECK(pInst != 0);
    CHECK_EQ(log_read_file("logfile-header.log", g_achFile, sizeof(g_achFile)) > 0, 1);
    CHECK(log_line(g_achFile, 0, g_sz, sizeof(g_sz))
          && log_match(g_sz, "Opened log at ####-##-## ##:##:##.## (######## ms since boot)"));
    /* Comparing the index, not just the presence, fixes the order of the opening lines. */
    CHECK_EQ(log_find(g_achFile, "Process ID: 0x"), 1);
    CHECK_EQ(log_find(g_achFile, "Exe hmte  : 0x"), 2);
    CHECK_EQ(log_find(g_achFile, "Arg 0     : "), 3);
    /* Every string of the command line whole on a line of its own, the 600-character one included. */
    CHECK(argc > 2 && strlen(argv[1]) == 600 && !strcmp(argv[2], "tail"));
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    static char s_szExpect[1024];
    int cArgs = 0;
    /* OS/2 keeps the command line as consecutive NUL-terminated strings closed by an empty one, so
       the walk steps over each NUL and stops at the empty string. */
    for (const char *psz = ppib->pib_pchcmd; *psz; psz += strlen(psz) + 1, cArgs++) {
        __libc_LogSNPrintf(0, s_szExpect, sizeof(s_szExpect), "Arg %-3d   : %s", cArgs, psz);
        CHECK(log_line(g_achFile, 3 + cArgs, g_sz, sizeof(g_sz)) && !strcmp(g_sz, s_szExpect));
    }
    CHECK(cArgs >= 3);
    CHECK_EQ(log_find(g_achFile, "Cur dir   : C:\\"), 3 + cArgs);
    CHECK(log_find(g_achFile, "CRT Module: ") > 3);
    CHECK(log_find(g_achFile, "__libc_logInit: addr 0x") > 3);
    CHECK(log_find(g_achFile, "Origin        : <not set>") > 3);
    CHECK(log_find(g_achFile, "Enabled groups: <none>") > 3);
    int i = log_find(g_achFile, "   Millsecond Timestamp.");
    CHECK(i > 3);
    /* The sample of an entry's layout stands nine lines below the legend's first line. */
    CHECK(log_line(g_achFile, i + 9, g_sz, sizeof(g_sz))
          && log_match(g_sz, "xxxxxxxx tt nn gggg dddd eeee function [(ms)]: message"));

    aGrp[1].fEnabled = 1;
    pInst = __libc_LogInitEx("o", LOGINST_NO_LEGEND, &grps, 0, "logfile-header2.log");
    CHECK(pInst != 0);
    log_read_file("logfile-header2.log", g_achFile, sizeof(g_achFile));
    CHECK(log_find(g_achFile, "Origin        : o") > 3);
    CHECK(log_find(g_achFile, "Enabled groups: B (1) ") > 3);
    CHECK_EQ(log_find(g_achFile, "   Millsecond"), -1);
}

static void test_bad_arguments(void)
{
    LOGGROUP aGrp[1] = {{1, "A"}};
    /* Each row has one reason to be refused; fUseGroups 0 passes a null group pointer, so the
       first row tests the flags alone. */
    static const struct { unsigned fFlags; LOGGROUPS grps; int fUseGroups; } aCases[] = {
        {0x10000, {0, 1, 0}, 0},
        {0, {0, 1, 0}, 1},                  /* no group array */
        {0, {0, 0, 0}, 1},                  /* no groups */
        {0, {0x10000, 1, 0}, 1},            /* base out of range */
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        LOGGROUPS grps = aCases[i].grps;
        /* Only the last row passes this test. It gets a valid array, leaving its base of 0x10000
           as the one thing wrong; the array is a local, so its address cannot stand in the static
           table. */
        if (grps.cGroups && aCases[i].fUseGroups && grps.uBase)
            grps.paGroups = aGrp;
        *_errno() = 0;
        CHECK(__libc_LogInitEx(0, aCases[i].fFlags, aCases[i].fUseGroups ? &grps : 0, 0, "logfile-bad.log") == 0);
        /* 22 is EINVAL; errno is cleared before the call so that an older value cannot pass for
           it. */
        CHECK_EQ(*_errno(), 22);
    }
    *_errno() = 0;
    /* A null file name is refused here, where no environment variable offers another destination. */
    CHECK(__libc_LogInit(0, 0, 0) == 0);
    CHECK_EQ(*_errno(), 22);
    /* A file that cannot be created: EACCES. */
    *_errno() = 0;
    CHECK(__libc_LogInit(0, 0, "no-such-dir\\x.log") == 0);
    CHECK_EQ(*_errno(), 13);
}

/*
 * Dumps on the console with origins long enough to push the word "Dump" to or past the end of the line buffer:
 * the dump lines keep the Dump line's beginning only as far as their columns still fit in 511 characters.
 */
static void test_dump_console(void)
{
    static const unsigned acchOrigin[] = {380, 480, 600};
    static char s_szOrigin[601], s_szDump[1024], s_szExpect[128];
    char szAddr[16];
    __libc_LogSNPrintf(0, szAddr, sizeof(szAddr), "%08x", (unsigned)g_abData);
    /* The instance takes its destination from this variable, which is why its file name can be
       null. */
    setenv("LOGFILE_TEST_OUTPUT", "stdout", 1);
    for (unsigned i = 0; i < sizeof(acchOrigin) / sizeof(acchOrigin[0]); i++) {
        unsigned cchOrigin = acchOrigin[i];
        memset(s_szOrigin, 'o', cchOrigin);
        s_szOrigin[cchOrigin] = '\0';
        void *pInst = __libc_LogInitEx(s_szOrigin, 0, 0, "LOGFILE_TEST_OUTPUT", 0);
        if (!CHECK(pInst && __libc_LogIsOutputToConsole(pInst)))
            continue;

        HFILE hSaved;
        CHECK_EQ(log_redirect(1, "logfile-console.txt", &hSaved), 0);
        __libc_LogDumpHex(LOG_NO_TS, pInst, 0, "fn", g_abData, sizeof(g_abData), "data");
        log_restore(1, hSaved);

        /* "tttttttt pppp:tt dd " and "origin:gggg Dump", cut with the line */
        unsigned cchKeep = 20 + cchOrigin + 10;
        if (cchKeep > 511)
            cchKeep = 511;
        /* A full dump row adds 2 + 8 + 1 + 8 + 2 + 66 = 87 characters, and 511 - 87 = 424. An
           origin of 380 keeps 410 characters; 480 gives 510 and 600 gives 630, and both come down
           to 424. */
        if (cchKeep > 424)
            cchKeep = 424;
        CHECK(log_read_file("logfile-console.txt", g_achFile, sizeof(g_achFile)) > 0);
        if (!CHECK(log_line(g_achFile, 0, s_szDump, sizeof(s_szDump)) != 0))
            continue;
        /* log_line drops the LF but not the CR, hence 511 characters plus one. */
        CHECK(strlen(s_szDump) <= 512 && s_szDump[strlen(s_szDump) - 1] == '\r');
        for (int iLine = 0; iLine < 2; iLine++) {
            __libc_LogSNPrintf(0, s_szExpect, sizeof(s_szExpect), ": %s %08x  %s\r", szAddr, 16 * iLine,
                               g_apszColumns[iLine]);
            int fOk = CHECK(log_line(g_achFile, 1 + iLine, g_sz, sizeof(g_sz)) != 0);
            /* The kept part must equal the Dump line byte for byte, time stamp included. */
            fOk = fOk && CHECK(!memcmp(g_sz, s_szDump, cchKeep));
            /* Skipped once an earlier check failed, since g_sz may then not hold the wanted line. */
            fOk = fOk && CHECK_STR(g_sz + cchKeep, s_szExpect);
            if (!fOk) {
                test_write(g_sz);
                test_write("\n");
            }
        }
        CHECK(log_line(g_achFile, 3, g_sz, sizeof(g_sz)) == 0);
    }
    unsetenv("LOGFILE_TEST_OUTPUT");
}

/* The log files have relative names, so the current directory must be writable. */
int main(int argc, char **argv)
{
    test_entries();
    test_long_line();
    test_header(argc, argv);
    test_dump_console();
    test_bad_arguments();
    return test_done();
}
