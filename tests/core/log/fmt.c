/* The log formatter: conversions, flags, sizes, the thread/group/dump directives, cutting and fault markers. */
#include "harness.h"
#include "log_test.h"

/* Formats into small buffers with __libc_LogSNPrintf and compares the text and, in nearly all
   checks, the returned length, which is the number of characters stored and not, as with C's
   snprintf, the number wanted. The CASE checks pass no log instance; one test builds an instance
   by hand to see how it changes the thread and group forms. The tests share g_sz, so a result is
   checked before the next call overwrites it. */
static char g_sz[600];

/* One formatting case: the text it must give, the format and its arguments. */
#define CASE(pszExpect, ...)                                                   \
    do {                                                                       \
        int cch = __libc_LogSNPrintf(0, g_sz, sizeof(g_sz), __VA_ARGS__);      \
        CHECK_STR(g_sz, pszExpect);                                            \
        CHECK_EQ(cch, (int)sizeof(pszExpect) - 1);                             \
    } while (0)

static void test_conversions(void)
{
    /* Without a count %Zd dumps four bytes, so the fifth is never shown; either the precision or
       the width sets another count. */
    static const unsigned char abDump[] = {0x01, 0xab, 0xff, 0x7f, 0x00};
    CASE("   ab", "%5s", "ab");
    CASE("ab   |", "%-5s|", "ab");
    CASE("a", "%.1s", "ab");
    CASE("<NULL>", "%s", (char *)0);
    /* An address as low as 0xffff counts as null and is not read. */
    CASE("<NULL>", "%s", (char *)0xffff);
    CASE("0000001f", "%08x", 0x1f);
    /* Unlike with C's printf, the prefix stays for zero. */
    CASE("0x0", "%#x", 0);
    CASE("0X1F", "%#X", 0x1f);
    CASE("017", "%#o", 15);
    CASE("0x00001234", "%p", (void *)0x1234);
    CASE("-1", "%lld", -1LL);
    CASE("-1", "%Ld", -1LL);
    CASE("ffffffffffffffff", "%llx", ~0ULL);
    CASE("1099511627776", "%jd", 1LL << 40);
    CASE("18446744073709551615", "%L", ~0ULL);
    CASE("01 ab ff", "%.3Zd", abDump);
    CASE("01 ab ff 7f", "%Zd", abDump);
    CASE("01 ab", "%2Zd", abDump);
    CASE("<NULL>", "%Zd", (void *)0);
    /* An unknown conversion gives no text; after an unknown %Y directive the letter itself stays. */
    CASE("[]", "[%k]", 5);
    CASE("q", "%Yq");
    CASE("100%", "%d%%", 100);
    CASE("-42 +42  42 42", "%d %+d % d %i", -42, 42, 42, 42);
    CASE("4294967295", "%u", 0xffffffffU);
    CASE("-0042", "%05d", -42);
    CASE("  -42|-42  |", "%5d|%-5d|", -42, -42);
    CASE("   7|7   |", "%*d|%*d|", 4, 7, -4, 7);
    CASE("    x|x    |", "%5c|%-5c|", 'x', 'x');
    CASE("ab", "%.*s", 2, "abcdef");
    CASE("255 255 255 255", "%hhu %hu %lu %zu", 255, 255, 255UL, (unsigned long)255);
    CASE("01", "%YT", 0);
    CASE("0024", "%YG", 0x24);
}

/* The blank padding of the 32-bit numbers ignores the precision zeros, and the 64-bit one pads no blanks. */
static void test_padding_quirks(void)
{
    /* The blanks are reckoned from the one digit, 5 - 1 = 4, and the two precision zeros come on
       top: seven characters where C gives five. */
    CASE("    007", "%5.3d", 7);
    /* The width is lost only for right alignment with blanks; the left-aligned and zero-filled
       cases below fill all ten places. */
    CASE("5", "%10lld", 5LL);
    CASE("5         |", "%-10lld|", 5LL);
    CASE("0000000005", "%010lld", 5LL);
}

static void test_instance_forms(void)
{
    LOGINST inst = {0, 2, 0, 0x02000000, "orig"};
    char szExpect[32];
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    /* The process id differs from run to run, so the expected text is built here with plain
       conversions. */
    __libc_LogSNPrintf(0, szExpect, sizeof(szExpect), "%04x:01 orig:0007", (unsigned)ppib->pib_ulpid);
    __libc_LogSNPrintf(&inst, g_sz, sizeof(g_sz), "%YT %YG", 0, 7);
    CHECK_STR(g_sz, szExpect);
    inst.pszOrigin = 0;
    __libc_LogSNPrintf(&inst, g_sz, sizeof(g_sz), "%YG", 7);
    CHECK_STR(g_sz, "0007");
    inst.fFlags = 0;                        /* a file instance: the short forms */
    inst.pszOrigin = "orig";
    __libc_LogSNPrintf(&inst, g_sz, sizeof(g_sz), "%YT %YG", 0, 7);
    CHECK_STR(g_sz, "01 0007");
}

static void test_cutting(void)
{
    char ach[8];
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 4, "abcdef"), 3);
    CHECK_STR(ach, "abc");
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 4, "%s", "abcdef"), 3);
    CHECK_STR(ach, "abc");
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 1, "abc"), 0);
    CHECK_STR(ach, "");
    ach[0] = 'z';
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 0, "abc"), 0);
    CHECK_EQ(ach[0], 'z');
    CHECK_EQ(__libc_LogSNPrintf(0, ach, sizeof(ach), (char *)0), 0);
    CHECK_STR(ach, "");
    /* The dump stops when a whole byte no longer fits. */
    static const unsigned char ab[] = {1, 2, 3, 4};
    /* Two bytes take 5 characters and a third would need 8 plus the terminator, so the text ends
       after 02, with no trailing blank although one more place is free. */
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 7, "%Zd", ab), 5);
    CHECK_STR(ach, "01 02");
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 2, "%Zd", ab), 0);
}

static void test_fault_marker(void)
{
    /* Reserved but never committed: reading it faults. */
    char *pchBad = 0;
    CHECK_EQ(DosAllocMem((PPVOID)&pchBad, 4096, PAG_READ | PAG_WRITE), 0);
    CASE("!!!Format Exception!!! bad %s here", "bad %s here", pchBad);
    char ach[30];
    /* The marker replaces what was already formatted, so "ok" is lost: 23 characters of marker and
       blank plus the 4 of the raw format make 27. */
    CHECK_EQ(__libc_LogSNPrintf(0, ach, sizeof(ach), "%s%s", "ok", pchBad), 27);
    CHECK_STR(ach, "!!!Format Exception!!! %s%s");
    CHECK_EQ(__libc_LogSNPrintf(0, ach, 10, "%s", pchBad), 9);
    CHECK_STR(ach, "!!!Format");
    CHECK_EQ(__libc_LogSNPrintf(0, ach, sizeof(ach), "%.2Zd", pchBad), 28);
    CHECK_STR(ach, "!!!Format Exception!!! %.2Zd");
    DosFreeMem(pchBad);
    /* The guard is gone afterwards: formatting goes on normally. */
    CASE("fine 1", "fine %d", 1);
}

int main(void)
{
    test_conversions();
    test_padding_quirks();
    test_instance_forms();
    test_cutting();
    test_fault_marker();
    return test_done();
}
