#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/).

Each seed is one call in the byte layout that the target reads through
fuzz/FuzzInput.h (little endian, fields from the front): realistic curves of
each technique, calibrations of each method and catalogue files, so that the
fuzzer starts from inputs that reach the computations; for each target a
clean call and edge cases (refused base-line types, falling axes, missing
variances, no sample, linear interpolation). Every seed keeps the invariants
of its target (the ordinary suite replays them). Run once after changing a
layout; the seeds are committed, and seeds of names no longer written are
removed, except the regression-* seeds: inputs the fuzzers found (a fault
since mended), committed as they were found.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u8(v):
    return struct.pack('<B', v & 0xFF)


def u16(v):
    return struct.pack('<H', v & 0xFFFF)


def i16(v):
    v = int(round(v))
    assert -32768 <= v <= 32767, v
    return struct.pack('<h', v)


def i32(v):
    return struct.pack('<i', v)


NAN, PINF, NINF = 32767, 32766, -32768


def values(units):
    return u8(0) + b''.join(i16(v) for v in units)


def sweep(n, nan_at=None):
    """The two-peak sweep from -1.0 to 0.2 V, in units of 1e-3."""
    out = []
    for i in range(n):
        u = -1.0 + 1.2 * i / (n - 1)
        y = 0.8 + 0.5 * (u + 1.0)
        y += 4.0 * math.exp(-0.5 * ((u + 0.60) / 0.018) ** 2)
        y += 2.5 * math.exp(-0.5 * ((u + 0.40) / 0.022) ** 2)
        y += 0.01 * math.sin(37.0 * i)
        out.append(NAN if nan_at == i else y * 1000)
    return out


NAMES = {'Cd': 0, 'Pb': 1, 'cd': 2, '': 3, 'Cu': 4, 'Zn': 5}


def allowed_types(technique):
    """The base-line types the technique accepts, as EvaluationTargets.cpp lists them."""
    if technique in (1, 7):
        return list(range(1, 15))
    if technique in (2, 3):
        return list(range(15, 19))
    if technique == 5:
        return [1, 2]
    if technique == 6:
        return [1, 2, 11, 12, 13, 14]
    return list(range(1, 19))


def type_byte(technique, type_):
    """The byte that selects the type: an index into the accepted ones, or
    any code (high bit set) for a type the technique refuses."""
    allowed = allowed_types(technique)
    if type_ in allowed:
        return allowed.index(type_)
    return 0x80 | (type_ + 1)


def substance(technique, name, umid, type_, fused=(), tol=0.05, manual=None, wmin=0.005, wmax=0.3, ithr=0.01):
    """manual: (start, end, slope1, slope2) with all four marked as given."""
    b = u8(NAMES[name]) + i16(umid * 1000) + i16(tol * 1e4) + i16(wmin * 1e4) + i16(wmax * 1000)
    b += i16(ithr * 1e4) + u8(type_byte(technique, type_)) + u8(0) + u8(len(fused))
    b += b''.join(u8(NAMES[f]) for f in fused)
    if manual is None:
        return b + u8(0)
    start, end, s1, s2 = manual
    return b + u8(0xF) + i16(start * 1000) + i16(end * 1000) + i16(s1 * 100) + i16(s2 * 100)


def trace(kind, word=0):
    return u8(kind) + (i32(word) if kind >= 2 else b'')


def limits(positions):
    """Range limits as whole multiples of the driver's step (increments)."""
    out, last = b'', 0
    for p in positions:
        out += u8(p - last)
        last = p
    return u16(len(positions)) + (u8(1) + out if positions else b'')


def raw_values(v):
    """Values as doubles, bit for bit (the flag byte 0xFF)."""
    return u8(0xFF) + b''.join(struct.pack('<d', x) for x in v)


def evaluate(curve, subs, level=3, options=0, trace_bytes=trace(0), second=(), axis=(-1.0, 0.2), raw=False):
    b = u16(len(curve)) + (raw_values(curve) if raw else values(curve))
    b += u8(1) + i16(axis[0] * 1000) + i16(axis[1] * 1000)
    b += u16(len(subs)) + b''.join(subs)
    b += limits(second)
    return b + u8(level) + u8(options) + trace_bytes


