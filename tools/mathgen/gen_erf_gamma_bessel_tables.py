"""Writes the coefficient tables of the special functions:
src/math/erf_tables.h, lgamma_tables.h, bessel_tables.h and tgamma_tables.h.

Every approximation is a weighted minimax fit (minimax.py) of the function
as the algorithm uses it, over the interval its thresholds give (with a
small margin), with its coefficients rounded to the type (one at a time
with the rest fitted again, where that does better).  The reference values come from mpmath.  Each table
is preceded by a comment giving the form and the largest error of the fit
(relative to the function's result unless said otherwise); the rounding
of the evaluation itself is left to the accuracy tests.

The headers are committed, so the build needs neither mpmath nor this
script.  Run from anywhere (it takes some minutes; -j N fits in N
processes): python3 tools/mathgen/gen_erf_gamma_bessel_tables.py [-j N] [NAME...]
with NAME among erf, lgamma, bessel, tgamma.
"""
import functools
import multiprocessing
import os
import struct
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import minimax as mm  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUTDIR = os.path.join(HERE, "..", "..", "src", "math")
DPS = 60
mp.mp.dps = DPS     # before the constants below
HALF = mp.mpf(1) / 2


def hv(word):
    """The double whose high word is word and low word 0."""
    return mp.mpf(struct.unpack(">d", struct.pack(">Q", word << 32))[0])


def fv(bits):
    return mp.mpf(struct.unpack(">f", struct.pack(">I", bits))[0])


def lv(key):
    """The long double of a key (exponent field << 16 | top 16 significand bits)."""
    return mp.mpf(2) ** ((key >> 16) - 16383) * (key & 0xFFFF) / 32768


# ---- The functions fitted (top level, so that worker processes can call them) --

def lgam(x):
    return mp.loggamma(x)


def erf_small(z):
    """erf(x)/x - 1, z = x^2."""
    if z == 0:
        return 2 / mp.sqrt(mp.pi) - 1
    x = mp.sqrt(z)
    return mp.erf(x) / x - 1


def erf_small_w(z, f):
    return 1 / (1 + f)


ERX = mp.mpf("0.845062911510467529297")


def erf_mid(s):
    return mp.erf(1 + s) - ERX


def erf_mid_w(s, f):
    return 1 / mp.erfc(1 + s)


def erfc_tail(s):
    """log(x erfc x) + x^2 + 0.5625, s = 1/x^2."""
    x = 1 / mp.sqrt(s)
    return mp.log(x * mp.erfc(x)) + x * x + mp.mpf("0.5625")


def unit_w(x, f):
    return mp.mpf(1)


def lg_case0(sign, y):
    """(lnG(2 - y) + sign y/2)/y."""
    if y == 0:
        return -mp.digamma(2) + sign * HALF
    return (lgam(2 - y) + sign * y / 2) / y


def lg_case0_w(y, f):
    return abs(y / lgam(2 - y)) if y != 0 else mp.mpf(1) / abs(mp.digamma(2))


def lg_case1_d(tc, y):
    """(lnG(tc + y) - lnG(tc))/y^2 (0 at y = 0, where its weight is 0)."""
    if y == 0:
        return mp.mpf(0)
    return (lgam(tc + y) - lgam(tc)) / (y * y)


def lg_case1_d_w(tc, y, f):
    return y * y / abs(lgam(tc + y))


def lg_case1_l(tc, y):
    """(lnG(tc + y) - lnG(tc))/y."""
    if y == 0:
        return mp.digamma(tc)
    return (lgam(tc + y) - lgam(tc)) / y


def lg_case1_l_w(tc, y, f):
    return abs(y / lgam(tc + y))


def lg_case2(y):
    """(lnG(1 + y) + y/2)/y."""
    if y == 0:
        return -mp.euler + HALF
    return (lgam(1 + y) + y / 2) / y


def lg_case2_w(y, f):
    return abs(y / lgam(1 + y)) if y != 0 else 1 / mp.euler


def lg_case3_d(y):
    """(lnG(2 + y) - y/2)/y."""
    if y == 0:
        return mp.digamma(2) - HALF
    return (lgam(2 + y) - y / 2) / y


def lg_case3_d_w(y, f):
    return abs(y / lgam(2 + y)) if y != 0 else 1 / abs(mp.digamma(2))


def lg_case3_l(y):
    """lnG(2 + y) - y/2."""
    return lgam(2 + y) - y / 2


def lg_case3_l_w(y, f):
    return 1 / abs(lgam(2 + y)) if y != 0 else mp.mpf(0)


W0 = mp.log(2 * mp.pi) / 2 - HALF


def stirling_d(z):
    """lnG(x) - (x - 1/2)(ln x - 1), z = 1/x."""
    x = 1 / z
    return lgam(x) - (x - HALF) * (mp.log(x) - 1)


def stirling_d_w(z, f):
    return 1 / lgam(1 / z)


def stirling_l(w0, z):
    """(lnG(x) - (x - 1/2)(ln x - 1) - w0)/z, z = 1/x."""
    x = 1 / z
    return (lgam(x) - (x - HALF) * (mp.log(x) - 1) - w0) / z


