#!/usr/bin/env python3
"""The word-array big integers against Python's integers.

Generates cases of every operation (random operands of many lengths,
capacity edges, the long division's equal-top and add-back cases, the
small-quotient division's corrections), runs them through bigint_ops.exe
and compares each answer with the one Python's integers give.
    bigint.py BUILD_DIR
"""
import random
import sys

import driver

B = 1 << 32
MASK = B - 1


def nw(x):
    return (x.bit_length() + 31) // 32


def words(x):
    return [(x >> (32 * i)) & MASK for i in range(nw(x))]


def fmt(x):
    return "0" if x == 0 else ".".join("%x" % w for w in reversed(words(x)))


def rand_big(rng, maxw):
    n = rng.randrange(0, maxw + 1)
    kind = rng.randrange(6)
    x = 0
    for i in range(n):
        if kind == 0:
            w = MASK
        elif kind == 1:
            w = rng.choice([0, MASK, 1, 0x80000000])
        else:
            w = rng.randrange(B)
        x |= w << (32 * i)
    if n and x >> (32 * (n - 1)) == 0:
        x |= rng.randrange(1, B) << (32 * (n - 1))
    return x


cases = []      # (input line, expected answer)


def case(line, want):
    cases.append((line, want))


def answer(op, rc, *vals, pre=""):
    s = op + pre + " " + str(rc)
    if rc == 0:
        for v in vals:
            s += " " + fmt(v)
    return s


