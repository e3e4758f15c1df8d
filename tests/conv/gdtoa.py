#!/usr/bin/env python3
"""__dtoa, __ldtoa, __gdtoa, __hdtoa, __hldtoa and the __g_ writers against
exact arithmetic.

The value is taken from its bits as an exact fraction.  The shortest
modes must give, of the fewest digits that read back to the value under
the rounding in force, the ones nearest to it (an even last digit at a
tie): to nearest, inside half the gaps to the neighbours, their ends
included when the significand is even (except in mode 1); toward zero in
magnitude, at or above the value and below the next; away from zero, at
or below it and above the one before.  The fixed modes round once at the
requested place.  The program runs under 64-bit and 53-bit precision.
    gdtoa.py BUILD_DIR
"""
import random
import struct
import sys
from fractions import Fraction

import driver
from strtod import FORMATS, RC_DIR, magnitude_rule

TEN = Fraction(10)


def floor_log10(x):
    k = int((x.numerator.bit_length() - x.denominator.bit_length()) * 0.30103)
    while TEN ** k > x:
        k -= 1
    while TEN ** (k + 1) <= x:
        k += 1
    return k


def round_int(q, rule):
    """q rounded to an integer by the magnitude rule, and the direction."""
    n = q.numerator // q.denominator
    r = q - n
    if r == 0:
        return n, 0
    if rule == "A" or (rule == "N" and (r > Fraction(1, 2) or (r == Fraction(1, 2) and n % 2))):
        return n + 1, 32
    return n, 16


def strip(c):
    s = str(c).rstrip("0")
    return s or "0"


def digits_fixed(x, k, ilim, rule):
    """(digits, decpt, inexact flag) of x rounded at ilim significant digits."""
    c, inex = round_int(x / TEN ** (k - ilim + 1), rule)
    if c == 10 ** ilim:
        return "1", k + 2, inex
    return strip(c), k + 1, inex


def digits(m, e, nbits, emin, rule, mode, ndigits):
    """The digits of m * 2^e > 0 as __gdtoa gives them: (digits, decpt,
    inexact flag)."""
    x = Fraction(m) * Fraction(2) ** e
    if mode < 0 or mode > 9:
        mode = 0
    if mode > 5:
        mode -= 4
    if mode >= 4 and rule != "N":
        mode -= 2
    if mode in (2, 4) and ndigits <= 0:
        ndigits = 1
    k = floor_log10(x)
    ilim = None
    if mode in (2, 4):
        ilim = ndigits
    elif mode in (3, 5):
        ilim = ndigits + k + 1
        if ilim <= 0:
            one = rule == "A" or (rule == "N" and ilim == 0 and x > TEN ** (k + 1) / 2)
            return ("1", 1 - ndigits, 32) if one else ("", -ndigits, 16)
    if mode in (2, 3):
        return digits_fixed(x, k, ilim, rule)

    # The rounding interval of the value in its format.
    L = m.bit_length()
    tz = (m & -m).bit_length() - 1
    m, e, L = m >> tz, e + tz, L - tz
    eulp = max(e + L - nbits, emin)
    eulp = min(eulp, e)
    ulp = Fraction(2) ** eulp
    low_gap = ulp / 2 if (m == 1 and eulp > emin) else ulp
    even = e > eulp
    inclusive = even and mode != 1
    if rule == "N":
        lo, hi, lo_in, hi_in = x - low_gap / 2, x + ulp / 2, inclusive, inclusive
    elif rule == "Z":
        lo, hi, lo_in, hi_in = x, x + ulp, True, False
    else:
        lo, hi, lo_in, hi_in = x - low_gap, x, False, True

    def inside(v):
        return (lo < v or (lo_in and lo == v)) and (v < hi or (hi_in and v == hi))

    n = 1
    while True:
        s = TEN ** (k - n + 1)
        t = (x / s).numerator // (x / s).denominator
        cands = [c for c in (t, t + 1) if inside(c * s)]
        if cands:
            if len(cands) == 2:
                d0, d1 = x - t * s, (t + 1) * s - x
                c = t if d0 < d1 or (d0 == d1 and t % 2 == 0) else t + 1
            else:
                c = cands[0]
            inex = 0 if c * s == x else (32 if c * s > x else 16)
            if c == 10 ** n:
                return "1", k + 2, inex
            return strip(c), k + 1, inex
        if ilim is not None and n == ilim:
            return digits_fixed(x, k, ilim, rule)
        n += 1