def doeval(technique, *args, **kwargs):
    return u8(technique + 1) + evaluate(*args, **kwargs)


def dosmooth(technique, curve, ustep_units, level=3, trace_bytes=trace(0), second=()):
    b = u8(technique + 1) + u16(len(curve)) + values(curve) + u8(1) + i16(ustep_units)
    b += limits(second)
    return b + u8(level) + trace_bytes


def cpvs_curve(n=400, bounds=(100, 200, 300)):
    """Stripping and plating ranges: each starts with a jump that relaxes,
    and holds one stripping peak; in units of 1e-3."""
    out = []
    starts = (0,) + tuple(bounds)
    for i in range(n):
        r = max(k for k, s in enumerate(starts) if i >= s)
        j = i - starts[r]
        y = 1.0 + 0.8 * r + 2.0 * math.exp(-j / 4.0)
        y += 1.5 * math.exp(-0.5 * ((j - 50) / 6.0) ** 2)
        y += 0.004 * math.sin(13.0 * i)
        out.append(y * 1000)
    return out


def cpvs_x(position, n=400, axis=(-1.0, 0.2)):
    return axis[0] + (axis[1] - axis[0]) * (position - 1) / (n - 1)


CD_MANUAL = (-0.68, -0.52, 0.0, 0.0)
PB_MANUAL = (-0.48, -0.30, 0.0, 0.0)


def two_peaks(technique, type_, fused=()):
    manual = type_ in (2, 4, 6, 9, 10, 13, 14)
    return [substance(technique, 'Cd', -0.60, type_, fused, manual=CD_MANUAL if manual else None),
            substance(technique, 'Pb', -0.40, type_, manual=PB_MANUAL if manual else None)]


def cpvs_substances(types):
    """One window per range, around the stripping peak of the range."""
    subs = []
    for k, type_ in enumerate(types):
        a, e = 1 + 100 * k + 30, 1 + 100 * k + 75
        manual = (cpvs_x(a), cpvs_x(e), 0.0, 0.0) if type_ in (16, 18) else None
        subs.append(substance(3, ['Cd', 'Pb', 'Cu', 'Zn'][k], cpvs_x(a), type_, tol=cpvs_x(e), manual=manual))
    return subs


def phi(z):
    return 0.5 * math.erfc(-z / math.sqrt(2.0))


def technique_curve(technique, n):
    """The recording each technique is made for, on x from 0 to 1 (the
    curves of evaluation/tests/TechniqueCurves.h), as plain values."""
    xs = [i / (n - 1) for i in range(n)]
    if technique == 2:  # a stripping peak on a background with a valley behind it
        def background(x):
            if x <= 0.3:
                return 0.5 * x / 0.3
            if x <= 0.7:
                return 0.5 - 0.25 * (x - 0.3)
            return 0.4 + (x - 0.7)
        return [background(x) + 2.0 * math.exp(-0.5 * ((x - 0.5) / 0.02) ** 2) for x in xs]
    if technique == 5:  # the two lobes of an AC2 signal on an offset
        return [0.3 - ((x - 0.5) / 0.04) * math.exp(-0.5 * ((x - 0.5) / 0.04) ** 2) for x in xs]
    if technique == 6:  # a DC wave
        return [1.0 + 2.0 * phi((x - 0.5) / 0.02) for x in xs]
    if technique == 7:  # the potential of a PSA recording at equal times
        def t(e):
            return 10.0 * (e - 0.1) + phi((e - 0.3) / 0.01)
        t0, t1 = t(0.1), t(0.5)
        out = []
        for i in range(n):
            target = t0 + (t1 - t0) * i / (n - 1)
            lo, hi = 0.0, 0.6
            for _ in range(100):
                mid = 0.5 * (lo + hi)
                lo, hi = (mid, hi) if t(mid) < target else (lo, mid)
            out.append(0.5 * (lo + hi))
        return out
    return [0.5 + 2.0 * math.exp(-0.5 * ((x - 0.5) / 0.02) ** 2) for x in xs]