def gen_basic(rng):
    for cmax in range(3):
        for w in (0, 1, MASK):
            case("set_w %d %x" % (cmax, w), answer("set_w", int(w != 0 and cmax < 1), w))
        for lo, hi in ((0, 0), (5, 0), (0, 1), (MASK, MASK)):
            v = hi << 32 | lo
            case("set_d %d %x %x" % (cmax, lo, hi), answer("set_d", int(nw(v) > cmax), v))
    for _ in range(300):
        a, b = rand_big(rng, 12), rand_big(rng, 12)
        cmax = max(nw(a), nw(b)) + rng.randrange(-1, 2)
        case("set_b %d %s" % (cmax, fmt(a)), answer("set_b", int(nw(a) > cmax), a))
        case("fls %s" % fmt(a), "fls %d" % a.bit_length())
        c = (a > b) - (a < b)
        case("cmp %s %s" % (fmt(a), fmt(b)), "cmp %d" % c)
        k = rng.choice([-1, a.bit_length() - 1, a.bit_length(), rng.randrange(0, 400)])
        if k >= 0:
            want = (a > (1 << k)) - (a < (1 << k))
        else:
            want = 1 if a else -1
        case("cmp_p2 %s %d" % (fmt(a), k), "cmp_p2 %d" % want)
    # Negative shift counts and exponents are refused.
    for op in ("shl", "shl_in", "shr", "shr_in"):
        case("%s 10 %s -1" % (op, fmt(12345)), answer(op, 1))
    case("shl_w 10 5 -33", answer("shl_w", 1))
    case("pow5 100 -1 0 -", answer("pow5", 1))
    case("pow5 100 3 -1 -", answer("pow5", 1))
    for k in (0, 31, 32, 33, 64):
        case("cmp_p2 %s %d" % (fmt(1 << k), k), "cmp_p2 0")
        case("cmp_p2 %s %d" % (fmt((1 << k) + 1), k), "cmp_p2 1")
        case("cmp_p2 0 %d" % k, "cmp_p2 -1")

    # Sums that carry into a new word fit only with one word more.
    for n in (1, 2, 5):
        a = (1 << (32 * n)) - 1
        for cmax in (n, n + 1):
            case("add %d %s 1" % (cmax, fmt(a)), answer("add", int(nw(a + 1) > cmax), a + 1))
    for _ in range(400):
        a, b = rand_big(rng, 20), rand_big(rng, 20)
        s = a + b
        cmax = nw(s) + rng.randrange(-1, 2)
        case("add %d %s %s" % (cmax, fmt(a), fmt(b)), answer("add", int(nw(s) > cmax), s))
        cmax = max(cmax, nw(a), nw(b))
        op = rng.choice(["add_in_a", "add_in_b"])
        case("%s %d %s %s" % (op, cmax, fmt(a), fmt(b)), answer(op, int(nw(s) > cmax), s))

        w = rng.choice([0, 1, 10, MASK, rng.randrange(B)])
        p = a * w
        cmax = nw(p) + rng.randrange(-1, 2)
        rc = 0 if p == 0 else int(nw(p) > cmax)
        case("mul_w %d %s %x" % (cmax, fmt(a), w), answer("mul_w", rc, p))
        cmax = max(cmax, nw(a))
        rc = 0 if p == 0 else int(nw(p) > cmax)
        case("mul_w_in %d %s %x" % (cmax, fmt(a), w), answer("mul_w_in", rc, p))

        p = a * b
        cmax = nw(a) + nw(b) + rng.randrange(-1, 2)
        rc = 0 if p == 0 else int(nw(a) + nw(b) > cmax)
        case("mul %d %s %s" % (cmax, fmt(a), fmt(b)), answer("mul", rc, p))

        k = rng.choice([0, 1, 31, 32, 33, 64, rng.randrange(0, 300)])
        w = rng.choice([0, 1, MASK, rng.randrange(B)])
        v = w << k
        cmax = nw(v) + rng.randrange(-1, 2)
        case("shl_w %d %x %d" % (cmax, w, k), answer("shl_w", 0 if w == 0 else int(nw(v) > cmax), v))
        v = a << k
        cmax = nw(v) + rng.randrange(-1, 2)
        rc = 0 if a == 0 else int(nw(v) > cmax)
        case("shl %d %s %d" % (cmax, fmt(a), k), answer("shl", rc, v))
        cmax = max(cmax, nw(a))
        rc = 0 if a == 0 else int(nw(v) > cmax)
        case("shl_in %d %s %d" % (cmax, fmt(a), k), answer("shl_in", rc, v))
        k = rng.choice([0, 32, 64, 32 * nw(a), max(32 * nw(a) - 1, 0), rng.randrange(0, 700)])
        v = a >> k
        left = nw(a) - k // 32
        cmax = max(left, 0) + rng.randrange(-1, 2)
        rc = 0 if left <= 0 else int(left > cmax)
        case("shr %d %s %d" % (cmax, fmt(a), k), answer("shr", rc, v))
        cmax = max(cmax, nw(a))
        rc = 0 if left <= 0 else int(left > cmax)
        case("shr_in %d %s %d" % (cmax, fmt(a), k), answer("shr_in", rc, v))


def gen_pow5(rng):
    for e in (0, 1, 13, 14, 27, 28, 559, 560, 561, 5039, 5040, 5600):
        for k in (0, 1, 40):
            for x in (None, 1, 3, (1 << 64) + 7):
                v = (x if x is not None else 1) * 5 ** e << k
                rc = 1 if e // 560 > 8 else 0
                xs = "-" if x is None else fmt(x)
                case("pow5 8000 %d %d %s" % (e, k, xs), answer("pow5", rc, v))
    case("pow5 8000 100 3 0", answer("pow5", 0, 0))
    # Short of room: never a wrong value, never past max.
    for _ in range(300):
        e, k = rng.randrange(0, 5040), rng.choice([0, 0, 5, 33, rng.randrange(0, 200)])
        x = rng.choice([None, 1, rng.randrange(2, B), rand_big(rng, 6) or 1])
        v = (x if x is not None else 1) * 5 ** e << k
        xs = "-" if x is None else fmt(x)
        cmax = nw(v) + rng.randrange(-2, 2)
        cases.append(("pow5 %d %d %d %s" % (cmax, e, k, xs), ("pow5", v, cmax)))


