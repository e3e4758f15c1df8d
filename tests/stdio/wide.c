/*
 * Wide characters on streams: the "C" locale's bytes, a double-byte code
 * set (a converter of the test's own in the locale record: lead bytes
 * 0x81-0x9f, then a trail byte 0x40-0xfc, the character being the two
 * bytes as one number), wide string streams, and the unlocked forms.
 */
#include <HalvornLIBC/locale.h>
#include <wchar.h>
#include "stdio_test.h"

/* It reads one character and returns how many bytes it used, or 0 for a NUL byte. It keeps nothing
   in ps, so after the incomplete result (size_t)-2 the caller must present the lead byte again
   together with its trail byte. Bytes 0x80 and 0xa0 to 0xff cannot start a character and end in
   EILSEQ. */
static size_t dbcs_mbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *ps)
{
    const unsigned char *pb = (const unsigned char *)pch;
    if (!cb)
        return (size_t)-2;
    if (pb[0] < 0x80) {
        if (pwc)
            *pwc = pb[0];
        return pb[0] ? 1 : 0;
    }
    if (pb[0] >= 0x81 && pb[0] <= 0x9f) {
        if (cb < 2)
            return (size_t)-2;
        if (pb[1] >= 0x40 && pb[1] <= 0xfc) {
            if (pwc)
                *pwc = (wchar_t)(pb[0] << 8 | pb[1]);
            return 2;
        }
    }
    errno = EILSEQ;
    return (size_t)-1;
}

/* The inverse of dbcs_mbrtowc: 0x8a41 becomes the bytes 0x8a and 0x41, while 0xa041 fails because
   0xa0 is above the lead range. pch needs room for two bytes. */
static size_t dbcs_wcrtomb(char *pch, wchar_t wc, mbstate_t *ps)
{
    if (wc < 0x80) {
        pch[0] = (char)wc;
        return 1;
    }
    if ((wc >> 8) >= 0x81 && (wc >> 8) <= 0x9f && (wc & 0xff) >= 0x40 && (wc & 0xff) <= 0xfc) {
        pch[0] = (char)(wc >> 8);
        pch[1] = (char)wc;
        return 2;
    }
    errno = EILSEQ;
    return (size_t)-1;
}

static void check_c_locale(void)
{
    FILE *pf = fopen("wide_c.txt", "w+b");
    CHECK_EQ(fputwc(0x41, pf), 0x41);
    /* Clearing errno first proves that the EILSEQ comes from this failed write. */
    errno = 0;
    CHECK_EQ(fputwc(0x263A, pf), WEOF);
    CHECK_EQ(errno, EILSEQ);
    CHECK_EQ(fputwc(0, pf), 0);
    CHECK_EQ(putwc(0xe9, pf), 0xe9);
    CHECK_EQ(fputws(L"", pf), 0);
    CHECK_EQ(fputws(L"ab\ncd", pf), 0);
    /* One byte each for 0x41, 0 and 0xe9, plus five for the string: the rejected 0x263A and the
       empty string added nothing. */
    CHECK_EQ(ftell(pf), 8);
    rewind(pf);
    CHECK_EQ(fgetwc(pf), 0x41);
    CHECK_EQ(fgetwc(pf), 0);
    CHECK_EQ(getwc(pf), 0xe9);
    wchar_t awc[10];
    /* A size of 1 has room for the terminator only, so the call succeeds without reading and must
       replace this 1 with 0. */
    awc[0] = 1;
    CHECK(fgetws(awc, 1, pf) == awc);
    CHECK_EQ(awc[0], 0);
    CHECK(fgetws(awc, 0, pf) == NULL);
    CHECK(fgetws(awc, 10, pf) == awc);
    CHECK(awc[0] == 'a' && awc[1] == 'b' && awc[2] == '\n' && awc[3] == 0);
    CHECK_EQ(ungetwc(WEOF, pf), WEOF);
    CHECK_EQ(ungetwc(L'x', pf), L'x');
    CHECK_EQ(fgetwc(pf), L'x');
    CHECK(fgetws(awc, 10, pf) == awc);
    CHECK(awc[0] == 'c' && awc[1] == 'd' && awc[2] == 0);
    /* At the end of the file with nothing read, fgetws returns NULL and leaves the buffer as it
       was, which the 7 shows. */
    awc[0] = 7;
    CHECK(fgetws(awc, 10, pf) == NULL);
    CHECK_EQ(awc[0], 7);
    CHECK_EQ(fgetwc(pf), WEOF);
    CHECK(feof(pf));
    fclose(pf);
    char ach[16];
    CHECK_EQ(read_file("wide_c.txt", ach, sizeof(ach)), 8);
    /* The literal is split after \xe9 because a and b are hex digits and would extend the escape. */
    CHECK_MEM(ach, "A\0\xe9" "ab\ncd", 8);
    unlink("wide_c.txt");
}

