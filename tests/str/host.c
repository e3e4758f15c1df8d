/* The byte-string and memory families run here and with the host's C library on the same lengths, alignments and tables: results must agree. */
#define _GNU_SOURCE
#include <string.h>
#include <strings.h>
#include <stdlib.h>
#ifndef __ZARVO__
#include <unistd.h> /* swab lives here on the host */
#endif
#include "compare.h"

/* Lengths around the vector widths, the block sizes and a page. */
static const unsigned g_acbLengths[] = {
    0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 4095, 4096, 4097,
};
/* The 18 lengths each run with three alignment pairs in test_sizes, which makes 54 rounds. */
#define LENGTH_COUNT (sizeof(g_acbLengths) / sizeof(g_acbLengths[0]))

/* Room for the longest string, the misalignment and guard bytes on both
   sides, so that a write past the end shows up in the checksum. */
#define CB_GUARD 32
/* This comes to 4241 bytes. The farthest access is in test_move: 32 + 15 + 64 + 4097 = 4208, which
   leaves 33 bytes behind it. A longer length, shift or alignment needs a larger sum here. */
#define CB_BUF (CB_GUARD + 16 + 4097 + 64 + CB_GUARD)
/* The 64-byte alignment makes the offsets as and ad the real misalignment within 16 bytes, because
   CB_GUARD is itself a multiple of 16. */
static unsigned char g_abSrc[CB_BUF] __attribute__((aligned(64)));
static unsigned char g_abOther[CB_BUF] __attribute__((aligned(64)));
static unsigned char g_abDst[CB_BUF] __attribute__((aligned(64)));

/* The two bytes the searches plant; the generated strings hold neither. */
#define CH_LOW 0x01
#define CH_HIGH 0xc1

/* A fixed seed and an own generator give both runs the same data. Each draw moves the shared
   sequence, so adding, removing or reordering draws changes the strings of all later rounds, and
   both sides must then be built from the same source. */
static unsigned g_uSeed = 2024;
static unsigned char rand_byte(void)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (unsigned char)(g_uSeed >> 16);
}

/* n bytes in 0x02..0xff without CH_HIGH, then a NUL. */
static char *make_string(unsigned char *pbBuf, unsigned a, unsigned n)
{
    /* The string starts behind the front guard, shifted by a, and needs n + 1 bytes from there. */
    unsigned char *pb = pbBuf + CB_GUARD + a;
    for (unsigned i = 0; i < n; i++) {
        /* The remainder is 0 to 253, so the byte is 2 to 255 and can be neither NUL nor CH_LOW.
           CH_HIGH is replaced, not drawn again, so a string of n bytes always takes n draws. */
        unsigned char b = (unsigned char)(2 + rand_byte() % 254);
        pb[i] = b == CH_HIGH ? 0x7f : b;
    }
    pb[n] = 0;
    return (char *)pb;
}

/* The destination window gets the same known pattern before every call. */
static char *fresh_dst(unsigned ad)
{
    /* The multiplier is odd, so the bytes repeat only after 256 places (they begin 7, 138, 13),
       and data shifted by a small distance changes the checksum. test_move uses this pattern as
       its source data as well. */
    for (unsigned i = 0; i < CB_BUF; i++)
        g_abDst[i] = (unsigned char)(i * 131u + 7u);
    return (char *)g_abDst + CB_GUARD + ad;
}

/* Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
   their values. The arithmetic is unsigned and wraps. */
static unsigned checksum(const unsigned char *pb, unsigned cb)
{
    unsigned u = 2166136261u;
    for (unsigned i = 0; i < cb; i++)
        u = (u ^ pb[i]) * 16777619u;
    return u;
}

/* C fixes only the sign of a comparison result, not its size, so two correct libraries may return
   1 and 5 for the same pair. Both become 1 here. */
static int sign(int i)
{
    return (i > 0) - (i < 0);
}

/* Addresses differ between the two programs, so pointers are printed relative to their string,
   with -1 standing for NULL. */
static long offset(const void *pv, const void *pvBase)
{
    return pv ? (long)((const char *)pv - (const char *)pvBase) : -1;
}

static void put(const char *pszLabel, long long ll)
{
    out_str(" ");
    out_str(pszLabel);
    out_str("=");
    out_int(ll);
}