def gen_div(rng):
    # Division by a word.
    for _ in range(300):
        a = rand_big(rng, 30)
        w = rng.choice([1, 3, 10, MASK, rng.randrange(1, B)])
        cmax = nw(a) + rng.randrange(-1, 1)
        rc = int(nw(a) > cmax)
        case("div_w %d %s %x" % (cmax, fmt(a), w), answer("div_w", rc, a // w, pre=(" r%x" % (a % w)) if not rc else ""))
    case("div_w 10 %s 0" % fmt(12345), answer("div_w", 1))

    def div_case(num, den, maxn=None, maxq=None):
        nn, dn = nw(num), nw(den)
        if maxn is None:
            maxn = nn + 1
        if maxq is None:
            maxq = max(nn - dn + 1, 1)
        if dn == 0 or nn >= maxn:
            rc, r, q = 1, 0, 0
        elif nn < dn or (nn == dn and num >> (32 * (nn - 1)) < den >> (32 * (dn - 1))):
            rc, r, q = 0, num, 0
        elif dn == 1:
            rc, r, q = int(nn > maxq), num % den, num // den
        else:
            rc, r, q = int(nn - dn >= maxq), num % den, num // den
        case("div %d %d %s %s" % (maxn, maxq, fmt(num), fmt(den)), answer("div", rc, r, q))

    for _ in range(600):
        den = rand_big(rng, 12) or 1
        num = rand_big(rng, 30)
        div_case(num, den)
    # The window's top word equal to the divisor's: the estimate 2^32 - 1.
    for _ in range(100):
        den = rand_big(rng, 6)
        if nw(den) < 2:
            continue
        dtop = den >> (32 * (nw(den) - 1))
        num = (dtop << (32 * nw(den))) | rng.randrange(1 << (32 * nw(den)))
        div_case(num, den)
        div_case((den << 32) - 1, den)
    # Add-back: the estimate one too large, found among near multiples.
    found = 0
    while found < 60:
        dn = rng.randrange(2, 6)
        den = (rng.choice([0x80000000, MASK, rng.randrange(1 << 31, B)]) << (32 * (dn - 1))) \
            | sum(rng.choice([0, MASK, rng.randrange(B)]) << (32 * i) for i in range(dn - 1))
        num = rng.randrange(1, 1 << (32 * rng.randrange(1, 4))) * den - rng.randrange(1, 1 << 40)
        if num > 0 and add_backs(num, den):
            found += 1
            div_case(num, den)
    # Capacity edges.
    num, den = rand_big(rng, 10) | (1 << 300), (1 << 70) + 12345
    for maxn in (nw(num), nw(num) + 1):
        for maxq in (nw(num) - nw(den), nw(num) - nw(den) + 1):
            div_case(num, den, maxn, maxq)
    div_case(12345, 0)
    div_case(5, 1 << 40)

    # Division by a power of two.
    for _ in range(200):
        a = rand_big(rng, 20)
        k = rng.choice([0, 1, 31, 32, 33, 32 * nw(a), rng.randrange(0, 700)])
        cmax = rng.choice([AREA_WORDS, max(nw(a) - k // 32, 0), max(nw(a) - k // 32 - 1, 0)])
        if k == 0:
            rc, r, q = int(nw(a) > cmax), 0, a
        elif k // 32 >= nw(a):
            rc, r, q = 0, a, 0
        else:
            rc, r, q = int(nw(a) - k // 32 > cmax), a % (1 << k), a >> k
        case("div_p2 %d %s %d" % (cmax, fmt(a), k), answer("div_p2", rc, r, q))
    for _ in range(200):
        k = rng.randrange(1, 500)
        a = rng.randrange(0, 1 << (k + 32))     # a quotient below 2^32
        case("wdiv_p2 %s %d" % (fmt(a), k), "wdiv_p2 q%x 0 %s" % (a >> k, fmt(a % (1 << k))))

    # The small-quotient division, as the digit loops use it.
    n = 0
    while n < 500:
        den = rand_big(rng, 10)
        if den == 0:
            continue
        q = rng.choice([0, 1, 9, 10, rng.randrange(0, 20)])
        r = rng.choice([0, den - 1, rng.randrange(den)])
        num = den * q + r
        if hdiv_valid(num, den):
            n += 1
            case("hdiv %s %s" % (fmt(num), fmt(den)), "hdiv q%x 0 %s" % (num // den, fmt(num % den)))
    # num - den·w, refused when negative or shorter.
    for _ in range(300):
        den = rand_big(rng, 10)
        w = rng.choice([0, 1, 9, MASK, rng.randrange(B)])
        num = den * w + rng.choice([0, 1, -1, rng.randrange(-(1 << 40), 1 << 40)])
        if num < 0 or nw(num) > nw(den) + 1:
            continue
        if w == 0 or den == 0:
            rc, v = 0, num
        elif nw(num) < nw(den) or num < den * w:
            rc, v = 1, num
        else:
            rc, v = 0, num - den * w
        case("sub_mul %s %s %x" % (fmt(num), fmt(den), w), answer("sub_mul", rc, v))
    # The estimate alone.
    for _ in range(300):
        dtop = rng.choice([1 << 31, MASK, rng.randrange(1 << 31, B)])
        dnext = rng.choice([0, MASK, rng.randrange(B)])
        u2 = rng.choice([dtop, dtop - 1, 0, rng.randrange(dtop + 1)])
        u1, u0 = rng.randrange(B), rng.randrange(B)
        case("estimate %x %x %x %x %x" % (u2, u1, u0, dtop, dnext),
             "estimate q%x" % estimate(u2, u1, u0, dtop, dnext))


def estimate(u2, u1, u0, dtop, dnext):
    if u2 == dtop:
        return MASK
    return min((((u2 << 32) | u1) << 32 | u0) // ((dtop << 32) | dnext), MASK)


def add_backs(num, den):
    """How many quotient words of the long division need the add-back."""
    s = (32 - den.bit_length() % 32) % 32
    num, den = num << s, den << s
    dn = nw(den)
    nn = nw(num >> s)
    u = words(num) + [0] * 2
    d = words(den)
    cnt = 0
    for i in range(nn - dn + 1):
        j = nn - i
        q = estimate(u[j], u[j - 1], u[j - 2], d[-1], d[-2])
        window = sum(u[j - dn + t] << (32 * t) for t in range(dn + 1))
        if q * den > window:
            cnt += 1
            q -= 1
        window -= q * den
        for t in range(dn + 1):
            u[j - dn + t] = (window >> (32 * t)) & MASK
    return cnt


def hdiv_valid(num, den):
    nn, dn = nw(num), nw(den)
    if num == 0 or nn < dn:
        return True
    if nn > dn + 1:
        return False
    if nn == 1:
        return True
    if nn == dn and (num >> (32 * (nn - 1))) < (den >> (32 * (dn - 1))):
        return True
    top = num >> (32 * (nn - 1))
    shift = 32 - top.bit_length()
    if shift == 0 and nn != dn:
        return False
    lb = nn * 32 - 32 - shift       # the 32 bits from num's top bit down
    nhi, dhi = num >> lb, den >> lb
    if dhi < 1 << 15 or nhi // dhi == 0:
        return nhi // dhi == 0 and dhi >= 1 << 15
    return num // den in (nhi // dhi, nhi // dhi - 1)


AREA_WORDS = 8192


def main():
    rng = random.Random(20240611)
    gen_basic(rng)
    gen_pow5(rng)
    gen_div(rng)
    lines, wants = [], []
    for line, want in cases:
        lines.append(line)
        if isinstance(want, tuple):
            want = short_of_room(*want)
        wants.append(want)
    return driver.run(sys.argv[1], "svc_conv_bigint_ops.exe", lines, wants)


def short_of_room(op, v, cmax):
    """An operation that may run out of room: the right value or 1, and 1
    whenever the value needs more than max words; never a write past max."""
    right, short = answer(op, 0, v), answer(op, 1)
    def check(got):
        ok = got == short or (got == right and nw(v) <= cmax)
        return ok, right + " (or " + short + ")"
    return check


if __name__ == "__main__":
    sys.exit(main())