# Per technique: (base-line types, umid, wmax, pre-smoothing level).
TECHNIQUE_CASES = {2: ((15, 17), 0.5, 0.3, 0), 4: ((1, 16), 0.5, 0.3, 5), 5: ((1, 2), 0.5, 0.8, 0),
                   6: ((1, 12), 0.5, 0.4, 0), 7: ((1, 3), 0.3, 0.2, 0)}


def technique_seeds(technique):
    """A clean evaluation of the technique, and edge cases."""
    if technique == 3:
        bounds = (100, 200, 300)
        return {
            'clean': evaluate(cpvs_curve(), cpvs_substances((15, 16, 17, 18)), second=bounds),
            'automatic0-traced': evaluate(cpvs_curve(), cpvs_substances((17,)), second=bounds,
                                          trace_bytes=trace(2, 0x3000000)),
            'no-range-limits': evaluate(cpvs_curve(), cpvs_substances((15, 17)), second=()),
            'unsmoothed': evaluate(cpvs_curve(), cpvs_substances((16,)), level=0, second=bounds),
            'refused-type': evaluate(cpvs_curve(), cpvs_substances((1,)), second=bounds),
        }
    types, umid, wmax, level = TECHNIQUE_CASES[technique]
    curve = technique_curve(technique, 400)

    def one(type_, name='Cd', fused=()):
        manual = (umid - 0.1, umid + 0.1, 0.0, 0.0) if type_ in (2, 16) else None
        return substance(technique, name, umid, type_, fused, manual=manual, wmin=0.01, wmax=wmax, ithr=0.1)

    def call(subs, **kwargs):
        kwargs.setdefault('level', level)
        return evaluate(curve, subs, axis=(0.0, 1.0), raw=True, **kwargs)

    refused = 3 if technique != 4 else 19
    return {
        'clean': call([one(types[0])]),
        'second-type': call([one(types[1])]),
        'two-substances': call([one(types[0]), one(types[1], 'Pb', ('Cd',))]),
        'falling-axis': evaluate(curve, [one(types[0])], axis=(1.0, 0.0), raw=True, level=level),
        'mirrored-y': call([one(types[0])], options=1),
        'traced': call([one(types[0])], trace_bytes=trace(1)),
        'refused-type': call([one(refused)]),
    }


X = [0.5, 1, 1, 2, 3, 4, 5, 6]
Y = [1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70]
YM = [8.52, 8.71, 8.60]


def flags_bytes(kind, word=0):
    return u8(kind) + (i32(word) if kind == 2 else b'')


