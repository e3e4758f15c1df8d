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

// Drops zero words from the top.
inline void trim(_bi_bigint *p)
{
    while (p->n > 0 && p->v[p->n - 1] == 0)
        p->n--;
}

}  // namespace bi
