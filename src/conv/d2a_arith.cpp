// Arithmetic on the pooled big integers.
#include "d2a.h"

namespace d2a {

namespace {

// Copies the value of b into the fresh block b1.
void copyInto(Bigint *b1, const Bigint *b)
{
    // Only sign, length and words are taken over; k and maxwds describe the block and stay b1's
    // own. A zero with wds 0 still has its x[0] copied.
    b1->sign = b->sign;
    b1->wds = b->wds;
    __builtin_memcpy(b1->x, b->x, sizeof(ULong) * (b->wds ? b->wds : 1));
}

// b with room for one more word (b itself when it has it).
Bigint *grown(Bigint *b)
{
    // b is used up: it comes back as it is, is replaced by a block one class larger, or is freed
    // when the heap is dry. Callers must go on with the result only.
    if (b->wds < b->maxwds)
        return b;
    Bigint *b1 = __Balloc_D2A(b->k + 1);
    if (b1)
        copyInto(b1, b);
    __Bfree_D2A(b);
    return b1;
}

// Drops zero words from the top, keeping at least one.
void trim(Bigint *b)
{
    int n = b->wds;
    while (n > 1 && b->x[n - 1] == 0)
        n--;
    b->wds = n;
}

// The smallest class whose blocks hold n words.
int classFor(int n)
{
    // Class k holds 2^k words, so n = 5 gives k = 3, and n of 0 or 1 gives 0.
    int k = 0;
    while ((1 << k) < n)
        k++;
    return k;
}

// 64-bit dividend by a 32-bit divisor whose quotient fits in 32 bits.
inline ULong divWord(ULong uHi, ULong uLo, ULong uDiv, ULong *puRem)
{
    // divl faults when the quotient needs more than 32 bits, so uHi must be below uDiv. divide
    // keeps to this by passing the previous remainder or by testing the top word first.
    ULong q, r;
    __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(uLo), "d"(uHi), "rm"(uDiv) : "cc");
    *puRem = r;
    return q;
}

// Zero has two forms: wds 0, as __mult_D2A and __rshift_D2A leave it, and a single zero word, as
// trim leaves it.
inline bool isZero(const Bigint *b)
{
    return b->wds == 0 || (b->wds == 1 && b->x[0] == 0);
}

}  // namespace

// The top word must not be zero, or the count includes bits that are not there. Two words with 1
// on top give 64 - 31 = 33.
int bitLength(const Bigint *b)
{
    if (isZero(b))
        return 0;
    return 32 * b->wds - __hi0bits_D2A(b->x[b->wds - 1]);
}

Bigint *fromU64(ULLong ull)
{
    Bigint *b = __Balloc_D2A(1);
    if (!b)
        return nullptr;
    b->x[0] = (ULong)ull;
    b->x[1] = (ULong)(ull >> 32);
    b->wds = b->x[1] ? 2 : 1;
    return b;
}

