#!/usr/bin/env python3
"""strtod, strtof, strtold, wcstod and the __strtor, __strtop and __strtoI
families against exact arithmetic.

Each text is read by this file's own reading of the syntax, its value
taken as an exact fraction and rounded once to the format in the
direction the function must use: strtod the caller's rounding mode for
decimal text and to nearest for hexadecimal text, strtof and strtold to
nearest in every mode, __strtor the direction it is given.  The program
runs under 64-bit and 53-bit precision: the answers must not change.
    strtod.py BUILD_DIR
"""
import random
import re
import sys
from fractions import Fraction

import driver

sys.set_int_max_str_digits(0)

# nbits, emin, emax (exponents of the lowest significand bit)
FORMATS = {
    "f": (24, -149, 104),
    "d": (53, -1074, 971),
    "x": (64, -16445, 16320),
    "xL": (64, -16445, 16320),
    "Q": (113, -16494, 16271),
    "dd": (106, -1074, 918),
}
ERANGE = 34
# x87 rounding field -> the direction of __flt_rounds
RC_DIR = {0: 1, 1: 3, 2: 2, 3: 0}


DEC = re.compile(r"[0-9]*")
HEX = re.compile(r"[0-9a-fA-F]*")
EXP = re.compile(r"[+-]?[0-9]+")


def match(t, i, word):
    return t[i:i + len(word)].lower() == word


def mantissa(t, i, digit_re):
    """(digits, digits after the point, end) of a run of digits with at
    most one radix character, which counts only beside a digit."""
    j = digit_re.match(t, i).end()
    digits, frac = t[i:j], 0
    if t[j:j + 1] == "." and (digits or digit_re.match(t, j + 1).end() > j + 1):
        k = digit_re.match(t, j + 1).end()
        digits, frac, j = digits + t[j + 1:k], k - j - 1, k
    return digits, frac, j


def exponent(t, j, letters):
    """(exponent, end): the exponent part, or 0 when none is complete."""
    if t[j:j + 1] in letters and t[j:j + 1]:
        m = EXP.match(t, j + 1)
        if m:
            return int(m.group()), m.end()
    return 0, j


def parse(t):
    """(kind, negative, value, end): kind is 'none', 'num' (decimal), 'hex',
    'inf' or 'nan'; value a function giving the exact non-negative value."""
    i = 0
    while i < len(t) and (t[i] == " " or "\t" <= t[i] <= "\r"):
        i += 1
    neg = False
    if i < len(t) and t[i] in "+-":
        neg = t[i] == "-"
        i += 1
    if i >= len(t):
        return ("none", False, None, 0)
    if t[i] == "0" and t[i + 1:i + 2] in ("x", "X"):
        digits, frac, j = mantissa(t, i + 2, HEX)
        if not digits:
            return ("hex", neg, lambda: Fraction(0), i + 1)
        p, j = exponent(t, j, "pP")
        return ("hex", neg, lambda: Fraction(int(digits, 16)) * Fraction(2) ** (p - 4 * frac), j)
    digits, frac, j = mantissa(t, i, DEC)
    if not digits:
        if match(t, i, "inf"):
            return ("inf", neg, None, i + (8 if match(t, i, "infinity") else 3))
        if match(t, i, "nan"):
            return ("nan", neg, None, i + 3)
        return ("none", False, None, 0)
    e, j = exponent(t, j, "eE")
    return ("num", neg, lambda: Fraction(int(digits)) * Fraction(10) ** (e - frac), j)


def floor_log2(x):
    k = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** k > x:
        k -= 1
    while Fraction(2) ** (k + 1) <= x:
        k += 1
    return k


def magnitude_rule(direction, neg):
    if direction == 0:
        return "Z"
    if direction == 2:
        return "Z" if neg else "A"
    if direction == 3:
        return "A" if neg else "Z"
    return "N"