static void check_double_byte(void)
{
    /* The converters are global state, so the whole set is saved here and put back at the end; the
       later checks expect one byte per plain character again. */
    __libc_localeCTypeFuncs funcsSaved = __libc_GLocaleCtype.CtypeFuncs;
    __libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc = dbcs_mbrtowc;
    __libc_GLocaleCtype.CtypeFuncs.pfnwcrtomb = dbcs_wcrtomb;

    FILE *pf = fopen("wide_d.txt", "w+b");
    CHECK_EQ(fputwc(0x8a41, pf), 0x8a41);
    CHECK_EQ(fputwc(L'z', pf), L'z');
    errno = 0;
    CHECK_EQ(fputwc(0xa041, pf), WEOF);
    CHECK_EQ(errno, EILSEQ);
    CHECK_EQ(fputws(L"\x9f40y", pf), 0);
    CHECK_EQ(ftell(pf), 6);
    rewind(pf);
    CHECK_EQ(fgetwc(pf), 0x8a41);
    CHECK_EQ(ftell(pf), 2);                 /* both bytes consumed */
    CHECK_EQ(fgetwc(pf), L'z');
    wchar_t awc[4];
    CHECK(fgetws(awc, 4, pf) == awc);
    CHECK(awc[0] == 0x9f40 && awc[1] == L'y' && awc[2] == 0);
    fclose(pf);

    /* A lead byte at the end; an invalid pair, whose bytes are consumed. */
    CHECK(write_file("wide_d.txt", "\x82\x20q\x85", 4));
    /* 0x20 is no trail byte, so the first read fails and uses up 0x82 and 0x20. Then q is read,
       and the lone 0x85 meets the end of the file, which counts as the end and not as a bad
       sequence. */
    pf = fopen("wide_d.txt", "rb");
    errno = 0;
    CHECK_EQ(fgetwc(pf), WEOF);
    CHECK_EQ(errno, EILSEQ);
    CHECK_EQ(fgetwc(pf), L'q');
    CHECK_EQ(fgetwc(pf), WEOF);
    CHECK(feof(pf));
    fclose(pf);

    /* Pushing back a two-byte character: both bytes, or none when only
       one fits (an unbuffered stream has room for one). */
    CHECK(write_file("wide_d.txt", "ab", 2));
    pf = fopen("wide_d.txt", "rb");
    CHECK_EQ(ungetwc(0x9150, pf), 0x9150);
    CHECK_EQ(fgetwc(pf), 0x9150);
    CHECK_EQ(fgetwc(pf), L'a');
    fclose(pf);
    pf = fopen("wide_d.txt", "rb");
    setvbuf(pf, NULL, _IONBF, 0);
    CHECK_EQ(ungetwc(0x9150, pf), WEOF);
    /* A count of 0 shows that no half of the character stayed behind, so the next read still gets
       the file's own first byte. */
    CHECK_EQ(pf->_ungetc_count, 0);
    CHECK_EQ(fgetwc(pf), L'a');
    CHECK_EQ(ungetwc(L'a', pf), L'a');
    CHECK_EQ(fgetwc(pf), L'a');
    fclose(pf);
    unlink("wide_d.txt");

    __libc_GLocaleCtype.CtypeFuncs = funcsSaved;
}

