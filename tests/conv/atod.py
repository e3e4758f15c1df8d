#!/usr/bin/env python3
"""__legacy_atod against exact arithmetic.

The expected result of each text is its first max-digits significant
digits rounded once, half to even, to the format (subnormals included),
with the caller's decimal limits applied as the routine's rules give them.
Runs under 64-bit and 53-bit precision.
    atod.py BUILD_DIR
"""
import random
import struct
import sys
from fractions import Fraction

import driver

FORMATS = {  # mant_dig: (min_exp, max_exp, bias, max_10_exp, min_10_exp)
    24: (-125, 128, 127, 38, -45),
    53: (-1021, 1024, 1023, 308, -324),
    64: (-16381, 16384, 16383, 4932, -4951),
}
ERANGE, EINVAL = 34, 22
SPACE = " \t\n\v\f\r"


def widen(mant_dig, neg, e, m):
    """The long double (signexp, significand) of a format's encoding."""
    if mant_dig == 64:
        return ((neg << 15) | e, m)
    ebits = 8 if mant_dig == 24 else 11
    bias = (1 << (ebits - 1)) - 1
    frac = m & ((1 << (mant_dig - 1)) - 1)
    if e == (1 << ebits) - 1:
        return ((neg << 15) | 0x7fff, (1 << 63) | (frac << (64 - mant_dig)))
    if e == 0:
        if frac == 0:
            return (neg << 15, 0)
        sh = (mant_dig - 1) - frac.bit_length() + 1      # normalise
        return ((neg << 15) | (1 - bias + 16383 - sh), frac << (64 - mant_dig + sh))
    return ((neg << 15) | (e - bias + 16383), (1 << 63) | (frac << (64 - mant_dig)))


def inf(neg):
    return ((neg << 15) | 0x7fff, 1 << 63)


def round_to_format(v, mant_dig, min_exp, max_exp, bias, neg):
    """(signexp, significand, errno) of the positive fraction v."""
    top = max_exp - min_exp + 1
    e = v.numerator.bit_length() - v.denominator.bit_length()
    while Fraction(2) ** e > v:
        e -= 1
    while Fraction(2) ** (e + 1) <= v:
        e += 1
    if e < min_exp - 1:
        scale, E = Fraction(2) ** (min_exp - mant_dig), 0
    else:
        scale, E = Fraction(2) ** (e - mant_dig + 1), e + bias
    q = v / scale
    n, r = divmod(q.numerator, q.denominator)
    if 2 * r > q.denominator or (2 * r == q.denominator and n & 1):
        n += 1
    if E == 0 and n >> (mant_dig - 1):
        E = 1
    if n >> mant_dig:
        n >>= 1
        E += 1
    if E > top:
        return inf(neg) + (ERANGE,)
    if n == 0:
        return widen(mant_dig, neg, 0, 0) + (ERANGE,)
    return widen(mant_dig, neg, E, n) + (-1,)