def round_fmt(x, fmt, rule):
    """(kind, significand, exponent, flags) of x >= 0 in the format:
    kinds 0 zero, 1 normal, 2 subnormal, 3 infinity."""
    nbits, emin, emax = FORMATS[fmt]
    if x == 0:
        return (0, 0, 0, 0)
    e = max(floor_log2(x) - nbits + 1, emin)
    q = x / Fraction(2) ** e
    n = q.numerator // q.denominator
    r = q - n
    up = (rule == "A" and r > 0) or (rule == "N" and (r > Fraction(1, 2) or (r == Fraction(1, 2) and n % 2)))
    if up:
        n += 1
    if n == 2 ** nbits:
        n //= 2
        e += 1
    flags = 0 if r == 0 else (32 if up else 16)
    if e > emax:
        if rule == "Z":
            return (1, 2 ** nbits - 1, emax, 128 | 16)
        return (3, 0, emax + 1, 128 | 32)
    kind = 0 if n == 0 else (2 if n < 2 ** (nbits - 1) else 1)
    if kind != 1 and flags:
        flags |= 64
    return (kind, n, e, flags)


def exact_double(n, e):
    """The bits of n * 2^e, exactly representable as a double."""
    if n == 0:
        return 0
    v = Fraction(n) * Fraction(2) ** e
    kind, m, ee, _ = round_fmt(v, "d", "N")
    return encode_d(kind, m, ee)


def encode_d(kind, n, e):
    if kind == 1:
        return (e + 1075) << 52 | (n & ((1 << 52) - 1))
    if kind == 2:
        return n
    if kind == 3:
        return 0x7FF0000000000000
    return 0


def encode(fmt, kind, n, e, neg):
    """The words of the format's layout (16-bit pieces for x)."""
    if fmt == "f":
        w = {1: (e + 150) << 23 | (n & 0x7FFFFF), 2: n, 3: 0x7F800000, 0: 0, 4: 0x7FFFFFFF}[kind]
        return [w | (neg << 31)]
    if fmt == "d":
        w = 0xFFFFFFFFFFFFFFFF >> 1 if kind == 4 else encode_d(kind, n, e)
        w |= neg << 63
        return [w & 0xFFFFFFFF, w >> 32]
    if fmt in ("x", "xL"):
        se, m = {1: (e + 16446, n), 2: (0, n), 3: (0x7FFF, 1 << 63), 0: (0, 0), 4: (0x7FFF, 2 ** 64 - 1)}[kind]
        se |= neg << 15
        if fmt == "x":
            return [m & 0xFFFF, (m >> 16) & 0xFFFF, (m >> 32) & 0xFFFF, m >> 48, se]
        return [m & 0xFFFFFFFF, m >> 32, se << 16]
    if fmt == "Q":
        w = {1: (e + 16495) << 112 | (n & ((1 << 112) - 1)), 2: n, 3: 0x7FFF << 112, 0: 0,
             4: (1 << 127) - 1}[kind]
        w |= neg << 127
        return [(w >> (32 * i)) & 0xFFFFFFFF for i in range(4)]
    # dd: the top 53 significand bits and the 53 below them, each exact.
    if kind in (1, 2):
        hi, lo = exact_double(n >> 53, e + 53), exact_double(n & ((1 << 53) - 1), e)
    elif kind == 3:
        hi = lo = 0x7FF0000000000000
    elif kind == 4:
        hi = lo = 0x7FFFFFFFFFFFFFFF
    else:
        hi = lo = 0
    hi |= neg << 63
    lo |= neg << 63
    return [hi & 0xFFFFFFFF, hi >> 32, lo & 0xFFFFFFFF, lo >> 32]