def stirling_l_w(z, f):
    return z / lgam(1 / z)


TPI = 2 / mp.pi


def j0_small(z):
    """(J0(x) - 1 + z/4)/z, z = x^2."""
    if z == 0:
        return mp.mpf(0)
    return (mp.besselj(0, mp.sqrt(z)) - 1 + z / 4) / z


def j0_small_w(z, f):
    return z / mp.besselj(0, mp.sqrt(z))


def y0_small(z):
    """Y0(x) - (2/pi) J0(x) ln x."""
    if z == 0:
        return TPI * (mp.euler - mp.log(2))
    x = mp.sqrt(z)
    return mp.bessely(0, x) - TPI * mp.besselj(0, x) * mp.log(x)


def y0_small_w(z, f):
    """Relative to the sum of the magnitudes of the two terms (Y0 itself
    has a zero at 0.89)."""
    if z == 0:
        return 1 / abs(f)
    return 1 / (abs(f) + abs(mp.bessely(0, mp.sqrt(z)) - f))


def j1_small(z):
    """J1(x)/x - 1/2."""
    if z == 0:
        return mp.mpf(0)
    x = mp.sqrt(z)
    return mp.besselj(1, x) / x - HALF


def j1_small_w(z, f):
    return 1 / (f + HALF)


def y1_small(z):
    """(Y1(x) - (2/pi)(J1(x) ln x - 1/x))/x."""
    x = mp.sqrt(z)
    return (mp.bessely(1, x) - TPI * (mp.besselj(1, x) * mp.log(x) - 1 / x)) / x


def y1_small_w(z, f):
    x = mp.sqrt(z)
    return x / abs(mp.bessely(1, x))


