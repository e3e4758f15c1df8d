// Private header of the word-array big integers and the exact conversions
// built on them.
#pragma once

#include "libc.h"
#include <assert.h>
#include <sys/bigint.h>

// The digit buffer __legacy_dtoa needs.
constexpr int kLegacyDtoaBuf = 23;

namespace bi {

using Word = _bi_word;
using Wide = unsigned long long;

// A broken precondition ends the process with the expression and the place.
#define BI_CHECK(e) BI_CHECK_AS(e, #e)
#define BI_CHECK_AS(e, text) ((e) ? (void)0 : _assert(text, "src/conv/" __FILE_NAME__, __LINE__))

inline int bitLength(Word w)
{
    return w ? 32 - __builtin_clz(w) : 0;
}

// (hi·2^32 + lo) / d with hi < d, as one divl.
inline Word divWide(Word hi, Word lo, Word d, Word *pRem)
{
    Word q, r;
    __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    *pRem = r;
    return q;
}

// A big integer over an array of its own, in the frame of the routine
// that declares it.
template <int cWords>
struct Big : _bi_bigint {
    Word aw[cWords];
    Big() : _bi_bigint{0, aw} {}
    Big(const Big &) = delete;
};

// The work of the exact conversions never exceeds its arrays.
inline void checkFit(int ov)
{
    BI_CHECK(!ov);
}

// Drops zero words from the top.
inline void trim(_bi_bigint *p)
{
    while (p->n > 0 && p->v[p->n - 1] == 0)
        p->n--;
}

// 1, 0 or -1 as a is above, equal to or below b.
inline int compare(const _bi_bigint *pA, const _bi_bigint *pB)
{
    if (pA->n != pB->n)
        return pA->n > pB->n ? 1 : -1;
    for (int i = pA->n - 1; i >= 0; i--)
        if (pA->v[i] != pB->v[i])
            return pA->v[i] > pB->v[i] ? 1 : -1;
    return 0;
}

// dst = a·w; 1 when that needs more than max words.
inline int mulWord(_bi_bigint *pDst, int cMax, const _bi_bigint *pA, Word w)
{
    const int nA = pA->n;
    if (!w || !nA) {
        pDst->n = 0;
        return 0;
    }
    if (nA > cMax)
        return 1;
    Word carry = 0;
    const Word *ps = pA->v, *psEnd = ps + nA;
    for (Word *pd = pDst->v; ps != psEnd; ps++, pd++) {
        Wide t = Wide(*ps) * w + carry;
        *pd = Word(t);
        carry = Word(t >> 32);
    }
    pDst->n = nA;
    if (carry) {
        if (nA >= cMax)
            return 1;
        pDst->v[pDst->n++] = carry;
    }
    return 0;
}

// u[0..nu-1] -= q·v[0..nv-1] (nv <= nu), modulo 2^(32·nu); true when it
// borrowed out of the top.
inline bool subtractProduct(Word *pu, int nu, const Word *pv, int nv, Word q)
{
    // The borrow joins the carry: when the high word of q·v + carry is
    // 2^32 - 1 its low word is 0, so the sum never overflows.
    Word carry = 0;
    Word *puEnd = pu + nv;
    for (; pu != puEnd; pu++, pv++) {
        Wide p = Wide(q) * *pv + carry;
        Word wLo = Word(p), w = *pu;
        carry = Word(p >> 32) + (w < wLo);
        *pu = w - wLo;
    }
    for (puEnd += nu - nv; pu != puEnd; pu++) {
        Word w = *pu;
        *pu = w - carry;
        carry = w < carry;
    }
    return carry != 0;
}

// u[0..nu-1] += q·v[0..nv-1], modulo 2^(32·nu).
inline void addProduct(Word *pu, int nu, const Word *pv, int nv, Word q)
{
    Word carry = 0, wHigh = 0;
    for (int i = 0; i < nu; i++) {
        Wide p = (i < nv ? Wide(q) * pv[i] : 0) + wHigh;
        wHigh = Word(p >> 32);
        Wide t = Wide(pu[i]) + Word(p) + carry;
        pu[i] = Word(t);
        carry = Word(t >> 32);
    }
}

}  // namespace bi
