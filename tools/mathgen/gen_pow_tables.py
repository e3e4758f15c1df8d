#!/usr/bin/env python3
"""Writes src/math/pow_tables.h: the tables and coefficients of pow and powf.

    python3 tools/mathgen/gen_pow_tables.py [OUTPUT]

The polynomials come from pow.sollya (run here).  The tables follow from
first principles with mpmath:
  - the logarithm's: the significand m in [1, 2) falls in interval i when
    (m - 1) 128 rounds to i (i = 0..128); c_i is 1/m at the interval's
    the 11-bit value that keeps |r| = |m c_i - 1| smallest over the interval
    (so that m c_i is exact in 64 bits), except
    c_0 = 1 and c_128 = 1/2, where r = m c - 1 is m - 1 and m/2 - 1 exactly
    (no cancellation near |x| = 1); log2(1/c_i) as a head, a multiple of
    2^-53 (so that e + head is exact in 64 bits for every exponent e of a
    double), and a tail;
  - 2^(j/128), j = 0..127, rounded to 64 bits.
It checks that every reduced argument lies within the polynomial's interval
(|r| < 2^-7 and r a multiple of 2^-63, so of at most 56 bits)
and that the head e + log2(1/c_i) is at least as large as the first product
r/ln2 wherever it is not 0 (the sum of the two is then exact by the fast
two-sum).
"""
import os
import subprocess
import sys

import mpmath

mpmath.mp.prec = 300
here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'src', 'math', 'pow_tables.h')

R_BOUND = mpmath.mpf('0.00409')


def round_bits(v, bits):
    m, e = mpmath.frexp(mpmath.mpf(v))
    return mpmath.ldexp(mpmath.nint(mpmath.ldexp(m, bits)), e - bits)


def hexd(v):
    return float(v).hex()


def hexl(v):
    """v rounded to 64 bits as a long double literal."""
    v = mpmath.mpf(v)
    if v == 0:
        return '0.0L'
    m, e = mpmath.frexp(v)
    n = int(mpmath.nint(mpmath.ldexp(m, 64)))
    if abs(n) == 1 << 64:
        n //= 2
        e += 1
    return '%s0x%016xp%+dL' % ('-' if n < 0 else '', abs(n), e - 64)


def sollya():
    text = subprocess.run(['sollya', os.path.join(here, 'pow.sollya')], check=True,
                          capture_output=True, text=True).stdout
    vals, errs = {}, {}
    for line in text.splitlines():
        w = line.split()
        if len(w) == 2 and w[1].startswith(('0x', '-0x')):
            vals[w[0]] = hexval(w[1])
        elif len(w) == 3 and w[0] == 'err':
            errs[w[1]] = float(mpmath.mpf(w[2]))
    return vals, errs


def hexval(s):
    """A hexadecimal floating literal of any length, exactly."""
    neg = s.startswith('-')
    s = s.lstrip('-')[2:]
    mant, exp = s.split('p')
    whole, _, frac = mant.partition('.')
    n = int(whole + frac, 16)
    v = mpmath.ldexp(mpmath.mpf(n), int(exp) - 4 * len(frac))
    return -v if neg else v


def log_table():
    inv_ln2 = 1 / mpmath.log(2)
    rows = []
    for i in range(129):
        lo = 1 + (mpmath.mpf(i) - mpmath.mpf(0.5)) / 128
        hi = 1 + (mpmath.mpf(i) + mpmath.mpf(0.5)) / 128
        if i == 0:
            c, lo = mpmath.mpf(1), mpmath.mpf(1)
        elif i == 128:
            c, hi = mpmath.mpf(0.5), mpmath.mpf(2)
        else:
            c0 = round_bits(2 / (lo + hi), 11)
            c = min((c0 + k * mpmath.mpf(2) ** -11 for k in (-1, 0, 1)),
                    key=lambda v: max(abs(lo * v - 1), abs(hi * v - 1)))
        rlo, rhi = lo * c - 1, hi * c - 1
        assert -R_BOUND <= rlo and rhi <= R_BOUND and R_BOUND < mpmath.mpf(2) ** -7, i
        assert mpmath.ldexp(c, 11) == mpmath.nint(mpmath.ldexp(c, 11)), i
        t = -mpmath.log(c, 2)
        head = mpmath.nint(mpmath.ldexp(t, 53)) / mpmath.mpf(2) ** 53
        tail = t - head
        pmax = max(abs(rlo), abs(rhi)) * mpmath.mpf(1.5)   # past the 8-bit head of 1/ln2
        for e in (-1, 0):
            s = e + head
            assert s == 0 or abs(s) >= pmax, (i, e)
        rows.append((c, head, tail))
    return rows