def _asym(nu, x, which):
    """The asymptotic series of the amplitudes P and Q (large x)."""
    mu = 4 * nu * nu
    a = mp.mpf(1)
    p = q = mp.mpf(0)
    for k in range(80):
        if k > 0:
            a = a * (mu - (2 * k - 1) ** 2) / (k * 8)
        t = a / x ** k
        if k % 2 == 0:
            p += (-1) ** (k // 2) * t
        else:
            q += (-1) ** (k // 2) * t
        if abs(t) < mp.mpf(10) ** (-DPS - 5):
            break
    return p if which == "p" else q


def amplitude(nu, which, x):
    """P or Q of order nu: J = sqrt(2/(pi x)) (P cos t - Q sin t),
    Y = sqrt(2/(pi x)) (P sin t + Q cos t), t = x - (2 nu + 1) pi/4."""
    if x > 10 ** 5:
        return _asym(nu, x, which)
    j, y = mp.besselj(nu, x), mp.bessely(nu, x)
    t = x - (2 * nu + 1) * mp.pi / 4
    c, s = mp.cos(t), mp.sin(t)
    f = mp.sqrt(mp.pi * x / 2)
    return f * (j * c + y * s) if which == "p" else f * (y * c - j * s)


def amp_target(nu, which, z):
    """As the algorithms use them: P - 1, and x Q - c (c = -1/8, 3/8)."""
    if z == 0:
        return mp.mpf(0)
    x = 1 / mp.sqrt(z)
    v = amplitude(nu, which, x)
    if which == "p":
        return v - 1
    return v * x - (mp.mpf(-1) / 8 if nu == 0 else mp.mpf(3) / 8)


def amp_w(nu, which, z, f):
    c = 1 if which == "p" else (mp.mpf(-1) / 8 if nu == 0 else mp.mpf(3) / 8)
    return 1 / abs(f + c)


X0 = None  # the minimum of Gamma, minus 1 (set in main)


def tg_large(z):
    """x (lnG(x) - (x - 1/2)(ln x - 1) - (ln sqrt(2 pi) - 1/2)), z = 1/x^2."""
    x = 1 / mp.sqrt(z)
    return x * (lgam(x) - (x - HALF) * (mp.log(x) - 1) - W0)


def tg_large_w(z, f):
    return mp.sqrt(z)


def tg_ratfun(x0, a0, z):
    """(G(x0 + 1 + z) - a0)/z^2."""
    if z == 0:
        return mp.diff(lambda t: mp.gamma(x0 + 1 + t), 0, 2) / 2
    return (mp.gamma(x0 + 1 + z) - a0) / (z * z)


def tg_ratfun_w(x0, z, f):
    return z * z / mp.gamma(x0 + 1 + z)


# ---- Running the fits ------------------------------------------------------------

def magnitude(fitobj):
    return max(abs(c) for c in list(fitobj.numerator().values()) + list(fitobj.denominator().values()))


def run_fit(job):
    """job: (key, f, a, b, num, den, fixnum, fixden, weight, round_to, npts)."""
    mp.mp.dps = DPS
    key, f, a, b, num, den, fixnum, fixden, weight, typ, npts = job
    exact = mm.fit(f, a, b, num, den, fixnum=fixnum, fixden=fixden, weight=weight, npts=npts)
    best = mm.rounded(exact, typ)
    err = mm.max_error(best, f, a, b, weight=weight, n=4000)
    # Rounding one coefficient at a time and fitting the others again gains
    # where a coefficient's rounding dominates; it is kept only where it
    # does better without coefficients much larger than the plain ones
    # (which would cancel when evaluated).
    greedy = mm.fit(f, a, b, num, den, fixnum=fixnum, fixden=fixden, weight=weight, round_to=typ, npts=npts)
    gerr = mm.max_error(greedy, f, a, b, weight=weight, n=4000)
    if gerr < err and magnitude(greedy) <= 4 * magnitude(best):
        best, err = greedy, gerr
    return key, best.numerator(), best.denominator(), err


def job(key, f, a, b, num, den=(), typ="d", fixnum=None, fixden=None, weight=None, npts=1200):
    return (key, f, mp.mpf(a), mp.mpf(b), list(num), list(den), fixnum, fixden, weight, typ, npts)


MARGIN = mp.mpf("0.002")


def erf_jobs():
    out = []
    s_hi = 1 / mp.mpf("1.25") ** 2
    s_mid_d = 1 / min(hv(0x4006DB6D), fv(0x4036DB6D)) ** 2
    s_mid_d2 = 1 / max(hv(0x4006DB6E), fv(0x4036DB6E)) ** 2
    for typ in ("d", "f"):
        out.append(job(("erf", "pp", typ), erf_small, 0, mp.mpf("0.84375") ** 2 * (1 + MARGIN), range(5),
                       range(1, 6), typ, weight=erf_small_w))
        out.append(job(("erf", "pa", typ), erf_mid, mp.mpf("-0.15625") - MARGIN, mp.mpf("0.25") + MARGIN,
                       range(7), range(1, 7), typ, weight=erf_mid_w))
        out.append(job(("erf", "ra", typ), erfc_tail, s_mid_d2 * (1 - MARGIN), s_hi * (1 + MARGIN), range(8),
                       range(1, 9), typ, weight=unit_w))
        out.append(job(("erf", "rb", typ), erfc_tail, 1 / mp.mpf(28) ** 2 * (1 - MARGIN), s_mid_d * (1 + MARGIN),
                       range(7), range(1, 8), typ, weight=unit_w))
    out.append(job(("erf", "pp", "l"), erf_small, 0, mp.mpf("0.84375") ** 2 * (1 + MARGIN), range(6),
                   range(1, 7), "l", weight=erf_small_w))
    out.append(job(("erf", "pa", "l"), erf_mid, mp.mpf("-0.15625") - MARGIN, mp.mpf("0.25") + MARGIN,
                   range(9), range(1, 8), "l", weight=erf_mid_w))
    lmid = lv(0x4000B6DB)
    out.append(job(("erf", "ra", "l"), erfc_tail, 1 / (lmid * (1 + MARGIN)) ** 2, s_hi * (1 + MARGIN), range(10),
                   range(1, 10), "l", weight=unit_w))
    out.append(job(("erf", "rb", "l"), erfc_tail, 1 / (lv(0x4005D580) * (1 + MARGIN)) ** 2,
                   1 / (lmid * (1 - MARGIN)) ** 2, range(9), range(1, 9), "l", weight=unit_w, npts=1500))
    return out


def lgamma_bounds():
    """The intervals of y of the cases (double and float thresholds
    together, then long double), each widened by the margin."""
    tc = mp.findroot(mp.digamma, mp.mpf("1.4616"))
    tcd = mm.rnd(tc, 53)
    tcl = mm.rnd(tc, 64)
    d = {}
    lo1, hi1 = [min(hv(0x3FF3B4C4), fv(0x3F9DA620)), max(hv(0x3FFBB4C3), fv(0x3FDDA618))]
    lo1b, hi1b = [min(hv(0x3FCDA661), fv(0x3E6D3308)), max(hv(0x3FE76944), fv(0x3F3B4A20))]
    y0max = max(2 - min(hv(0x3FFBB4C3), fv(0x3FDDA618)), 1 - min(hv(0x3FE76944), fv(0x3F3B4A20)))
    d["d0"] = (0, y0max + MARGIN)
    d["d1"] = (min(lo1 - tcd, lo1b - (tcd - 1)) - MARGIN, max(hi1 - tcd, hi1b - (tcd - 1)) + MARGIN)
    d["d2"] = (mp.mpf("-0.1") - MARGIN, max(hv(0x3FF3B4C4) - 1, hv(0x3FCDA661), fv(0x3F9DA620) - 1) + MARGIN)
    y0maxl = max(2 - lv(0x3FFFDDA6), 1 - lv(0x3FFEBB4A))
    d["l0"] = (0, y0maxl + MARGIN)
    d["l1"] = (min(lv(0x3FFF9DA6) - tcl, lv(0x3FFCED33) - (tcl - 1)) - MARGIN,
               max(lv(0x3FFFDDA6) - tcl, lv(0x3FFEBB4A) - (tcl - 1)) + MARGIN)
    d["l2"] = (lv(0x3FFEE666) - 1 - MARGIN, max(lv(0x3FFF9DA6) - 1, lv(0x3FFCED33)) + MARGIN)
    return tcd, tcl, d


def lgamma_jobs():
    tcd, tcl, b = lgamma_bounds()
    out = []
    tiny = mp.mpf(2) ** -60
    for typ in ("d", "f"):
        out.append(job(("lg", "a", typ), functools.partial(lg_case0, 1), *b["d0"], range(12), (), typ,
                       weight=lg_case0_w))
        out.append(job(("lg", "t", typ), functools.partial(lg_case1_d, tcd), *b["d1"], range(15), (), typ,
                       weight=functools.partial(lg_case1_d_w, tcd)))
        out.append(job(("lg", "u", typ), lg_case2, *b["d2"], range(6), range(1, 6), typ, weight=lg_case2_w))
        out.append(job(("lg", "s", typ), lg_case3_d, 0, 1 + MARGIN, range(7), range(1, 7), typ,
                       weight=lg_case3_d_w))
        out.append(job(("lg", "w", typ), stirling_d, tiny, mp.mpf(1) / 8 * (1 + MARGIN), [0, 1, 3, 5, 7, 9, 11], (),
                       typ, weight=stirling_d_w))
    out.append(job(("lg", "p0", "l"), functools.partial(lg_case0, 1), *b["l0"], range(6), range(5), "l",
                   fixden={5: 1}, weight=lg_case0_w))
    out.append(job(("lg", "p1", "l"), functools.partial(lg_case1_l, tcl), *b["l1"], range(7), range(6), "l",
                   fixden={6: 1}, weight=functools.partial(lg_case1_l_w, tcl)))
    out.append(job(("lg", "p2", "l"), lg_case2, *b["l2"], range(7), range(6), "l", fixden={6: 1},
                   weight=lg_case2_w))
    out.append(job(("lg", "p3", "l"), lg_case3_l, 0, 1 + MARGIN, range(1, 8), range(7), "l", fixden={7: 1},
                   weight=lg_case3_l_w))
    w0l = mm.rnd(W0, 64)
    out.append(job(("lg", "w", "l"), functools.partial(stirling_l, w0l), tiny, mp.mpf(1) / 8 * (1 + MARGIN),
                   [0, 2, 4, 6, 8, 10, 12], (), "l", weight=stirling_l_w))
    return out


# The intervals of x of the amplitude functions' coefficient sets (set 0
# for x >= 8, then downward), by the thresholds of each type.
AMP_BOUNDS = {
    "d": [mp.inf, mp.mpf(8), hv(0x4012E88B), hv(0x4006DB6D), mp.mpf(2)],
    "f": [mp.inf, mp.mpf(8), fv(0x40F71C58), fv(0x4036DB68), mp.mpf(2)],
    "l": [mp.inf, mp.mpf(8), lv(0x40019173), lv(0x4000B6DA), mp.mpf(2)],
}


def bessel_jobs():
    out = []
    zmax = 4 * (1 + MARGIN)
    out.append(job(("j", "j0", "d"), j0_small, 0, zmax, range(1, 5), range(1, 5), "d", weight=j0_small_w))
    out.append(job(("j", "y0", "d"), y0_small, 0, zmax, range(7), range(1, 5), "d", weight=y0_small_w))
    out.append(job(("j", "j1", "d"), j1_small, 0, zmax, range(1, 5), range(1, 6), "d", weight=j1_small_w))
    out.append(job(("j", "y1", "d"), y1_small, mp.mpf(10) ** -6, zmax, range(5), range(1, 6), "d",
                   weight=y1_small_w))
    out.append(job(("j", "j0", "f"), j0_small, 0, zmax, range(1, 5), range(1, 5), "f", weight=j0_small_w))
    out.append(job(("j", "y0", "f"), y0_small, 0, zmax, range(7), range(1, 5), "f", weight=y0_small_w))
    out.append(job(("j", "j1", "f"), j1_small, 0, zmax, range(1, 5), range(1, 6), "f", weight=j1_small_w))
    out.append(job(("j", "y1", "f"), y1_small, mp.mpf(10) ** -6, zmax, range(5), range(1, 6), "f",
                   weight=y1_small_w))
    out.append(job(("j", "j0", "l"), j0_small, 0, zmax, range(1, 6), range(4), "l", fixden={4: 1},
                   weight=j0_small_w))
    out.append(job(("j", "y0", "l"), y0_small, 0, zmax, range(6), range(5), "l", fixden={5: 1},
                   weight=y0_small_w))
    out.append(job(("j", "j1", "l"), j1_small, 0, zmax, range(1, 6), range(4), "l", fixden={4: 1},
                   weight=j1_small_w))
    out.append(job(("j", "y1", "l"), y1_small, mp.mpf(10) ** -6, zmax, range(6), range(5), "l", fixden={5: 1},
                   weight=y1_small_w))
    for typ in ("d", "f", "l"):
        bounds = AMP_BOUNDS[typ]
        for nu in (0, 1):
            for which in ("p", "q"):
                for k in range(4):
                    hi_x, lo_x = bounds[k], bounds[k + 1]
                    za = 0 if hi_x == mp.inf else 1 / (hi_x * (1 + MARGIN)) ** 2
                    zb = 1 / (lo_x * (1 - MARGIN)) ** 2
                    if typ == "l":
                        num = range(1 if k == 0 else 0, 8) if which == "p" else range(1, 9)
                        den = range(1, 8) if which == "p" else range(1, 9)
                    else:
                        num = range(1 if k == 0 else 0, 6)
                        den = range(1, 6) if which == "p" else range(1, 7)
                    out.append(job(("amp", "%s%d" % (which, nu), typ, k), functools.partial(amp_target, nu, which),
                                   za, zb, num, den, typ, weight=functools.partial(amp_w, nu, which), npts=900))
    return out


def tgamma_jobs(x0, a0):
    out = [job(("tg", "large"), tg_large, mp.mpf(10) ** -30, mp.mpf(1) / 36 * (1 + MARGIN), range(8), (), "d",
               weight=tg_large_w)]
    L = mp.mpf("-0.3955078125")
    out.append(job(("tg", "rat"), functools.partial(tg_ratfun, x0, a0), L - MARGIN, 1 + L + MARGIN, range(5),
                   range(1, 9), "d", fixden={0: mp.mpf("1.4501953125")}, weight=functools.partial(tg_ratfun_w, x0)))
    return out


# ---- Writing the headers -----------------------------------------------------------

TYPE = {"f": "float", "d": "double", "l": "long double"}
SUFFIX = {"f": "F", "d": "", "l": "L"}


def err_str(e):
    return mp.nstr(e, 3) + " (2^%s)" % mp.nstr(mp.log(e, 2), 4) if e > 0 else "0"


def coeff_list(d, powers):
    return [d.get(k, mp.mpf(0)) for k in powers]


def array(w, name, typ, values, per_line=3):
    w("inline constexpr %s %s[%d] = {" % (TYPE[typ], name, len(values)))
    lits = [mm.lit(v, typ) for v in values]
    for i in range(0, len(lits), per_line):
        w("    " + ", ".join(lits[i:i + per_line]) + ",")
    w("};")


def header(path, intro, body):
    lines = ["// Generated by tools/mathgen/gen_erf_gamma_bessel_tables.py: do not edit.", "//"]
    lines += ["// " + s if s else "//" for s in intro]
    lines += ["#pragma once", "", "namespace math::coeffs {", ""] + body + ["}  // namespace math::coeffs"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_erf(res):
    L = []
    w = L.append
    for typ in ("d", "f", "l"):
        s = SUFFIX[typ]
        nu, de, e = res[("erf", "pp", typ)]
        np_, nq = (5, 5) if typ != "l" else (6, 6)
        w("// |x| < 0.84375: erf x = x + x P(x^2)/Q(x^2), P = Pp[0] + Pp[1] z + ..., Q = 1 + Qq[0] z + ...")
        w("// (%s)" % err_str(e))
        array(w, "kErfPp" + s, typ, coeff_list(nu, range(np_)))
        array(w, "kErfQq" + s, typ, coeff_list(de, range(1, nq + 1)))
        nu, de, e = res[("erf", "pa", typ)]
        np_, nq = (7, 6) if typ != "l" else (9, 7)
        w("// 0.84375 <= |x| < 1.25, s = |x| - 1: erf(1 + s) - erx = Pa(s)/(1 + s Qa(s)) (%s, relative to erfc)"
          % err_str(e))
        array(w, "kErfPa" + s, typ, coeff_list(nu, range(np_)))
        array(w, "kErfQa" + s, typ, coeff_list(de, range(1, nq + 1)))
        for part, lo, (np_, nq), (npl, nql) in (("ra", "1.25 <= |x| < 1/0.35", (8, 8), (10, 9)),
                                                ("rb", "|x| >= 1/0.35", (7, 7), (9, 8))):
            nu, de, e = res[("erf", part, typ)]
            if typ == "l":
                np_, nq = npl, nql
            R = "R" + part[1]
            S = "S" + part[1]
            w("// %s, s = 1/x^2: log(x erfc x) + x^2 + 0.5625 = %s(s)/(1 + s %s(s)) (absolute %s)"
              % (lo, R, S, err_str(e)))
            array(w, "kErf%s%s" % (R, s), typ, coeff_list(nu, range(np_)))
            array(w, "kErf%s%s" % (S, s), typ, coeff_list(de, range(1, nq + 1)))
        w("")
    efx = 2 / mp.sqrt(mp.pi) - 1
    w("// erf(1) to 24 bits (1 - erx is exact in every type), and 2/sqrt(pi) - 1 (8 times it).")
    for typ in ("d", "f", "l"):
        w("inline constexpr %s kErx%s = %s, kEfx%s = %s, kEfx8%s = %s;" % (
            TYPE[typ], SUFFIX[typ], mm.lit(ERX, typ), SUFFIX[typ], mm.lit(efx, typ), SUFFIX[typ],
            mm.lit(8 * efx, typ)))
    w("")
    header(os.path.join(OUTDIR, "erf_tables.h"),
           ["The rational approximations of the error functions (erf.cpp), float and",
            "double in the published shapes, long double in larger ones."], L)


def write_lgamma(res, tcd, tcl):
    L = []
    w = L.append
    for typ in ("d", "f"):
        s = SUFFIX[typ]
        nu, de, e = res[("lg", "a", typ)]
        w("// Case 0 (y = 2 - x or 1 - x): lnG(2 - y) + y/2 = y (A[0] + A[1] y + ... + A[11] y^11) (%s)"
          % err_str(e))
        array(w, "kLgA" + s, typ, coeff_list(nu, range(12)))
        nu, de, e = res[("lg", "t", typ)]
        w("// Case 1 (y = x - tc): lnG(tc + y) - lnG(tc) = y^2 (T[0] + T[1] y + ... + T[14] y^14) (%s)"
          % err_str(e))
        array(w, "kLgT" + s, typ, coeff_list(nu, range(15)))
        nu, de, e = res[("lg", "u", typ)]
        w("// Case 2 (y = x or x - 1): lnG(1 + y) + y/2 = y U(y)/(1 + y V(y)) (%s)" % err_str(e))
        array(w, "kLgU" + s, typ, coeff_list(nu, range(6)))
        array(w, "kLgV" + s, typ, coeff_list(de, range(1, 6)))
        nu, de, e = res[("lg", "s", typ)]
        w("// 2 <= x < 8, y = x - (int)x: lnG(2 + y) - y/2 = y S(y)/(1 + y R(y)) (%s)" % err_str(e))
        array(w, "kLgS" + s, typ, coeff_list(nu, range(7)))
        array(w, "kLgR" + s, typ, coeff_list(de, range(1, 7)))
        nu, de, e = res[("lg", "w", typ)]
        w("// x >= 8, z = 1/x: lnG(x) - (x - 1/2)(ln x - 1) = W[0] + z (W[1] + z^2 (W[2] + ... + z^2 W[6])) (%s)"
          % err_str(e))
        array(w, "kLgW" + s, typ, coeff_list(nu, [0, 1, 3, 5, 7, 9, 11]))
        w("")
    lgtcd = mp.loggamma(tcd)
    w("// tc, the double nearest the minimum of Gamma; lnG(tc) = tf - tt (tf rounded).")
    for typ in ("d", "f"):
        tf = mm.rnd(lgtcd, 53 if typ == "d" else 24)
        w("inline constexpr %s kLgTc%s = %s, kLgTf%s = %s, kLgTt%s = %s;" % (
            TYPE[typ], SUFFIX[typ], mm.lit(tcd, typ), SUFFIX[typ], mm.lit(tf, typ), SUFFIX[typ],
            mm.lit(tf - lgtcd, typ)))
    w("")
    typ = "l"
    nu, de, e = res[("lg", "p0", typ)]
    w("// Case 0: lnG(2 - y) + y/2 = y P0(y)/Q0(y), Q0 monic (the leading 1 not stored) (%s)" % err_str(e))
    array(w, "kLgP0L", typ, coeff_list(nu, range(6)))
    array(w, "kLgQ0L", typ, coeff_list(de, range(5)))
    nu, de, e = res[("lg", "p1", typ)]
    w("// Case 1 (y = x - tc): lnG(tc + y) - lnG(tc) = y P1(y)/Q1(y), Q1 monic (%s)" % err_str(e))
    array(w, "kLgP1L", typ, coeff_list(nu, range(7)))
    array(w, "kLgQ1L", typ, coeff_list(de, range(6)))
    nu, de, e = res[("lg", "p2", typ)]
    w("// Case 2: lnG(1 + y) + y/2 = y P2(y)/Q2(y), Q2 monic (%s)" % err_str(e))
    array(w, "kLgP2L", typ, coeff_list(nu, range(7)))
    array(w, "kLgQ2L", typ, coeff_list(de, range(6)))
    nu, de, e = res[("lg", "p3", typ)]
    w("// 2 <= x < 8: lnG(2 + y) - y/2 = y P3(y)/Q3(y), Q3 monic (%s)" % err_str(e))
    array(w, "kLgP3L", typ, coeff_list(nu, range(1, 8)))
    array(w, "kLgQ3L", typ, coeff_list(de, range(7)))
    nu, de, e = res[("lg", "w", typ)]
    w0l = mm.rnd(W0, 64)
    w("// x >= 8, z = 1/x: lnG(x) - (x - 1/2)(ln x - 1) = W0 + z (W[0] + W[1] z^2 + ... + W[6] z^12) (%s)"
      % err_str(e))
    array(w, "kLgWL", typ, coeff_list(nu, [0, 2, 4, 6, 8, 10, 12]))
    lgtcl = mp.loggamma(tcl)
    hi = mm.rnd(lgtcl, 64)
    w("// ln sqrt(2 pi) - 1/2; tc (the long double nearest the minimum) and lnG(tc) as head and tail.")
    w("inline constexpr long double kLgW0L = %s;" % mm.lit(w0l, "l"))
    w("inline constexpr long double kLgTcL = %s, kLgTfL = %s, kLgTtL = %s;" % (
        mm.lit(tcl, "l"), mm.lit(hi, "l"), mm.lit(lgtcl - hi, "l")))
    w("")
    header(os.path.join(OUTDIR, "lgamma_tables.h"),
           ["The approximations of log-gamma (lgamma.cpp): float and double in the",
            "published shapes, long double in its own rational ones."], L)


def write_bessel(res):
    L = []
    w = L.append
    for typ in ("d", "f", "l"):
        s = SUFFIX[typ]
        mon = typ == "l"
        nu, de, e = res[("j", "j0", typ)]
        nj = 6 if mon else 5
        w("// |x| < 2, z = x^2: J0(x) = 1 - z/4 + z R(z)/S(z), R = z (R[0] + R[1] z + ...), %s (%s)"
          % ("S monic" if mon else "S = 1 + z (S[0] + ...)", err_str(e)))
        array(w, "kJ0R" + s, typ, coeff_list(nu, range(1, nj)))
        array(w, "kJ0S" + s, typ, coeff_list(de, range(4) if mon else range(1, 5)))
        nu, de, e = res[("j", "y0", typ)]
        w("// |x| < 2: Y0(x) = U(z)/V(z) + (2/pi) J0(x) ln x, %s (relative to |U/V| + |(2/pi) J0 ln x|: %s)"
          % ("V monic" if mon else "V = 1 + z (V[0] + ...)", err_str(e)))
        array(w, "kY0U" + s, typ, coeff_list(nu, range(6) if mon else range(7)))
        array(w, "kY0V" + s, typ, coeff_list(de, range(5) if mon else range(1, 5)))
        nu, de, e = res[("j", "j1", typ)]
        w("// |x| < 2: J1(x) = x/2 + x R(z)/S(z), R = z (R[0] + R[1] z + ...), %s (%s)"
          % ("S monic" if mon else "S = 1 + z (S[0] + ...)", err_str(e)))
        array(w, "kJ1R" + s, typ, coeff_list(nu, range(1, 6) if mon else range(1, 5)))
        array(w, "kJ1S" + s, typ, coeff_list(de, range(4) if mon else range(1, 6)))
        nu, de, e = res[("j", "y1", typ)]
        w("// |x| < 2: Y1(x) = x U(z)/V(z) + (2/pi)(J1(x) ln x - 1/x), %s (%s)"
          % ("V monic" if mon else "V = 1 + z (V[0] + ...)", err_str(e)))
        array(w, "kY1U" + s, typ, coeff_list(nu, range(6) if mon else range(5)))
        array(w, "kY1V" + s, typ, coeff_list(de, range(5) if mon else range(1, 6)))
        w("")
        b = AMP_BOUNDS[typ]
        w("// The amplitudes for |x| >= 2, z = 1/x^2, in four sets: x >= 8, x >= %s, x >= %s, x >= 2:"
          % (mp.nstr(b[2], 6), mp.nstr(b[3], 6)))
        if mon:
            w("// P = 1 + R(z)/S(z), x Q = c + z R(z)/S(z) (c = -1/8 for order 0, 3/8 for order 1),")
        else:
            w("// P = 1 + R(z)/S(z), x Q = c + R(z)/S(z) (c = -1/8 for order 0, 3/8 for order 1),")
        w("// R = R[0] + R[1] z + ..., S = 1 + z (S[0] + S[1] z + ...).")
        for nu_ in (0, 1):
            for which in ("p", "q"):
                name = {"p": "kP", "q": "kQ"}[which] + ("zero" if nu_ == 0 else "one")
                errs = [res[("amp", "%s%d" % (which, nu_), typ, k)][2] for k in range(4)]
                w("// %s: errors %s" % (name[1:], ", ".join(err_str(x) for x in errs)))
                if typ == "l":
                    nr, ns, r0 = (8, 7, 0) if which == "p" else (8, 8, 1)
                else:
                    nr, ns, r0 = (6, 5, 0) if which == "p" else (6, 6, 0)
                w("inline constexpr %s %sR%s[4][%d] = {" % (TYPE[typ], name, s, nr))
                for k in range(4):
                    nu2 = res[("amp", "%s%d" % (which, nu_), typ, k)][0]
                    lits = [mm.lit(v, typ) for v in coeff_list(nu2, range(r0, r0 + nr))]
                    w("    {" + ", ".join(lits) + "},")
                w("};")
                w("inline constexpr %s %sS%s[4][%d] = {" % (TYPE[typ], name, s, ns))
                for k in range(4):
                    de2 = res[("amp", "%s%d" % (which, nu_), typ, k)][1]
                    lits = [mm.lit(v, typ) for v in coeff_list(de2, range(1, ns + 1))]
                    w("    {" + ", ".join(lits) + "},")
                w("};")
        w("")
    for typ in ("d", "f", "l"):
        w("inline constexpr %s kInvSqrtPi%s = %s, kTwoOverPi%s = %s, kY0Tiny%s = %s;" % (
            TYPE[typ], SUFFIX[typ], mm.lit(1 / mp.sqrt(mp.pi), typ), SUFFIX[typ], mm.lit(TPI, typ), SUFFIX[typ],
            mm.lit(TPI * (mp.euler - mp.log(2)), typ)))
    w("")
    header(os.path.join(OUTDIR, "bessel_tables.h"),
           ["The approximations of the Bessel functions (bessel.cpp): below 2 in x^2,",
            "above 2 the amplitudes P and Q in 1/x^2 over the intervals that each",
            "type's thresholds give."], L)


def write_tgamma(res, x0, a0):
    L = []
    w = L.append
    nu, de, e = res[("tg", "large")]
    w("// x >= 6, z = 1/x^2: lnG(x) = (x - 1/2)(ln x - 1) + (ln sqrt(2 pi) - 1/2) + P(z)/x,")
    w("// P = P[0] + P[1] z + ... + P[7] z^7 (absolute error of lnG %s)" % err_str(e))
    array(w, "kTgLarge", "d", coeff_list(nu, range(8)))
    nu, de, e = res[("tg", "rat")]
    w("// G(x0 + 1 + z) = a0 + z^2 P(z)/Q(z), -0.3955 <= z <= 0.6045, Q = 1.4501953125 + Q[0] z + ... (%s)"
      % err_str(e))
    array(w, "kTgRatP", "d", coeff_list(nu, range(5)))
    array(w, "kTgRatQ", "d", coeff_list(de, range(1, 9)))
    w("inline constexpr double kTgRatQ0 = 0x1.7340000000000p+0;")
    w("// x0, the minimum of Gamma minus 1 (head and tail), and a0 = G(x0 + 1) (head truncated to 26 bits).")
    x0h = mm.rnd(x0, 53)
    w("inline constexpr double kTgX0 = %s, kTgX0Lo = %s;" % (mm.lit(x0h, "d"), mm.lit(x0 - x0h, "d")))
    a0h = mm.trunc(a0, 26)
    w("inline constexpr double kTgA0Hi = %s, kTgA0Lo = %s;" % (mm.lit(a0h, "d"), mm.lit(a0 - a0h, "d")))
    lh = mm.trunc(W0, 26)
    w("// ln sqrt(2 pi) - 1/2 as a head of 26 bits and a tail.")
    w("inline constexpr double kTgLns2piHi = %s, kTgLns2piLo = %s;" % (mm.lit(lh, "d"), mm.lit(W0 - lh, "d")))
    w("")
    w("// log(1 + f/F) = u + u^3 (A[0] + A[1] u^2 + A[2] u^4 + A[3] u^6), u = 2f/(2F + f), |u| <= 1/256:")
    w("// the series of 2 atanh(u/2), whose next term is below 2^-93 of u.")
    array(w, "kLogDA", "d", [mp.mpf(1) / 12, mp.mpf(1) / 80, mp.mpf(1) / 448, mp.mpf(1) / 2304], 4)
    w("// ln(1 + j/128), j = 0..128, as heads (multiples of 2^-42, so that m ln 2 + ln(1 + j/128)")
    w("// is exact in a double for every exponent m of a double) and tails.")
    heads, tails = [], []
    for j in range(129):
        v = mp.log(1 + mp.mpf(j) / 128)
        h = mp.nint(v * mp.mpf(2) ** 42) / mp.mpf(2) ** 42
        heads.append(h)
        tails.append(v - h)
    array(w, "kLogFHead", "d", heads)
    array(w, "kLogFTail", "d", tails)
    w("")
    header(os.path.join(OUTDIR, "tgamma_tables.h"),
           ["The approximations and tables of the gamma function of double and of its",
            "extra-precision exponential and logarithm (tgamma.cpp, exp_log_d.cpp)."], L)


def main():
    mp.mp.dps = DPS
    args = sys.argv[1:]
    procs = 4
    if args[:1] == ["-j"]:
        procs = int(args[1])
        args = args[2:]
    names = args or ["erf", "lgamma", "bessel", "tgamma"]
    tcd, tcl, _ = lgamma_bounds()
    x0 = mp.findroot(mp.digamma, mp.mpf("1.4616")) - 1
    a0 = mp.gamma(x0 + 1)
    jobs = []
    if "erf" in names:
        jobs += erf_jobs()
    if "lgamma" in names:
        jobs += lgamma_jobs()
    if "bessel" in names:
        jobs += bessel_jobs()
    if "tgamma" in names:
        jobs += tgamma_jobs(x0, a0)
    res = {}
    with multiprocessing.Pool(procs) as pool:
        for key, nu, de, err in pool.imap_unordered(run_fit, jobs):
            res[key] = (nu, de, err)
            print("%-28s %s" % (key, err_str(err)), flush=True)
    if "erf" in names:
        write_erf(res)
    if "lgamma" in names:
        write_lgamma(res, tcd, tcl)
    if "bessel" in names:
        write_bessel(res)
    if "tgamma" in names:
        write_tgamma(res, x0, a0)


if __name__ == "__main__":
    main()