# ---- Values ---------------------------------------------------------------------

def dbits_value(bits):
    """(neg, kind, m, e) of double bits: kind 'inf', 'nan', 'zero' or 'fin'."""
    neg = bits >> 63
    be = (bits >> 52) & 0x7FF
    frac = bits & ((1 << 52) - 1)
    if be == 0x7FF:
        return neg, ("nan" if frac else "inf"), 0, 0
    if be == 0 and frac == 0:
        return neg, "zero", 0, 0
    if be:
        return neg, "fin", frac | (1 << 52), be - 1075
    return neg, "fin", frac, -1074


def ldbits_value(se, m):
    neg = se >> 15
    be = se & 0x7FFF
    if be == 0x7FFF:
        return neg, ("nan" if m & ((1 << 63) - 1) else "inf"), 0, 0
    if m == 0:
        return neg, "zero", 0, 0
    return neg, "fin", m, (be if be else 1) - 16446


def want_dtoa(rc, mode, nd, bits):
    neg, kind, m, e = dbits_value(bits)
    if kind in ("inf", "nan"):
        return "dtoa %s 9999 %d" % ("Infinity" if kind == "inf" else "NaN", neg)
    if kind == "zero":
        return "dtoa 0 1 %d" % neg
    s, dp, _ = digits(m, e, 53, -1074, magnitude_rule(RC_DIR[rc], neg), mode, nd)
    return "dtoa %s %d %d" % (s or "-", dp, neg)


def want_ldtoa(mode, nd, se, m):
    neg, kind, mm, e = ldbits_value(se, m)
    if kind in ("inf", "nan"):
        return "ldtoa %s 2147483647 %d" % ("Infinity" if kind == "inf" else "NaN", neg)
    if kind == "zero":
        return "ldtoa 0 1 %d" % neg
    s, dp, _ = digits(mm, e, 64, -16445, "N", mode, nd)
    return "ldtoa %s %d %d" % (s or "-", dp, neg)


def want_gdtoa(fmt, direction, mode, nd, kind, be, m):
    nbits, emin, _ = FORMATS[fmt]
    m &= (1 << nbits) - 1
    k = kind & 7
    if k in (3, 4, 5):
        return "gdtoa %s -32768 %d" % ("Infinity" if k == 3 else "NaN", kind & ~48)
    if k == 0 or m == 0:
        return "gdtoa 0 1 %d" % (kind & ~48)
    s, dp, inex = digits(m, be, nbits, emin, magnitude_rule(direction, kind & 8), mode, nd)
    return "gdtoa %s %d %d" % (s or "-", dp, (kind & ~48) | inex)


def hex_round(ds, ndigits, rule):
    """Hexadecimal digits (values) rounded to ndigits; (digits, carry)."""
    allds = ds
    while len(allds) > 1 and allds[-1] == 0:
        allds = allds[:-1]
    if ndigits == 0:
        ndigits = 1
    count = len(allds) if ndigits < 0 else ndigits
    carry = 0
    if count < len(allds):
        rest = allds[count:]
        kept = allds[:count]
        up = False
        if any(rest):
            if rule == "A":
                up = True
            elif rule == "N":
                up = rest[0] > 8 or (rest[0] == 8 and (any(rest[1:]) or kept[-1] % 2))
        if up:
            v = 0
            for d in kept:
                v = v * 16 + d
            v += 1
            if v == 16 ** count:
                kept = [1] + [0] * (count - 1)
                carry = 4
            else:
                kept = [(v >> (4 * (count - 1 - i))) & 15 for i in range(count)]
        allds = kept
        if ndigits < 0:
            while len(allds) > 1 and allds[-1] == 0:
                allds = allds[:-1]
    out = allds + [0] * max(0, count - len(allds))
    if ndigits < 0:
        out = allds
    return out, carry


