/* The multibyte conversions in "C", UTF-8 and code sets of the conversion service: one character, strings, the wrappers with their own states. */
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "harness.h"

/* In the tables of string conversions this value has a second use: as a source limit it selects
   the call that takes no limit. */
#define ERR ((size_t)-1)
#define MORE ((size_t)-2)
/* Put into the wide character before each call, so that a call that stores nothing can be told
   from one that stores NUL. No row may expect this value as a real character. */
#define NONE 0x5555

/* One mbrtowc call after another on one state: the bytes of each call,
   the result, the character (NONE: not stored) and errno (0: untouched). */
struct step {
    /* NULL makes the step a reset call, for which test_mbrtowc expects NONE whatever wcWant says. */
    const char *pch;
    size_t cb;
    size_t cbWant;
    unsigned wcWant;
    int iErrno;
};

/* The steps of a case share one conversion state, so a later step can finish a character that an
   earlier one began. Entries left out are zero and end the list. */
struct mb_case {
    const char *pszLocale;
    const char *pszWhat;
    struct step aSteps[4];
};

/* In "two bytes then one" the second call is offered two bytes but returns 1: 0xac completes the
   character and "A" stays unread. The literal is split before "A" because a hex escape would
   otherwise take it as one more digit. */
static const struct mb_case s_aMb[] = {
    {"C", "high byte", {{"\xe4", 1, 1, 0xe4, 0}}},
    {"C", "NUL", {{"", 1, 0, 0, 0}}},
    {"C", "no bytes", {{"a", 0, MORE, NONE, 0}}},
    {"de_DE.UTF-8", "euro sign", {{"\xe2\x82\xac", 3, 3, 0x20ac, 0}}},
    /* Each call counts the bytes it used (ISO C), not the whole sequence. */
    {"de_DE.UTF-8", "euro sign a byte at a time",
     {{"\xe2", 1, MORE, NONE, 0}, {"\x82", 1, MORE, NONE, 0}, {"\xac", 1, 1, 0x20ac, 0}}},
    {"de_DE.UTF-8", "two bytes then one", {{"\xe2\x82", 2, MORE, NONE, 0}, {"\xac" "A", 2, 1, 0x20ac, 0}}},
    {"de_DE.UTF-8", "over-long NUL", {{"\xc0\x80", 2, ERR, NONE, EILSEQ}}},
    {"de_DE.UTF-8", "over-long slash", {{"\xe0\x80\xaf", 3, ERR, NONE, EILSEQ}}},
    {"de_DE.UTF-8", "stray continuation", {{"\x80", 1, ERR, NONE, EILSEQ}}},
    {"de_DE.UTF-8", "cut by a plain byte", {{"\xe2\x41", 2, ERR, NONE, EILSEQ}}},
    {"de_DE.UTF-8", "four bytes beyond UCS-2", {{"\xf0\x9f\x98\x80", 4, 4, 0xffff, 0}}},
    {"de_DE.UTF-8", "five bytes", {{"\xf8\x88\x80\x80\x80", 5, 5, 0xffff, 0}}},
    {"de_DE.UTF-8", "six bytes", {{"\xfc\x84\x80\x80\x80\x80", 6, 6, 0xffff, 0}}},
    {"de_DE.UTF-8", "six bytes over-long", {{"\xfe\x80\x80\x80\x80\x80", 6, ERR, NONE, EILSEQ}}},
    {"de_DE.UTF-8", "a surrogate as a unit", {{"\xed\xa0\x80", 3, 3, 0xd800, 0}}},
    {"de_DE.UTF-8", "ASCII", {{"Az", 2, 1, 'A', 0}}},
    {"de_DE.UTF-8", "NUL", {{"", 1, 0, 0, 0}}},
    {"de_DE.UTF-8", "no bytes", {{"\xe2", 0, MORE, NONE, 0}}},
    {"de_DE.UTF-8", "NULL string resets", {{"\xe2", 1, MORE, NONE, 0}, {NULL, 0, ERR, NONE, EILSEQ},
                                            {NULL, 0, 0, NONE, 0}}},
    {"de_DE", "byte of IBM-850", {{"\x84", 1, 1, 0xe4, 0}}},
    {"de_DE", "box drawing", {{"\xc9", 1, 1, 0x2554, 0}}},
    {"de_DE", "NUL", {{"", 1, 0, 0, 0}}},
    {"en_US.ASCII", "byte without a character", {{"\x80", 1, 1, 0xffff, 0}}},
    {"ja_JP.IBM-943", "two-byte character", {{"\x82\xa0", 2, 2, 0x3042, 0}}},
    {"ja_JP.IBM-943", "a byte at a time", {{"\x82", 1, MORE, NONE, 0}, {"\xa0", 1, 1, 0x3042, 0}}},
    {"ja_JP.IBM-943", "half-width katakana", {{"\xb1", 1, 1, 0xff71, 0}}},
    {"ja_JP.IBM-943", "bad trail byte", {{"\x82\x20", 2, ERR, NONE, EILSEQ}}},
    {"ja_JP.IBM-943", "bad after a kept lead", {{"\x82", 1, MORE, NONE, 0}, {"\x0a", 1, ERR, NONE, EILSEQ},
                                               {"A", 1, 1, 'A', 0}}},
    {"ja_JP.EUC-JP", "three bytes", {{"\x8f\xb0\xa1", 3, 3, 0x4e02, 0}}},
    {"en_US.EUC-TW", "four bytes", {{"\x8e\xa2\xa1\xa1", 4, 4, 0x4e42, 0}}},
    {"en_US.EUC-TW", "four bytes in parts", {{"\x8e\xa2", 2, MORE, NONE, 0}, {"\xa1", 1, MORE, NONE, 0},
                                            {"\xa1", 1, 1, 0x4e42, 0}}},
};

