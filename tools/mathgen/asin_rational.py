"""The rational approximation R(z) = p(z)/q(z) of asin(sqrt z)/sqrt z - 1 on
[0, 1/4], for asin x = x + x R(x^2): p = z (pS0 + ... + pS5 z^5) and
q = 1 + qS1 z + ... + qS4 z^4.

A linearised fit (Loeb's method: least squares of p - f q weighted by
1/(f q_previous)) on Chebyshev points, with Lawson's reweighting toward
the minimax of the relative error; printed as the coefficients rounded to
double and the relative error they give.  Run: python3 asin_rational.py
"""
import mpmath as mp

mp.mp.dps = 60
N = 400
A, B = mp.mpf(0), mp.mpf(1) / 4
zs = [A + (B - A) * (1 - mp.cos(mp.pi * (i + mp.mpf(1) / 2) / N)) / 2 for i in range(N)]


def f(z):
    if z == 0:
        return mp.mpf(0)
    s = mp.sqrt(z)
    return mp.asin(s) / s - 1


fs = [f(z) for z in zs]
NP, NQ = 6, 4


def solve(weights, qprev):
    rows, rhs = [], []
    for z, fz, w, qp in zip(zs, fs, weights, qprev):
        scale = mp.sqrt(w) / (fz * qp)
        row = [z ** (k + 1) * scale for k in range(NP)] + [-fz * z ** k * scale for k in range(1, NQ + 1)]
        rows.append(row)
        rhs.append(fz * scale)
    M = mp.matrix(rows)
    b = mp.matrix(rhs)
    sol = mp.lu_solve(M.T * M, M.T * b)
    return [sol[i] for i in range(NP)], [sol[NP + i] for i in range(NQ)]


def evalr(pc, qc, z):
    p = sum(c * z ** (k + 1) for k, c in enumerate(pc))
    q = 1 + sum(c * z ** (k + 1) for k, c in enumerate(qc))
    return p, q


weights = [mp.mpf(1)] * N
qprev = [mp.mpf(1)] * N
for it in range(60):
    pc, qc = solve(weights, qprev)
    errs, qprev = [], []
    for z, fz in zip(zs, fs):
        p, q = evalr(pc, qc, z)
        errs.append(abs(p / q - fz) / fz)
        qprev.append(q)
    m = max(errs)
    weights = [w * (e / m) for w, e in zip(weights, errs)]
    s = sum(weights)
    weights = [w / s * N for w in weights]


def to_double(c):
    return float(c)


pd = [to_double(c) for c in pc]
qd = [to_double(c) for c in qc]
worst = 0
for i in range(2000):
    z = B * mp.mpf(i + 1) / 2000
    p, q = evalr([mp.mpf(c) for c in pd], [mp.mpf(c) for c in qd], z)
    worst = max(worst, abs(p / q - f(z)) / f(z))
for k, c in enumerate(pd):
    print("pS%d %s" % (k, c.hex()))
for k, c in enumerate(qd):
    print("qS%d %s" % (k + 1, c.hex()))
print("rel_err %s" % mp.nstr(worst, 5))