def want_hdtoa(op, rc, nd, neg, kind, ds, dp, xd):
    if kind in ("inf", "nan"):
        return "%s %s 2147483647 %d" % (op, "Infinity" if kind == "inf" else "NaN", neg)
    if kind == "zero":
        return "%s 0 1 %d" % (op, neg)
    out, carry = hex_round(ds, nd, magnitude_rule(RC_DIR[rc], neg))
    return "%s %s %d %d" % (op, "".join(xd[d] for d in out), dp + carry, neg)


def hex_digits_d(bits):
    neg, kind, m, e = dbits_value(bits)
    be = (bits >> 52) & 0x7FF
    frac = bits & ((1 << 52) - 1)
    if kind != "fin":
        return neg, kind, [], 0
    if be:
        return neg, kind, [1] + [(frac >> (48 - 4 * i)) & 15 for i in range(13)], be - 1022
    ds = [(frac >> (48 - 4 * i)) & 15 for i in range(13)]
    dp = -1025
    while ds[0] == 0:
        ds, dp = ds[1:], dp - 4
    return neg, kind, ds, dp


def hex_digits_ld(se, m):
    neg, kind, _, _ = ldbits_value(se, m)
    if kind != "fin":
        return neg, kind, [], 0
    ds = [(m >> (60 - 4 * i)) & 15 for i in range(16)]
    dp = ((se & 0x7FFF) or 1) - 16385
    while ds[0] == 0:
        ds, dp = ds[1:], dp - 4
    return neg, kind, ds, dp


def g_layout(ds, decpt, neg):
    s = "-" if neg else ""
    n = len(ds)
    if decpt <= -4 or decpt > n + 5:
        s += ds[0]
        if n > 1:
            s += "." + ds[1:]
        e = decpt - 1
        s += "e" + ("-" if e < 0 else "+") + ("%02d" % abs(e))
    elif decpt <= 0:
        s += "." + "0" * (-decpt) + ds
    else:
        s += ds[:decpt] + ("." + ds[decpt:] if n > decpt else "") + "0" * max(0, decpt - n)
    return s