// Long division (Knuth's algorithm D on 32-bit digits).  The conversions
// divide by powers of five with quotients of a few words, so the cost is a
// few passes over the divisor.
Bigint *divide(Bigint *N, Bigint *S, bool *pfRest)
{
    *pfRest = false;
    if (!N || !S) {
        __Bfree_D2A(N);
        __Bfree_D2A(S);
        return nullptr;
    }
    // __cmp_D2A ends the process on a zero top word, and the normalisation below needs a divisor
    // whose top word has a bit set.
    trim(N);
    trim(S);
    Bigint *Q;
    if (__cmp_D2A(N, S) < 0) {
        *pfRest = !isZero(N);
        Q = __Balloc_D2A(0);
        if (Q) {
            Q->wds = 1;
            Q->x[0] = 0;
        }
        __Bfree_D2A(N);
        __Bfree_D2A(S);
        return Q;
    }
    int n = S->wds, m = N->wds;
    // A one-word divisor has no second word for the estimate below to read. Each remainder is
    // below uDiv, so the next divWord cannot overflow.
    if (n == 1) {
        ULong uDiv = S->x[0], uRem = 0;
        Q = __Balloc_D2A(N->k);
        if (Q) {
            for (int i = m - 1; i >= 0; i--)
                Q->x[i] = divWord(uRem, N->x[i], uDiv, &uRem);
            Q->wds = m;
            trim(Q);
            *pfRest = uRem != 0;
        }
        __Bfree_D2A(N);
        __Bfree_D2A(S);
        return Q;
    }

    // Normalise: the divisor's top bit set; the dividend gets a top word.
    int sh = __hi0bits_D2A(S->x[n - 1]);
    // Shifting can push up to 31 bits out of N's top word, hence m + 1 words for U; the quotient
    // has at most m - n + 1 digits.
    Bigint *U = __Balloc_D2A(classFor(m + 1));
    Bigint *V = __Balloc_D2A(S->k);
    Q = __Balloc_D2A(classFor(m - n + 1));
    if (!U || !V || !Q) {
        __Bfree_D2A(U);
        __Bfree_D2A(V);
        __Bfree_D2A(Q);
        __Bfree_D2A(N);
        __Bfree_D2A(S);
        return nullptr;
    }
    ULong *u = U->x, *v = V->x, *q = Q->x;
    // Without a shift the words are copied, since a shift by 32 - sh = 32 is undefined for a
    // 32-bit word.
    if (sh) {
        for (int i = n - 1; i > 0; i--)
            v[i] = (S->x[i] << sh) | (S->x[i - 1] >> (32 - sh));
        v[0] = S->x[0] << sh;
        u[m] = N->x[m - 1] >> (32 - sh);
        for (int i = m - 1; i > 0; i--)
            u[i] = (N->x[i] << sh) | (N->x[i - 1] >> (32 - sh));
        u[0] = N->x[0] << sh;
    } else {
        __builtin_memcpy(v, S->x, sizeof(ULong) * n);
        __builtin_memcpy(u, N->x, sizeof(ULong) * m);
        u[m] = 0;
    }
    __Bfree_D2A(N);
    __Bfree_D2A(S);

    // Before each step the n words of u from j + 1 up are less than v. The first step starts so
    // because u[m] is below 2^31 and vTop is not; later ones because a remainder is left there.
    const ULong vTop = v[n - 1], vNext = v[n - 2];
    for (int j = m - n; j >= 0; j--) {
        // Estimate the digit from the top two words, then refine it with
        // the third: it is then exact or one too large.
        ULLong qhat, rhat;
        // By that invariant the top word can at most equal vTop. divl would then overflow, so the
        // digit starts at 2^32 - 1, for which the remainder is u[j + n - 1] + vTop.
        if (u[j + n] >= vTop) {
            qhat = 0xffffffffu;
            rhat = (ULLong)u[j + n - 1] + vTop;
        } else {
            ULong r;
            qhat = divWord(u[j + n], u[j + n - 1], vTop, &r);
            rhat = r;
        }
        // Once rhat passes 32 bits the product can no longer exceed the right side, and the shift
        // would lose bits. As vTop is at least 2^31, this takes two rounds at most.
        while (rhat <= 0xffffffffu && qhat * vNext > ((rhat << 32) | u[j + n - 2])) {
            qhat--;
            rhat += vTop;
        }
        // Multiply and subtract.
        ULLong carry = 0, borrow = 0;
        for (int i = 0; i < n; i++) {
            ULLong p = qhat * v[i] + carry;
            carry = p >> 32;
            // The subtraction wraps modulo 2^64 when it goes below zero, so a non-zero upper half
            // means a borrow.
            ULLong t = (ULLong)u[i + j] - (ULong)p - borrow;
            u[i + j] = (ULong)t;
            borrow = (t >> 32) ? 1 : 0;
        }
        ULLong t = (ULLong)u[j + n] - carry - borrow;
        u[j + n] = (ULong)t;
        if (t >> 32) {
            // One too large: add the divisor back.
            qhat--;
            carry = 0;
            for (int i = 0; i < n; i++) {
                ULLong s = (ULLong)u[i + j] + v[i] + carry;
                u[i + j] = (ULong)s;
                carry = s >> 32;
            }
            // The carry out of this top word is dropped on purpose: it cancels the borrow that
            // showed the digit was too large.
            u[j + n] += (ULong)carry;
        }
        q[j] = (ULong)qhat;
    }
    // The remainder in u is still shifted left by sh, which doesn't matter for telling zero from
    // non-zero.
    for (int i = 0; i < n; i++)
        if (u[i]) {
            *pfRest = true;
            break;
        }
    Q->wds = m - n + 1;
    trim(Q);
    __Bfree_D2A(U);
    __Bfree_D2A(V);
    return Q;
}

