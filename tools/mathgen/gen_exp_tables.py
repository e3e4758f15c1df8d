#!/usr/bin/env python3
"""Writes src/math/exp_tables.h: the coefficients and tables of the
exponentials, logarithms and cube roots.

    python3 tools/mathgen/gen_exp_tables.py [OUTPUT]

The minimax polynomials come from exp.sollya (run here); the float twins
use them rounded to float.  Everything else follows from first principles
with mpmath:
  - the exp2 table: for i = 0..255, T = 2^(i/256 - 1/2) rounded to double and
    e = log2(T) - (i/256 - 1/2), so that T is exactly 2^(i/256 - 1/2 + e);
    exp2f's 16 doubles 2^(i/16 - 1/2);
  - the cube root's rational step, the [2/2] Pade approximant of u^(-1/3)
    at u = 1 written as G + F/(s + E + D/s), s = C + u (exact rationals),
    and the bit estimate's constant, chosen to minimise the largest relative
    error of the first approximation.
"""
import os
import struct
import subprocess
import sys
from fractions import Fraction

import mpmath

mpmath.mp.prec = 300
here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'src', 'math', 'exp_tables.h')


def sollya():
    text = subprocess.run(['sollya', os.path.join(here, 'exp.sollya')], check=True,
                          capture_output=True, text=True).stdout
    vals, errs = {}, {}
    for line in text.splitlines():
        w = line.split()
        if len(w) == 2 and w[1].startswith(('0x', '-0x')):
            vals[w[0]] = float.fromhex(w[1])
        elif len(w) == 3 and w[0] == 'err':
            errs[w[1]] = float(mpmath.mpf(float.fromhex(w[2]) if 'x' in w[2] else w[2]))
    return vals, errs


def to_double(v):
    return float(mpmath.mpf(v))


