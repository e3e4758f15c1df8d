"""Weighted minimax fits by polynomials and rational functions, for the
coefficient tables of the special functions (gen_erf_gamma_bessel_tables.py).

fit(f, a, b, num, den) approximates f on [a, b] by R(x) = P(x)/Q(x) with
P(x) = sum p_k x^num[k] and Q(x) = 1 + sum q_k x^den[k] (den empty for a
polynomial; coefficients may also be fixed, the constant of Q among them),
minimising max |w(x) (R(x) - f(x))| over a dense grid: w = 1/|f| (relative
error) unless a weight is given.

The method: a linearised least-squares fit (Loeb's) with Lawson's
reweighting gives a near-minimax start; then the Remez exchange, each step
solving P(x_i) - f_i Q(x_i) = (-1)^i E Q'(x_i)/w_i on the reference points
(Q' the previous step's denominator, until it settles) and taking as new
reference the alternating extrema of the error on the grid.  The result is
the fit whose largest weighted error on the grid is smallest.
"""
import mpmath as mp


def grid(a, b, n):
    """n points of [a, b], dense toward both ends (Chebyshev distribution)."""
    a, b = mp.mpf(a), mp.mpf(b)
    return [a + (b - a) * (1 - mp.cos(mp.pi * i / (n - 1))) / 2 for i in range(n)]


class Fit:
    """P(x)/Q(x): free coefficients p (at the powers num) and q (at den),
    fixed ones in fixnum and fixden (power: value)."""

    def __init__(self, num, den, fixnum, fixden, p, q, err):
        self.num, self.den = list(num), list(den)
        self.fixnum, self.fixden = dict(fixnum), dict(fixden)
        self.p, self.q, self.err = list(p), list(q), err

    def numerator(self):
        """All numerator coefficients as {power: value}."""
        d = dict(self.fixnum)
        d.update(zip(self.num, self.p))
        return d

    def denominator(self):
        d = dict(self.fixden)
        d.update(zip(self.den, self.q))
        return d

    def __call__(self, x):
        pv = mp.fsum(c * x ** k for k, c in self.numerator().items())
        qv = mp.fsum(c * x ** k for k, c in self.denominator().items())
        return pv / qv


class _Grid:
    """The grid with f, the weights and the powers of x it needs."""

    def __init__(self, xs, fs, ws, powers):
        self.xs, self.fs, self.ws = xs, fs, ws
        self.pw = {k: [x ** k for x in xs] for k in powers}

    def value(self, coeffs, i):
        return mp.fsum(c * self.pw[k][i] for k, c in coeffs.items())

    def errors(self, fitobj):
        nu, de = fitobj.numerator(), fitobj.denominator()
        return [w * (self.value(nu, i) / self.value(de, i) - fx)
                for i, (fx, w) in enumerate(zip(self.fs, self.ws))]


def _solve(rows, rhs):
    return mp.lu_solve(mp.matrix(rows), mp.matrix(rhs))


def _lstsq(rows, rhs):
    # Rows of weight 0 carry nothing (and upset the Householder steps).  A
    # system too close to singular (more freedom than the function needs)
    # is solved with a little damping instead.
    keep = [i for i, r in enumerate(rows) if any(v != 0 for v in r)]
    m = mp.matrix([rows[i] for i in keep])
    v = mp.matrix([rhs[i] for i in keep])
    try:
        return mp.qr_solve(m, v)[0]
    except (ValueError, ZeroDivisionError):
        n = m.cols
        a = m.T * m
        scale = max(abs(a[i, i]) for i in range(n))
        for i in range(n):
            a[i, i] += scale * mp.mpf(10) ** (-mp.mp.dps + 10)
        return mp.lu_solve(a, m.T * v)


def _rhs(g, i, fixnum, fixden):
    """f Qfix - Pfix at grid point i."""
    return g.fs[i] * g.value(fixden, i) - g.value(fixnum, i)


