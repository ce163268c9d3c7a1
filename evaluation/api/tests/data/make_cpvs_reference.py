#!/usr/bin/python3
"""Writes cpvs_reference.inc: what DoSmooth must return for technique 3
("DoCPVS") on one test curve of two ranges with spikes of several kinds.

An independent model of the piecewise preprocessing, written from its
algorithm: the segmentation at the range limits, the spike removal inside
each segment (residual flags against the 7-point quadratic smoothing,
repetition scan, run closing and trimming, cubic interpolation of short runs
solved with numpy's LAPACK solver, the tail pass for single spikes), and the
tapered Savitzky-Golay pre-smoothing from the kernels' exact fractions. The
tolerant 15-digit comparisons are modelled as exact ones; the script refuses
a curve on which any such decision would lie within their tolerance.

    /usr/bin/python3 make_cpvs_reference.py > cpvs_reference.inc
"""
import math

import numpy as np

from savgol_model import dot, kernel

USTEP = 1.0 / 64
LIMITS = [40 * USTEP]
LEVEL = 3


def make_curve():
    y = []
    for i in range(1, 40 + 1):
        y.append(0.01 + 0.01 * math.exp(-i / 8.0))
    y += [0.02, 0.04, 0.05, 0.055]          # the jump, top at 44
    for i in range(45, 80 + 1):
        y.append(0.015 + 0.04 * math.exp(-(i - 44) / 15.0))
    bumps = {15: 0.005,    # three points stray: one short run
             25: 0.002,    # one point
             50: 0.02,     # seven points stray, five are interpolated
             60: 0.02, 62: 0.02,   # a run too long to interpolate
             72: 0.0014}   # too small to stray, found by the tail pass
    for p, h in bumps.items():
        y[p - 1] += h
    return y


def tolerant_compare(a, b):
    """The 15-digit comparison: values below 1e-14 count as zero; two others
    are equal within one unit of their 15th digit (at the larger exponent).
    Refuses the band in which the cut of the digits could decide either way."""
    def zero(x):
        assert not (0.9e-14 <= abs(x) <= 1.1e-14), "a value at the zero limit"
        return abs(x) < 1e-14
    if zero(a) and zero(b):
        return 0
    if zero(a):
        return -1 if b > 0 else 1
    if zero(b):
        return 1 if a > 0 else -1
    unit = 10.0 ** (math.floor(math.log10(max(abs(a), abs(b)))) - 14)
    d = abs(a - b)
    if d < 0.9 * unit:
        return 0
    assert d > 2.1 * unit, "a decision within the comparison tolerance"
    return 1 if a > b else -1


def less(a, b):
    return tolerant_compare(a, b) < 0


# Lists below are one-based: element 0 is unused.

def segments(y, limits, ustep):
    n = len(y) - 1
    B = [math.floor(x / ustep) for x in limits] + [n]
    if B[0] <= 10:
        B = B[1:]
    S, E = [1], []
    for m in range(len(B) - 1):
        b, d = B[m], B[m + 1] - B[m]
        if d <= 2:
            S.append(b)
            E.append(b)
            continue
        h = d // 2
        window = y[b:b + h + 1]
        mid = (max(window) + min(window)) / 2
        j = b + h
        for k in range(b, b + h):
            if y[k] > mid and y[k + 1] - y[k] <= 0:
                j = k
                break
        prev = S[-1]
        S.append(j)
        k = j - 1
        while not (k <= prev or y[k + 1] - y[k] <= 0):
            k -= 1
        E.append(k)
    E.append(n)
    return list(zip(S, E))


def runs(f, n, value):
    """(start, end) of every run of `value` in f[1..n]."""
    out, u = [], 1
    while u <= n:
        e = u
        while e < n and f[e + 1] == f[u]:
            e += 1
        if f[u] == value:
            out.append((u, e))
        u = e + 1
    return out


