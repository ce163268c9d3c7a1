#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/).

Each seed is one call in the byte layout that fuzz/FuzzInput.h reads (little
endian, fields from the front): realistic curves, calibrations and catalogue
files, so that the fuzzer starts from inputs that reach the computations.
Run once after changing a layout; the seeds are committed.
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


def substance(name, umid, type_, fused=()):
    b = u8(NAMES[name]) + i16(umid * 1000) + i16(0.05 * 1e4) + i16(0.005 * 1e4) + i16(0.3 * 1000)
    b += i16(0.01 * 1e4) + u8(type_ + 1) + u8(0) + u8(len(fused))
    b += b''.join(u8(NAMES[f]) for f in fused)
    return b + u8(0)


def trace(kind, word=0):
    return u8(kind) + (i32(word) if kind >= 2 else b'')


def doeval(technique, curve, subs, level=3, options=0, trace_bytes=trace(0), second=()):
    b = u8(technique + 1) + u16(len(curve)) + values(curve) + i16(-1000) + i16(200)
    b += u16(len(subs)) + b''.join(subs)
    b += u16(len(second)) + values([s * 10 for s in second])
    return b + u8(level) + u8(options) + trace_bytes


def dosmooth(technique, curve, ustep_units, level=3, trace_bytes=trace(0), second=()):
    b = u8(technique + 1) + u16(len(curve)) + values(curve) + u8(1) + i16(ustep_units)
    b += u16(len(second)) + values([s * 10 for s in second])
    return b + u8(level) + trace_bytes


X = [0.5, 1, 1, 2, 3, 4, 5, 6]
Y = [1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70]
YM = [8.52, 8.71, 8.60]


def curve_call(ym, x, y, model, level=0, weighted=0, flags=(0, 0)):
    b = u8(level) + u16(len(ym)) + u16(len(x)) + u8(1) + u8(0)
    b += values([v * 100 for v in ym]) + values([v * 100 for v in x]) + values([v * 100 for v in y])
    b += u8(model + 1) + u8(weighted) + u8(flags[0]) + (i32(flags[1]) if flags[0] == 2 else b'')
    return b + u8(1) + u8(1) + u8(1)


def smpl_call(ym, fit, varc, cov, ncal, model, level=0):
    rows = len(cov)
    cols = len(cov[0]) if cov else 0
    b = u8(level) + u16(len(ym)) + u16(len(fit)) + u8(0)
    b += values([v * 100 for v in ym]) + values([v * 100 for v in fit])
    b += (u8(0) if varc < 0 else u8(1) + i16(varc * 1e4))
    b += u16(rows) + u16(cols) + u8(1 if cov else 0)
    b += values([c * 1e4 for row in cov for c in row])
    return b + u8(ncal) + u8(model + 1) + u8(0) + u8(0) + u8(1) + u8(1)


def utf16le(text, mark=True):
    return (b'\xff\xfe' if mark else b'') + text.encode('utf-16-le')


def texts(a, b, digits):
    def one(t):
        return u8(len(t)) + b''.join(u16(ord(c)) for c in t) + u8(0)  # 0: the units as they are
    return u8(digits) + one(a) + one(b)


SEEDS = {
    'DoEval': {
        **{f'technique{t}': doeval(t, sweep(400), [substance('Cd', -0.60, 15 if t in (2, 3) else 1),
                                                    substance('Pb', -0.40, 15 if t in (2, 3) else 1)],
                                    second=(40, 200, 360) if t == 3 else ())
           for t in range(1, 8)},
        'coarse-traced': doeval(1, sweep(30), [substance('Cd', -0.60, 1)], trace_bytes=trace(1)),
        'fused-ions': doeval(1, sweep(400), [substance('Cd', -0.60, 5, ('Pb',)), substance('Pb', -0.40, 5)]),
        'unknown-fused-ion': doeval(1, sweep(400), [substance('Cd', -0.60, 1, ('Zn',))]),
        'not-a-number': doeval(1, sweep(400, nan_at=120), [substance('Cd', -0.60, 1)]),
    },
    'DoSmooth': {
        **{f'technique{t}': dosmooth(t, sweep(400), 300, second=(40, 200, 360) if t == 3 else ())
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
        for name, data in seeds.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