/* "label=checksum/offset": the whole destination window and where the
   returned pointer points (-1 for NULL). */
static void put_copy(const char *pszLabel, const void *pvRet, const void *pvDst)
{
    out_str(" ");
    out_str(pszLabel);
    out_str("=");
    /* The call under test is an argument of put_copy, so it has finished by the time the window is
       summed. The sum takes in the guard bytes too. */
    out_hex(checksum(g_abDst, CB_BUF));
    out_str("/");
    out_int(offset(pvRet, pvDst));
}

static void head(const char *pszWhat, unsigned n, unsigned as, unsigned ad)
{
    out_str(pszWhat);
    put("n", n);
    put("as", as);
    put("ad", ad);
    out_str(":");
}

static void test_length(const char *psz, unsigned n, unsigned as)
{
    head("length", n, as, 0);
    put("strlen", (long long)strlen(psz));
    put("strnlen+5", (long long)strnlen(psz, n + 5));
    put("strnlen/2", (long long)strnlen(psz, n / 2));
    put("strnlen0", (long long)strnlen(psz, 0));
    put("strchr0", offset(strchr(psz, 0), psz));
    put("strrchr0", offset(strrchr(psz, 0), psz));
    /* A count of n + 1 includes the terminator, so this search finds it at offset n. */
    put("memchr0", offset(memchr(psz, 0, n + 1), psz));
    put("rawmemchr0", offset(rawmemchr(psz, 0), psz));
    put("strchrnul", offset(strchrnul(psz, CH_LOW), psz));
    /* None of the four searches can succeed, since make_string leaves CH_LOW out; four NULLs add
       up to -4. */
    put("absent", offset(strchr(psz, CH_LOW), psz) + offset(strrchr(psz, CH_LOW), psz) +
                      offset(memchr(psz, CH_LOW, n), psz) + offset(memrchr(psz, CH_LOW, n), psz));
    out_nl();
}

/* One byte planted at a time, then two copies of a high byte passed both
   as its unsigned value and as a negative int. */
static void test_search(char *psz, unsigned n, unsigned as)
{
    /* With n = 0 there is no byte to plant, and n - 1 would wrap to a huge index. */
    if (!n)
        return;
    /* For n = 7 these are 0, 3 and 6. For n = 2 they are 0, 1 and 1, and equal positions are
       always neighbours, so comparing with the previous one is enough to skip repeats. */
    const unsigned aiPos[] = {0, n / 2, n - 1};
    for (unsigned i = 0; i < 3; i++) {
        unsigned iPos = aiPos[i];
        if (i && iPos == aiPos[i - 1])
            continue; /* short strings repeat positions */
        char chSaved = psz[iPos];
        psz[iPos] = CH_LOW;
        head("search", n, as, 0);
        put("pos", iPos);
        put("strchr", offset(strchr(psz, CH_LOW), psz));
        put("strrchr", offset(strrchr(psz, CH_LOW), psz));
        put("index", offset(index(psz, CH_LOW), psz));
        put("rindex", offset(rindex(psz, CH_LOW), psz));
        put("strchrnul", offset(strchrnul(psz, CH_LOW), psz));
        put("memchr", offset(memchr(psz, CH_LOW, n), psz));
        /* The count ends just before the planted byte, so the right answer is NULL; finding it
           would mean reading one byte too far. */
        put("memchr-short", offset(memchr(psz, CH_LOW, iPos), psz));
        put("memrchr", offset(memrchr(psz, CH_LOW, n), psz));
        put("memrchr-short", offset(memrchr(psz, CH_LOW, iPos), psz));
        /* The search value is converted to unsigned char, so 257 must find the same byte as 1. */
        put("memchr+256", offset(memchr(psz, CH_LOW + 256, n), psz));
        psz[iPos] = chSaved;
        out_nl();
    }
    unsigned iFirst = n / 4, iLast = n - 1 - n / 4;
    /* Both bytes are saved before either is replaced. For n = 1 the two positions are the same,
       and saving the second after planting the first would lose the original byte. */
    char chFirst = psz[iFirst], chLast = psz[iLast];
    psz[iFirst] = (char)CH_HIGH;
    psz[iLast] = (char)CH_HIGH;
    head("search-high", n, as, 0);
    put("first", iFirst);
    put("last", iLast);
    /* The same byte as 193 and as -63, the value a signed char holding it would have when passed
       on. */
    static const int s_aiChar[] = {CH_HIGH, CH_HIGH - 256};
    for (unsigned i = 0; i < 2; i++) {
        int ch = s_aiChar[i];
        put("strchr", offset(strchr(psz, ch), psz));
        put("strrchr", offset(strrchr(psz, ch), psz));
        put("memchr", offset(memchr(psz, ch, n), psz));
        put("memrchr", offset(memrchr(psz, ch, n), psz));
        /* rawmemchr has no length limit and relies on the planted byte to stop. */
        put("rawmemchr", offset(rawmemchr(psz, ch), psz));
    }
    psz[iFirst] = chFirst;
    psz[iLast] = chLast;
    out_nl();
}

