// x·5^e·2^k from the built-in powers of five: e = 560c + 14q + r, with
// 5^(560c) and 5^(14q) from the generated pool and 5^r as a word.
#include "bigint_impl.h"

using bi::Word;

namespace {

#include "bigint_pow5.inc"

static_assert(kPow5PoolWords == 2286 && kPow5By14Off[39] == 819 && kPow5By560Off[0] == 819
              && kPow5By560Off[8] == 2286);

constexpr Word kPow5Word[14] = {
    1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125,
    9765625, 48828125, 244140625, 1220703125,
};

// A pool entry as a read-only big integer.
_bi_bigint poolEntry(const unsigned short *pusOff, int i)
{
    return {pusOff[i + 1] - pusOff[i], const_cast<Word *>(kPow5Pool + pusOff[i])};
}

}  // namespace

extern "C" int _bi_pow5(_bi_bigint *pDst, int cMax, int e, int k, const _bi_bigint *pX)
{
    if (e < 0 || k < 0)
        return 1;
    if (pX && !pX->n) {
        pDst->n = 0;
        return 0;
    }
    const int c = e / 560, q = e / 14 % 40, r = e % 14;
    if (c > 8)
        return 1;
    _bi_bigint big560, big14;
    const _bi_bigint *pAcc = nullptr;   // absent: the value 1
    if (c) {
        big560 = poolEntry(kPow5By560Off, c - 1);
        pAcc = &big560;
    }
    if (q) {
        big14 = poolEntry(kPow5By14Off, q - 1);
        if (pAcc) {
            if (_bi_mul_bb(pDst, cMax, pAcc, &big14))
                return 1;
            pAcc = pDst;
        } else
            pAcc = &big14;
    }
    if (pX && !(pX->n == 1 && pX->v[0] == 1)) {
        if (!pAcc)
            pAcc = pX;
        else if (pX->n == 1) {
            if (_bi_mul_bw(pDst, cMax, pAcc, pX->v[0]))
                return 1;
            pAcc = pDst;
        } else {
            // The product may not overwrite its operand: a copy of its own length.
            _bi_bigint copy;
            if (pAcc == pDst) {
                copy.n = pDst->n;
                copy.v = static_cast<Word *>(__builtin_alloca(sizeof(Word) * unsigned(copy.n)));
                _bi_set_b(&copy, copy.n, pDst);
                pAcc = &copy;
            }
            if (_bi_mul_bb(pDst, cMax, pAcc, pX))
                return 1;
            pAcc = pDst;
        }
    }
    if (r) {
        int rc;
        if (pAcc)
            rc = _bi_mul_bw(pDst, cMax, pAcc, kPow5Word[r]);
        else if (k > 0) {
            rc = _bi_shl_w(pDst, cMax, kPow5Word[r], k);
            k = 0;
        } else
            rc = _bi_set_w(pDst, cMax, kPow5Word[r]);
        if (rc)
            return 1;
        pAcc = pDst;
    }
    if (k > 0) {
        if (pAcc ? _bi_shl_b(pDst, cMax, pAcc, k) : _bi_shl_w(pDst, cMax, 1, k))
            return 1;
        pAcc = pDst;
    }
    if (!pAcc)
        return _bi_set_w(pDst, cMax, 1);
    return pAcc == pDst ? 0 : _bi_set_b(pDst, cMax, pAcc);
}