def spike_elim_cpvs(seg):
    n = len(seg)
    s = [None] + list(seg)
    out = list(s)
    ext = list(seg)
    for _ in range(3):
        ext.insert(0, 2 * ext[0] - ext[1])
    for _ in range(3):
        ext.append(2 * ext[-1] - ext[-2])
    k7 = [-0.09523809523809523, 0.1428571428571429, 0.2857142857142857, 0.3333333333333333,
          0.2857142857142857, 0.1428571428571429, -0.09523809523809523]
    sm = [None] + [dot(k7, ext[j:j + 7]) for j in range(n)]
    r = [None] + [abs(s[i] - sm[i]) for i in range(1, n + 1)]
    r[1] = r[2] = r[3] = 0.0
    f = [None] + [1 if r[i] > 0.001 else 0 for i in range(1, n + 1)]
    for i in range(4, n + 1):
        assert abs(r[i] - 0.001) > 1e-6, "residual too close to the flag limit at %d" % i
    t = 3
    while t <= min(n, 50):
        e = t
        while e < n and abs(out[e + 1] - out[t]) <= 1e-9:
            e += 1
        if e - t >= 3:
            return out[1:], []
        for k in range(t + 1, e + 1):
            f[k] = 1
        t = e + 1
    for u, e in runs(f, n, 0):
        if u == e:
            f[u] = 1
    for u, e in runs(f, n, 1):
        if e - u + 1 >= 4:
            f[u] = f[e] = 0
    positions = [i for i in range(1, n + 1) if f[i] > 0]
    for u, e in runs(f, n, 1):
        if e - u + 1 >= 7:
            continue
        x = [max(u - 1, 1), max(u - 2, 1), min(e + 1, n), min(e + 2, n)]
        assert x[1] < x[0] < u and e < x[2] < x[3], "support points of this curve are distinct"
        b = [out[x[0]], out[x[0]] if f[x[1]] == 1 else out[x[1]],
             out[x[2]], out[x[2]] if f[x[3]] == 1 else out[x[3]]]
        A = np.array([[float(v) ** 3, float(v) ** 2, float(v), 1.0] for v in x])
        c = np.linalg.solve(A, np.array(b))
        for p in range(u, e + 1):
            out[p] = float(((p ** 3 * c[0] + p ** 2 * c[1]) + p * c[2]) + c[3])
        for p in range(u, e + 1):
            f[p] = 0
    eps = 1 / 10 ** 15
    base = 90 * 1e-12
    p0 = positions[-1] if positions else 2
    p0 = min(max(p0, 2), n - 2)
    D = abs(s[p0 + 1] - s[p0]) + abs(s[p0] - s[p0 - 1]) - abs(s[p0 + 1] - s[p0 - 1])
    P = abs(s[p0] - s[p0 - 1])
    y = out
    for p in range(p0, n - 1):
        A_ = abs(y[p + 1] - y[p - 1])
        B_ = abs(y[p + 1] - y[p])
        Z = max(0.0, P + B_ - A_)
        spike = less(D + eps, Z) and less(A_, (P + eps) * 1.5) and y[p + 1] < y[p - 1]
        if spike:
            m = (y[p - 1] + y[p + 1]) * 0.5
            spike = less(0.06 * abs(m) + base, abs(y[p] - m))
        if spike:
            y[p] = (y[p + 1] + y[p - 1]) * 0.5
            D = abs(y[p + 1] - y[p]) + abs(y[p + 2] - y[p + 1]) - abs(y[p + 2] - y[p])
            P = abs(y[p + 1] - y[p])
            if not positions or positions[-1] != p:
                positions.append(p)
        else:
            D, P = Z, B_
    return y[1:], positions


def pre_smooth_tapered(data, L):
    n = len(data)
    if L < 2 or L > 40 or n < 2 * L + 1:
        return list(data)
    assert n >= 3 * L + 1
    body = [dot(kernel(L), data[j:j + 2 * L + 1]) for j in range(n - 2 * L)][L + 1:]
    front = []
    for c in range(3, 2 * L + 2):           # position c (one-based)
        g = (c - 1) // 2
        front.append(dot(kernel(g), data[c - 1 - g:c + g]))
    back = [dot(kernel(m), data[n - (2 * m + 1):]) for m in range(L - 1, 1, -1)]
    return [data[0], data[1]] + front + body + back + [data[n - 2], data[n - 1]]


def preprocess(y0, limits, ustep, L):
    y = [None] + list(y0)
    spikes = []
    for a, e in segments(y, limits, ustep):
        cleaned, found = spike_elim_cpvs(y[a:e + 1])
        for q in found:
            p = q + a - 1
            spikes.append(p)
            y[p] = cleaned[q - 1]
        level = min(L, math.floor((e - a - 1) / 2))
        if level >= 2:
            part = y[a + 1:e + 1] + [y[e]] * level
            sm = pre_smooth_tapered(part, level)[:-level]
            assert len(sm) == e - a
            y[a + 1:e + 1] = sm
    return y[1:], spikes


def main():
    y = make_curve()
    smoothed, spikes = preprocess(y, LIMITS, USTEP, LEVEL)
    assert max(smoothed) - min(smoothed) > 1e-6
    print("// Generated by make_cpvs_reference.py; do not edit.")
    print("const double kCpvsStep = %r;" % USTEP)
    print("const int kCpvsLevel = %d;" % LEVEL)
    print("const std::vector<double> kCpvsLimits = {%s};" % ", ".join(repr(v) for v in LIMITS))
    print("const std::vector<double> kCpvsCurve = {%s};" % ", ".join(repr(v) for v in y))
    print("const std::vector<double> kCpvsSmoothed = {%s};" % ", ".join(repr(v) for v in smoothed))
    print("const std::vector<int> kCpvsSpikes = {%s};" % ", ".join(str(p) for p in spikes))


if __name__ == "__main__":
    main()
