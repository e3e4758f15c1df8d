// Big integers: division by a word, by a power of two and by a big
// integer (Knuth's algorithm D), and the small-quotient division that
// gives one decimal digit at a time.
#include "bigint_impl.h"

using bi::Wide;
using bi::Word;

namespace {

// num -= den·w in place; on a borrow out of the top the product is added
// back, leaving num as it was.
inline int subtractMultiple(_bi_bigint *pNum, const _bi_bigint *pDen, Word w)
{
    const int nn = pNum->n, dn = pDen->n;
    if (!w || !dn)
        return 0;
    if (nn < dn)
        return 1;
    if (bi::subtractProduct(pNum->v, nn, pDen->v, dn, w)) {
        bi::addProduct(pNum->v, nn, pDen->v, dn, w);
        return 1;
    }
    bi::trim(pNum);
    return 0;
}

}  // namespace

extern "C" {

int _bi_div_rem_bw(_bi_bigint *pQuot, int cMax, Word *pwRem, const _bi_bigint *pNum, Word w)
{
    const int n = pNum->n;
    if (!w || n > cMax)
        return 1;
    Word r = 0;
    for (int i = n - 1; i >= 0; i--)
        pQuot->v[i] = bi::divWide(r, pNum->v[i], w, &r);
    pQuot->n = n;
    bi::trim(pQuot);
    *pwRem = r;
    return 0;
}

// The estimate from the window's top three words; when the top word equals
// the divisor's, 2^32 - 1, which is at most one above the true word.
Word _bi_div_estimate(const Word *pwTop, Word wDTop, Word wDNext)
{
    if (pwTop[0] == wDTop)
        return ~Word(0);
    Word wRem;
    Word q = bi::divWide(pwTop[0], pwTop[-1], wDTop, &wRem);
    Wide r = wRem;
    while (Wide(q) * wDNext > (r << 32 | pwTop[-2])) {
        q--;
        r += wDTop;
        if (r >> 32)
            break;
    }
    return q;
}

Word _bi_div_subtract(Word *pu, const Word *pv, int n, Word q)
{
    return bi::subtractProduct(pu, n + 1, pv, n, q) ? ~Word(0) : 0;
}

void _bi_div_add_back(Word *pu, const Word *pv, int n)
{
    Word carry = 0;
    for (int i = 0; i < n; i++) {
        Wide t = Wide(pu[i]) + pv[i] + carry;
        pu[i] = Word(t);
        carry = Word(t >> 32);
    }
    pu[n] += carry;
}

int _bi_div_rem_bb(_bi_bigint *pNum, int cMaxNum, _bi_bigint *pQuot, int cMaxQuot, const _bi_bigint *pDen)
{
    const int nn = pNum->n, dn = pDen->n;
    if (!dn || nn >= cMaxNum)
        return 1;
    if (nn < dn || (nn == dn && pNum->v[nn - 1] < pDen->v[dn - 1])) {
        pQuot->n = 0;
        return 0;
    }
    if (dn == 1) {
        Word wRem;
        if (_bi_div_rem_bw(pQuot, cMaxQuot, &wRem, pNum, pDen->v[0]))
            return 1;
        return _bi_set_w(pNum, cMaxNum, wRem);
    }
    const int m = nn - dn;
    if (m >= cMaxQuot)
        return 1;

    // Normalise: the divisor's top bit set, in a copy of its own.
    const int cShift = 32 - bi::bitLength(pDen->v[dn - 1]);
    _bi_bigint den = *pDen;
    if (cShift) {
        den.v = static_cast<Word *>(__builtin_alloca(sizeof(Word) * unsigned(dn)));
        int ov = _bi_shl_b(pNum, cMaxNum, pNum, cShift);
        BI_CHECK(!ov);
        ov = _bi_shl_b(&den, dn, pDen, cShift);
        BI_CHECK(!ov);
    }
    if (pNum->n == nn)
        pNum->v[nn] = 0;

    Word *pu = pNum->v, *pq = pQuot->v;
    const Word *pd = den.v;
    const Word wDTop = pd[dn - 1], wDNext = pd[dn - 2];
    for (int i = 0; i <= m; i++) {
        const int j = nn - i;
        Word q = _bi_div_estimate(pu + j, wDTop, wDNext);
        if (_bi_div_subtract(pu + j - dn, pd, dn, q)) {
            q--;
            _bi_div_add_back(pu + j - dn, pd, dn);
        }
        pq[m - i] = q;
    }
    pNum->n = dn;
    bi::trim(pNum);
    if (cShift)
        _bi_shr_b(pNum, cMaxNum, pNum, cShift);
    pQuot->n = m + 1 - (pq[m] == 0);
    return 0;
}

int _bi_div_rem_pow2(_bi_bigint *pNum, _bi_bigint *pQuot, int cMax, int k)
{
    int shift = k;
    BI_CHECK(shift >= 0);
    if (!k) {
        if (_bi_set_b(pQuot, cMax, pNum))
            return 1;
        pNum->n = 0;
        return 0;
    }
    const int cWords = k / 32, cBits = k % 32;
    if (cWords >= pNum->n) {
        pQuot->n = 0;
        return 0;
    }
    if (_bi_shr_b(pQuot, cMax, pNum, k))
        return 1;
    pNum->n = cWords + (cBits != 0);
    if (cBits)
        pNum->v[cWords] &= (Word(1) << cBits) - 1;
    bi::trim(pNum);
    return 0;
}

Word _bi_wdiv_rem_pow2(_bi_bigint *num, int k)
{
    int shift = k;
    BI_CHECK(shift >= 1);
    const int shift_words = k / 32 + 1, shift_bits = k % 32;
    int n = num->n;
    if (n < shift_words)
        return 0;
    BI_CHECK(n <= shift_words + 1);
    BI_CHECK(num->v[n-1] != 0);
    Word *pv = num->v, q;
    if (n == shift_words)
        q = pv[n - 1] >> shift_bits;
    else {
        BI_CHECK(n >= 2);
        BI_CHECK(shift_bits != 0);
        q = pv[n - 1] << (32 - shift_bits) | pv[n - 2] >> shift_bits;
        n--;
    }
    pv[n - 1] &= (Word(1) << shift_bits) - 1;
    num->n = n;
    bi::trim(num);
    return q;
}

int _bi_sub_mul_bw(_bi_bigint *pNum, const _bi_bigint *pDen, Word w)
{
    return subtractMultiple(pNum, pDen, w);
}

Word _bi_hdiv_rem_b(_bi_bigint *num, const _bi_bigint *den)
{
    BI_CHECK(den->n != 0);
    BI_CHECK(den->v[den->n-1] != 0);
    if (!num->n || num->n < den->n)
        return 0;
    BI_CHECK(num->n <= den->n + 1);
    BI_CHECK(num->v[num->n-1] != 0);
    const int nn = num->n, dn = den->n;
    const Word *pd = den->v;
    Word *pn = num->v;
    if (nn == 1) {
        Word q = pn[0] / pd[0];
        pn[0] -= q * pd[0];
        num->n = pn[0] != 0;
        return q;
    }
    if (nn == dn && pn[nn - 1] < pd[dn - 1])
        return 0;

    // The top 32 significant bits of num, and den's bits at the same place.
    const int cShift = 32 - bi::bitLength(pn[nn - 1]);
    Word nhi, dhi;
    if (cShift) {
        nhi = pn[nn - 1] << cShift | pn[nn - 2] >> (32 - cShift);
        if (dn < nn)
            dhi = pd[dn - 1] >> (32 - cShift);
        else
            dhi = pd[dn - 1] << cShift | pd[dn - 2] >> (32 - cShift);
    } else {
        BI_CHECK(num->n == den->n);
        nhi = pn[nn - 1];
        dhi = pd[dn - 1];
    }
    BI_CHECK(dhi >= 1 << (_BI_WORDSIZE/2-1));
    Word r;
    Word q = bi::divWide(0, nhi, dhi, &r);
    if (!q) {
        BI_CHECK_AS(bi::compare(num, den) < 0, "_bi_cmp_bb (num, den) < 0");
        return 0;
    }
    int neg;
    // Exact when nhi / (dhi + 1) gives q too, that is when q·(dhi + 1) <= nhi:
    // when q is at most the remainder.
    if (q <= r) {
        neg = subtractMultiple(num, den, q);
        BI_CHECK(!neg);
    } else if (subtractMultiple(num, den, q)) {
        q--;
        neg = subtractMultiple(num, den, q);
        BI_CHECK(!neg);
    }
    BI_CHECK_AS(bi::compare(num, den) < 0, "_bi_cmp_bb (num, den) < 0");
    return q;
}

}  // extern "C"