def to_float(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def round_bits(v, bits):
    """v rounded to nearest with the given number of significant bits."""
    v = mpmath.mpf(v)
    m, e = mpmath.frexp(v)
    return float(mpmath.ldexp(mpmath.nint(mpmath.ldexp(m, bits)), e - bits))


def hexd(v):
    return float(v).hex()


def hexf(v):
    m, e = float(to_float(v)).hex().split('p')
    return m.rstrip('0').rstrip('.') + 'p' + e + 'f'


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


def head_tail(v, bits):
    h = round_bits(v, bits)
    return h, to_double(mpmath.mpf(v) - h)


def cube_root_estimate(bias_bits, fraction_bits, sample):
    """The constant B of t = word(x)/3 + B (t's word), minimising the largest
    relative error of t against cbrt(x) over three binades of x."""
    def value(w, lo=0):
        if fraction_bits == 20:
            return struct.unpack('<d', struct.pack('<Q', (w << 32) | lo))[0]
        return struct.unpack('<f', struct.pack('<I', w))[0]
    base = bias_bits << fraction_bits
    xs = []
    for w in range(base, base + (3 << fraction_bits), sample):
        xs.append((w, value(w)))
        if fraction_bits == 20:
            xs.append((w, value(w, 0xffffffff)))

    def err(b):
        hi, lo = -1.0, 1.0
        for w, x in xs:
            e = value(w // 3 + b) / x ** (1 / 3) - 1
            hi, lo = max(hi, e), min(lo, e)
        return hi, lo
    lo = (bias_bits * 2 // 3 - 1) << fraction_bits
    hi = (bias_bits * 2 // 3 + 1) << fraction_bits
    while hi - lo > 1:
        m = (lo + hi) // 2
        p, n = err(m)
        if p > -n:
            hi = m
        else:
            lo = m
    p, n = err(lo)
    return lo if max(p, -n) <= max(*map(abs, err(hi))) else hi


def main():
    c, errs = sollya()
    L = []
    w = L.append
    w('// The coefficients and tables of the exponentials, logarithms and cube')
    w('// roots.  Written by tools/mathgen/gen_exp_tables.py (see there how each is')
    w('// found); do not edit.')
    w('#pragma once')
    w('')
    w('namespace math::coeffs {')
    w('')

    def arr(name, typ, vals, comment):
        w('// ' + comment)
        fmt = hexf if typ == 'float' else hexd
        w('inline constexpr %s %s[%d] = {' % (typ, name, len(vals)))
        for i in range(0, len(vals), 3):
            w('    ' + ', '.join(fmt(v) for v in vals[i:i + 3]) + ',')
        w('};')

    def one(name, typ, v, comment=None):
        if comment:
            w('// ' + comment)
        w('inline constexpr %s %s = %s;' % (typ, name, hexf(v) if typ == 'float' else hexd(v)))

    def poly(name, key, n, comment):
        vals = [c['%s%d' % (key, i + 1)] for i in range(n)]
        arr(name, 'double', vals, comment + ' (relative error %.3g)' % errs[key])
        arr(name + 'F', 'float', vals, 'The same rounded to float.')
        w('')

    poly('kExpP', 'P', 5, 'e^r = 1 + r + r c/(2 - c), c = r - r^2 (P1 + P2 r^2 + ... + P5 r^8), |r| <= ln2/2')
    poly('kExpm1Q', 'Q', 5, 'expm1: r1 = 1 + h (Q1 + Q2 h + ... + Q5 h^4), h = r^2/2')
    poly('kLog1pLp', 'Lp', 7, 'log(1+f) = 2s + s^3 (Lp1 + Lp2 s^2 + ... + Lp7 s^12), s = f/(2+f)')
    arr('kExp2P', 'double', [c['E%d' % (i + 1)] for i in range(5)],
        '2^z = 1 + z (P1 + P2 z + ... + P5 z^4), |z| <= 1/512 (relative error %.3g)' % errs['E'])
    arr('kExp2fP', 'double', [c['Ef%d' % (i + 1)] for i in range(4)],
        '2^z = 1 + z (P1 + ... + P4 z^3), |z| <= 1/32 (relative error %.3g)' % errs['Ef'])
    w('')

    tbl = []
    for i in range(256):
        z = mpmath.mpf(i) / 256 - mpmath.mpf(1) / 2
        t = to_double(mpmath.power(2, z))
        tbl += [t, to_double(mpmath.log(t, 2) - z)]
    arr('kExp2Table', 'double', tbl,
        'Pairs T, e for i = 0..255: T = 2^(i/256 - 1/2 + e) exactly.')
    arr('kExp2fTable', 'double', [to_double(mpmath.power(2, mpmath.mpf(i) / 16 - mpmath.mpf(1) / 2))
                                  for i in range(16)], '2^(i/16 - 1/2), i = 0..15.')
    w('')

    ln2 = mpmath.log(2)
    w('// ln 2 as a head whose products with the reduction multiples are exact')
    w('// (32 significant bits; float: 16) and a tail.')
    h, t = head_tail(ln2, 32)
    one('kLn2Hi', 'double', h)
    one('kLn2Lo', 'double', t)
    hf = round_bits(ln2, 16)
    one('kLn2HiF', 'float', hf)
    one('kLn2LoF', 'float', to_float(to_double(ln2 - hf)))
    one('kInvLn2', 'double', to_double(1 / ln2))
    one('kInvLn2F', 'float', to_float(to_double(1 / ln2)))
    w('')

    w('// log2 e and log2 10 for the 80-bit exponentials: rounded to 64 bits, and')
    w('// as a head of 32 bits (its products with a 32-bit head of x are exact)')
    w('// and the rest.')
    for name, v in (('kLog2e', 1 / ln2), ('kLog2Ten', mpmath.log(10, 2))):
        h = round_bits(v, 32)
        w('inline constexpr long double %sL = %s, %sHiL = %s, %sLoL = %s;'
          % (name, hexl(v), name, hexl(h), name, hexl(v - h)))
    w('inline constexpr long double kLn2L = %s;' % hexl(ln2))
    w('')

    w('// ln 2 (double, float).')
    one('kLg2', 'double', to_double(ln2))
    one('kLg2F', 'float', to_float(to_double(ln2)))
    w('')

    w("// The cube root's rational step t (G + F/(s + E + D/s)), s = C + t^3/x:")
    w('// the [2/2] Pade approximant of u^(-1/3) at u = 1.')
    for name, v in (('kCbrtC', Fraction(19, 35)), ('kCbrtD', Fraction(-864, 1225)), ('kCbrtE', Fraction(99, 70)),
                    ('kCbrtF', Fraction(45, 28)), ('kCbrtG', Fraction(5, 14))):
        one(name, 'double', to_double(mpmath.mpf(v.numerator) / v.denominator))
    b1 = cube_root_estimate(1023, 20, 5)
    b1f = cube_root_estimate(127, 23, 37)
    w('// The first estimate: high word (float: bits) of |x|, divided by 3, plus')
    w('// B1; for a subnormal x scaled by 2^54 (float: 2^24), plus B2.')
    w('inline constexpr unsigned kCbrtB1 = %d, kCbrtB2 = %d;' % (b1, b1 - (18 << 20)))
    w('inline constexpr unsigned kCbrtB1F = %d, kCbrtB2F = %d;' % (b1f, b1f - (8 << 23)))
    w('')
    w('}  // namespace math::coeffs')

    # The Pade form is checked against its definition.
    u = mpmath.mpf('1.1')
    s = mpmath.mpf(19) / 35 + u
    phi = mpmath.mpf(5) / 14 + (mpmath.mpf(45) / 28) / (s + mpmath.mpf(99) / 70 - (mpmath.mpf(864) / 1225) / s)
    assert abs(phi - (5 * u * u + 35 * u + 14) / (14 * u * u + 35 * u + 5)) < mpmath.mpf(2) ** -200
    with open(out, 'w') as f:
        f.write('\n'.join(L) + '\n')


main()