def curve_call(ym, x, y, model, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u16(len(ym)) + u16(len(x)) + u8(1) + u8(0)
    b += values([v * 100 for v in ym]) + values([v * 100 for v in x]) + values([v * 100 for v in y])
    b += u8(model + 1) + u8(weighted) + flags_bytes(*flags)
    return b + u8(1) + u8(1) + u8(1)


def stored(fit, varc, cov, scale):
    """A stored calibration: fit in units of scale, varc and cov in 1e-4."""
    rows = len(cov)
    cols = len(cov[0]) if cov else 0
    b = u16(len(fit)) + values([v / scale for v in fit])
    b += (u8(0) if varc < 0 else u8(1) + i16(varc * 1e4))
    b += u16(rows) + u16(cols) + u8(1 if cov else 0)
    return b + values([c * 1e4 for row in cov for c in row])


def smpl_call(ym, fit, varc, cov, ncal, model, level=0):
    b = u8(level) + u16(len(ym)) + u8(0) + values([v * 100 for v in ym])
    b += stored(fit, varc, cov, 1e-2)
    return b + u8(ncal) + u8(model + 1) + u8(0) + u8(0) + u8(1) + u8(1)


def series(v, scale):
    return values([x / scale for x in v])


def standard_addition(ymeas, vadd, cadd, vsmpl, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u16(len(ymeas)) + u8(1) + u8(0) + series(ymeas, 1e-2) + series(vadd, 1e-3)
    b += i16(cadd * 100) + i16(vsmpl * 100) + u8(weighted) + flags_bytes(*flags)
    return b + u8(1) + u8(1)


def sa_signals(vadd, vsmpl, cadd, c, noise=0.0):
    return [(cadd * v + c * vsmpl) / (v + vsmpl) + noise * math.sin(7.0 * i) for i, v in enumerate(vadd)]


def lat(yblank, yadd, vadd, vsmpl, vbase, cstd, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u16(len(yblank)) + u16(len(yadd)) + u8(1) + u8(0)
    b += series(yblank, 1e-2) + series(yadd, 1e-2) + series(vadd, 1e-3)
    b += i16(vsmpl * 100) + i16(vbase * 100) + i16(cstd * 100) + u8(weighted) + flags_bytes(*flags)
    return b + u8(1) + u8(1) + u8(1)


def lat_signals(vadd, vsmpl, vbase, cstd, c, blank=1.0, noise=0.0):
    return [blank + (c * vsmpl + cstd * v) / (v + vsmpl + vbase) + noise * math.sin(5.0 * i)
            for i, v in enumerate(vadd)]


def counts(n, m):
    """Two counts: n, then m the same (selector 1) or its own (selector 0)."""
    return u16(n) + (u8(1) if m == n else u8(0) + u16(m))


def sample_pairs(ismpl, ismplref, concsmplref):
    return counts(len(ismpl), len(ismplref)) + series(ismpl, 1e-2) + series(ismplref, 1e-2) + i16(concsmplref * 100)


CONC = [1, 2, 3, 4, 5, 5]
REF = [2.0, 2.1, 1.9, 2.0, 2.05, 1.95]
ICAL = [(0.5 * c + 0.1 + 0.01 * math.sin(3.0 * i)) * r for i, (c, r) in enumerate(zip(CONC, REF))]
ISMPL_REF = [2.0, 2.02, 1.98]
ISMPL = [(0.5 * 2.5 + 0.1) * r for r in ISMPL_REF]


def internal_standard(model, ismpl=ISMPL, ismplref=ISMPL_REF, concsmplref=1.5, level=0, weighted=0,
                      flags=(0, 0)):
    b = u8(level) + u8(0) + sample_pairs(ismpl, ismplref, concsmplref)
    b += u16(len(ICAL)) + u8(1) + u8(1) + series(ICAL, 1e-2) + series(REF, 1e-2) + series(CONC, 1e-2)
    b += u8(model + 1) + u8(weighted) + flags_bytes(*flags)
    return b + u8(1) * 5


def internal_standard_smpl(fit, varc, cov, ncal, model, ismpl=ISMPL, concsmplref=1.5):
    b = u8(0) + u8(0) + sample_pairs(ismpl, ISMPL_REF[:len(ismpl)], concsmplref) + stored(fit, varc, cov, 1e-3)
    return b + u8(ncal) + u8(model + 1) + u8(0) + u8(0) + u8(1) * 3


RISING = dict(xcal=[1, 1, 2, 3, 4, 5, 6], Ical=[2.1, 1.9, 4.2, 5.9, 8.1, 9.8, 12.2],
              Ismpl=[1.0, 1.05, 2.6, 2.5, 2.55], ncal=2, nsmpl=2)
FALLING = dict(xcal=[0, 0, 1, 2, 3, 4], Ical=[10, 10.1, 8.1, 5.9, 4.0, 2.1],
               Ismpl=[5.0, 5.1, 2.9, 3.0], ncal=2, nsmpl=2)


def response_inputs(d):
    b = u16(len(d['Ical'])) + u8(1) + u16(len(d['Ismpl'])) + u8(d['ncal'] + 4) + u8(d['nsmpl'] + 4)
    return b + series(d['Ical'], 1e-2) + series(d['xcal'], 1e-2) + series(d['Ismpl'], 1e-2)


def cut_bytes(cutrel):
    return u8(0) if cutrel == 0 else u8(1) + i16(cutrel * 1000)


def response_curve(d, model, cutrel=0, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u8(0) + response_inputs(d) + cut_bytes(cutrel)
    return b + u8(model + 1) + u8(weighted) + flags_bytes(*flags) + u8(1) * 3


def response_curve_smpl(d, normcal, lencal, fit, varc, cov, model):
    b = u8(0) + u8(0) + response_inputs(d) + u8(1) + i16(normcal * 100) + u8(lencal + 4)
    b += stored(fit, varc, cov, 1e-2)
    return b + u8(model + 1) + u8(0) + u8(0) + u8(1) * 4


VADD = [0, 0, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5]


def titration_curve(slope, vvms=10.0, q0=10.0, noise=0.02):
    return [q0 * (1 - slope * v / (v + vvms)) + noise * math.sin(11.0 * i) for i, v in enumerate(VADD)]


def titration(q, vadd, vvms, start, model):
    return u16(len(q)) + u8(1) + series(q, 1e-2) + series(vadd, 1e-3) + i16(vvms * 100) + i16(start * 1000) + \
        u8(model + 1)


def dilution_titration(standard, sample, eval_, cstd, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u8(0) + titration(*standard) + titration(*sample) + i16(eval_ * 1000) + i16(cstd * 100)
    return b + u8(weighted) + flags_bytes(*flags) + u8(1) * 4


def dilution_titration_smpl(sample, eval_, cstd, vstd, vstdvar, lencal):
    """vstdvar: None (no record), 'undefined', or a value."""
    b = u8(0) + u8(0) + titration(*sample) + i16(eval_ * 1000) + i16(cstd * 100)
    b += u8(1) + i16(vstd * 1e4)
    if vstdvar is None:
        b += u8(0)
    elif vstdvar == 'undefined':
        b += u8(1)
    else:
        b += u8(2) + i16(vstdvar * 1e6)
    return b + u8(lencal + 4) + u8(0) + u8(0) + u8(1) * 2


def utf16le(text, mark=True):
    return (b'\xff\xfe' if mark else b'') + text.encode('utf-16-le')


def texts(a, b, digits):
    def one(t):
        return u8(len(t)) + b''.join(u16(ord(c)) for c in t) + u8(0)  # 0: the units as they are
    return u8(digits) + one(a) + one(b)


STANDARD = (titration_curve(3.0), VADD, 10.0, 0.95, 2)
SAMPLE = (titration_curve(2.0), VADD, 10.0, 0.95, 2)
LINE = [0.1, 0.5]
LINE_COV = [[0.0004, -0.0001], [-0.0001, 0.0002]]

SEEDS = {
    'DoEval': {
        **{f'technique{t}': doeval(t, sweep(400), two_peaks(t, {2: 15, 3: 15, 5: 1, 6: 11}.get(t, 1)),
                                   second=(100, 200, 300) if t == 3 else ())
           for t in range(1, 8)},
        **{f'base-line{b}': doeval(1, sweep(400), two_peaks(1, b)) for b in range(1, 15)},
        'coarse-traced': doeval(1, sweep(30), [substance(1, 'Cd', -0.60, 1)], trace_bytes=trace(1)),
        'fused-ions': doeval(1, sweep(400), two_peaks(1, 5, ('Pb',))),
        'fused-ion-twice': doeval(1, sweep(400), two_peaks(1, 1, ('Pb', 'Pb'))),
        'unknown-fused-ion': doeval(1, sweep(400), [substance(1, 'Cd', -0.60, 1, ('Zn',))]),
        'unknown-technique': doeval(8, sweep(400), two_peaks(1, 1)),
    },
    **{name: technique_seeds(t)
       for t, name in ((2, 'DoCVS'), (3, 'DoCPVS'), (4, 'DoCP'), (5, 'DoAC2'), (6, 'DoDC'), (7, 'DoPSA'))},
    'DoSmooth': {
        **{f'technique{t}': dosmooth(t, cpvs_curve() if t == 3 else sweep(400), 300,
                                     second=(100, 200, 300) if t == 3 else ())
           for t in range(1, 8)},
        'short': dosmooth(1, sweep(400)[:2], 300),
        'infinite-inside': dosmooth(1, sweep(60)[:30] + [PINF] + sweep(60)[31:], 300),
        'traced': dosmooth(2, sweep(100), 1000, trace_bytes=trace(1)),
    },
    'CalibrationCurve': {
        **{f'model{m}': curve_call(YM, X, Y, m) for m in range(1, 8)},
        'weighted-traced': curve_call(YM, X, Y, 4, level=2, weighted=1, flags=(1, 0)),
        'equal-signals': curve_call([0.7, 0.71], [1, 2, 3, 4, 5], [0.7] * 5, 2),
        'no-sample': curve_call([], X, Y, 2),
    },
    'CalibrationCurveSmpl': {
        'line': smpl_call([5.0, 5.2], [1, 2], 0.01, [[0.5, -0.1], [-0.1, 0.05]], 8, 2),
        'no-variance': smpl_call([5.0], [1, 2], -1, [], 2, 2),
        'quadratic': smpl_call([5.0, 5.1, 4.9], [0.5, 1.5, 0.1], 0.02,
                               [[0.3, -0.1, 0.01], [-0.1, 0.1, -0.01], [0.01, -0.01, 0.002]], 8, 4),
        'zero-slope': smpl_call([5.0], [1, 0], -1, [], 5, 2),
    },
    'StandardAddition': {
        'clean': standard_addition(sa_signals([0, 1, 2, 3, 4], 10, 100, 5, 0.05), [0, 1, 2, 3, 4], 100, 10),
        'weighted-traced': standard_addition(sa_signals([0, 1, 2, 3], 10, 100, 5, 0.05), [0, 1, 2, 3], 100, 10,
                                             level=2, weighted=1, flags=(1, 0)),
        'two-measurements': standard_addition(sa_signals([0, 2], 10, 100, 5), [0, 2], 100, 10),
        'equal-signals': standard_addition([5.0, 5.0, 5.0, 5.0], [0, 1, 2, 3], 100, 10),
        'below-zero': standard_addition(sa_signals([0, 1, 2, 3], 10, 100, -2, 0.05), [0, 1, 2, 3], 100, 10),
    },
    'LAT': {
        'clean': lat([1.0, 1.01, 0.99], lat_signals([0, 1, 2, 3], 10, 0, 100, 5, noise=0.03), [0, 1, 2, 3],
                     10, 0, 100),
        'base-volume-traced': lat([1.0, 1.02], lat_signals([0, 1, 2, 3], 10, 10, 100, 5, noise=0.03),
                                  [0, 1, 2, 3], 10, 10, 100, level=3, weighted=1, flags=(1, 0)),
        'three-measurements': lat([1.0], lat_signals([0, 1], 10, 0, 100, 5), [0, 1], 10, 0, 100),
        'no-blank': lat([], lat_signals([0, 1, 2, 3], 10, 0, 100, 5, noise=0.03), [0, 1, 2, 3], 10, 0, 100),
    },
    'InternalStandard': {
        **{f'model{m}': internal_standard(m) for m in (1, 2, 3, 4, 5, 6, 7)},
        'weighted-traced': internal_standard(2, level=1, weighted=1, flags=(1, 0)),
        'one-sample': internal_standard(2, ismpl=ISMPL[:1], ismplref=ISMPL_REF[:1]),
        'unpaired-sample': internal_standard(2, ismpl=ISMPL[:2]),
    },
    'InternalStandardSmpl': {
        'line': internal_standard_smpl(LINE, 0.0001, LINE_COV, 6, 2),
        'no-variance': internal_standard_smpl(LINE, -1, [], 6, 2, ismpl=ISMPL[:1]),
        'linear-interpolation': internal_standard_smpl(LINE, 0.0001, LINE_COV, 6, 7),
        'negative-reference': internal_standard_smpl(LINE, 0.0001, LINE_COV, 6, 2, concsmplref=-1.5),
    },
    'ResponseCurve': {
        **{f'model{m}': response_curve(RISING, m) for m in range(1, 8)},
        'falling-cut': response_curve(FALLING, 2, cutrel=0.9),
        'weighted-traced': response_curve(RISING, 4, level=2, weighted=1, flags=(1, 0)),
        'no-replicates': response_curve(dict(RISING, Ismpl=[1.0, 2.6], ncal=1, nsmpl=1), 2),
    },
    'ResponseCurveSmpl': {
        'line': response_curve_smpl(RISING, 2.0, 7, [0.1, 2.0], 0.01, [[0.5, -0.1], [-0.1, 0.05]], 2),
        'no-variance': response_curve_smpl(RISING, 2.0, 2, [0.1, 2.0], -1, [], 2),
        'zero-start': response_curve_smpl(dict(RISING, Ismpl=[0.0, 0.0, 2.6]), 2.0, 7, [0.1, 2.0], 0.01,
                                          [[0.5, -0.1], [-0.1, 0.05]], 2),
    },
    'DilutionTitration': {
        **{f'model{m}': dilution_titration(STANDARD[:4] + (m,), SAMPLE[:4] + (m,), 0.5, 3.0) for m in (1, 2, 3, 4, 7)},
        'weighted-traced': dilution_titration(STANDARD, SAMPLE, 0.5, 3.0, level=1, weighted=1, flags=(1, 0)),
        'no-start-cut': dilution_titration(STANDARD[:3] + (0.0, 2), SAMPLE[:3] + (0.0, 2), 0.5, 3.0),
        'no-sample': dilution_titration(STANDARD, ([], [], 10.0, 0.95, 2), 0.5, 3.0),
    },
    'DilutionTitrationSmpl': {
        'stored-variance': dilution_titration_smpl(SAMPLE, 0.5, 3.0, 0.25, 0.0001, 7),
        'no-stored-variance': dilution_titration_smpl(SAMPLE, 0.5, 3.0, 0.25, 'undefined', 7),
        'no-record': dilution_titration_smpl(SAMPLE, 0.5, 3.0, 0.25, None, 7),
        'linear-interpolation': dilution_titration_smpl(SAMPLE[:4] + (7,), 0.5, 3.0, 0.25, 0.0001, 7),
    },
    'InitMessages': {
        'entries': u8(0) + utf16le('10000;First text\r\n\r\n  10001 ; Second $PARAM1 and $PARAM2 \r\n;nothing\n'
                                   '0;zero\nabc;x\n12;\n12; \n5;one\n5;two\n20002;Model $PARAM1$PARAM10'),
        'mark-added': u8(1) + '1;a\n2;b $PARAM2 $PARAM1\r30000;$PARAM1'.encode('utf-16-le'),
        'big-endian': u8(0) + b'\xfe\xff' + '1;x\n2;y\n'.encode('utf-16-be'),
        'no-mark': u8(0) + '1;no mark\n'.encode('utf-16-le'),
        'long-line': u8(0) + utf16le('7;' + 'x' * 3000 + '\n8;after'),
    },
    'CompareDouble': {
        'equal-at-15': texts('1.000000000000000', '9.999999999999999e-001', 15),
        'exact': texts('-2.500000000000000e-003', '-2.500000000000001e-003', -1),
        'not-a-number-text': texts('1.5', 'x', 15),
        'empty': texts('', '0.0', 3),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, 'corpus', target)
        os.makedirs(folder, exist_ok=True)
        # Seeds of an older layout would no longer mean what their names say.
        # Seeds named regression-* are inputs the fuzzers found, kept as found.
        for old in os.listdir(folder):
            if old not in seeds and not old.startswith('regression-'):
                os.remove(os.path.join(folder, old))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
