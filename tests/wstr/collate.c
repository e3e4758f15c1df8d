/* wcscoll, wcsxfrm and wcswidth in the "C" locale, wcscoll and wcsxfrm in a multibyte one: order, keys that agree with wcscoll, size queries, errno kept, widths. */
#include <errno.h>
#include <string.h>
#include <wchar.h>
#include <HalvornLIBC/locale.h>
#include "wtest.h"

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static int sign(int i)
{
    return (i > 0) - (i < 0);
}

static void test_coll(void)
{
    static const struct {
        const wchar_t *pwsz1, *pwsz2;
        int iSign;
    } s_aCases[] = {
        {L"", L"", 0},
        {L"abc", L"abc", 0},
        {L"abc", L"abd", -1},
        {L"abd", L"abc", 1},
        {L"ab", L"abc", -1},
        {L"\x00e9", L"z", 1},            /* code page characters */
        {L"\x00ff", L"\x00fe", 1},
        {L"\x4e00", L"a", 1},            /* no byte: by code value */
        {L"a\x4e00", L"a\x4e01", -1},
        {L"a", L"a\x4e00", -1},
        {L"\xffff", L"\x0001", 1},
    };
    wchar_t awKey1[16], awKey2[16];
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        const wchar_t *pw1 = s_aCases[i].pwsz1, *pw2 = s_aCases[i].pwsz2;
        errno = 4321;
        CHECK_EQ(sign(wcscoll(pw1, pw2)), s_aCases[i].iSign);
        CHECK_EQ(sign(wcscoll(pw2, pw1)), -s_aCases[i].iSign);
        CHECK_EQ(errno, 4321);
        /* The keys order as wcscoll orders the strings. */
        CHECK_EQ(wcsxfrm(awKey1, pw1, 16), wcslen(pw1));
        CHECK_EQ(wcsxfrm(awKey2, pw2, 16), wcslen(pw2));
        CHECK_EQ(errno, 4321);
        CHECK_EQ(wcscmp(awKey1, awKey2), s_aCases[i].iSign);
    }
}

static void test_xfrm(void)
{
    wchar_t aw[8];

    /* Size query: the full key length, nothing written. */
    wmemset(aw, L'#', 8);
    CHECK_EQ(wcsxfrm(aw, L"abcdef", 0), 6);
    CHECK_EQ(aw[0], L'#');
    CHECK_EQ(wcsxfrm(NULL, L"abcdef", 0), 6);

    /* A key that fits, and one that is cut: the result stays the full length. */
    CHECK_EQ(wcsxfrm(aw, L"abc", 8), 3);
    CHECK_MEM(aw, L"abc", 4 * sizeof(wchar_t));
    wmemset(aw, L'#', 8);
    CHECK_EQ(wcsxfrm(aw, L"abcdef", 3), 6);
    CHECK_MEM(aw, L"ab\0#", 4 * sizeof(wchar_t));
    wmemset(aw, L'#', 8);
    CHECK_EQ(wcsxfrm(aw, L"abc", 3), 3);
    CHECK_MEM(aw, L"ab\0#", 4 * sizeof(wchar_t));

    /* Empty source: 0 and an empty key when there is room. */
    wmemset(aw, L'#', 8);
    CHECK_EQ(wcsxfrm(aw, L"", 8), 0);
    CHECK_EQ(aw[0], 0);
    wmemset(aw, L'#', 8);
    CHECK_EQ(wcsxfrm(aw, L"", 0), 0);
    CHECK_EQ(aw[0], L'#');

    /* A source without bytes gets the code-value key. */
    CHECK_EQ(wcsxfrm(aw, L"\x4e00x", 8), 2);
    CHECK_MEM(aw, L"\x4e00x", 3 * sizeof(wchar_t));
    CHECK_EQ(wcsxfrm(aw, L"\x4e00xyz", 2), 4);
    CHECK_MEM(aw, L"\x4e00", 2 * sizeof(wchar_t));
}