def _lawson(g, idx, num, den, fixnum, fixden, iters):
    """Loeb's linearisation on the points idx, reweighted toward the
    minimax (Lawson)."""
    lw = [mp.mpf(1)] * len(idx)
    qprev = [mp.mpf(1)] * len(idx)
    best = None
    for _ in range(iters):
        rows, rhs = [], []
        for j, i in enumerate(idx):
            s = mp.sqrt(lw[j]) * g.ws[i] / qprev[j]
            rows.append([g.pw[k][i] * s for k in num] + [-g.fs[i] * g.pw[k][i] * s for k in den])
            rhs.append(_rhs(g, i, fixnum, fixden) * s)
        sol = _lstsq(rows, rhs)
        cand = Fit(num, den, fixnum, fixden, [sol[k] for k in range(len(num))],
                   [sol[len(num) + k] for k in range(len(den))], None)
        nu, de = cand.numerator(), cand.denominator()
        errs = [g.ws[i] * (g.value(nu, i) / g.value(de, i) - g.fs[i]) for i in idx]
        m = max(abs(e) for e in errs)
        if best is None or m < best[1]:
            best = (cand, m)
        qprev = [abs(g.value(de, i)) for i in idx]
        lw = [l * abs(e) / m for l, e in zip(lw, errs)]
        s = mp.fsum(lw)
        lw = [l / s * len(idx) for l in lw]
    return best[0]


def _extrema(errs):
    """Indices of the local extrema of errs, ends included, merged so that
    neighbours alternate in sign (the larger one kept)."""
    idx = []
    n = len(errs)
    for i in range(n):
        e = errs[i]
        left = errs[i - 1] if i > 0 else None
        right = errs[i + 1] if i + 1 < n else None
        if (left is None or abs(e) >= abs(left)) and (right is None or abs(e) >= abs(right)) and e != 0:
            idx.append(i)
    merged = []
    for i in idx:
        if merged and (errs[merged[-1]] > 0) == (errs[i] > 0):
            if abs(errs[i]) > abs(errs[merged[-1]]):
                merged[-1] = i
        else:
            merged.append(i)
    return merged


def _reference(errs, count):
    """count alternating extrema, dropping the smaller end first."""
    ext = _extrema(errs)
    while len(ext) > count:
        if abs(errs[ext[0]]) < abs(errs[ext[-1]]):
            ext.pop(0)
        else:
            ext.pop()
    return ext if len(ext) == count else None