static void put_compare(const char *psz1, const char *psz2, unsigned n)
{
    put("strcmp", sign(strcmp(psz1, psz2)));
    put("rev", sign(strcmp(psz2, psz1)));
    /* The program never calls setlocale, so it stays in the "C" locale, where strcoll orders like
       strcmp. */
    put("strcoll", sign(strcoll(psz1, psz2)));
    put("strncmp", sign(strncmp(psz1, psz2, n)));
    put("strncmp+3", sign(strncmp(psz1, psz2, n + 3)));
    /* For an empty string n - 1 would wrap to a huge count, so a fixed 0 is printed. */
    put("strncmp-1", n ? sign(strncmp(psz1, psz2, n - 1)) : 0);
    put("memcmp", sign(memcmp(psz1, psz2, n)));
    /* bcmp promises only zero or nonzero, so not even its sign is compared. */
    put("bcmp", bcmp(psz1, psz2, n) != 0);
}

/* Equal strings, then a byte raised and lowered at the start, middle and
   end (across the signed/unsigned boundary), then a shorter second string. */
static void test_compare(const char *psz, unsigned n, unsigned as, unsigned ad)
{
    char *psz2 = (char *)g_abOther + CB_GUARD + ad;
    /* The copy takes the terminator along, so that both strings end at n. */
    memcpy(psz2, psz, n + 1);
    head("compare-equal", n, as, ad);
    put_compare(psz, psz2, n);
    out_nl();
    if (!n)
        return;
    const unsigned aiPos[] = {0, n / 2, n - 1};
    /* As signed characters 0xf0 would be negative and sort below 0x10; the comparisons must treat
       it as 240. */
    static const unsigned char s_abNew[] = {0x10, 0xf0};
    for (unsigned i = 0; i < 3; i++)
        for (unsigned j = 0; j < 2; j++) {
            unsigned iPos = aiPos[i];
            if (i && iPos == aiPos[i - 1])
                continue;
            psz2[iPos] = (char)s_abNew[j];
            head("compare-differ", n, as, ad);
            put("pos", iPos);
            put("byte", s_abNew[j]);
            put_compare(psz, psz2, n);
            /* A count of iPos stops before the changed byte and must give 0, while iPos + 1 below
               takes it in. */
            put("strncmp-pos", sign(strncmp(psz, psz2, iPos)));
            put("memcmp-pos", sign(memcmp(psz, psz2, iPos)));
            put("memcmp-pos+1", sign(memcmp(psz, psz2, iPos + 1)));
            psz2[iPos] = psz[iPos];
            out_nl();
        }
    psz2[n - 1] = 0;
    head("compare-shorter", n, as, ad);
    put_compare(psz, psz2, n);
    out_nl();
    psz2[n - 1] = psz[n - 1];
}

/* ASCII letters with the case of every other one flipped; a difference
   against '_' shows that both sides fold to lower case. */
