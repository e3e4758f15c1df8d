#!/usr/bin/env python3
"""__legacy_dtoa and gcvt against exact arithmetic.

Every value is taken from its bits as an exact fraction; the expected
digits are that fraction rounded once, half to even, at the requested
place (at most 21 significant digits, zeros after), and gcvt's text is
formed from them by its rules.  The program runs under 64-bit and 53-bit
precision and with the caller rounding upward: the answers must not change.
    dtoa.py BUILD_DIR
"""
import random
import struct
import sys
from fractions import Fraction

import driver

MAXD = 21


def ld_value(se, m):
    """The exact value of an x87 encoding (finite, non-zero magnitude)."""
    e = se & 0x7fff
    return Fraction(m) * Fraction(2) ** ((e - 16446) if e else -16445)


def floor_log10(x):
    k = int((x.numerator.bit_length() - x.denominator.bit_length()) * 0.30103)
    while Fraction(10) ** k > x:
        k -= 1
    while Fraction(10) ** (k + 1) <= x:
        k += 1
    return k


def round_half_even(q):
    n, r = divmod(q.numerator, q.denominator)
    if 2 * r > q.denominator or (2 * r == q.denominator and n % 2):
        n += 1
    return n


def want_dtoa(x, ndigits, mode):
    """(digit string, exponent, offset into the buffer)."""
    k = floor_log10(x)
    a = ndigits + 1 if mode == 0 else ndigits + k + 1 if mode == 1 else ndigits
    a = min(a, MAXD)
    if a > 0:
        n = round_half_even(x / Fraction(10) ** (k - a + 1))
        if n == 10 ** a:
            return "1" + "0" * MAXD, k + 1, 0
        return str(n) + "0" * (MAXD - a), k, 1
    if a == 0 and x / Fraction(10) ** (k + 1) > Fraction(1, 2):
        return "1" + "0" * MAXD, k + 1, 0
    return "0" * MAXD, k, 1


def want_gcvt(bits, ndigit):
    d = struct.unpack("<d", struct.pack("<Q", bits))[0]
    if ndigit <= 0:
        return ""
    neg = bits >> 63
    exp = (bits >> 52) & 0x7ff
    frac = bits & ((1 << 52) - 1)
    if exp == 0x7ff:
        return "NAN" if frac else ("-INF" if neg else "INF")
    if exp == 0 and frac == 0:
        return "-0" if neg else "0"
    x = abs(Fraction(d))
    digits, e, _ = want_dtoa(x, ndigit, 3)
    digits = digits.rstrip("0") or digits[0]
    if digits == "":
        digits = "0"
    s = "-" if neg else ""
    if e < -1 or e >= ndigit:
        s += digits[0]
        if len(digits) > 1:
            s += "." + digits[1:]
        s += "e" + ("-" if e < 0 else "+") + ("0" if abs(e) <= 9 else "") + str(abs(e))
        return s
    if e == -1:
        s += "0"
    for i, ch in enumerate(digits):
        if i == e + 1:
            s += "."
        s += ch
    s += "0" * max(0, e + 1 - len(digits))
    return s


def ld_of(v):
    """The x87 encoding of a positive fraction or float that fits it exactly."""
    v = Fraction(v)
    se, m = ld_of_floor(v)
    assert ld_value(se, m) == v, v
    return (se, m)