def main():
    c, errs = sollya()
    L = []
    w = L.append
    w('// The tables and coefficients of pow and powf.  Written by')
    w('// tools/mathgen/gen_pow_tables.py (see there how each is found); do not edit.')
    w('#pragma once')
    w('')
    w('namespace math::coeffs {')
    w('')
    w('// 1/ln2 as a head of 8 bits (r has at most 56, so that r times it is exact)')
    w('// and a tail, and rounded to 64 bits.')
    inv_ln2 = 1 / mpmath.log(2)
    h = round_bits(inv_ln2, 8)
    w('inline constexpr long double kPowInvLn2H = %s, kPowInvLn2L = %s;' % (hexl(h), hexl(inv_ln2 - h)))
    w('inline constexpr long double kPowInvLn2 = %s;' % hexl(inv_ln2))
    w('')

    def poly(name, typ, key, first, n, what):
        if what:
            w('// %s (relative error %.3g)' % (what, errs[key]))
        fmt = hexl if typ == 'long double' else hexd
        w('inline constexpr %s %s[%d] = {' % (typ, name, n))
        for i in range(first, first + n):
            w('    %s,' % fmt(c['%s%d' % (key, i)]))
        w('};')

    poly('kPowRH', 'long double', 'R', 0, 2,
         'log2(1 + r) = r/ln2 + r^2 (R0 + R1 r + ... + R6 r^6), |r| <= 0.00409: R0, R1 in 64 bits')
    poly('kPowR', 'double', 'R', 2, 5, None)
    poly('kPowRF', 'double', 'RF', 0, 4, 'The same to powf\'s precision: R0 + ... + R3 r^3')
    poly('kPowEH', 'long double', 'E', 0, 1, '2^u = 1 + u (E0 + E1 u + ... + E4 u^4), |u| <= 2^-8: E0 in 64 bits')
    poly('kPowE', 'double', 'E', 1, 4, None)
    poly('kPowXF', 'double', 'X', 1, 7, 'powf: 2^f = 1 + X1 f + ... + X7 f^7, |f| <= 1/2')
    w('')
    w('// The logarithm\'s intervals: 1/c rounded to 11 bits and log2(1/c) as')
    w('// head + tail, the head a multiple of 2^-53.')
    w('struct PowLog {')
    w('    double dInvC, dLogHi, dLogLo;')
    w('};')
    w('inline constexpr PowLog kPowLog[129] = {')
    for cc, head, tail in log_table():
        w('    {%s, %s, %s},' % (hexd(cc), hexd(head), hexd(tail)))
    w('};')
    w('')
    w('// 2^(j/128), j = 0..127.')
    w('inline constexpr long double kPowExp2[128] = {')
    for j in range(0, 128, 2):
        w('    %s, %s,' % (hexl(mpmath.mpf(2) ** (mpmath.mpf(j) / 128)),
                          hexl(mpmath.mpf(2) ** (mpmath.mpf(j + 1) / 128))))
    w('};')
    w('')
    w('}  // namespace math::coeffs')
    with open(out, 'w') as f:
        f.write('\n'.join(L) + '\n')


if __name__ == '__main__':
    main()