def _remez(g, start, iters, ref=None):
    """The Remez exchange from the fit start (and its reference points ref,
    used while the error has too few alternations of its own)."""
    num, den, fixnum, fixden = start.num, start.den, start.fixnum, start.fixden
    cur = start
    errs = g.errors(cur)
    best = Fit(num, den, fixnum, fixden, cur.p, cur.q, max(abs(e) for e in errs))
    best.ref = ref
    count = len(num) + len(den) + 1
    for _ in range(iters):
        new = _reference(errs, count)
        if new is None and (ref is None or len(ref) != count):
            break
        ref = new or ref
        qprev = [g.value(cur.denominator(), i) for i in ref]
        sol = None
        for _inner in range(6):
            rows, rhs = [], []
            for j, i in enumerate(ref):
                sgn = 1 if j % 2 == 0 else -1
                rows.append([g.pw[k][i] for k in num] + [-g.fs[i] * g.pw[k][i] for k in den]
                            + [-sgn * qprev[j] / g.ws[i]])
                rhs.append(_rhs(g, i, fixnum, fixden))
            try:
                sol = _solve(rows, rhs)
            except (ValueError, ZeroDivisionError):
                sol = None
                break
            cur = Fit(num, den, fixnum, fixden, [sol[k] for k in range(len(num))],
                      [sol[len(num) + k] for k in range(len(den))], None)
            qnew = [g.value(cur.denominator(), i) for i in ref]
            tol = mp.mpf(10) ** (-mp.mp.dps // 2)
            settled = all(abs(a1 - b1) <= abs(b1) * tol for a1, b1 in zip(qnew, qprev))
            qprev = qnew
            if settled:
                break
        if sol is None:
            break
        errs = g.errors(cur)
        m = max(abs(e) for e in errs)
        if m < best.err:
            best = Fit(num, den, fixnum, fixden, cur.p, cur.q, m)
            best.ref = ref
        if abs(m - abs(sol[len(sol) - 1])) <= m * mp.mpf("1e-5"):
            break
    return best


def _drop_one(ref, errs):
    """ref without its point of the smallest error."""
    if not ref:
        return None
    j = min(range(len(ref)), key=lambda t: abs(errs[ref[t]]))
    return ref[:j] + ref[j + 1:]


def fit(f, a, b, num, den=(), fixnum=None, fixden=None, weight=None, npts=1500, lawson=15, remez=25,
        round_to=None):
    """The minimax fit of f on [a, b]; weight(x, fx) gives w (default
    1/|fx|).  With round_to ('f', 'd' or 'l') the coefficients are rounded
    to that type one at a time, the others fitted again each time."""
    fixnum = dict(fixnum or {})
    fixden = dict(fixden if fixden is not None else {0: 1})
    xs = grid(a, b, npts)
    fs = [f(x) for x in xs]
    if weight is None:
        ws = [1 / abs(fx) if fx != 0 else mp.mpf(0) for fx in fs]
    else:
        ws = [weight(x, fx) for x, fx in zip(xs, fs)]
    num, den = list(num), list(den)
    g = _Grid(xs, fs, ws, set(num) | set(den) | set(fixnum) | set(fixden))
    idx = list(range(0, npts, max(1, npts // 200)))
    best = _remez(g, _lawson(g, idx, num, den, fixnum, fixden, lawson), remez)
    if round_to is None:
        return best
    bits = {"f": 24, "d": 53, "l": 64}[round_to]
    cur = best
    while cur.num or cur.den:
        # Round the free coefficient of the lowest power first (numerator
        # before denominator), then fit the rest again.
        if cur.num:
            k, c = cur.num[0], cur.p[0]
            fn = dict(cur.fixnum)
            fn[k] = rnd(c, bits)
            nxt = Fit(cur.num[1:], cur.den, fn, cur.fixden, cur.p[1:], cur.q, None)
        else:
            k, c = cur.den[0], cur.q[0]
            fd = dict(cur.fixden)
            fd[k] = rnd(c, bits)
            nxt = Fit(cur.num, cur.den[1:], cur.fixnum, fd, cur.p, cur.q[1:], None)
        if nxt.num or nxt.den:
            cur = _remez(g, nxt, 8, _drop_one(cur.ref, g.errors(cur)))
        else:
            cur = Fit([], [], nxt.fixnum, nxt.fixden, [], [], max(abs(e) for e in g.errors(nxt)))
    return cur


# ---- Rounding and C literals ---------------------------------------------------

def _exponent(x):
    """e with 2^e <= |x| < 2^(e+1) (x not 0)."""
    e = int(mp.floor(mp.log(abs(x), 2)))
    if mp.mpf(2) ** e > abs(x):
        e -= 1
    elif mp.mpf(2) ** (e + 1) <= abs(x):
        e += 1
    return e


def rnd(x, bits):
    """x rounded to nearest with bits significant bits."""
    x = mp.mpf(x)
    if x == 0:
        return mp.mpf(0)
    s = mp.mpf(2) ** (bits - 1 - _exponent(x))
    return mp.nint(x * s) / s


def trunc(x, bits):
    """x rounded toward zero to bits significant bits."""
    x = mp.mpf(x)
    if x == 0:
        return mp.mpf(0)
    s = mp.mpf(2) ** (bits - 1 - _exponent(x))
    m = x * s
    return (mp.floor(m) if m > 0 else mp.ceil(m)) / s


def lit(x, typ):
    """A C literal of x rounded to typ ('f', 'd' or 'l'), in hexadecimal."""
    bits = {"f": 24, "d": 53, "l": 64}[typ]
    v = rnd(x, bits)
    if v == 0:
        return {"f": "0.0f", "d": "0.0", "l": "0.0L"}[typ]
    sign = "-" if v < 0 else ""
    v = abs(v)
    e = _exponent(v)
    if typ == "l":
        m = int(v * mp.mpf(2) ** (63 - e))
        return "%s0x%016xp%+dL" % (sign, m, e - 63)
    m = int(v * mp.mpf(2) ** (bits - 1 - e))
    frac = m - (1 << (bits - 1))
    if typ == "d":
        return "%s0x1.%013xp%+d" % (sign, frac, e)
    return "%s0x1.%06xp%+df" % (sign, frac << 1, e)


def rounded(fitobj, typ):
    """The fit with every coefficient rounded to typ."""
    bits = {"f": 24, "d": 53, "l": 64}[typ]
    return Fit([], [], {k: rnd(c, bits) for k, c in fitobj.numerator().items()},
               {k: rnd(c, bits) for k, c in fitobj.denominator().items()}, [], [], None)


def max_error(fitobj, f, a, b, weight=None, n=3000):
    """The largest weighted error of fitobj over n points of [a, b]."""
    worst = mp.mpf(0)
    for x in grid(a, b, n):
        fx = f(x)
        w = (1 / abs(fx) if fx != 0 else mp.mpf(0)) if weight is None else weight(x, fx)
        worst = max(worst, abs(w * (fitobj(x) - fx)))
    return worst