def expect(text, fmt, max_digits, lim=None):
    """(signexp, significand, end, errno) by the routine's rules."""
    min_exp, max_exp, bias, max10, min10 = FORMATS[fmt]
    if lim:
        max10, min10 = lim
    i = 0
    while i < len(text) and text[i] in SPACE:
        i += 1
    neg = 0
    if i < len(text) and text[i] in "+-":
        neg = text[i] == "-"
        i += 1
    low = text[i:i + 8].lower()
    if low.startswith("inf"):
        return inf(neg) + (i + (8 if low.startswith("infinity") else 3), -1)
    if low.startswith("nan"):
        end = i + 3
        j = end
        if j < len(text) and text[j] == "(":
            j += 1
            while j < len(text) and (text[j] == "_" or text[j].isascii() and text[j].isalnum()):
                j += 1
            if j < len(text) and text[j] == ")":
                end = j + 1
        return (0x7fff, 0xc000000000000000, end, -1)
    j, exp, point, digits = i, 0, False, False
    while j < len(text):
        c = text[j]
        if c.isdigit() and c.isascii():
            digits = True
            if point:
                exp -= 1
        elif c == "." and not point:
            point = True
        else:
            break
        j += 1
    if not digits:
        return (0, 0, 0, -1)
    run = text[i:j]
    over = under = False
    if j < len(text) and text[j] in "eE":
        k = j + 1
        if k < len(text) and text[k] in "+-":
            k += 1
        if k < len(text) and text[k].isdigit():
            m = k
            while m < len(text) and text[m].isdigit():
                m += 1
            ev = int(text[j + 1:m])
            if ev > 2 ** 31 - 1:
                over = True
            elif ev < -2 ** 31:
                under = True
            else:
                exp += ev
            j = m
    end = j
    run = run.lstrip("0.")
    stripped = run.rstrip("0.")
    exp += run[len(stripped):].count("0")
    run = stripped
    if not run:
        return widen(fmt, neg, 0, 0) + (end, -1)
    n = len(run)
    ds = run.replace(".", "")
    if not over and not under:
        if n + exp - 2 > max10:
            over = True
        elif n + exp < min10:
            under = True
    take = max(1, min(max_digits, len(ds)))
    if not over and not under:
        exp += len(ds) - take
        if take + exp - 1 > max10:
            over = True
        elif take + exp < min10:
            under = True
    if over:
        return inf(neg) + (end, ERANGE)
    if under:
        return widen(fmt, neg, 0, 0) + (end, ERANGE)
    v = Fraction(int(ds[:take])) * Fraction(10) ** exp
    se, m, err = round_to_format(v, fmt, min_exp, max_exp, bias, neg)
    return (se, m, end, err)


def cases(rng):
    out = []   # (text, fmt, max_digits, limits or None, args override or None)
    fixed = ["0.1", "-0.000", "", "x", ".", "-", "+.e5", "1e", "1e+", "1e-x", "NaN(abc)", "nan(abc", "nan()",
             "NAN(_a1)z", "inf", "-Infinity", "infinit", "  \t\n+1.5", "15", "1.5", "0e99999999999",
             "1e99999", "1e999999999999", "1e-999999999999", "1" + "0" * 300, "0." + "0" * 400 + "1",
             "123.456e-2", "1.2.3", "4.9406564584124654e-324", "2.4703282292062328e-324",
             "2.4703282292062327e-324", "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "1.1754943e-38",
             "1.7976931348623157e308", "1.7976931348623159e308", "3.4028235e38", "3.4028236e38",
             "1.40129846e-45", "7.0064923e-46", "7.0064924e-46", "1.1754942e-38",
             "3.64519953188247460253e-4951", "1.82259976594123730126e-4951", "1.18973149535723176502e4932",
             "1.18973149535723176508e4932", "3.36210314311209350626e-4932", "9007199254740993",
             "9007199254740993.0000000001", "0.30000000000000001665", "1e23", "8.5e-323", "1e-400",
             "99999999999999999999999999", "1e4933", "1e-4960", "0x10", "1,5"]
    for t in fixed:
        for fmt in (24, 53, 64):
            out.append((t, fmt, 17 if fmt != 64 else 21, None))
    # Truncation before rounding: a 40-digit text with 17 digits kept.
    for fmt in (24, 53, 64):
        out.append(("0.1000000000000000055511151231257827021181583404541015625", fmt, 17, None))
        out.append(("0.1000000000000000055511151231257827021181583404541015625", fmt, 60, None))
    # The caller's limits (the radix character counted).
    for t, lim in (("1e5", (5, -5)), ("1e6", (5, -5)), ("12.5e4", (5, -5)), ("0.001", (5, -2)),
                   ("0.01", (5, -2)), ("9.9e5", (6, -6))):
        out.append((t, 53, 17, lim))
    # Random texts over each format's range, some of them halfway cases.
    for _ in range(3000):
        fmt = rng.choice([24, 53, 64])
        min_exp, max_exp, bias, max10, min10 = FORMATS[fmt]
        nd = rng.randrange(1, 30)
        digits = "".join(rng.choice("0123456789") for _ in range(nd)).lstrip("0") or "1"
        e = rng.randrange(min10 - 5, max10 + 3)
        pos = rng.randrange(0, len(digits) + 1)
        t = digits[:pos] + "." + digits[pos:] + "e" + str(e - pos) if rng.random() < 0.8 else digits + "e" + str(e)
        out.append((t, fmt, rng.choice([17, 9, 21, 25, 40, 1, 0]), None))
    for _ in range(1500):
        fmt = rng.choice([24, 53, 64])
        min_exp, max_exp, bias, max10, min10 = FORMATS[fmt]
        # The midpoint between two neighbours, exactly, as a decimal text.
        e = rng.randrange(min_exp - fmt, max_exp - fmt)
        m = rng.randrange(1 << (fmt - 1), 1 << fmt) if e >= min_exp - fmt + 1 else rng.randrange(1, 1 << (fmt - 1))
        v = (Fraction(2 * m + 1) * Fraction(2) ** (e - 1))
        t = decimal_text(v)
        if not t or len(t) > 3000:
            continue
        out.append((t, fmt, 3000, None))
        out.append((t, fmt, 17, None))
    # Long texts: a huge max-digits is reduced to what the arrays hold, with
    # digits beyond the 40th that cannot change the result.
    for fmt in (24, 53, 64):
        for e in (0, 30, -30, 300, -300):
            t = "1." + "2" * 40 + "3" * 5000 + "e" + str(e)
            out.append((t, fmt, 1 << 30, "long"))
    # A million digits.
    out.append(("1" + "0" * 1000000 + "e-1000000", 53, 17, None))
    out.append(("0." + "0" * 1000000 + "25e1000000", 53, 17, None))
    return out