static void test_case(unsigned n, unsigned as, unsigned ad)
{
    /* This overwrites the string that make_string built in g_abSrc, so test_sizes calls it last in
       the round. */
    char *psz1 = (char *)g_abSrc + CB_GUARD + as;
    char *psz2 = (char *)g_abOther + CB_GUARD + ad;
    for (unsigned i = 0; i < n; i++) {
        char ch = (char)('a' + rand_byte() % 26);
        psz1[i] = ch;
        psz2[i] = i & 1 ? (char)(ch - 'a' + 'A') : ch;
    }
    psz1[n] = psz2[n] = 0;
    head("case", n, as, ad);
    put("strcasecmp", sign(strcasecmp(psz1, psz2)));
    put("strncasecmp", sign(strncasecmp(psz1, psz2, n)));
    put("strcmp", sign(strcmp(psz1, psz2)));
    if (n) {
        unsigned iPos = n / 2;
        char ch = psz2[iPos];
        /* '_' lies between 'Z' and 'a' in ASCII. Folded to lower case a letter is greater than it,
           folded to upper case it would be less, so the sign shows the direction of the folding. */
        psz2[iPos] = '_';
        put("underscore", sign(strcasecmp(psz1, psz2)));
        put("underscore-rev", sign(strcasecmp(psz2, psz1)));
        put("underscore-n", sign(strncasecmp(psz1, psz2, n)));
        put("underscore-npos", sign(strncasecmp(psz1, psz2, iPos)));
        /* The letter is put back before the string is cut, so that the shorter string differs by
           its length alone. */
        psz2[iPos] = ch;
        psz2[n - 1] = 0;
        put("shorter", sign(strcasecmp(psz1, psz2)));
        put("shorter-n", sign(strncasecmp(psz1, psz2, n - 1)));
    }
    out_nl();
}

/* Each call starts from a fresh destination, so its checksum does not depend on the calls before
   it. The offset tells apart functions that store the same bytes: strcpy returns the start, 0, and
   stpcpy the terminator, n. */