/* A wide string stream as the wide formatted functions build it. */
static void check_wide_string(void)
{
    /* The last element lies outside the room of three given to the stream and reveals a write past
       it. */
    wchar_t awc[4] = {0, 0, 0, 0x5555};
    FILE f;
    memset(&f, 0, sizeof(f));
    f.__uVersion = _FILE_VERSION;
    f._flags = _SF_STRING | _SF_WIDE | _SF_OPEN | _SF_WRITE | _SF_BUFUSER;
    f._buffer = f._ptr = (char *)awc;
    f._wcount = 3;
    f._handle = -1;
    _fmutex_dummy(&f.__u.__fsem);
    CHECK_EQ(fputwc(0x263A, &f), 0x263A);
    CHECK_EQ(fputwc_unlocked(L'b', &f), L'b');
    CHECK_EQ(putwc(L'c', &f), L'c');
    CHECK_EQ(putwc(L'd', &f), L'd');        /* no room: dropped */
    CHECK(awc[0] == 0x263A && awc[1] == L'b' && awc[2] == L'c' && awc[3] == 0x5555);
    /* The same array is now read with only two characters available, so the third, L'c', is never
       delivered and the third read from the array gives WEOF. */
    f._flags = _SF_STRING | _SF_WIDE | _SF_OPEN | _SF_READ | _SF_BUFUSER;
    f._ptr = (char *)awc;
    f._rcount = 2;
    CHECK_EQ(fgetwc(&f), 0x263A);
    CHECK_EQ(ungetwc(0x263A, &f), 0x263A);
    CHECK_EQ(fgetwc(&f), 0x263A);
    CHECK_EQ(fgetwc(&f), L'b');
    CHECK_EQ(fgetwc(&f), WEOF);
    CHECK(!feof(&f));
}

/* The unlocked forms do not wait for a lock another thread holds. */
static FILE *g_pf;
static HEV g_hevLocked, g_hevDone;

static void holdLock(void *pv)
{
    /* The lock is taken before the event is posted, so the main thread makes its calls while it is
       really held. */
    flockfile(g_pf);
    DosPostEventSem(g_hevLocked);
    DosWaitEventSem(g_hevDone, SEM_INDEFINITE_WAIT);
    funlockfile(g_pf);
}

static void check_unlocked(void)
{
    g_pf = fopen("wide_u.txt", "wb");
    DosCreateEventSem(NULL, &g_hevLocked, 0, FALSE);
    DosCreateEventSem(NULL, &g_hevDone, 0, FALSE);
    TID tid = start_thread(holdLock, NULL);
    CHECK_EQ(DosWaitEventSem(g_hevLocked, 10000), NO_ERROR);
    /* The locking fputwc would deadlock here: the helper unlocks only after g_hevDone, which is
       posted further down. */
    CHECK_EQ(fputwc_unlocked(L'u', g_pf), L'u');
    CHECK_EQ(putwc_unlocked(L'v', g_pf), L'v');
    CHECK_EQ(ftrylockfile(g_pf), -1);
    DosPostEventSem(g_hevDone);
    /* The helper still calls funlockfile on g_pf, so it must have ended before the stream is
       closed. */
    wait_thread(tid);
    CHECK_EQ(fclose(g_pf), 0);
    char ach[4];
    CHECK_EQ(read_file("wide_u.txt", ach, sizeof(ach)), 2);
    unlink("wide_u.txt");
    DosCloseEventSem(g_hevLocked);
    DosCloseEventSem(g_hevDone);
}

int main(void)
{
    if (!enter_drive())
        return test_skip("no drive J:");
    check_c_locale();
    check_double_byte();
    check_wide_string();
    check_unlocked();
    return test_done();
}