def gen(rng):
    dt = []    # (se, m, ndigits, mode)
    gc = []    # (bits, ndigit)
    # The documented edges.
    for v, nd, mode in ((Fraction(1, 2), 0, 1), (Fraction(3, 2), 0, 1), (Fraction(5, 2), 0, 1),
                        (0.05, 0, 1), (0.07, 0, 1), (0.001, 0, 1), (0.95, 0, 1)):
        dt.append(ld_of(v) + (nd, mode))
    dt.append(ld_of(9.9996) + (3, 0))
    for nd in (0, 5, 20, 21, 22, 30, 100, 10 ** 9, 2 ** 31 - 1, -1, -5, -(2 ** 31)):
        for mode in range(4):
            dt.append(ld_of(0.1) + (nd, mode))
            dt.append(ld_of(1e300) + (nd, mode))
    # Just below powers of ten: the exponent of the power minus one.
    for p in list(range(-30, 31)) + [300, 308, -300, -307, 4000, -4000]:
        t = Fraction(10) ** p
        se, m = ld_of_below(t)
        for nd in (1, 5, 17, 21, 25):
            dt.append((se, m, nd, 2))
            dt.append((se, m, nd - 1, 0))
        dt.append((se, m, 3, 1))
    # Extremes: the largest finite, the smallest normal and subnormal,
    # a pseudo-denormal, unnormals.
    for se, m in ((0x7ffe, 2 ** 64 - 1), (0x0001, 2 ** 63), (0x0000, 1), (0x0000, 2 ** 63 - 1),
                  (0x0000, 2 ** 63), (0x0000, 12345), (0x0001, 2 ** 62), (0x3fff, 2 ** 40 + 3), (0x4000, 1)):
        for nd in (1, 17, 21, 30):
            dt.append((se, m, nd, 0))
            dt.append((se, m, nd, 2))
    # Ties at the requested place: integers ending in 5, halves, quarters.
    for _ in range(300):
        n = rng.randrange(1, 19)
        v = rng.randrange(10 ** (n - 1), 10 ** n) * 10 + 5
        if v >= 2 ** 64:
            continue
        dt.append(ld_of(v) + (n, 2))
        dt.append(ld_of(v) + (n - 1, 0))
        j = rng.randrange(1, 30)
        w = Fraction(rng.randrange(1, 2 ** 30) * 2 + 1, 2 ** j)
        dt.append(ld_of(w) + (rng.randrange(0, 25), 1))
    # Next to ties: the double and the x87 values nearest to a midpoint
    # between two strings of 6, 15, 17 or 19 digits, and their neighbours.
    for _ in range(400):
        n = rng.choice([6, 15, 17, 19])
        t = Fraction(rng.randrange(10 ** (n - 1), 10 ** n) * 10 + 5) * Fraction(10) ** rng.randrange(-320, 280)
        mode, nd = rng.choice([(2, n), (0, n - 1)])
        se, m = ld_of_floor(t)
        for mm in (m - 1, m, m + 1):
            if 2 ** 63 <= mm < 2 ** 64:
                dt.append((se, mm, nd, mode))
        dt.append(ld_of(float(t)) + (nd, mode))
    # Random values over the whole range, in every mode.
    for _ in range(2500):
        se = rng.choice([rng.randrange(1, 0x7fff), rng.randrange(0x3f00, 0x4100), rng.randrange(0, 3)])
        m = rng.randrange(1, 2 ** 64)
        if se:
            m |= 1 << 63
        se |= rng.choice([0, 0x8000])
        mode = rng.randrange(4)
        nd = rng.choice([rng.randrange(0, 25), rng.randrange(-5, 40), 17, 6, 21])
        if mode == 1:
            nd = rng.choice([nd, rng.randrange(0, 5000)])
        dt.append((se, m, nd, mode))
    # Doubles, as the engines widen them.
    for _ in range(1000):
        bits = rng.randrange(1, 0x7ff0000000000000)
        d = struct.unpack("<d", struct.pack("<Q", bits))[0]
        dt.append(ld_of(d) + (rng.choice([16, 17, 5, 0, 21]), rng.choice([0, 2])))

    # gcvt: the documented examples, specials, random doubles with 17 and 6 digits.
    def dbits(v):
        return struct.unpack("<Q", struct.pack("<d", v))[0]
    for v, nd in ((1234.5, 6), (1234.5, 2), (100.0, 3), (0.5, 1), (0.001234, 3), (0.05, 1), (0.0, 3),
                  (-0.0, 3), (1e21, 25), (123456789.0, 9), (123456789.0, 8), (0.1, 17), (0.1, 30)):
        gc.append((dbits(v), nd))
    for b in (0x7ff0000000000000, 0xfff0000000000000, 0x7ff8000000000000, 0xfff8000000000001, 1):
        gc.append((b, 6))
    gc.append((dbits(5.0), 0))
    gc.append((dbits(5.0), -3))
    for _ in range(2000):
        bits = rng.randrange(0, 0x7ff0000000000000) | rng.choice([0, 1 << 63])
        gc.append((bits, rng.choice([17, 6, 1, 15, 21, 25])))
    return dt, gc


def ld_of_below(t):
    """The largest x87 value below t (t > 0)."""
    se, m = ld_of_floor(t)
    if ld_value(se, m) == t:
        if m == 2 ** 63:
            se, m = se - 1, 2 ** 64 - 1
        else:
            m -= 1
    return se, m


def ld_of_floor(v):
    e = v.numerator.bit_length() - v.denominator.bit_length()
    while Fraction(2) ** e > v:
        e -= 1
    while Fraction(2) ** (e + 1) <= v:
        e += 1
    m = v / Fraction(2) ** (e - 63)
    return (e + 16383, m.numerator // m.denominator)


def main():
    build = sys.argv[1]
    rng = random.Random(6102)
    dt, gc = gen(rng)
    lines, wants = [], []
    for se, m, nd, mode in dt:
        lines.append("dtoa %x %x %d %d" % (se, m, nd, mode))
        digits, e, off = want_dtoa(ld_value(se, m), nd, mode)
        wants.append("dtoa %s %d %d" % (digits, e, off))
    for bits, nd in gc:
        lines.append("gcvt %x %d" % (bits, nd))
        wants.append("gcvt " + want_gcvt(bits, nd))
    # __remove_zeros never removes a character below keep.
    for digits, keep, want in (("12300", 1, "123"), ("10000", 1, "1"), ("00000", 0, ""), ("00000", 2, "00"),
                               ("12345", 0, "12345"), ("1200", 5, "1200"), ("0", 1, "0")):
        lines.append("rz %s %d" % (digits, keep))
        wants.append("rz " + want)
    return driver.run(build, "svc_conv_dtoa_ops.exe", lines, wants, runs=("037f", "027f", "0b7f"))


if __name__ == "__main__":
    sys.exit(main())