def convert(text, fmt, direction, value=None, decimal_only_rule=False):
    """(words, code, end, errno) of text converted to fmt.  direction is
    the rounding of decimal text; hexadecimal text rounds to nearest when
    decimal_only_rule is set (strtod)."""
    kind, neg, v, end = parse(text)
    if kind in ("num", "hex"):
        v = value if value is not None else v()
    if kind == "none":
        return encode(fmt, 0, 0, 0, False), 6, 0, 0
    if kind == "inf":
        return encode(fmt, 3, 0, 0, neg), 3 | (8 if neg else 0), end, 0
    if kind == "nan":
        return encode(fmt, 4, 0, 0, neg), 4 | (8 if neg else 0), end, 0
    d = 1 if (kind == "hex" and decimal_only_rule) else direction
    rk, n, e, flags = round_fmt(v, fmt, magnitude_rule(d, neg))
    err = ERANGE if flags & 128 else 0
    code = rk | flags | (8 if neg else 0)
    return encode(fmt, rk, n, e, neg), code, end, err


def hexwords(words):
    return " ".join("%x" % w for w in words)


def want_d(text, rc, value=None):
    words, code, end, err = convert(text, "d", RC_DIR[rc], value, True)
    kind = parse(text)[0]
    if kind == "num" and code & 16 and (code & 7) == 0:
        err = ERANGE
    bits = words[0] | words[1] << 32
    if kind == "nan":
        bits = 0x7FF8000000000000 | (bits & (1 << 63))
    if kind == "none":
        bits = 0
    return "d %x %d %d" % (bits, end, err)


def want_f(text, value=None):
    words, _, end, err = convert(text, "f", 1, value)
    return "f %x %d %d" % (words[0], end, err)


def want_x(text, value=None):
    words, _, end, err = convert(text, "x", 1, value)
    se = words[4]
    m = words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48
    return "x %x %x %d %d" % (se, m, end, err)


def want_r(op, fmt, text, direction, value=None):
    words, code, end, err = convert(text, fmt, direction, value)
    return "%s %s %d %d %d" % (op, hexwords(words), code, end, err)


def want_I(fmt, text):
    kind = parse(text)[0]
    words, code, end, err = convert(text, fmt, 1)
    if kind in ("num", "hex") and code & 48:
        # The bounds toward minus and plus infinity.
        lo = convert(text, fmt, 3)[0]
        hi = convert(text, fmt, 2)[0]
    else:
        lo = hi = words
    return "I %s %s %d %d %d" % (hexwords(lo), hexwords(hi), code, end, err)


# ---- Texts ------------------------------------------------------------------

def exact_decimal(x):
    """The exact decimal expansion of a dyadic fraction x > 0, as digits and
    the exponent of the last digit."""
    k = x.denominator.bit_length() - 1
    assert x.denominator == 1 << k
    return str(x.numerator * 5 ** k), -k


def text_of(digits, k):
    return "%se%d" % (digits, k)


def random_in_format(rng, fmt, subnormal=False):
    nbits, emin, emax = FORMATS[fmt]
    if subnormal:
        return rng.randrange(1, 2 ** (nbits - 1)), emin
    return rng.randrange(2 ** (nbits - 1), 2 ** nbits), rng.randrange(emin, emax + 1)


def halfway_texts(rng, fmt, count):
    """Texts at, just above and just below the midpoint of two neighbours,
    and the midpoint's digits cut to 17 to 800."""
    out = []
    for i in range(count):
        n, e = random_in_format(rng, fmt, subnormal=(i % 5 == 0))
        if fmt in ("x", "Q") and i % 3:
            e = rng.randrange(-1200, 1200)
        mid = (Fraction(n) + Fraction(1, 2)) * Fraction(2) ** e
        digits, k = exact_decimal(mid)
        out.append(text_of(digits, k))
        z = rng.randrange(0, 40)
        out.append(text_of(digits + "0" * z + "1", k - z - 1))
        if digits[-1] != "0":
            low = digits[:-1] + chr(ord(digits[-1]) - 1) + "9" * rng.randrange(1, 30)
            out.append(text_of(low, k - (len(low) - len(digits))))
        for cut in (17, 18, 20, 40, 100, 300, 800):
            if cut < len(digits):
                out.append(text_of(digits[:cut], k + len(digits) - cut))
    return out


