// Big integers: setting, comparing, adding, multiplying and shifting.
#include "bigint_impl.h"

using bi::Wide;
using bi::Word;

extern "C" {

// Arithmetic on unsigned big integers held as 32-bit words, lowest first, with n words in use.
// Zero has n == 0, and otherwise the top word is nonzero, which the length and comparison code
// relies on. The storing functions take the capacity cMax in words and return 0, or 1 when they
// refuse.
int _bi_set_w(_bi_bigint *pDst, int cMax, Word w)
{
    if (!w) {
        pDst->n = 0;
        return 0;
    }
    if (cMax < 1)
        return 1;
    pDst->v[0] = w;
    pDst->n = 1;
    return 0;
}

int _bi_set_d(_bi_bigint *pDst, int cMax, Word wLo, Word wHi)
{
    // A zero high word must not be stored as the top word, so the one-word form takes over.
    if (!wHi)
        return _bi_set_w(pDst, cMax, wLo);
    if (cMax < 2)
        return 1;
    pDst->v[0] = wLo;
    pDst->v[1] = wHi;
    pDst->n = 2;
    return 0;
}

int _bi_set_b(_bi_bigint *pDst, int cMax, const _bi_bigint *pSrc)
{
    if (pSrc->n > cMax)
        return 1;
    if (pDst->v != pSrc->v)
        for (int i = 0; i < pSrc->n; i++)
            pDst->v[i] = pSrc->v[i];
    pDst->n = pSrc->n;
    return 0;
}

int _bi_fls(const _bi_bigint *pA)
{
    // The full words below the top one count 32 bits each: with n == 2 and a top word of 1 the
    // result is 33.
    return pA->n ? 32 * (pA->n - 1) + bi::bitLength(pA->v[pA->n - 1]) : 0;
}

int _bi_cmp_bb(const _bi_bigint *pA, const _bi_bigint *pB)
{
    return bi::compare(pA, pB);
}

int _bi_cmp_pow2(const _bi_bigint *pA, int k)
{
    // A negative power of two lies between 0 and 1, so zero is below it and any other integer
    // above.
    if (k < 0)
        return pA->n ? 1 : -1;
    int cBits = _bi_fls(pA);
    if (cBits != k + 1)
        return cBits > k + 1 ? 1 : -1;
    // The top bit is bit k: equal when nothing lies below it.
    int iTop = k / 32;
    if (pA->v[iTop] & ((Word(1) << (k % 32)) - 1))
        return 1;
    for (int i = 0; i < iTop; i++)
        if (pA->v[i])
            return 1;
    return 0;
}

int _bi_add_bb(_bi_bigint *pDst, int cMax, const _bi_bigint *pA, const _bi_bigint *pB)
{
    // Makes pA the longer operand, so that the second loop merely carries through its remaining
    // words.
    if (pA->n < pB->n) {
        const _bi_bigint *p = pA;
        pA = pB;
        pB = p;
    }
    const int nA = pA->n, nB = pB->n;
    if (nA > cMax)
        return 1;
    Word carry = 0;
    int i = 0;
    for (; i < nB; i++) {
        Wide t = Wide(pA->v[i]) + pB->v[i] + carry;
        pDst->v[i] = Word(t);
        carry = Word(t >> 32);
    }
    for (; i < nA; i++) {
        Word w = pA->v[i] + carry;
        // The sum is below the carry only when it wrapped: 0xffffffff + 1 gives 0, and the carry
        // goes on.
        carry = w < carry;
        pDst->v[i] = w;
    }
    if (carry) {
        // A refusal here comes after the low words were written, so the destination's old value
        // may be lost.
        if (nA >= cMax)
            return 1;
        pDst->v[nA] = 1;
    }
    pDst->n = nA + int(carry);
    return 0;
}

int _bi_mul_bw(_bi_bigint *pDst, int cMax, const _bi_bigint *pA, Word w)
{
    return bi::mulWord(pDst, cMax, pA, w);
}

int _bi_mul_bb(_bi_bigint *pDst, int cMax, const _bi_bigint *pA, const _bi_bigint *pB)
{
    const int nA = pA->n, nB = pB->n;
    if (!nA || !nB) {
        pDst->n = 0;
        return 0;
    }
    // Checks the largest possible length, so 2 * 3 is refused with cMax 1 although the product
    // needs one word.
    if (nA + nB > cMax)
        return 1;
    Word *pw = pDst->v;
    // The destination is cleared before the operands are read, so it must not share words with
    // either of them.
    for (int i = 0; i < nA + nB; i++)
        pw[i] = 0;
    for (int i = 0; i < nA; i++) {
        const Word wA = pA->v[i];
        Word carry = 0;
        for (int j = 0; j < nB; j++) {
            // This cannot overflow 64 bits: the largest product plus two largest words is exactly
            // 2^64 - 1.
            Wide t = Wide(wA) * pB->v[j] + pw[i + j] + carry;
            pw[i + j] = Word(t);
            carry = Word(t >> 32);
        }
        // Earlier rows ended one word lower, so this word is still zero and can be assigned.
        pw[i + nB] = carry;
    }
    // The product has nA + nB words or one fewer, so a single test of the top word is enough.
    pDst->n = nA + nB - (pw[nA + nB - 1] == 0);
    return 0;
}

// A negative shift count is refused like a result that does not fit: it
// would move words before the arrays.
int _bi_shl_w(_bi_bigint *pDst, int cMax, Word w, int k)
{
    if (k < 0)
        return 1;
    if (!w) {
        pDst->n = 0;
        return 0;
    }
    const int cWords = k / 32, cBits = k % 32;
    // Shifting a 32-bit word by 32 is undefined, hence the separate case for whole-word shifts.
    // For w = 0x80000001 and k = 33 the spill is 1 and the words become 0, 2, 1.
    const Word wSpill = cBits ? w >> (32 - cBits) : 0;
    const int n = cWords + 1 + (wSpill != 0);
    if (n > cMax)
        return 1;
    for (int i = 0; i < cWords; i++)
        pDst->v[i] = 0;
    pDst->v[cWords] = w << cBits;
    if (wSpill)
        pDst->v[cWords + 1] = wSpill;
    pDst->n = n;
    return 0;
}

// From the top down, so that dst may be src.
int _bi_shl_b(_bi_bigint *pDst, int cMax, const _bi_bigint *pSrc, int k)
{
    const int nSrc = pSrc->n;
    if (k < 0)
        return 1;
    if (!nSrc) {
        pDst->n = 0;
        return 0;
    }
    const int cWords = k / 32, cBits = k % 32;
    const Word *ps = pSrc->v;
    const Word wSpill = cBits ? ps[nSrc - 1] >> (32 - cBits) : 0;
    const int n = nSrc + cWords + (wSpill != 0);
    if (n > cMax)
        return 1;
    Word *pd = pDst->v;
    // Written first, while the source's top word is still unchanged; it lands above the words the
    // loops fill.
    if (wSpill)
        pd[nSrc + cWords] = wSpill;
    if (cBits) {
        for (int i = nSrc - 1; i > 0; i--)
            pd[i + cWords] = ps[i] << cBits | ps[i - 1] >> (32 - cBits);
        pd[cWords] = ps[0] << cBits;
    } else
        for (int i = nSrc - 1; i >= 0; i--)
            pd[i + cWords] = ps[i];
    // Cleared last, because with dst equal to src these words held source data until the loops had
    // read it.
    for (int i = 0; i < cWords; i++)
        pd[i] = 0;
    pDst->n = n;
    return 0;
}

// From the bottom up, so that dst may be src.
int _bi_shr_b(_bi_bigint *pDst, int cMax, const _bi_bigint *pSrc, int k)
{
    const int nSrc = pSrc->n, cWords = k / 32, cBits = k % 32;
    if (k < 0)
        return 1;
    // Every word is shifted out, which also covers a source of zero.
    if (cWords >= nSrc) {
        pDst->n = 0;
        return 0;
    }
    const int n = nSrc - cWords;
    if (n > cMax)
        return 1;
    const Word *ps = pSrc->v + cWords;
    Word *pd = pDst->v;
    if (cBits) {
        for (int i = 0; i < n - 1; i++)
            pd[i] = ps[i] >> cBits | ps[i + 1] << (32 - cBits);
        pd[n - 1] = ps[n - 1] >> cBits;
    } else
        for (int i = 0; i < n; i++)
            pd[i] = ps[i];
    pDst->n = n;
    // The top word may have become zero: the words 0, 1 shifted right by 1 give 0x80000000, 0, and
    // n must drop to 1.
    bi::trim(pDst);
    return 0;
}

}  // extern "C"