static void test_copy(const char *psz, unsigned n, unsigned as, unsigned ad)
{
    char *pszDst;
    head("copy", n, as, ad);
    pszDst = fresh_dst(ad);
    put_copy("strcpy", strcpy(pszDst, psz), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("stpcpy", stpcpy(pszDst, psz), pszDst);
    pszDst = fresh_dst(ad);
    /* Nine more than the length makes strncpy add nine NULs; with n / 2 it stores no terminator at
       all, and the pattern byte behind the copy stays. */
    put_copy("strncpy+9", strncpy(pszDst, psz, n + 9), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("strncpy/2", strncpy(pszDst, psz, n / 2), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("strncpy0", strncpy(pszDst, psz, 0), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("stpncpy+9", stpncpy(pszDst, psz, n + 9), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("stpncpy/2", stpncpy(pszDst, psz, n / 2), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("memcpy", memcpy(pszDst, psz, n), pszDst);
    pszDst = fresh_dst(ad);
    put_copy("mempcpy", mempcpy(pszDst, psz, n), pszDst);
    pszDst = fresh_dst(ad);
    /* Only the low byte of the value is used, so the area is filled with 0xc5. */
    put_copy("memset", memset(pszDst, 0x1c5, n), pszDst);
    pszDst = fresh_dst(ad);
    bzero(pszDst, n);
    put_copy("bzero", pszDst, pszDst);
    out_nl();

    /* Concatenation onto a short prefix, whose length moves the seam. */
    static const char s_szPrefix[] = "prefix-0123456789";
    /* The prefix is 0 to 16 characters long: 15 for n = 15, but 0 for n = 17. The literal has 17,
       so the copy stays inside it. */
    unsigned cchPrefix = n % 17;
    head("concat", n, as, ad);
    pszDst = fresh_dst(ad);
    memcpy(pszDst, s_szPrefix, cchPrefix);
    /* The fresh pattern is no string, so strcat needs this NUL to find where to append. */
    pszDst[cchPrefix] = 0;
    put_copy("strcat", strcat(pszDst, psz), pszDst);
    pszDst = fresh_dst(ad);
    memcpy(pszDst, s_szPrefix, cchPrefix);
    pszDst[cchPrefix] = 0;
    put_copy("strncat/2", strncat(pszDst, psz, n / 2), pszDst);
    pszDst = fresh_dst(ad);
    memcpy(pszDst, s_szPrefix, cchPrefix);
    pszDst[cchPrefix] = 0;
    put_copy("strncat+5", strncat(pszDst, psz, n + 5), pszDst);
    out_nl();

    /* memccpy stops after the planted byte, or copies all and returns NULL. */
    head("memccpy", n, as, ad);
    pszDst = fresh_dst(ad);
    put_copy("absent", memccpy(pszDst, psz, CH_LOW, n), pszDst);
    if (n) {
        /* Dropping const is possible because psz points into the writable g_abSrc. The byte is
           restored below for the tests that follow. */
        char *pszSrc = (char *)psz;
        unsigned iPos = n / 3;
        char chSaved = pszSrc[iPos];
        pszSrc[iPos] = (char)CH_HIGH;
        pszDst = fresh_dst(ad);
        /* For n = 7 the byte is planted at index 2, so three bytes are copied and the result is
           offset 3. With the count iPos the byte is not reached and the result is NULL. */
        put_copy("planted", memccpy(pszDst, psz, CH_HIGH, n), pszDst);
        pszDst = fresh_dst(ad);
        put_copy("planted-neg", memccpy(pszDst, psz, CH_HIGH - 256, n), pszDst);
        pszDst = fresh_dst(ad);
        put_copy("planted-short", memccpy(pszDst, psz, CH_HIGH, iPos), pszDst);
        pszSrc[iPos] = chSaved;
    }
    out_nl();

    /* swab leaves the last byte of an odd count unspecified: it is
       overwritten with a fixed value before the checksum. */
    head("swab", n, as, ad);
    pszDst = fresh_dst(ad);
    swab(psz, pszDst, (int)n);
    if (n & 1)
        pszDst[n - 1] = 0x5a;
    put_copy("swab", pszDst, pszDst);
    out_nl();
}

/* Overlapping moves inside one buffer, the destination above and below
   the source by a few distances. */
static void test_move(unsigned n, unsigned as, unsigned ad)
{
    static const unsigned s_acbShift[] = {1, 3, 4, 15, 16, 17, 64};
    head("move", n, as, ad);
    for (unsigned i = 0; i < sizeof(s_acbShift) / sizeof(s_acbShift[0]); i++) {
        unsigned cbShift = s_acbShift[i];
        char *pchBase = fresh_dst(ad);
        /* The destination is above the source, so for n greater than the shift a plain forward
           copy would overwrite source bytes before reading them. In the "down" case a backward
           copy would do so. */
        put_copy("up", memmove(pchBase + cbShift, pchBase, n), pchBase + cbShift);
        pchBase = fresh_dst(ad);
        put_copy("down", memmove(pchBase, pchBase + cbShift, n), pchBase);
        pchBase = fresh_dst(ad);
        /* bcopy takes the source first, the reverse of memmove, and returns nothing, so the base
           is passed on for the offset. */
        bcopy(pchBase, pchBase + cbShift, n);
        put_copy("bcopy-up", pchBase, pchBase);
        pchBase = fresh_dst(ad);
        bcopy(pchBase + cbShift, pchBase, n);
        put_copy("bcopy-down", pchBase, pchBase);
    }
    char *pchBase = fresh_dst(ad);
    put_copy("same", memmove(pchBase, pchBase, n), pchBase);
    out_nl();
}

/* Spans over a prefix of set characters, then searches for a set member. */
static void test_span(char *psz, unsigned n, unsigned as)
{
    /* The first half holds only set members and the next byte is 'z', so the full set spans
       exactly n / 2 bytes. The string is changed for good, so tests that need the generated text
       must run earlier in the round. */
    unsigned cchPrefix = n / 2;
    for (unsigned i = 0; i < cchPrefix; i++)
        psz[i] = "abc\xc1"[rand_byte() % 4];
    if (cchPrefix < n)
        psz[cchPrefix] = 'z';
    head("span", n, as, 0);
    put("strspn", (long long)strspn(psz, "abc\xc1"));
    put("strspn-ab", (long long)strspn(psz, "ab"));
    put("strspn-empty", (long long)strspn(psz, ""));
    put("strcspn-z", (long long)strcspn(psz, "z"));
    /* With 0xc1 in the set, a lookup that takes characters as signed would go wrong here. */
    put("strcspn-zc", (long long)strcspn(psz, "\xc1z"));
    put("strcspn-empty", (long long)strcspn(psz, ""));
    put("strcspn-absent", (long long)strcspn(psz, "\x01"));
    put("strpbrk-z", offset(strpbrk(psz, "zy"), psz));
    put("strpbrk-high", offset(strpbrk(psz, "\xc1"), psz));
    put("strpbrk-absent", offset(strpbrk(psz, "\x01"), psz));
    put("strpbrk-empty", offset(strpbrk(psz, ""), psz));
    out_nl();
}

/* Needles cut from the haystack, so the first match is well defined. */
static void test_strstr(const char *psz, unsigned n, unsigned as)
{
    static const unsigned s_acchNeedle[] = {1, 2, 5, 16, 17, 40};
    char szNeedle[64];
    head("strstr", n, as, 0);
    put("empty", offset(strstr(psz, ""), psz));
    put("whole", offset(strstr(psz, psz), psz));
    for (unsigned i = 0; i < sizeof(s_acchNeedle) / sizeof(s_acchNeedle[0]); i++) {
        unsigned cch = s_acchNeedle[i];
        /* The needle lengths ascend, so the first one that is too long ends the loop. */
        if (cch > n)
            break;
        /* Two thirds of the way through the possible starts: for n = 17 and a needle of 5 that is
           offset 8. Short needles may occur earlier as well, and then the earlier offset is
           printed. */
        unsigned iAt = (n - cch) * 2 / 3;
        memcpy(szNeedle, psz + iAt, cch);
        szNeedle[cch] = 0;
        put("cut", offset(strstr(psz, szNeedle), psz));
        /* CH_HIGH is nowhere in the text, so the needle agrees with it up to its last byte and
           then must fail. */
        szNeedle[cch - 1] = (char)CH_HIGH;
        put("miss", offset(strstr(psz, szNeedle), psz));
    }
    if (n) {
        /* The last character matches at the end of the text, but the needle's 'x' then meets the
           terminator, so a search must not go on behind it. */
        memcpy(szNeedle, psz + n - 1, 2);
        szNeedle[1] = 'x';
        szNeedle[2] = 0;
        put("past-end", offset(strstr(psz, szNeedle), psz));
    }
    out_nl();
}

static void test_dup(const char *psz, unsigned n, unsigned as)
{
    head("dup", n, as, 0);
    char *pszDup = strdup(psz);
    put("strdup-null", pszDup == NULL);
    if (pszDup) {
        put("len", (long long)strlen(pszDup));
        out_str(" sum=");
        /* The sum includes the terminator, so a copy without one would show. The same holds for
           the n / 2 + 1 bytes of strndup below. */
        out_hex(checksum((const unsigned char *)pszDup, n + 1));
        free(pszDup);
    }
    pszDup = strndup(psz, n / 2);
    put("strndup-null", pszDup == NULL);
    if (pszDup) {
        put("len", (long long)strlen(pszDup));
        out_str(" sum=");
        out_hex(checksum((const unsigned char *)pszDup, n / 2 + 1));
        free(pszDup);
    }
    out_nl();
}

static void test_sizes(void)
{
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        /* Three alignment pairs per length, spread over 0..15. */
        const unsigned aaAlign[3][2] = {
            {0, 0},
            {iLen % 16, (iLen * 5 + 3) % 16},
            {(iLen * 7 + 11) % 16, (iLen * 3 + 1) % 16},
        };
        for (unsigned k = 0; k < 3; k++) {
            unsigned as = aaAlign[k][0], ad = aaAlign[k][1];
            /* The string is built anew for each alignment pair, because test_span and test_case
               destroy it at the end of the round. The tests before them restore each byte they
               plant. */
            char *psz = make_string(g_abSrc, as, n);
            test_length(psz, n, as);
            test_search(psz, n, as);
            test_compare(psz, n, as, ad);
            test_copy(psz, n, as, ad);
            test_move(n, as, ad);
            test_strstr(psz, n, as);
            test_dup(psz, n, as);
            test_span(psz, n, as);
            test_case(n, as, ad);
        }
    }
}

/* The brackets keep an empty token, printed as [], apart from NULL. */
static void put_token(const char *pszTok)
{
    out_str(pszTok ? "[" : " NULL");
    if (pszTok) {
        out_str(pszTok);
        out_str("]");
    }
}

/* Token sequences: strtok and strtok_r skip empty fields, strsep keeps them. */
static void test_tokens(void)
{
    static const char *const s_apszText[] = {
        "", ",,,", "a", ",a,,b;c;", "one two\tthree", ";;lead and trail;;", "x,;y",
    };
    /* With the empty set nothing separates, so a text that is not empty comes back whole as one
       token. */
    static const char *const s_apszDelim[] = {",;", " \t", ""};
    for (unsigned i = 0; i < sizeof(s_apszText) / sizeof(s_apszText[0]); i++)
        for (unsigned j = 0; j < sizeof(s_apszDelim) / sizeof(s_apszDelim[0]); j++) {
            char szBuf[64];
            out_str("strtok \"");
            out_str(s_apszText[i]);
            out_str("\" \"");
            out_str(s_apszDelim[j]);
            out_str("\":");
            /* The tokenizers write NULs into their text, so each one gets its own copy. */
            strcpy(szBuf, s_apszText[i]);
            char *pszTok = strtok(szBuf, s_apszDelim[j]);
            for (;;) {
                put_token(pszTok);
                if (!pszTok)
                    break;
                pszTok = strtok(NULL, s_apszDelim[j]);
            }
            /* One call after the end must still give NULL. */
            put_token(strtok(NULL, s_apszDelim[j]));

            out_str(" strtok_r:");
            strcpy(szBuf, s_apszText[i]);
            char *pszSave = NULL;
            pszTok = strtok_r(szBuf, s_apszDelim[j], &pszSave);
            for (;;) {
                put_token(pszTok);
                if (!pszTok)
                    break;
                pszTok = strtok_r(NULL, s_apszDelim[j], &pszSave);
            }

            out_str(" strsep:");
            strcpy(szBuf, s_apszText[i]);
            /* strsep moves pszRest along and sets it to NULL with the last field, which ends the
               loop on the next call. ",a,,b;c;" with ",;" gives six fields, the first, third and
               last of them empty, where strtok gives three. */
            char *pszRest = szBuf;
            for (;;) {
                pszTok = strsep(&pszRest, s_apszDelim[j]);
                put_token(pszTok);
                if (!pszTok)
                    break;
            }
            put_token(pszRest);
            out_nl();
        }
}

/* The sign of every pair of a table of versions. */
static void test_versions(void)
{
    static const char *const s_apsz[] = {
        "", "0", "00", "000", "01", "010", "09", "1", "9", "10", "1.0", "1.01", "1.1", "1.10", "1.9",
        "1.0.1", "a", "a0", "a1", "a01", "a10", "a9b", "abc", "abd", "2.6.9", "2.6.10", "2.6.009",
        "libx-1.2a", "libx-1.2", "libx-1.10", "\xc1", "0x", "x00y", "x0y",
    };
    const unsigned c = sizeof(s_apsz) / sizeof(s_apsz[0]);
    /* Each pair is printed in both orders, so the rows also show whether the signs mirror each
       other and whether equal strings give 0. */
    for (unsigned i = 0; i < c; i++) {
        out_str("strverscmp \"");
        out_str(s_apsz[i]);
        out_str("\":");
        for (unsigned j = 0; j < c; j++) {
            out_str(" ");
            out_int(sign(strverscmp(s_apsz[i], s_apsz[j])));
        }
        out_nl();
    }
}

static void test_ffs(void)
{
    /* ffs counts bits from 1 and gives 0 for no bit: 3 gives 1, 0x8000 gives 16, 0x00c00000 gives
       23 and the sign bit alone 32. */
    static const int s_ai[] = {0, 1, 2, 3, 4, 6, 0x10, 0x100, 0x8000, 0x10000, 0x7fffffff, -1, -2, (int)0x80000000, 0x40000000, 0x00c00000};
    out_str("ffs:");
    for (unsigned i = 0; i < sizeof(s_ai) / sizeof(s_ai[0]); i++) {
        out_str(" ");
        out_int(ffs(s_ai[i]));
    }
    out_nl();
}

/* Nothing is judged here, and the exit code is 0 whatever the results: a failure shows only when
   the output of the two runs is compared. */
int main(void)
{
    test_sizes();
    test_tokens();
    test_versions();
    test_ffs();
    return 0;
}