def float_ties_through_double(rng, count):
    """Texts just beside a float midpoint that a double holds exactly: a
    detour through double rounds them twice."""
    out = []
    for _ in range(count):
        n, e = random_in_format(rng, "f")
        mid = (Fraction(n) + Fraction(1, 2)) * Fraction(2) ** e
        digits, k = exact_decimal(mid)
        z = rng.randrange(20, 60)
        out.append(text_of(digits + "0" * z + "1", k - z - 1))
        if digits[-1] != "0":
            out.append(text_of(digits[:-1] + chr(ord(digits[-1]) - 1) + "9" * z, k - z))
    return out


def random_texts(rng, count, emin10, emax10):
    out = []
    for _ in range(count):
        nd = rng.randrange(1, 21)
        digits = str(rng.randrange(10 ** (nd - 1), 10 ** nd))
        e = rng.randrange(emin10 - nd, emax10)
        shape = rng.randrange(4)
        if shape == 0:
            out.append(text_of(digits, e))
        elif shape == 1:
            p = rng.randrange(0, nd + 1)
            s = digits[:p] + "." + digits[p:]
            out.append(("-" if rng.randrange(2) else "") + s + "e%+d" % (e + nd - p))
        elif shape == 2:
            out.append("0." + "0" * rng.randrange(0, 5) + digits + "E%d" % e)
        else:
            out.append(digits + "e" + str(e) + rng.choice(["", "x", "e", "e+", ".", "p3"]))
    return out