/* In a multibyte locale wide strings collate by code value and their key
   is the string itself.  The byte weights of 'a' and 'b' are swapped
   meanwhile, so that the byte collation would give other answers. */
static void test_multibyte(void)
{
    static __libc_LocaleCollate s_collateSaved;
    int cbMaxSaved = __mb_cur_max;
    memcpy(&s_collateSaved, &__libc_gLocaleCollate, sizeof(s_collateSaved));
    __mb_cur_max = 2;
    __libc_gLocaleCollate.auchWeight['a'] = s_collateSaved.auchWeight['b'];
    __libc_gLocaleCollate.auchWeight['b'] = s_collateSaved.auchWeight['a'];

    static const struct {
        const wchar_t *pwsz1, *pwsz2;
        int iWant;
    } s_aCases[] = {
        {L"a", L"b", -1},
        {L"a", L"c", -1},
        {L"abc", L"abc", 0},
        {L"ab", L"abc", -1},
        {L"\x00e9", L"z", 1},
        {L"\xffff", L"\x0001", 1},
        {L"a\x4e00", L"a\x4e01", -1},
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        const wchar_t *pw1 = s_aCases[i].pwsz1, *pw2 = s_aCases[i].pwsz2;
        CHECK_EQ(wcscoll(pw1, pw2), s_aCases[i].iWant);
        CHECK_EQ(wcscoll(pw2, pw1), -s_aCases[i].iWant);
        CHECK_EQ(wcscmp(pw1, pw2), s_aCases[i].iWant);
    }

    /* The key is a copy, cut to n - 1 units and a NUL; the result is the
       full length. */
    static const struct {
        const wchar_t *pwsz;
        unsigned cw, cwResult;
        const wchar_t *pwszKey;   /* NULL: nothing written */
    } s_aKeys[] = {
        {L"ba", 8, 2, L"ba"},
        {L"\xffff\x0001", 8, 2, L"\xffff\x0001"},
        {L"bab", 4, 3, L"bab"},
        {L"baba", 4, 4, L"bab"},
        {L"babab", 3, 5, L"ba"},
        {L"b", 1, 1, L""},
        {L"abc", 0, 3, NULL},
    };
    for (unsigned i = 0; i < COUNT(s_aKeys); i++) {
        wchar_t aw[8];
        wmemset(aw, L'#', 8);
        CHECK_EQ(wcsxfrm(aw, s_aKeys[i].pwsz, s_aKeys[i].cw), s_aKeys[i].cwResult);
        const wchar_t *pwszKey = s_aKeys[i].pwszKey;
        if (pwszKey) {
            size_t cwKey = wcslen(pwszKey);
            CHECK_MEM(aw, pwszKey, (cwKey + 1) * sizeof(wchar_t));
            CHECK_EQ(aw[cwKey + 1], L'#');
        } else
            CHECK_EQ(aw[0], L'#');
    }

    __mb_cur_max = cbMaxSaved;
    memcpy(&__libc_gLocaleCollate, &s_collateSaved, sizeof(s_collateSaved));
}

static void test_width(void)
{
    static const struct {
        const wchar_t *pwsz;
        unsigned cw;
        int iWidth;
    } s_aCases[] = {
        {L"", 5, 0},
        {L"abc", 5, 3},
        {L"abc", 2, 2},
        {L"abc", 0, 0},
        {L" ~", 5, 2},
        {L"ab\x0007", 5, -1},            /* a control */
        {L"ab\x0007", 2, 2},             /* ... beyond n */
        {L"ab\0\x0007", 5, 2},           /* ... beyond the terminator */
        {L"a\x007f", 5, -1},
        {L"a\x0085", 5, -1},
        {L"\t", 1, -1},
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++)
        CHECK_EQ(wcswidth(s_aCases[i].pwsz, s_aCases[i].cw), s_aCases[i].iWidth);
}

int main(void)
{
    test_coll();
    test_xfrm();
    test_multibyte();
    test_width();
    return test_done();
}