def decimal_text(v):
    """The exact decimal expansion of a dyadic fraction."""
    n, d = v.numerator, v.denominator
    k = d.bit_length() - 1
    assert d == 1 << k
    if k > 1200:
        return ""
    digits = str(n * 5 ** k)
    return digits if k == 0 else digits + "e-" + str(k)


def main():
    sys.set_int_max_str_digits(0)
    build = sys.argv[1]
    rng = random.Random(6103)
    cs = cases(rng)
    lines, wants = [], []
    for t, fmt, md, lim in cs:
        min_exp, max_exp, bias, max10, min10 = FORMATS[fmt]
        if isinstance(lim, tuple):
            max10, min10 = lim
        lines.append("atod %s %d %d %d %d %d %d %d" % ((t.encode() or b"\0").hex(), min_exp, max_exp, bias, fmt, md, max10, min10))
        if lim == "long":
            w = expect(t.split("e")[0][:42] + "e" + t.split("e")[1], fmt, 40)
            wants.append((w[0], w[1], len(t), w[3]))
        else:
            wants.append(expect(t, fmt, md, lim if isinstance(lim, tuple) else None))
    # Formats the routine cannot produce: nothing stored, the text's start.
    for args in ((-1021, 1024, 1023, 48), (-1021, 1024, 1000, 53), (-1021, 5000, 1023, 53), (-20000, 16384, 20002, 64),
                 (-125, 129, 127, 24)):
        lines.append("atod %s %d %d %d %d 17 308 -324" % (b"1.5".hex(), *args))
        wants.append("unstored 0 %d" % EINVAL)
    wants = ["atod " + ("%x %x %d %d" % w if isinstance(w, tuple) else w) for w in wants]
    return driver.run(build, "svc_conv_atod_ops.exe", lines, wants, runs=("037f", "027f"))


if __name__ == "__main__":
    sys.exit(main())