def hex_texts(rng, count, fmt):
    nbits, emin, emax = FORMATS[fmt]
    out = []
    for _ in range(count):
        nd = rng.randrange(1, (nbits + 12) // 4 + 2)
        h = "%x" % rng.randrange(1, 16 ** nd)
        p = rng.randrange(emin - 70, emax + nbits + 8)
        cut = rng.randrange(0, len(h) + 1)
        out.append(("-" if rng.randrange(2) else "") + "0x" + h[:cut] + "." + h[cut:] + "p%d" % (p + 4 * (len(h) - cut)))
    return out


def addback_texts(rng, count):
    """Texts whose exact quotient for the x87 format makes the long
    division estimate its last digit one too large and add the divisor
    back: digits * 2^s = (Q + 1) * 5^p - d for a small d, with the shift s
    the conversion itself chooses."""
    out = []
    while len(out) < count:
        p = rng.randrange(40, 400)
        S = 5 ** p
        bS = S.bit_length()
        s = 65 + rng.randrange(0, 3)
        d = rng.randrange(1, 1000)
        if d % 5 == 0:
            continue
        q1 = (d * pow(S, -1, 2 ** s)) % 2 ** s + 2 ** s
        N = q1 * S - d
        D = N >> s
        if N.bit_length() != bS + 65 or D.bit_length() - (N.bit_length() - s) != 0:
            continue
        if bS - D.bit_length() + 65 != s:
            continue
        out.append("%de-%d" % (D, p))
    return out


EDGES = [
    "0", "-0", "1", "-1", "0.1", "1e23", "8e-1", ".5", "5.", "1e", "1e+", "1e-", "e5", ".", "x", "",
    "  -1.5e3xyz", "+", "-", "- 1", "0x", "0x.p1", "0xg", "0x0", "0x1p-2", "0x1.8", "0X1P+3",
    "0x1p99999", "0x1p-99999", "0x1.fffffffffffff8p1023", "0x1.fffffffffffffp1023", "0x1p-1075",
    "0x1.0000000000001p-1075", "0x.8p-1073", "0x1p-1074", "0x0.0000000000001p-1022",
    "0x1.ffffffp127", "0x1.fffffep127", "0x1p-150", "0x1.000001p-150", "0x1p-149",
    "2.2250738585072011e-308", "2.2250738585072012e-308", "2.225073858507201136057409796709131975934819546351645"
    "6484680961416e-308", "9007199254740993", "9007199254740993.0000000000000000001", "9007199254740992.9999",
    "9.82e-06", "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
    "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324",
    "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e308", "1e309",
    "1e-400", "1e400", "1e99999", "1e-99999", "-1e-99999", "1e-4951", "1e-4950", "1e4932", "1e4933",
    "3.4028235e38", "3.4028236e38", "1.1754943e-38", "1.4e-45", "7e-46", "7.1e-46",
    "1" + "0" * 25000 + "e-25000", "0." + "0" * 25000 + "1e25001", "1" + "0" * 400 + "e-400",
    "123456789012345678901234567890", "3.14159265358979323846264338327950288419716939937510582097494459",
    "1.00000000000000011102230246251565404236316680908203125",
    "1.00000000000000011102230246251565404236316680908203124",
    "1.00000000000000011102230246251565404236316680908203126",
    "7.4109846876186982e-323", "6.9533558078350043e-310", "1e-5", "0.000001", "1.0e+300", "17976931348623157" + "0" * 292,
    "inf", "-inf", "INF", "infinity", "-Infinity", "infin", "infinity!", "nan", "-nan", "NaN", "nanx", "na", "in",
]


def million_digit_cases(rng):
    """Texts of a million digits and more, with their values (or an
    interval that decides them) given directly."""
    cases = []
    n, e = random_in_format(rng, "d")
    mid = (Fraction(n) + Fraction(1, 2)) * Fraction(2) ** e
    digits, k = exact_decimal(mid)
    z = 10 ** 6
    # The midpoint, a million zeros, then a 1: just above it.
    cases.append((text_of(digits + "0" * z + "1", k - z - 1), mid + Fraction(1, 10 ** (z + 1 - k))))
    # The midpoint and a million zeros: the tie itself.
    cases.append((text_of(digits + "0" * z, k - z), mid))
    # One followed by a million zeros and e-1000000.
    cases.append(("1" + "0" * z + "e-1000000", Fraction(1)))
    cases.append(("0." + "0" * z + "15e1000000", Fraction(15, 100)))
    return cases


def main():
    build = sys.argv[1]
    rng = random.Random(6105)
    lines, wants = [], []

    def add(line, want):
        lines.append(line)
        wants.append(want)

    texts = list(EDGES)
    texts += random_texts(rng, 3000, -330, 310)
    texts += halfway_texts(rng, "d", 150)
    for fmt in ("f", "x"):
        texts += halfway_texts(rng, fmt, 60)
    texts += float_ties_through_double(rng, 200)
    texts += hex_texts(rng, 400, "d")
    for t in texts:
        for rc in (0, 1, 2, 3):
            add("d %d %s" % (rc, t), want_d(t, rc))
        add("f %d %s" % (rng.randrange(4), t), want_f(t))
        add("x %d %s" % (rng.randrange(4), t), want_x(t))
    for t in texts[:400] + texts[-300:]:
        rc = rng.randrange(4)
        add("w %d %s" % (rc, t), want_d(t, rc))

    # The other formats in every direction, and the brackets.
    other = random_texts(rng, 600, -4960, 4940) + hex_texts(rng, 200, "x") + hex_texts(rng, 200, "Q")
    other += halfway_texts(rng, "Q", 40) + halfway_texts(rng, "dd", 40) + EDGES[:60]
    for t in addback_texts(rng, 60):
        d = rng.randrange(4)
        add("x %d %s" % (rng.randrange(4), t), want_x(t))
        add("r xL %d %s" % (d, t), want_r("r", "xL", t, d))
    for t in other:
        fmt = rng.choice(list(FORMATS))
        d = rng.randrange(4)
        add("r %s %d %s" % (fmt, d, t), want_r("r", fmt, t, d))
        add("p %s %s" % (fmt, t), want_r("p", fmt, t, 1))
        add("I %s %s" % (fmt, t), want_I(fmt, t))

    for t, v in million_digit_cases(rng):
        add("d 0 %s" % t, want_d(t, 0, v))
        add("d 2 %s" % t, want_d(t, 2, v))
        add("x 0 %s" % t, want_x(t, v))
    return driver.run(build, "svc_conv_strtod_ops.exe", lines, wants, runs=("037f", "027f"))


if __name__ == "__main__":
    sys.exit(main())