/* Runs each case in its own locale from a fresh state, and checks the result, the stored character
   and errno after every step. */
static void test_mbrtowc(void)
{
    for (unsigned i = 0; i < sizeof(s_aMb) / sizeof(s_aMb[0]); i++) {
        const struct mb_case *pc = &s_aMb[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        mbstate_t st;
        /* An all-zero mbstate_t is the initial state. It is set once per case and not per step,
           otherwise the characters given in parts could never be completed. */
        memset(&st, 0, sizeof(st));
        for (unsigned j = 0; j < 4; j++) {
            /* A reset step that expects 0 has no string, count or errno either. Its wcWant of NONE
               is what keeps it from being taken for the end of the list. */
            const struct step *ps = &pc->aSteps[j];
            /* The steps end with an empty entry. */
            if (j && !ps->pch && !ps->cbWant && !ps->wcWant && !ps->iErrno)
                break;
            wchar_t wc = NONE;
            /* Library functions do not clear errno on success, so without this a step that expects
               0 would see the error of the step before. */
            errno = 0;
            size_t cb = mbrtowc(&wc, ps->pch, ps->cb, &st);
            int fOk = CHECK_EQ(cb, ps->cbWant);
            /* The cast compares 16 bits without a sign, so 0xffff matches the table whether or not
               wchar_t is signed. */
            fOk &= CHECK_EQ((unsigned short)wc, ps->pch ? ps->wcWant : NONE);
            fOk &= CHECK_EQ(errno, ps->iErrno);
            if (!fOk) {
                test_write(pc->pszLocale), test_write(": "), test_write(pc->pszWhat);
                test_write(" step "), test_write_num(j, 0, 10), test_write("\n");
            }
        }
    }
    setlocale(LC_ALL, "C");
}

/* In rows that expect ERR, pchWant is not looked at; only the result and errno count. */
struct wc_case {
    const char *pszLocale;
    unsigned wc;
    size_t cbWant;
    const char *pchWant;
    int iErrno;
};

/* The UTF-8 rows sit on the length limits. 0x7ff is the last character of two bytes, 0xdf (0xc0 +
   0x1f) and 0xbf (0x80 + 0x3f), and 0x800 is the first to need three. */
static const struct wc_case s_aWc[] = {
    {"C", 0xe4, 1, "\xe4", 0},
    {"C", 0x100, ERR, "", EILSEQ},
    {"de_DE.UTF-8", 0x41, 1, "A", 0},
    {"de_DE.UTF-8", 0x80, 2, "\xc2\x80", 0},
    {"de_DE.UTF-8", 0x7ff, 2, "\xdf\xbf", 0},
    {"de_DE.UTF-8", 0x800, 3, "\xe0\xa0\x80", 0},
    {"de_DE.UTF-8", 0x20ac, 3, "\xe2\x82\xac", 0},
    {"de_DE.UTF-8", 0xd800, 3, "\xed\xa0\x80", 0},
    {"de_DE.UTF-8", 0xffff, 3, "\xef\xbf\xbf", 0},
    {"de_DE", 0xe4, 1, "\x84", 0},
    {"de_DE", 0x2554, 1, "\xc9", 0},
    {"de_DE", 0x41, 1, "A", 0},
    /* Characters IBM-850 cannot express are errors, never the substitute. */
    {"de_DE", 0x20ac, ERR, "", EILSEQ},
    {"de_DE", 0x4e00, ERR, "", EILSEQ},
    {"en_US.ASCII", 0xe4, ERR, "", EILSEQ},
    {"ja_JP.IBM-943", 0x3042, 2, "\x82\xa0", 0},
    {"ja_JP.IBM-943", 0xff71, 1, "\xb1", 0},
    {"ja_JP.IBM-943", 0x41, 1, "A", 0},
    {"ja_JP.EUC-JP", 0x4e02, 3, "\x8f\xb0\xa1", 0},
    {"en_US.EUC-TW", 0x4e42, 4, "\x8e\xa2\xa1\xa1", 0},
};

/* Goes through the table first, then through states that are not initial: one inside a character,
   one with a byte set by hand, and ones filled with stray bytes. */
static void test_wcrtomb(void)
{
    for (unsigned i = 0; i < sizeof(s_aWc) / sizeof(s_aWc[0]); i++) {
        const struct wc_case *pc = &s_aWc[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        mbstate_t st;
        memset(&st, 0, sizeof(st));
        char ach[8] = {0};
        errno = 0;
        size_t cb = wcrtomb(ach, (wchar_t)pc->wc, &st);
        /* The single & evaluates both checks, where && would skip the second after a failure. */
        int fOk = CHECK_EQ(cb, pc->cbWant) & CHECK_EQ(errno, pc->iErrno);
        /* The result is also the length to compare. ERR is the largest size_t, so it must never
           get there. */
        if (cb != ERR)
            fOk &= CHECK_MEM(ach, pc->pchWant, cb);
        /* NULL for the buffer: the initial-state form, one byte. */
        fOk &= CHECK_EQ(wcrtomb(NULL, (wchar_t)pc->wc, &st), 1);
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (wcrtomb case)\n");
    }
    /* A UTF-8 state in the middle of a character refuses to write. */
    setlocale(LC_ALL, "de_DE.UTF-8");
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    /* A NULL destination drops the character but still advances the state. The lead byte of a
       three-byte character is now held there, which the refusals below depend on. */
    CHECK_EQ(mbrtowc(NULL, "\xe2", 1, &st), MORE);
    CHECK(!mbsinit(&st));
    char ach[4];
    errno = 0;
    CHECK_EQ(wcrtomb(ach, 'A', &st), ERR);
    CHECK_EQ(errno, EINVAL);
    const wchar_t *pwc = L"A";
    /* The state is not cleared after wcrtomb refused it, so this also expects the refusal to have
       left the unfinished character in place. */
    CHECK_EQ(wcsrtombs(ach, &pwc, 4, &st), ERR);
    CHECK_EQ(errno, EINVAL);
    /* A corrupt state. */
    memset(&st, 0, sizeof(st));
    /* Writes into the library's own layout of mbstate_t. If that layout changes, this line has to
       change with it. */
    st.__mbstate8[4] = 9;
    errno = 0;
    CHECK_EQ(mbrtowc(NULL, "A", 1, &st), ERR);
    CHECK_EQ(errno, EINVAL);
    /* A state full of stray bytes is refused (and left initial) by every
       set that keeps anything in it; "C" keeps nothing there. */
    static const struct {
        const char *pszLocale;
        /* The result of the first call on the stray state; ERR here also means that EINVAL is
           expected. */
        size_t cbWant;
    } s_aStray[] = {{"C", 1}, {"de_DE.UTF-8", ERR}, {"de_DE", ERR}, {"ja_JP.IBM-943", ERR}, {"ja_JP.EUC-JP", ERR}};
    for (unsigned i = 0; i < sizeof(s_aStray) / sizeof(s_aStray[0]); i++) {
        CHECK(setlocale(LC_ALL, s_aStray[i].pszLocale) != NULL);
        memset(&st, 0x55, sizeof(st));
        wchar_t wc = 0;
        errno = 0;
        int fOk = CHECK_EQ(mbrtowc(&wc, "A", 1, &st), s_aStray[i].cbWant);
        fOk &= CHECK_EQ(errno, s_aStray[i].cbWant == ERR ? EINVAL : 0);
        /* There is no memset before this call. That "B" converts normally shows that the call
           before left the state usable, even where it failed. */
        fOk &= CHECK_EQ(mbrtowc(&wc, "B", 1, &st), 1) & CHECK_EQ(wc, 'B');
        if (!fOk)
            test_write(s_aStray[i].pszLocale), test_write(" (stray state case)\n");
    }
    setlocale(LC_ALL, "C");
}

/* String conversions: the count, where src is left and the state. */
struct mbs_case {
    const char *pszLocale;
    const char *pch;
    size_t cbSrc;       /* mbsnrtowcs's limit; (size_t)-1: mbsrtowcs */
    /* Room in wide characters, with the terminator included. "abcd" into 2 gives "ab" without a
       NUL, and src stays at offset 2. */
    size_t cwcDst;
    size_t cWant;
    /* Counted in bytes from the start of the source. After EILSEQ it is the start of the bad
       sequence: 1 for "a", 0x80, "b". */
    long offSrc;        /* -1: src became NULL */
    /* Compared after errors too, so it holds what was converted before the bad sequence. */
    const wchar_t *pwszWant;
    int iErrno;
};

/* With room for 2, the row with the euro sign takes one byte for "a" and three for the euro sign,
   so src ends at 4. With a limit of 3 bytes only "a" is complete: the count is 1, but src moves to
   3 because the state keeps the two bytes of the cut character. */
static const struct mbs_case s_aMbs[] = {
    {"C", "ab\xe4", ERR, 10, 3, -1, L"ab\xe4", 0},
    {"C", "abcd", ERR, 2, 2, 2, L"ab", 0},
    {"C", "abcd", 3, 10, 3, 3, L"abc", 0},
    {"de_DE.UTF-8", "a\xe2\x82\xac" "b", ERR, 10, 3, -1, L"a\x20ac" L"b", 0},
    {"de_DE.UTF-8", "a\xe2\x82\xac" "b", ERR, 2, 2, 4, L"a\x20ac", 0},
    /* The limit cuts a character: src goes to the end of the input. */
    {"de_DE.UTF-8", "a\xe2\x82\xac" "b", 3, 10, 1, 3, L"a", 0},
    {"de_DE.UTF-8", "a\x80" "b", ERR, 10, ERR, 1, L"a", EILSEQ},
    {"de_DE.UTF-8", "\xf0\x9f\x98\x80!", ERR, 10, 2, -1, L"\xffff!", 0},
    {"de_DE", "\x84\x94\x81", ERR, 10, 3, -1, L"\xe4\xf6\xfc", 0},
    {"ja_JP.IBM-943", "\x82\xa0\x82\xa2", ERR, 10, 2, -1, L"\x3042\x3044", 0},
    {"ja_JP.IBM-943", "\x82\xa0\x82\xa2", 3, 10, 1, 3, L"\x3042", 0},
    {"ja_JP.IBM-943", "A\x82\x20", ERR, 10, ERR, 1, L"A", EILSEQ},
    {"ja_JP.IBM-943", "\xb1\x82\xa0z", ERR, 2, 2, 3, L"\xff71\x3042", 0},
};

/* Converts each row twice, into a buffer and then with no destination, and afterwards continues
   strings from a state that already holds part of a character. */
static void test_mbsrtowcs(void)
{
    for (unsigned i = 0; i < sizeof(s_aMbs) / sizeof(s_aMbs[0]); i++) {
        const struct mbs_case *pc = &s_aMbs[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        mbstate_t st;
        memset(&st, 0, sizeof(st));
        /* Must stay larger than the biggest cwcDst in the table, which is 10. */
        wchar_t awc[16];
        const char *pch = pc->pch;
        errno = 0;
        size_t c = pc->cbSrc == ERR ? mbsrtowcs(awc, &pch, pc->cwcDst, &st)
                                    : mbsnrtowcs(awc, &pch, pc->cbSrc, pc->cwcDst, &st);
        int fOk = CHECK_EQ(c, pc->cWant) & CHECK_EQ(errno, pc->iErrno);
        /* src becomes NULL only when the terminating NUL was converted; otherwise it points to
           where the conversion stopped. */
        fOk &= pc->offSrc < 0 ? CHECK(pch == NULL) : CHECK_EQ(pch - pc->pch, pc->offSrc);
        size_t cwcCmp = wcslen(pc->pwszWant);
        fOk &= CHECK_MEM(awc, pc->pwszWant, cwcCmp * sizeof(wchar_t));
        /* Without a destination: the count, src and state left alone. */
        mbstate_t st2;
        memset(&st2, 0, sizeof(st2));
        pch = pc->pch;
        size_t cCount = pc->cbSrc == ERR ? mbsrtowcs(NULL, &pch, 0, &st2) : mbsnrtowcs(NULL, &pch, pc->cbSrc, 0, &st2);
        fOk &= CHECK(pch == pc->pch) & CHECK(mbsinit(&st2));
        /* Without a destination there is no room to run out of, so the count can differ from the
           first one: "abcd" gives 2 with room for 2, but 4 here. Only rows that reached the NUL
           can be compared. */
        if (pc->cWant != ERR && pc->offSrc < 0)
            fOk &= CHECK_EQ(cCount, pc->cWant);
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (mbsrtowcs case "), test_write_num(i, 0, 10), test_write(")\n");
    }
    /* UTF-8: a state inside a character cannot go on with a plain byte. */
    setlocale(LC_ALL, "de_DE.UTF-8");
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    /* Leaves two of the three bytes of a euro sign in the state. The "A" that follows is no
       continuation byte, hence EILSEQ. */
    CHECK_EQ(mbrtowc(NULL, "\xe2\x82", 2, &st), MORE);
    const char *pch = "A";
    wchar_t awc[4];
    errno = 0;
    CHECK_EQ(mbsrtowcs(awc, &pch, 4, &st), ERR);
    CHECK_EQ(errno, EILSEQ);
    /* ... but with the rest of the character it goes on. */
    memset(&st, 0, sizeof(st));
    CHECK_EQ(mbrtowc(NULL, "\xe2\x82", 2, &st), MORE);
    pch = "\xac" "A";
    /* The count is of characters finished in this call: 0xac completes the euro sign, "A" is the
       second, and the NUL is not counted. */
    CHECK_EQ(mbsrtowcs(awc, &pch, 4, &st), 2);
    CHECK_EQ(awc[0], 0x20ac);
    CHECK_EQ(awc[1], 'A');
    CHECK(pch == NULL);
    setlocale(LC_ALL, "C");
}

struct wcs_case {
    const char *pszLocale;
    const wchar_t *pwsz;
    size_t cwcSrc;      /* wcsnrtombs's limit; (size_t)-1: wcsrtombs */
    /* Room in bytes, while cwcSrc and offSrc count wide characters. */
    size_t cbDst;
    size_t cbWant;
    long offSrc;        /* -1: src became NULL */
    const char *pchWant;
    int iErrno;
};

/* A character is written whole or not at all. The euro sign needs 3 bytes, so room for 2 gives 0
   and src stays at 0. "a" and the euro sign fill a room of 4 and leave src at 2; a room of 5 also
   takes the NUL, and src becomes NULL. */
static const struct wcs_case s_aWcs[] = {
    {"C", L"ab\xe4", ERR, 10, 3, -1, "ab\xe4", 0},
    /* "C" leaves src where it was on an error. */
    {"C", L"a\x100", ERR, 10, ERR, 0, "a", EILSEQ},
    {"de_DE.UTF-8", L"\x20ac", ERR, 2, 0, 0, "", 0},
    {"de_DE.UTF-8", L"a\x20ac", ERR, 3, 1, 1, "a", 0},
    {"de_DE.UTF-8", L"a\x20ac", ERR, 4, 4, 2, "a\xe2\x82\xac", 0},
    {"de_DE.UTF-8", L"a\x20ac", ERR, 5, 4, -1, "a\xe2\x82\xac", 0},
    {"de_DE.UTF-8", L"a\x20ac" L"b", 2, 10, 4, 2, "a\xe2\x82\xac", 0},
    {"de_DE", L"\xe4\xf6", ERR, 10, 2, -1, "\x84\x94", 0},
    {"de_DE", L"\xe4\x20ac", ERR, 10, ERR, 1, "\x84", EILSEQ},
    {"ja_JP.IBM-943", L"\x3042\x3044", ERR, 3, 2, 1, "\x82\xa0", 0},
    {"ja_JP.IBM-943", L"\x3042\x3044", ERR, 10, 4, -1, "\x82\xa0\x82\xa2", 0},
    {"ja_JP.IBM-943", L"A\x3042", ERR, 2, 1, 1, "A", 0},
};

static void test_wcsrtombs(void)
{
    for (unsigned i = 0; i < sizeof(s_aWcs) / sizeof(s_aWcs[0]); i++) {
        const struct wcs_case *pc = &s_aWcs[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        mbstate_t st;
        memset(&st, 0, sizeof(st));
        char ach[16];
        /* The fill value marks bytes that were not written. The check after the conversion looks
           for it just behind the expected output. */
        memset(ach, 0x55, sizeof(ach));
        const wchar_t *pwc = pc->pwsz;
        errno = 0;
        size_t cb = pc->cwcSrc == ERR ? wcsrtombs(ach, &pwc, pc->cbDst, &st)
                                      : wcsnrtombs(ach, &pwc, pc->cwcSrc, pc->cbDst, &st);
        int fOk = CHECK_EQ(cb, pc->cbWant) & CHECK_EQ(errno, pc->iErrno);
        fOk &= pc->offSrc < 0 ? CHECK(pwc == NULL) : CHECK_EQ(pwc - pc->pwsz, pc->offSrc);
        fOk &= CHECK_MEM(ach, pc->pchWant, strlen(pc->pchWant));
        /* Nothing beyond what was converted is written (but the NUL). */
        size_t cbWritten = strlen(pc->pchWant) + (pc->offSrc < 0);
        /* With "a" and the euro sign in a room of 5, four bytes and the NUL are written, so ach[5]
           must still hold the fill value. In a room of 4 it is ach[4]. */
        if (cbWritten < sizeof(ach))
            fOk &= CHECK_EQ((unsigned char)ach[cbWritten], 0x55);
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (wcsrtombs case "), test_write_num(i, 0, 10), test_write(")\n");
    }
    setlocale(LC_ALL, "de_DE.UTF-8");
    const wchar_t *pwc = L"a\x20ac\xffff";
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    /* 1 byte for "a" and 3 each for 0x20ac and 0xffff make 7. The next call can reuse pwc and st
       because a call without a destination moves neither; its limit of 2 characters gives 1 + 3 =
       4. */
    CHECK_EQ(wcsrtombs(NULL, &pwc, 0, &st), 7);
    CHECK_EQ(wcsnrtombs(NULL, &pwc, 2, 0, &st), 4);
    setlocale(LC_ALL, "C");
}

/* The one-byte conversions, and the functions that keep a state of their
   own or start from a fresh one. */
static void test_wrappers(void)
{
    static const char *const s_apszLocales[] = {"C", "de_DE", "de_DE.UTF-8", "ja_JP.IBM-943"};
    for (unsigned i = 0; i < sizeof(s_apszLocales) / sizeof(s_apszLocales[0]); i++) {
        setlocale(LC_ALL, s_apszLocales[i]);
        /* A NULL string asks whether the encoding has shift states, and also resets the function's
           own state. The answer 0 means that it has none. */
        CHECK_EQ(mblen(NULL, 0), 0);
        CHECK_EQ(mbtowc(NULL, NULL, 0), 0);
        CHECK_EQ(wctomb(NULL, 0), 0);
        CHECK_EQ(btowc(EOF), WEOF);
        CHECK_EQ(wctob(WEOF), EOF);
        CHECK_EQ(btowc('A'), 'A');
        CHECK_EQ(wctob('A'), 'A');
        /* The low 16 bits are those of "A". A wctob that cut its argument to 16 bits would answer
           'A' instead of EOF. */
        CHECK_EQ(wctob(0x10041), EOF);
    }
    setlocale(LC_ALL, "de_DE");
    CHECK_EQ(btowc(0x84), 0xe4);
    CHECK_EQ(wctob(0xe4), 0x84);
    CHECK_EQ(wctob(0x20ac), EOF);
    setlocale(LC_ALL, "en_US.ASCII");
    /* btowc reports a byte without a character as WEOF, while mbrtowc stores 0xffff for the same
       byte in the table above. */
    CHECK_EQ(btowc(0x80), WEOF);
    setlocale(LC_ALL, "de_DE.UTF-8");
    /* A UTF-8 lead byte is no character by itself, and 0xe4 needs two bytes in UTF-8, so neither
       direction has a one-byte answer. */
    CHECK_EQ(btowc(0xc3), WEOF);
    CHECK_EQ(wctob(0xe4), EOF);
    CHECK_EQ(mblen("\xe2\x82\xac", 3), 3);
    /* mblen gives -1 for an incomplete character as well as for an invalid one. The NULL call
       after it resets the state, so these two bytes cannot affect the next call. */
    CHECK_EQ(mblen("\xe2\x82", 2), -1);
    CHECK_EQ(mblen(NULL, 0), 0);
    CHECK_EQ(mblen("", 1), 0);
    wchar_t wc = 0;
    CHECK_EQ(mbtowc(&wc, "\xc3\xa4", 2), 2);
    CHECK_EQ(wc, 0xe4);
    char ach[8];
    CHECK_EQ(wctomb(ach, 0x20ac), 3);
    CHECK_MEM(ach, "\xe2\x82\xac", 3);
    /* mbrlen and mbrtowc keep separate states. */
    CHECK_EQ(mbrlen("\xe2", 1, NULL), MORE);
    /* This comes between the two halves of a character given to mbrlen. With a shared state, "A"
       after 0xe2 would be an error, and the rest below would not return 2. */
    CHECK_EQ(mbrtowc(&wc, "A", 1, NULL), 1);
    CHECK_EQ(mbrlen("\x82\xac", 2, NULL), 2);
    wchar_t awc[8];
    CHECK_EQ(mbstowcs(awc, "x\xc3\xa4y", 8), 3);
    /* Four characters, one more than the count returned, so the terminator is compared too. */
    CHECK_MEM(awc, L"x\xe4y", 4 * sizeof(wchar_t));
    CHECK_EQ(mbstowcs(NULL, "x\xc3\xa4y", 0), 3);
    errno = 0;
    /* The NUL that ends the string follows a lead byte and is no continuation byte, so this is an
       invalid sequence and not an incomplete one. */
    CHECK_EQ(mbstowcs(awc, "x\xc3", 8), ERR);
    CHECK_EQ(errno, EILSEQ);
    errno = 0;
    CHECK_EQ(mbstowcs(awc, "x\xff", 8), ERR);
    CHECK_EQ(errno, EILSEQ);
    CHECK_EQ(wcstombs(ach, L"x\xe4", 8), 3);
    CHECK_MEM(ach, "x\xc3\xa4", 4);
    CHECK_EQ(wcstombs(NULL, L"x\xe4", 0), 3);
    setlocale(LC_ALL, "ja_JP.IBM-943");
    CHECK_EQ(mblen("\x82\xa0", 2), 2);
    CHECK_EQ(mblen("\x82", 1), -1);
    /* 0x82 only begins a two-byte character, whereas 0xb1 is a whole one, so only the second has a
       one-byte conversion. */
    CHECK_EQ(btowc(0x82), WEOF);
    CHECK_EQ(btowc(0xb1), 0xff71);
    CHECK_EQ(wctob(0xff71), 0xb1);
    CHECK_EQ(wctob(0x3042), EOF);
    setlocale(LC_ALL, "C");
    /* "C" maps each byte to the wide character of the same number, so 0x100 is the first one it
       cannot express. */
    CHECK_EQ(btowc(0xe4), 0xe4);
    CHECK_EQ(wctob(0x100), EOF);
}

/* The string conversions over the current locale's one-character
   functions behave as the set's own. */
static void test_std(void)
{
    static const char *const s_apszLocales[] = {"C", "de_DE", "de_DE.UTF-8", "ja_JP.IBM-943"};
    /* Every string runs in every locale, so some are invalid there. No results are listed: the two
       functions only have to agree, on errors as well. */
    static const char *const s_apsz[] = {"plain", "\x84\x94", "a\xe2\x82\xac" "b", "\x82\xa0\x82\xa2", "a\x80"};
    for (unsigned i = 0; i < sizeof(s_apszLocales) / sizeof(s_apszLocales[0]); i++) {
        setlocale(LC_ALL, s_apszLocales[i]);
        for (unsigned j = 0; j < sizeof(s_apsz) / sizeof(s_apsz[0]); j++) {
            wchar_t awc1[16], awc2[16];
            mbstate_t st1, st2;
            memset(&st1, 0, sizeof(st1));
            memset(&st2, 0, sizeof(st2));
            const char *pch1 = s_apsz[j], *pch2 = s_apsz[j];
            errno = 0;
            size_t c1 = mbsnrtowcs(awc1, &pch1, 100, 16, &st1);
            /* Saved at once, because errno is cleared and set again by the second call. */
            int iErrno1 = errno;
            errno = 0;
            size_t c2 = __mbsnrtowcs_std(awc2, &pch2, 100, 16, &st2);
            int fOk = CHECK_EQ(c2, c1) & CHECK(pch1 == pch2) & CHECK_EQ(errno, iErrno1);
            if (c1 != ERR) {
                fOk &= CHECK_MEM(awc1, awc2, c1 * sizeof(wchar_t));
                char ach1[32], ach2[32];
                /* Both start from the same array, so that the two end pointers can be compared
                   directly. */
                const wchar_t *pwc1 = awc1, *pwc2 = awc1;
                /* The count leaves out the terminator, so this is the index just behind the text.
                   It ends the source for the calls below, whose limit of 100 is larger than the
                   array. The strings have at most 5 bytes, so the index fits. */
                awc1[c1] = 0;
                size_t cb1 = wcsnrtombs(ach1, &pwc1, 100, 32, &st1);
                size_t cb2 = __wcsnrtombs_std(ach2, &pwc2, 100, 32, &st2);
                fOk &= CHECK_EQ(cb2, cb1) & CHECK(pwc1 == pwc2);
                if (cb1 != ERR)
                    fOk &= CHECK_MEM(ach1, ach2, cb1);
            }
            if (!fOk)
                test_write(s_apszLocales[i]), test_write(" (std case "), test_write_num(j, 0, 10), test_write(")\n");
        }
    }
    setlocale(LC_ALL, "C");
}

int main(void)
{
    test_mbrtowc();
    test_wcrtomb();
    test_mbsrtowcs();
    test_wcsrtombs();
    test_wrappers();
    test_std();
    return test_done();
}