def want_gfmt(fmt, ndig, bufsize, neg, kind, m, e):
    """The writer's text: kind 'inf', 'nan', 'zero' or 'fin' (m * 2^e)."""
    nd = max(ndig, 0)
    if kind in ("inf", "nan", "zero"):
        t = {"inf": "Infinity", "nan": "NaN", "zero": "0"}[kind]
        if neg and kind != "nan":
            t = "-" + t
        return "gfmt " + (t if bufsize >= len(t) + 1 else "NULL")
    if fmt == "dd":
        L = m.bit_length()
        tz = (m & -m).bit_length() - 1
        nbits = max(L - tz, 53)
        small = bufsize < 10 or (nd and bufsize < nd + 8) or (not nd and bufsize < nbits * 30103 // 100000 + 10)
        emin = -1074
    else:
        nbits, emin, _ = FORMATS[fmt]
        limit = {"f": 15, "d": 24, "x": 31, "xL": 31, "Q": 47}[fmt]
        small = bufsize < nd + 10 if nd else bufsize <= limit
    if small:
        return "gfmt NULL"
    ds, dp, _ = digits(m, e, nbits, emin, "N", 2 if nd else 0, nd)
    return "gfmt " + g_layout(ds, dp, neg)


def split_d(v):
    return struct.unpack("<Q", struct.pack("<d", v))[0]


def main():
    build = sys.argv[1]
    rng = random.Random(6107)
    lines, wants = [], []

    def add(line, want):
        lines.append(line)
        wants.append(want)

    # __dtoa: the documented examples, powers of two and ten, extremes, random
    # doubles in every mode and rounding.
    special = [split_d(v) for v in (0.1, 1e23, 2.5, 1.0, 0.5, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                                    9007199254740992.0, 9007199254740993.0, 123456789.0, 1e22, 1e21, 0.3, 2.0 ** -1022,
                                    2.0 ** 63, 1e-7, 1e15, 9.5, 0.15, 1.5, 1e-320)]
    special += [0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000001, 0, 1 << 63, 1, 0x000FFFFFFFFFFFFF]
    values = special + [split_d(2.0 ** p) for p in range(-1074, 1024, 7)]
    values += [split_d(10.0 ** p) for p in range(-323, 309)]
    values += [rng.randrange(1, 0x7FF0000000000000) | (rng.randrange(2) << 63) for _ in range(1500)]
    values += [rng.randrange(1, 1 << 52) for _ in range(100)]
    values += [split_d(float(rng.randrange(1, 10 ** rng.randrange(1, 17)))) for _ in range(200)]
    for bits in values:
        for mode in rng.sample(range(10), 3) + [0]:
            nd = rng.choice([0, 1, 2, 5, 14, 15, 16, 17, 20, 40, -3, rng.randrange(-30, 30)])
            rc = rng.choice([0, 0, 1, 2, 3])
            add("dtoa %d %d %d %x" % (rc, mode, nd, bits), want_dtoa(rc, mode, nd, bits))
    # Ties at the requested place and their neighbours: (2n + 1) / 2^j in
    # modes 3 and 2, which the quick loops must leave to the exact path.
    for _ in range(800):
        n, j = rng.randrange(0, 10 ** rng.randrange(1, 13)), rng.randrange(1, 6)
        v = Fraction(2 * n + 1, 2 ** j)
        nint = len(str(int(v))) if int(v) else 0
        for bits in (split_d(float(v)) + d for d in (0, 0, 1, -1)):
            rc = rng.choice([0, 0, 2, 3])
            add("dtoa %d 3 %d %x" % (rc, j - 1, bits), want_dtoa(rc, 3, j - 1, bits))
            if nint:
                add("dtoa %d 2 %d %x" % (rc, nint + j - 1, bits), want_dtoa(rc, 2, nint + j - 1, bits))
    for bits in special:
        for rc in range(4):
            for mode, nd in ((0, 0), (1, 0), (2, 1), (2, 17), (3, 2), (3, -1), (4, 3), (5, 3), (3, 400), (2, 800)):
                add("dtoa %d %d %d %x" % (rc, mode, nd, bits), want_dtoa(rc, mode, nd, bits))
    # Shortest digits to nearest, which 64-bit integers decide for most
    # doubles: every few exponents, the neighbours of the powers of two
    # (whose lower gap is half the upper one), the low end of the powers of
    # ten that the integers have.
    quick = [split_d(v) for v in (1e-292, 1e-300, 1e-306, 2.2250738585072009e-308, 2.2250738585072014e-308,
                                  1.7976931348623157e308, 4.9406564584124654e-324, 5e-310, 0.1, 1e300)]
    for be in range(0, 2047, 3):
        quick += [be << 52 | rng.randrange(1, 1 << 52), (be << 52) - 1 if be else 1, be << 52 | 1]
    quick += [split_d(2.0 ** p) for p in range(-1022, 1024, 5)]
    for bits in quick:
        for mode in (0, 1):
            add("dtoa 0 %d 0 %x" % (mode, bits), want_dtoa(0, mode, 0, bits))
    for bits in [0x3FF0000000000000, 0x4004000000000000]:
        add("dtoa 0 2 1 %x" % bits, want_dtoa(0, 2, 1, bits))
        add("dtoa 0 10 0 %x" % bits, want_dtoa(0, 10, 0, bits))
        add("dtoa 0 -1 0 %x" % bits, want_dtoa(0, -1, 0, bits))

    # __ldtoa: extremes, subnormals, unnormals, random.
    lds = [(0x7FFE, 2 ** 64 - 1), (0x0001, 2 ** 63), (0, 1), (0, 2 ** 63 - 1), (0, 2 ** 63), (0x3FFF, 2 ** 63),
           (0x4000, 2 ** 62), (0x7FFF, 2 ** 63), (0xFFFF, 2 ** 63), (0x7FFF, 2 ** 63 + 1), (0x3FFF, 0), (0x8000, 0)]
    lds += [(rng.randrange(0, 0x10000), rng.randrange(2 ** 63, 2 ** 64)) for _ in range(800)]
    for se, m in lds:
        for mode in (0, rng.randrange(10)):
            nd = rng.choice([0, 1, 18, 21, 25, 40, rng.randrange(-10, 30)])
            add("ldtoa %d %d %x %x" % (mode, nd, se, m), want_ldtoa(mode, nd, se, m))

    # __gdtoa in every format and direction, with the kinds' flags.
    for _ in range(1500):
        fmt = rng.choice(["f", "d", "x", "Q", "dd"])
        nbits, emin, emax = FORMATS[fmt]
        if rng.randrange(6):
            m, be, kind = rng.randrange(2 ** (nbits - 1), 2 ** nbits), rng.randrange(emin, emax + 1), 1
        else:
            m, be, kind = rng.randrange(1, 2 ** (nbits - 1)), emin, 2
        if rng.randrange(10) == 0:
            kind = rng.choice([0, 3, 4, 5])
        kind |= rng.choice([0, 8]) | rng.choice([0, 16, 32])
        d, mode = rng.randrange(4), rng.randrange(10)
        nd = rng.choice([0, 1, 5, 17, 25, 36, rng.randrange(-5, 40)])
        words = " ".join("%x" % ((m >> (32 * i)) & 0xFFFFFFFF) for i in range((nbits + 31) // 32))
        add("gdtoa %s %d %d %d %x %d %s" % (fmt, d, mode, nd, kind, be, words),
            want_gdtoa(fmt, d, mode, nd, kind, be, m))

    # __hdtoa and __hldtoa: the documented examples, subnormals, random, every
    # rounding; lower and upper case digit sets.
    hvals = [split_d(v) for v in (1.0, 1.5, 1.25, 1.53125, 1.531494140625, 2.0 ** -1074, 2.0 ** -1023, 0.1,
                                  1.9999999999999998, 2.0 ** -1022)]
    hvals += [0, 1 << 63, 0x7FF0000000000000, 0x7FF8000000000000]
    hvals += [rng.randrange(0, 0x7FF0000000000000) | (rng.randrange(2) << 63) for _ in range(600)]
    for bits in hvals:
        for rc in range(4):
            nd = rng.choice([0, 1, 2, 3, 14, 20, -1, rng.randrange(1, 15)])
            neg, kind, ds, dp = hex_digits_d(bits)
            add("hdtoa %d %d %x" % (rc, nd, bits), want_hdtoa("hdtoa", rc, nd, neg, kind, ds, dp, "0123456789ABCDEF"))
    hlds = lds[:12] + [(rng.randrange(0, 0x10000), rng.randrange(2 ** 63, 2 ** 64)) for _ in range(300)]
    hlds += [(0, rng.randrange(1, 2 ** 63)) for _ in range(50)]
    for se, m in hlds:
        for rc in range(4):
            nd = rng.choice([0, 1, 2, 16, 20, -1, rng.randrange(1, 17)])
            neg, kind, ds, dp = hex_digits_ld(se, m)
            add("hldtoa %d %d %x %x" % (rc, nd, se, m),
                want_hdtoa("hldtoa", rc, nd, neg, kind, ds, dp, "0123456789abcdef"))

    # The writers: the documented examples, specials against small buffers,
    # random values with the shortest and fixed counts near their limits.
    def gfmt(fmt, ndig, bufsize, neg, kind, m, e, words):
        add("gfmt %s %d %d %s" % (fmt, ndig, bufsize, " ".join("%x" % w for w in words)),
            want_gfmt(fmt, ndig, bufsize, neg, kind, m, e))

    def dwords(bits):
        return [bits & 0xFFFFFFFF, bits >> 32]

    for v, nd, cb in ((0.05, 0, 25), (123456789.0, 0, 25), (1e10, 0, 25), (-0.0, 0, 25), (1.0, 0, 20), (1.0, 0, 24),
                      (1.0, 0, 25), (0.1, 17, 27), (0.1, 17, 26), (1e-5, 3, 13), (123456.0, 2, 12), (1e300, 0, 25),
                      (5e-324, 0, 25), (-1.5, -4, 25), (1234567.0, 0, 25), (12345678.0, 3, 13)):
        bits = split_d(v)
        neg, kind, m, e = dbits_value(bits)
        gfmt("d", nd, cb, neg, kind, m, e, dwords(bits))
    for bits in (0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0xFFF8000000000000, 0, 1 << 63):
        neg, kind, m, e = dbits_value(bits)
        for cb in (0, 1, 2, 3, 4, 9, 10, 11, 24, 25):
            gfmt("d", 0, cb, neg, kind, m, e, dwords(bits))
            gfmt("d", 5, cb, neg, kind, m, e, dwords(bits))
    for _ in range(1500):
        fmt = rng.choice(["f", "d", "x", "xL", "Q", "dd"])
        ndig = rng.choice([0, 0, 1, 6, 9, 17, 21, 30, -2])
        if fmt == "f":
            w = rng.randrange(0, 0x7F800000) | (rng.randrange(2) << 31)
            be = (w >> 23) & 0xFF
            m = (w & 0x7FFFFF) | ((1 << 23) if be else 0)
            kind = "fin" if m else "zero"
            gfmt(fmt, ndig, rng.choice([15, 16, ndig + 9, ndig + 10, 40]), w >> 31, kind, m, (be or 1) - 150, [w])
        elif fmt == "d":
            bits = rng.randrange(0, 0x7FF0000000000000) | (rng.randrange(2) << 63)
            neg, kind, m, e = dbits_value(bits)
            gfmt(fmt, ndig, rng.choice([24, 25, ndig + 9, ndig + 10, 40]), neg, kind, m, e, dwords(bits))
        elif fmt in ("x", "xL"):
            se, m = rng.randrange(0, 0x7FFF) | (rng.randrange(2) << 15), rng.randrange(2 ** 63, 2 ** 64)
            if not se & 0x7FFF:
                m >>= rng.randrange(1, 64)
            neg, kind, mm, e = ldbits_value(se, m)
            cb = rng.choice([31, 32, ndig + 9, ndig + 10, 50])
            if fmt == "x":
                words = [(m >> (16 * i)) & 0xFFFF for i in range(4)] + [se]
            else:
                words = [m & 0xFFFFFFFF, m >> 32, se << 16]
            gfmt(fmt, ndig, cb, neg, kind, mm, e, words)
        elif fmt == "Q":
            ef, frac, neg = rng.randrange(0, 0x7FFF), rng.randrange(0, 2 ** 112), rng.randrange(2)
            w = (neg << 127) | (ef << 112) | frac
            m = frac | ((1 << 112) if ef else 0)
            kind = "fin" if m else "zero"
            gfmt(fmt, ndig, rng.choice([47, 48, ndig + 9, ndig + 10, 60]), neg, kind, m, (ef or 1) - 16495,
                 [(w >> (32 * i)) & 0xFFFFFFFF for i in range(4)])
        else:
            # A double-double: the parts may have opposite signs.
            hi = rng.randrange(0x0010000000000000, 0x7FE0000000000000)
            _, _, mh, eh = dbits_value(hi)
            exact = Fraction(mh) * Fraction(2) ** eh
            neg = rng.randrange(2)
            lo = 0
            lo_mag, lo_e = rng.randrange(1, 1 << 52) | (1 << 52), eh - 53 - rng.randrange(0, 30)
            if rng.randrange(4) and lo_e >= -1074:
                same = rng.randrange(2)
                lo_val = Fraction(lo_mag) * Fraction(2) ** lo_e
                lo = ((neg if same else 1 - neg) << 63) | split_d(float(lo_val))
                exact += lo_val if same else -lo_val
            hi |= neg << 63
            e = -(exact.denominator.bit_length() - 1)
            gfmt(fmt, ndig, rng.choice([10, 30, 41, ndig + 8, ndig + 7, 60]), neg, "fin", exact.numerator, e,
                 [hi & 0xFFFFFFFF, hi >> 32, lo & 0xFFFFFFFF, lo >> 32])
    return driver.run(build, "svc_conv_gdtoa_ops.exe", lines, wants, runs=("037f", "027f"))


if __name__ == "__main__":
    sys.exit(main())
