// The table-driven DES engine of crypt: each round is eight lookups in
// per-record tables that fold the S-boxes, P and E together.  The engine's
// steps apply the salt by swapping bits inside those tables; crypt_r
// applies it to what the tables give, so that a new salt costs no pass
// over them.
#include "crypt_impl.h"
#include <string.h>
#include <sys/smutex.h>

// Computes DES with lookups in place of bit permutations, keeping each half of a block E-expanded,
// 48 bits in two words, from the first round to the last. Small shared tables are built once under
// a mutex; from them __init_des_r fills the 128 KB of S-box tables in each record. A hash or block
// then needs a key schedule from _ufc_mk_keytab_r, the rounds, and finalPerm, which undoes the
// salt and the expansion. The record must be initialised before its rounds run, and
// current_saltbits must match what its tables hold.
static_assert(sizeof(crypt_data) == 131228, "the crypt work area is part of the ABI");
// rounds and _ufc_setup_salt_r start at sb0 and run on through sb3 with one pointer, so a gap
// between the arrays would put them on wrong bytes.
static_assert(offsetof(crypt_data, sb3) == offsetof(crypt_data, sb0) + 3 * 32768, "the S-box tables are one block");

namespace {

// The tables of the DES standard, with its 1-based bit numbers.
constexpr unsigned char pc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr unsigned char rots[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr unsigned char pc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr unsigned char esel[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr unsigned char perm32[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                      2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr unsigned char sbox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};
constexpr unsigned char initial_perm[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr unsigned char final_perm[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Where the 24 bits of a half-expanded word live: bits 30..19 and 14..3.
constexpr ufc_long BITMASK[24] = {
    0x40000000, 0x20000000, 0x10000000, 0x08000000, 0x04000000, 0x02000000, 0x01000000, 0x00800000,
    0x00400000, 0x00200000, 0x00100000, 0x00080000, 0x00004000, 0x00002000, 0x00001000, 0x00000800,
    0x00000400, 0x00000200, 0x00000100, 0x00000080, 0x00000040, 0x00000020, 0x00000010, 0x00000008};
constexpr unsigned char bytemask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

constexpr ufc_long longmask(int i)
{
    return 0x80000000u >> i;
}

// The tables every record shares, built once.
constinit ufc_long do_pc1[8][2][128];
constinit ufc_long do_pc2[8][128];
constinit ufc_long eperm32tab[4][256][2];
constinit ufc_long efp[16][64][2];
constinit volatile bool small_tables_initialized = false;
constinit _smutex smtx = 0;

void buildSmallTables()
{
    // A key character has 7 bits, so DES bit 1 of a byte is mask 0x40, hence the + 1; the parity
    // bits do not occur in pc1. The first entry, 57, gives c = 56: character 7, mask 0x40, and
    // sets bit 27 of the first half.
    for (int b = 0; b < 56; b++) {
        const int c = pc1[b] - 1;
        for (int v = 0; v < 128; v++)
            if (v & bytemask[c % 8 + 1])
                do_pc1[c / 8][b / 28][v] |= longmask(b % 28 + 4);
    }
    // Indexed by 7-bit slices of the two 28-bit key halves: slices 0 to 3 fill the first key word
    // of a round, 4 to 7 the second.
    for (int b = 0; b < 48; b++) {
        const int c = pc2[b] - 1;
        for (int v = 0; v < 128; v++)
            if (v & bytemask[c % 7 + 1])
                do_pc2[c / 7][v] |= BITMASK[b % 24];
    }
    for (int b = 0; b < 48; b++) {
        const int c = perm32[esel[b] - 1] - 1;
        for (int v = 0; v < 256; v++)
            if (v & bytemask[c % 8])
                eperm32tab[c / 8][v][b / 24] |= BITMASK[b % 24];
    }
    int e_inverse[64];
    // E sends half of the 32 bits to two places. Counting down lets the lower place win: bit 32 is
    // at 46 and at 0, and 0 stays.
    for (int b = 47; b >= 0; b--) {
        e_inverse[esel[b] - 1] = b;
        e_inverse[esel[b] - 1 + 32] = b + 48;
    }
    // Each of the 16 groups is 6 bits of the expanded halves. For output 0, final_perm gives 40,
    // bit 8 of the right half, which E placed at 10, so e = 58: group 9, mask 2.
    for (int o = 0; o < 64; o++) {
        const int e = e_inverse[final_perm[o] - 1];
        for (int v = 0; v < 64; v++)
            if (v & longmask(e % 6 + 26))
                efp[e / 6][v][o / 32] |= longmask(o % 32);
    }
}

void ensureSmallTables()
{
    if (small_tables_initialized)
        return;
    _smutex_request(&smtx);
    if (!small_tables_initialized) {
        buildSmallTables();
        // Set last, since callers that see it true use the tables without taking the mutex.
        small_tables_initialized = true;
    }
    _smutex_release(&smtx);
}

ufc_long *sbTable(crypt_data *d, int g)
{
    char *const apch[4] = {d->sb0, d->sb1, d->sb2, d->sb3};
    return reinterpret_cast<ufc_long *>(apch[g]);
}

// The outer two bits of s pick the row and the inner four the column: s = 45 (101101) is row 3,
// column 6, which in the first box holds 1.
int sboxValue(int i, int s)
{
    return sbox[i][((s >> 4) & 2) | (s & 1)][(s >> 1) & 0xf];
}

// The 6 bits a salt character stands for.
ufc_long saltValue(signed char ch)
{
    // '.' and '/' give 0 and 1, the digits 2 to 11, capitals 12 to 37, small letters 38 to 63.
    // Other characters are cut by the mask: NUL gives -46, so 18. Bytes from 0x80 up are negative
    // and take the last branch.
    int v;
    if (ch >= 'a')
        v = ch - 59;
    else if (ch >= 'A')
        v = ch - 53;
    else
        v = ch - '.';
    return (ufc_long)v & 0x3f;
}

ufc_long *keysched(crypt_data *d)
{
    return reinterpret_cast<ufc_long *>(d->keysched);
}

// E-expanded halves (l1, l2, r1, r2) of a block of 64 bytes of 0 and 1,
// after the initial permutation.
void expandBlock(const char *pchBlock, ufc_long *res)
{
    // No salt is applied here, so the tables must be at salt bits 0, as __encrypt_r arranges with
    // "..".
    res[0] = res[1] = res[2] = res[3] = 0;
    for (int i = 0; i < 48; i++) {
        const int iWord = i / 24;
        if (pchBlock[initial_perm[esel[i] - 1] - 1])
            res[iWord] |= BITMASK[i % 24];
        if (pchBlock[initial_perm[esel[i] - 1 + 32] - 1])
            res[2 + iWord] |= BITMASK[i % 24];
    }
}

// The rounds over the record's tables.  With fSwap, the bits in swap are
// exchanged between the two words of what the tables give, as if the
// tables were permuted for them: that exchange is linear, so it is applied
// once to the XOR of the four entries each half-round adds.
template <bool fSwap>
void rounds(unsigned long itr, crypt_data *d, unsigned long *res, ufc_long swap)
{
    ufc_long l1 = res[0], l2 = res[1], r1 = res[2], r2 = res[3];
    // sb0 and sb1 are one 64 KB block, as are sb2 and sb3, and the two follow each other.
    const char *const sb = d->sb0;
    const ufc_long *kt = keysched(d);
    auto entry = [sb](ufc_long off) {
        return reinterpret_cast<const ufc_long *>(sb + off);
    };
    // The XOR of the entries for s01 in sb0/sb1 and s23 in sb2/sb3, into a and b.
    auto half = [entry, swap](ufc_long s01, ufc_long s23, ufc_long &a, ufc_long &b) {
        // Each word holds two byte offsets. Bits 14..3 of a half are a 12-bit index times 8, the
        // size of an entry. The 0x8000 that the key schedule sets moves the low half on to sb1 or
        // sb3; the high half stays in sb0 or sb2.
        const ufc_long *e1 = entry(s01 & 0xffff), *e2 = entry(s01 >> 16);
        const ufc_long *e3 = entry(65536 + (s23 & 0xffff)), *e4 = entry(65536 + (s23 >> 16));
        ufc_long t0 = e1[0] ^ e2[0] ^ e3[0] ^ e4[0];
        ufc_long t1 = e1[1] ^ e2[1] ^ e3[1] ^ e4[1];
        if (fSwap) {
            const ufc_long x = (t0 ^ t1) & swap;
            t0 ^= x;
            t1 ^= x;
        }
        a ^= t0;
        b ^= t1;
    };
    while (itr--) {
        const ufc_long *k = kt;
        for (int i = 0; i < 8; i++, k += 4) {
            // Two rounds at a time, the halves taking turns as target, so nothing moves between
            // rounds and 8 turns make 16 rounds.
            half(k[0] ^ r1, k[1] ^ r2, l1, l2);
            half(k[2] ^ l1, k[3] ^ l2, r1, r2);
        }
        // DES leaves its halves crossed after the last round. The final permutation of one pass
        // and the initial one of the next cancel, so repeated passes need only this exchange.
        ufc_long t = l1;
        l1 = r1;
        r1 = t;
        t = l2;
        l2 = r2;
        r2 = t;
    }
    res[0] = l1;
    res[1] = l2;
    res[2] = r1;
    res[3] = r2;
}

}  // namespace

extern "C" {

// Zero-filled, so initialized is 0 and the tables are built on first use. _std_crypt, _std_setkey
// and _std_encrypt share this record, so a call can overwrite the key schedule or the result of an
// earlier one.
constinit crypt_data _ufc_foobar = {};

void __init_des_r(crypt_data *d)
{
    ensureSmallTables();
    for (int g = 0; g < 4; g++) {
        ufc_long *pTable = sbTable(d, g);
        for (int j1 = 0; j1 < 64; j1++)
            for (int j2 = 0; j2 < 64; j2++) {
                // Two S-boxes at once: 12 input bits give 8 output bits, placed at byte g of the
                // 32-bit word, counted from the top.
                const ufc_long x = (ufc_long)(sboxValue(2 * g, j1) * 16 + sboxValue(2 * g + 1, j2)) << (24 - 8 * g);
                ufc_long *pEntry = pTable + 2 * (j1 * 64 + j2);
                for (int w = 0; w < 2; w++) {
                    ufc_long u = 0;
                    for (int k = 0; k < 4; k++)
                        u |= eperm32tab[k][(x >> (24 - 8 * k)) & 0xff][w];
                    pEntry[w] = u;
                }
            }
    }
    // The entries were just built without any salt exchange, and these fields must say so, as
    // later exchanges are worked out from current_saltbits.
    d->current_saltbits = 0;
    d->current_salt[0] = d->current_salt[1] = 0;
    d->initialized++;
}

void __init_des(void)
{
    __init_des_r(&_ufc_foobar);
}

void _ufc_setup_salt_r(const char *pszSalt, crypt_data *d)
{
    if (!d->initialized)
        __init_des_r(d);
    const char ch0 = pszSalt[0];
    const char ch1 = ch0 ? pszSalt[1] : '\0';
    if (ch0 == d->current_salt[0] && ch1 == d->current_salt[1])
        return;
    d->current_salt[0] = ch0;
    d->current_salt[1] = ch1;
    const ufc_long saltbits = ufc::saltBits(pszSalt);
    // Salt bit k exchanges E outputs k and k + 24: swap them in every entry.
    const ufc_long swap = (ufc_long)d->current_saltbits ^ saltbits;
    // An exchange undoes itself, so only bits that differ between the old and the new salt are
    // touched. Going from "/." (0x40000000) to ".." (0) swaps that one bit back.
    if (swap) {
        // sb0 to sb3 lie one after the other: one pass over all entries.
        ufc_long *p = sbTable(d, 0);
#pragma GCC unroll 4
        for (int i = 0; i < 4 * 4096; i++, p += 2) {
            const ufc_long x = (p[0] ^ p[1]) & swap;
            p[0] ^= x;
            p[1] ^= x;
        }
    }
    d->current_saltbits = (long)saltbits;
}

void _ufc_mk_keytab_r(const char *pchKey, crypt_data *d)
{
    ufc_long c = 0, dd = 0;
    for (int i = 0; i < 8; i++) {
        // All eight characters are read, with no stop at NUL, so a short key must come padded with
        // zeros. The top bit of each is dropped.
        const int v = pchKey[i] & 0x7f;
        c |= do_pc1[i][0][v];
        dd |= do_pc1[i][1][v];
    }
    ufc_long *k = keysched(d);
    for (int r = 0; r < 16; r++) {
        // A 28-bit rotation left unmasked: the lookups use bits 27..0, and a bit above 27 only
        // comes back down onto its own copy.
        c = (c << rots[r]) | (c >> (28 - rots[r]));
        // 0x8000 is not key material: it steers the low half of the word to the odd-numbered table
        // in rounds.
        k[2 * r] = do_pc2[0][(c >> 21) & 0x7f] | do_pc2[1][(c >> 14) & 0x7f] | do_pc2[2][(c >> 7) & 0x7f]
                 | do_pc2[3][c & 0x7f] | 0x8000;
        dd = (dd << rots[r]) | (dd >> (28 - rots[r]));
        k[2 * r + 1] = do_pc2[4][(dd >> 21) & 0x7f] | do_pc2[5][(dd >> 14) & 0x7f] | do_pc2[6][(dd >> 7) & 0x7f]
                     | do_pc2[7][dd & 0x7f] | 0x8000;
    }
    d->direction = 0;
}

void _ufc_doit_r(unsigned long itr, crypt_data *d, unsigned long *res)
{
    rounds<false>(itr, d, res, 0);
}

void _ufc_dofinalperm_r(unsigned long *res, crypt_data *d)
{
    ufc::finalPerm(res, (ufc_long)d->current_saltbits);
}

// The 64 bits make 11 characters: ten of 6 bits, then one of the last 4 bits followed by two
// zeros. With the two salt characters and the NUL that fills 14 bytes of crypt_3_buf.
void _ufc_output_conversion_r(unsigned long v1, unsigned long v2, const char *pszSalt, crypt_data *d)
{
    char *pch = d->crypt_3_buf;
    pch[0] = pszSalt[0];
    pch[1] = pszSalt[1] ? pszSalt[1] : pszSalt[0];
    for (int i = 0; i < 5; i++)
        pch[i + 2] = ufc::b64Char((v1 >> (26 - 6 * i)) & 0x3f);
    const ufc_long s = (v2 & 0xf) << 2;
    v2 = (v2 >> 2) | ((v1 & 3) << 30);
    for (int i = 0; i < 5; i++)
        pch[i + 7] = ufc::b64Char((v2 >> (26 - 6 * i)) & 0x3f);
    pch[12] = ufc::b64Char(s);
    pch[13] = '\0';
}

}  // extern "C"

namespace ufc {

ufc_long saltBits(const char *pszSalt)
{
    // A missing character counts as NUL, which stands for bits too.
    const char ach[2] = {pszSalt[0], pszSalt[0] ? pszSalt[1] : '\0'};
    // Bit j of character i goes to E output 6 * i + j, so only the first 12 of 24 can be set. "/."
    // gives 0x40000000; ".." gives 0, which is plain DES.
    ufc_long saltbits = 0;
    for (int i = 0; i < 2; i++) {
        const ufc_long v = saltValue((signed char)ach[i]);
        for (int j = 0; j < 6; j++)
            if ((v >> j) & 1)
                saltbits |= BITMASK[6 * i + j];
    }
    return saltbits;
}

void saltedRounds(unsigned long itr, crypt_data *d, unsigned long *res, ufc_long saltbits)
{
    // Relative to the salt the tables already carry, which may come from an earlier call; when
    // both agree the exchange is skipped.
    const ufc_long swap = (ufc_long)d->current_saltbits ^ saltbits;
    if (swap)
        rounds<true>(itr, d, res, swap);
    else
        rounds<false>(itr, d, res, 0);
}

void finalPerm(unsigned long *res, ufc_long saltbits)
{
    ufc_long l1 = res[0], l2 = res[1], r1 = res[2], r2 = res[3];
    // The words are still in salted order while efp knows only the plain one, so the exchange is
    // taken back first.
    ufc_long x = (l1 ^ l2) & saltbits;
    l1 ^= x;
    l2 ^= x;
    x = (r1 ^ r2) & saltbits;
    r1 ^= x;
    r2 ^= x;
    // Drops the three unused low bits, leaving index bits at 27..16 and 11..0; the shifts 22, 16,
    // 6 and 0 then pick the 6-bit groups.
    l1 >>= 3;
    l2 >>= 3;
    r1 >>= 3;
    r2 >>= 3;
    ufc_long v1 = 0, v2 = 0;
    const ufc_long aWords[4] = {l1, l2, r1, r2};
    static constexpr int aiShift[4] = {22, 16, 6, 0};
    for (int w = 0; w < 4; w++)
        for (int g = 0; g < 4; g++) {
            const ufc_long *p = efp[4 * w + g][(aWords[w] >> aiShift[g]) & 0x3f];
            v1 |= p[0];
            v2 |= p[1];
        }
    res[0] = v1;
    res[1] = v2;
}

void reverseKeySchedule(crypt_data *d)
{
    // Decryption is the same rounds with the keys in opposite order. A second call restores the
    // first order; keeping direction in step is left to the caller.
    ufc_long *k = keysched(d);
    for (int i = 0; i < 8; i++)
        for (int w = 0; w < 2; w++) {
            const ufc_long t = k[2 * i + w];
            k[2 * i + w] = k[2 * (15 - i) + w];
            k[2 * (15 - i) + w] = t;
        }
}

void encryptBlock(char *pchBlock, crypt_data *d)
{
    unsigned long res[4];
    expandBlock(pchBlock, res);
    _ufc_doit_r(1, d, res);
    _ufc_dofinalperm_r(res, d);
    for (int i = 0; i < 32; i++) {
        pchBlock[i] = (char)((res[0] >> (31 - i)) & 1);
        pchBlock[32 + i] = (char)((res[1] >> (31 - i)) & 1);
    }
    wipe(res, sizeof(res));
}

}  // namespace ufc