// The sign of a + m * b - c, and of a - m * b, without a block for the
// result: the words are combined from the bottom with a signed carry.
int cmpSum(const Bigint *a, const Bigint *b, ULong m, const Bigint *c)
{
    int n = a->wds > b->wds ? a->wds : b->wds;
    if (c->wds > n)
        n = c->wds;
    // Mostly the top words decide.
    ULLong at = a->wds == n ? a->x[n - 1] : 0, bt = b->wds == n ? (ULLong)b->x[n - 1] * m : 0,
           ct = c->wds == n ? c->x[n - 1] : 0;
    // In units of the top word, the lower words of a add less than 1 and those of m * b less than
    // m. With m = 10 and tops at = 3, bt = 20, ct = 34, the sum stays below 34, so c is larger; at
    // ct = 33 the full pass decides.
    if (n > 1 && at + bt + m + 1 <= ct)
        return -1;
    // The lower words of c are worth less than one unit of the top word, so a lead of one whole
    // unit settles it.
    if (at + bt >= ct + 1)
        return 1;
    long long carry = 0;
    bool fNonzero = false;
    // The products are signed here, so a word times m must stay below 2^63. The shift rounds down:
    // t = -1 leaves the word 0xffffffff and a carry of -1.
    for (int i = 0; i < n; i++) {
        long long t = carry + (i < a->wds ? a->x[i] : 0) + (long long)(i < b->wds ? b->x[i] : 0) * m -
                      (i < c->wds ? c->x[i] : 0);
        fNonzero |= (ULong)t != 0;
        carry = t >> 32;
    }
    // The low words count as a non-negative amount, so a negative carry outweighs them; with carry
    // 0 a non-zero word makes the sum positive.
    return carry < 0 ? -1 : carry > 0 || fNonzero ? 1 : 0;
}

// The product's carry is kept unsigned and apart from the signed difference, so any 32-bit m
// works. For a = 5, b = 1, m = 7 the word is -2, the carry -1 and the result -1.
int cmpScaled(const Bigint *a, const Bigint *b, ULong m)
{
    int n = a->wds > b->wds ? a->wds : b->wds;
    long long carry = 0;
    ULLong mulCarry = 0;
    bool fNonzero = false;
    for (int i = 0; i < n; i++) {
        ULLong p = (ULLong)(i < b->wds ? b->x[i] : 0) * m + mulCarry;
        mulCarry = p >> 32;
        long long t = carry + (i < a->wds ? a->x[i] : 0) - (long long)(ULong)p;
        fNonzero |= (ULong)t != 0;
        carry = t >> 32;
    }
    carry -= (long long)mulCarry;
    return carry < 0 ? -1 : carry > 0 || fNonzero ? 1 : 0;
}

}  // namespace d2a

using namespace d2a;

