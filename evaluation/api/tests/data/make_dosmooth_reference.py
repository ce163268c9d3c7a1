#!/usr/bin/python3
"""Writes dosmooth_reference.inc: what DoSmooth must return for one test
curve (40 points, step 0.01, two spikes) for each technique whose
preprocessing runs spike removal, pre-smoothing and smoothing.

An independent model of the pipeline, written from the algorithms with plain
floats summed in the same order (so the values agree to the last bit or
nearly): spike removal with exact comparisons (the script refuses a curve
on which any decision would lie within the tolerance of the 15-digit
comparisons), quadratic Savitzky-Golay kernels from their exact fractions,
the designed coefficient pairs 2 and 3 that a step of 0.01 selects.

    /usr/bin/python3 make_dosmooth_reference.py > dosmooth_reference.inc
"""
import math

from savgol_model import dot, kernel

N = 40
USTEP = 0.01
LEVEL = 3


def make_curve():
    y = []
    for i in range(1, N + 1):
        v = 1.5 + 0.8 * math.exp(-((i - 20) / 4.0) ** 2) + 0.01 * math.sin(1.7 * i) + 0.004 * i
        y.append(v)
    y[12 - 1] += 0.6   # a spike up
    y[30 - 1] -= 0.5   # a spike down
    return y


def correlate(data, k):
    return [dot(k, data[j:j + len(k)]) for j in range(len(data) - len(k) + 1)]


def robust(a, b):
    """True when a and b are far enough apart that the 15-digit tolerant
    comparison and the exact one agree."""
    big = max(abs(a), abs(b))
    return abs(a - b) > 1e-12 * big and big > 1e-13


def spike_elim(data):
    eps = 1 / 10 ** 15
    base = 300 / 10 ** 12
    y = [None] + list(data)
    n = len(data)
    spikes = []
    D = abs(y[2] - y[1]) + abs(y[3] - y[2]) - abs(y[3] - y[1])
    P = abs(y[2] - y[1])
    for p in range(2, n - 1):
        A = abs(y[p + 1] - y[p - 1])
        B = abs(y[p + 1] - y[p])
        x = P + B - A
        Z = 0.0 if 0.0 > x else x
        m = (y[p - 1] + y[p + 1]) * 0.5
        limit = 0.18 * abs(m) + base
        tests = [(D + eps, Z), (A, (P + eps) * 1.5), (limit, abs(y[p] - m))]  # each: first < second
        results = [a < b for a, b in tests]
        spike = all(results)
        if not any(robust(a, b) and not r for (a, b), r in zip(tests, results)):
            assert all(robust(a, b) for a, b in tests), "decision at %d within tolerance" % p
        if spike:
            y[p] = (y[p + 1] + y[p - 1]) * 0.5
            D = abs(y[p + 1] - y[p]) + abs(y[p + 2] - y[p + 1]) - abs(y[p + 2] - y[p])
            P = abs(y[p + 1] - y[p])
            spikes.append(p)
        else:
            D = Z
            P = B
    return y[1:], spikes


def pre_smooth(data, L):
    n = len(data)
    if L < 2 or L > 40 or n < 2 * L + 1:
        return list(data)
    front = [data[0], data[1]] + [None] * (L - 2)
    for m in range(L - 1, 1, -1):
        front[m] = dot(data[:2 * m + 1], kernel(m))
    body = correlate(data, kernel(L))
    back = [None] * L
    for m in range(L - 1, 1, -1):
        back[L - m - 1] = dot(data[n - (2 * m + 1):], kernel(m))
    back[L - 2] = data[n - 2]
    back[L - 1] = data[n - 1]
    return front + body + back


PAIRS = {
    2: ([0.07643372903997477, 0.2459482413544997, 0.3552360592110509],
        [-0.11415955055142374, -0.21785361405627462]),
    3: ([-0.02804428204546297, 0.03028955959615817, 0.2772727187358546, 0.4409640074269006],
        [-0.03265397130108741, -0.1279097399183901, -0.188629684235235]),
}


def smooth_pass(data, pair):
    half, dhalf = PAIRS[pair]
    s = half + half[-2::-1]
    d = dhalf + [0.0] + [-w for w in reversed(dhalf)]
    return correlate(data, s), correlate(data, d)


def smooth(data):
    """The step 0.01 path: main pair 3, one edge pass with pair 2 and window 5."""
    n = len(data)
    hwfil = 3
    if 2 * hwfil + 1 > n:
        return None, None
    ds0, ds1 = smooth_pass(data, 3)
    f0, f1 = smooth_pass(data[:5], 2)
    b0, b1 = smooth_pass(data[-5:], 2)
    ds0 = f0 + ds0 + b0
    ds1 = f1 + ds1 + b1
    hwfil -= 1
    ds0 = [ds0[0]] * hwfil + ds0 + [ds0[-1]] * hwfil
    ds1 = [ds1[0]] * hwfil + ds1 + [ds1[-1]] * hwfil
    assert len(ds0) == n
    return ds0, ds1


def preprocess(curve, level, passes):
    stage, spikes = spike_elim(curve)
    work = curve
    if level > 0:
        work = stage if stage is not None else curve
        stage = pre_smooth(work, level)
    for _ in range(passes):
        work = stage if stage is not None else curve
        stage, _ = smooth(work)
    return (stage if stage is not None else work), spikes


def two_runs(curve, level1, passes1, level2, passes2):
    s1, p1 = preprocess(curve, level1, passes1)
    s2, p2 = preprocess(s1, level2, passes2)
    return s2, sorted(set(p1 + p2))


def main():
    y = make_curve()
    cases = [
        (1, LEVEL) + preprocess(y, LEVEL, 1),
        (2, LEVEL) + two_runs(y, 0, 1, LEVEL, 1),
        (4, LEVEL, pre_smooth(y, LEVEL), []),
        (4, 0, list(y), []),
        (5, LEVEL) + two_runs(y, LEVEL, 1, LEVEL, 2),
        (6, LEVEL) + two_runs(y, LEVEL, 1, LEVEL, 1),
        (7, LEVEL) + two_runs(y, LEVEL, 1, LEVEL, 1),
        (1, 0) + preprocess(y, 0, 1),
    ]
    print("// Made by make_dosmooth_reference.py: the test curve and what DoSmooth")
    print("// returns for it with step %r." % USTEP)
    print("const double kSmoothStep = %r;" % USTEP)
    print("const std::vector<double> kSmoothCurve = {" + ", ".join(repr(v) for v in y) + "};")
    print("const SmoothReference kSmoothReferences[] = {")
    for technique, level, values, spikes in cases:
        print("    {%d, %d,\n     {%s},\n     {%s}}," % (
            technique, level, ", ".join(repr(v) for v in values), ", ".join(str(p) for p in spikes)))
    print("};")


main()