extern "C" {

// The bits of i are stored as an unsigned word, so a negative i would become a value of 2^31 or
// more. Class 1 leaves a spare word for growth.
Bigint *__i2b_D2A(int i)
{
    Bigint *b = __Balloc_D2A(1);
    if (!b)
        return nullptr;
    b->x[0] = (ULong)i;
    b->wds = 1;
    return b;
}

// Computes b * m + a in place, with m and a taken as unsigned. The block may be replaced, and is
// freed on failure. The word 0xffffffff with m = 10 and a = 9 becomes 0xffffffff again with carry
// 9, which needs a new top word.
Bigint *__multadd_D2A(Bigint *b, int m, int a)
{
    if (!b)
        return nullptr;
    int wds = b->wds;
    ULong *x = b->x;
    ULLong carry = (ULong)a;
    for (int i = 0; i < wds; i++) {
        ULLong y = (ULLong)x[i] * (ULong)m + carry;
        x[i] = (ULong)y;
        carry = y >> 32;
    }
    if (carry) {
        if (!(b = grown(b)))
            return nullptr;
        b->x[wds] = (ULong)carry;
        b->wds = wds + 1;
    }
    return b;
}

// The operands are only read and stay the caller's. The longer one goes to the inner loop and sets
// the size.
Bigint *__mult_D2A(Bigint *a, Bigint *b)
{
    if (!a || !b)
        return nullptr;
    if (a->wds < b->wds) {
        Bigint *c = a;
        a = b;
        b = c;
    }
    int wa = a->wds, wb = b->wds, wc = wa + wb;
    // wc is at most twice a's length, so one class more is enough: 3 words in a block of 4 times 2
    // words need 5, hence the block of 8.
    int k = a->k;
    if (wc > a->maxwds)
        k++;
    Bigint *c = __Balloc_D2A(k);
    if (!c)
        return nullptr;
    ULong *xc0 = c->x;
    for (int i = 0; i < wc; i++)
        xc0[i] = 0;
    const ULong *xa = a->x, *xb = b->x;
    for (int j = 0; j < wb; j++) {
        ULong y = xb[j];
        if (!y)
            continue;
        ULong *xc = xc0 + j;
        ULLong carry = 0;
        for (int i = 0; i < wa; i++) {
            ULLong z = (ULLong)xa[i] * y + xc[i] + carry;
            xc[i] = (ULong)z;
            carry = z >> 32;
        }
        // Earlier rows ended one word lower, so this word is still unused and is set, not added
        // to.
        xc[wa] = (ULong)carry;
    }
    while (wc > 0 && !xc0[wc - 1])
        wc--;
    c->wds = wc;
    return c;
}

// Multiplies by 5^(k & 3) directly, then by the cached square for each set bit of k / 4. For k =
// 13 that is 5, then 5^4 and 5^8. b is used up, also on failure.
Bigint *__pow5mult_D2A(Bigint *b, int k)
{
    static const int p05[3] = {5, 25, 125};
    // The cache 5^4, 5^8, 5^16, ...: each entry is linked once, under lock
    // 1, and never changes afterwards.
    static constinit Bigint *s_p5s = nullptr;

    if (!b || k <= 0)
        return b;
    int i = k & 3;
    if (i && !(b = __multadd_D2A(b, p05[i - 1], 0)))
        return nullptr;
    if (!(k >>= 2))
        return b;
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the entry's words, without taking the lock.
    Bigint *p5 = __atomic_load_n(&s_p5s, __ATOMIC_ACQUIRE);
    if (!p5) {
        PoolLock lock(1);
        // Another thread may have made the entry between the first look and the lock, so it is
        // read again.
        if (!(p5 = s_p5s)) {
            if (!(p5 = __i2b_D2A(625))) {
                __Bfree_D2A(b);
                return nullptr;
            }
            __atomic_store_n(&s_p5s, p5, __ATOMIC_RELEASE);
        }
    }
    for (;;) {
        if (k & 1) {
            Bigint *b1 = __mult_D2A(b, p5);
            __Bfree_D2A(b);
            if (!(b = b1))
                return nullptr;
        }
        if (!(k >>= 1))
            break;
        Bigint *p51 = __atomic_load_n(&p5->next, __ATOMIC_ACQUIRE);
        if (!p51) {
            PoolLock lock(1);
            if (!(p51 = p5->next)) {
                if (!(p51 = __mult_D2A(p5, p5))) {
                    __Bfree_D2A(b);
                    return nullptr;
                }
                // The link must be null before the entry is published, since readers take any
                // other value as the next square.
                p51->next = nullptr;
                __atomic_store_n(&p5->next, p51, __ATOMIC_RELEASE);
            }
        }
        p5 = p51;
    }
    return b;
}

// b is used up: the result is a new block, or b itself when there is nothing to shift.
Bigint *__lshift_D2A(Bigint *b, int k)
{
    if (!b)
        return nullptr;
    if (k <= 0 || isZero(b))
        return b;
    int n = k >> 5, bits = k & 31;
    int wds = b->wds;
    int n1 = n + wds + (bits ? 1 : 0);
    int k1 = b->k;
    for (int i = b->maxwds; n1 > i; i <<= 1)
        k1++;
    Bigint *b1 = __Balloc_D2A(k1);
    if (!b1) {
        __Bfree_D2A(b);
        return nullptr;
    }
    ULong *x1 = b1->x;
    for (int i = 0; i < n; i++)
        x1[i] = 0;
    const ULong *x = b->x;
    if (bits) {
        // z carries the bits leaving one word into the next. Shifting 0xf0000001 by 36 gives n =
        // 1, bits = 4 and the words 0, 0x10, 0xf; when the last z is 0 the top word is not
        // counted.
        ULong z = 0;
        for (int i = 0; i < wds; i++) {
            x1[n + i] = (x[i] << bits) | z;
            z = x[i] >> (32 - bits);
        }
        x1[n + wds] = z;
        if (!z)
            n1--;
    } else
        for (int i = 0; i < wds; i++)
            x1[n + i] = x[i];
    b1->wds = n1;
    __Bfree_D2A(b);
    return b1;
}

// Works in place, and k must not be negative. When every bit is shifted out, wds becomes 0 and
// x[0] is cleared.
void __rshift_D2A(Bigint *b, int k)
{
    if (!b)
        return;
    int n = k >> 5, wds = b->wds;
    ULong *x = b->x;
    int nNew = 0;
    if (n < wds) {
        const ULong *x1 = x + n, *xe = x + wds;
        // Whole-word shifts take the other branch because n2 would be 32. The words 0x10, 0xf
        // shifted by 4 become 0xf0000001, and the zero left on top is dropped.
        if ((k &= 31) != 0) {
            int n2 = 32 - k;
            ULong y = *x1++ >> k;
            ULong *xo = x;
            while (x1 < xe) {
                *xo++ = y | (*x1 << n2);
                y = *x1++ >> k;
            }
            if ((*xo = y) != 0)
                xo++;
            nNew = (int)(xo - x);
        } else {
            ULong *xo = x;
            while (x1 < xe)
                *xo++ = *x1++;
            nNew = (int)(xo - x);
        }
    }
    b->wds = nNew;
    if (!nNew)
        x[0] = 0;
}

// Compares magnitudes only; sign is not looked at. Lengths can decide first only because zero top
// words are ruled out.
int __cmp_D2A(Bigint *a, Bigint *b)
{
    int i = a->wds, j = b->wds;
    if (i > 1 && !a->x[i - 1])
        bug("cmp called with a->x[a->wds-1] == 0");
    if (j > 1 && !b->x[j - 1])
        bug("cmp called with b->x[b->wds-1] == 0");
    // A zero may have one word or none.
    if (i == 1 && !a->x[0])
        i = 0;
    if (j == 1 && !b->x[0])
        j = 0;
    if (i != j)
        return i < j ? -1 : 1;
    while (i-- > 0)
        if (a->x[i] != b->x[i])
            return a->x[i] < b->x[i] ? -1 : 1;
    return 0;
}

// The result is the magnitude of a - b, with sign 1 when a is the smaller. The operands are
// swapped so that the larger comes first and no borrow is left at the end.
Bigint *__diff_D2A(Bigint *a, Bigint *b)
{
    if (!a || !b)
        return nullptr;
    int i = __cmp_D2A(a, b);
    if (!i) {
        Bigint *c = __Balloc_D2A(0);
        if (!c)
            return nullptr;
        c->wds = 1;
        c->x[0] = 0;
        return c;
    }
    if (i < 0) {
        Bigint *c = a;
        a = b;
        b = c;
        i = 1;
    } else
        i = 0;
    Bigint *c = __Balloc_D2A(a->k);
    if (!c)
        return nullptr;
    c->sign = i;
    int wa = a->wds, wb = (b->wds == 1 && !b->x[0]) ? 0 : b->wds;
    ULLong borrow = 0;
    int n = 0;
    for (; n < wb; n++) {
        ULLong y = (ULLong)a->x[n] - b->x[n] - borrow;
        c->x[n] = (ULong)y;
        borrow = (y >> 32) ? 1 : 0;
    }
    for (; n < wa; n++) {
        ULLong y = (ULLong)a->x[n] - borrow;
        c->x[n] = (ULong)y;
        borrow = (y >> 32) ? 1 : 0;
    }
    while (wa > 1 && !c->x[wa - 1])
        wa--;
    c->wds = wa;
    return c;
}

// Adds magnitudes without regard to sign and leaves both operands to the caller.
Bigint *__sum_D2A(Bigint *a, Bigint *b)
{
    if (!a || !b)
        return nullptr;
    if (a->wds < b->wds) {
        Bigint *t = a;
        a = b;
        b = t;
    }
    Bigint *c = __Balloc_D2A(a->k);
    if (!c)
        return nullptr;
    int wa = a->wds, wb = b->wds;
    ULLong carry = 0;
    int n = 0;
    for (; n < wb; n++) {
        ULLong s = (ULLong)a->x[n] + b->x[n] + carry;
        c->x[n] = (ULong)s;
        carry = s >> 32;
    }
    for (; n < wa; n++) {
        ULLong s = (ULLong)a->x[n] + carry;
        c->x[n] = (ULong)s;
        carry = s >> 32;
    }
    c->wds = wa;
    if (carry) {
        if (!(c = grown(c)))
            return nullptr;
        c->x[c->wds++] = (ULong)carry;
    }
    return c;
}

Bigint *__increment_D2A(Bigint *b)
{
    if (!b)
        return nullptr;
    ULong *x = b->x;
    int wds = b->wds;
    // A word that wraps to 0 passes the carry on; the first that does not ends the work. If all
    // wrap, they are already zero and only a 1 on top is missing.
    for (int i = 0; i < wds; i++)
        if (++x[i] != 0)
            return b;
    if (!(b = grown(b)))
        return nullptr;
    b->x[b->wds++] = 1;
    return b;
}

void __decrement_D2A(Bigint *b)
{
    if (!b)
        return;
    ULong *x = b->x;
    // The test sees the old value, so the borrow goes on only past words that were 0: the words 0,
    // 1 become 0xffffffff, 0 and are trimmed to one. b must not be zero.
    for (int i = 0; i < b->wds; i++)
        if (x[i]--)
            break;
    trim(b);
}

// Makes 2^n - 1. The old value is lost and the block may be replaced. n = 33 gives 0xffffffff and
// then 1, the top word being shifted right by 31.
Bigint *__set_ones_D2A(Bigint *b, int n)
{
    if (!b)
        return nullptr;
    int k = (n + 31) >> 5;
    if (b->maxwds < k) {
        __Bfree_D2A(b);
        if (!(b = __Balloc_D2A(classFor(k))))
            return nullptr;
    }
    b->sign = 0;
    if (k == 0) {
        b->wds = 1;
        b->x[0] = 0;
        return b;
    }
    for (int i = 0; i < k; i++)
        b->x[i] = 0xffffffffu;
    if (n & 31)
        b->x[k - 1] >>= 32 - (n & 31);
    b->wds = k;
    return b;
}

// Also shifts *y down by the count: 0x18 gives 3 and leaves 3. A zero gives 32 and stays as it is.
int __lo0bits_D2A(ULong *y)
{
    ULong x = *y;
    if (!x)
        return 32;
    int k = __builtin_ctz(x);
    *y = x >> k;
    return k;
}

int __hi0bits_D2A(ULong x)
{
    return x ? __builtin_clz(x) : 32;
}

int __trailz_D2A(Bigint *b)
{
    int n = 0;
    const ULong *x = b->x, *xe = x + b->wds;
    for (; x < xe && !*x; x++)
        n += 32;
    if (x < xe) {
        // __lo0bits_D2A changes its argument, so it works on a copy and b is left intact.
        ULong L = *x;
        n += __lo0bits_D2A(&L);
    }
    return n;
}

// Tells whether any of the lowest k bits is set. For k = 35 the low 3 bits of x[1] are tested,
// then all of x[0]; a k beyond the length tests every word.
int __any_on_D2A(Bigint *b, int k)
{
    const ULong *x = b->x;
    int n = k >> 5, nwds = b->wds;
    if (n > nwds)
        n = nwds;
    else if (n < nwds && (k &= 31) != 0) {
        ULong x2 = x[n], x1 = (x2 >> k) << k;
        if (x1 != x2)
            return 1;
    }
    while (n--)
        if (x[n])
            return 1;
    return 0;
}

// Fills exactly the words that n bits need, two for n = 53: missing ones become zero, and words of
// b beyond them are dropped.
void __copybits_D2A(ULong *c, int n, Bigint *b)
{
    ULong *ce = c + ((n - 1) >> 5) + 1;
    const ULong *x = b->x, *xe = x + b->wds;
    while (x < xe && c < ce)
        *c++ = *x++;
    while (c < ce)
        *c++ = 0;
}

// Returns the digit b / S and leaves the remainder in b. b must be below 10 * S.
int __quorem_D2A(Bigint *b, Bigint *S)
{
    int n = S->wds;
    if (b->wds > n)
        bug("oversize b in quorem");
    if (b->wds < n)
        return 0;
    ULong *sx = S->x, *bx = b->x;
    n--;
    // Dividing by the top word plus one never gives too much, and the step below adds at most one.
    // So S needs a large top word: with just 1 there and 9 in b the estimate is 4, too far off for
    // one correction.
    ULong q = (ULong)(bx[n] / ((ULLong)sx[n] + 1));
    if (q > 9)
        bug("oversized quotient in quorem");
    if (q) {
        ULLong borrow = 0, carry = 0;
        for (int i = 0; i <= n; i++) {
            ULLong ys = (ULLong)sx[i] * q + carry;
            carry = ys >> 32;
            ULLong y = (ULLong)bx[i] - (ULong)ys - borrow;
            bx[i] = (ULong)y;
            borrow = (y >> 32) ? 1 : 0;
        }
        // The comparison below ends the process on a zero top word, so the remainder is trimmed
        // first.
        trim(b);
    }
    if (__cmp_D2A(b, S) >= 0) {
        q++;
        ULLong borrow = 0;
        for (int i = 0; i <= n; i++) {
            ULLong y = (ULLong)bx[i] - sx[i] - borrow;
            bx[i] = (ULong)y;
            borrow = (y >> 32) ? 1 : 0;
        }
        trim(b);
    }
    return (int)q;
}

// y9 must hold the value of the first nine digits, or of all nd if fewer. Nine digits fit in one
// word, so nd = 19 reserves for 3 words, class 2.
Bigint *__s2b_D2A(const char *s, int nd0, int nd, ULong y9)
{
    int x = (nd + 8) / 9, k = 0;
    for (int y = 1; x > y; y <<= 1)
        k++;
    Bigint *b = __Balloc_D2A(k);
    if (!b)
        return nullptr;
    b->x[0] = y9;
    b->wds = 1;
    // Walk past the digits that y9 holds, then fold in nine at a time; the
    // radix character follows the first nd0 digits.
    int i = 0;
    auto next = [&]() {
        if (i == nd0)
            s++;
        i++;
        return (ULong)(*s++ - '0');
    };
    // The digits in y9 are skipped through next() too, because the radix character may stand among
    // them.
    while (i < nd && i < 9)
        next();
    static const int aPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                   1000000000};
    ULong acc = 0;
    int c = 0;
    while (i < nd) {
        acc = acc * 10 + next();
        if (++c == 9) {
            if (!(b = __multadd_D2A(b, aPow10[9], (int)acc)))
                return nullptr;
            acc = 0;
            c = 0;
        }
    }
    // The last group is shorter and takes its own power: of 20 digits, 9 are in y9, 9 go in with
    // 10^9 and 2 with 100.
    if (c)
        b = __multadd_D2A(b, aPow10[c], (int)acc);
    return b;
}

// Comparing starts after *sp, whose character the caller has already matched, and t must be in
// lower case. *sp moves past the match only on success; the end of the text counts as a mismatch.
int __match_D2A(const char **sp, const char *t)
{
    const char *s = *sp;
    int d;
    while ((d = *t++) != 0) {
        int c = *++s;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != d)
            return 0;
    }
    *sp = s + 1;
    return 1;
}

}  // extern "C"
