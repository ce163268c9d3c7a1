#!/usr/bin/env python3
"""The peer of BM_DoEvalPeer: the same evaluation job done with SciPy.

The curve is the one bench/Synthetic.h builds for BM_DoEvalPeer: n points
from -1 V to 0 V, the background 0.2 + 0.3 u, three Gaussian peaks
(-0.8 V, height 1.0, sigma 0.02 V; -0.5 V, 0.6, 0.025 V; -0.2 V, 0.8,
0.02 V) and normal noise of sd 0.002 (numpy's generator, seed 1).

One evaluation: Savitzky-Golay smoothing and first derivative (window 17,
quadratic), peaks of the smoothed curve with a prominence of at least 0.05,
for each peak a straight base between the nearest minima on either side, the
height above that base at the peak and the trapezoid area between curve and
base. Prints the number of peaks and the time of one evaluation in
microseconds: the median of five runs, each the best of three repeats of 200
calls.

    OPENBLAS_NUM_THREADS=1 python3 bench/scipy_pipeline.py 1000

Needs Debian's python3-numpy and python3-scipy.
"""
import sys
import timeit

import numpy as np
from scipy.signal import find_peaks, savgol_filter

PEAKS = ((-0.8, 1.0, 0.02), (-0.5, 0.6, 0.025), (-0.2, 0.8, 0.02))


def make_curve(n, seed=1):
    u = np.linspace(-1.0, 0.0, n)
    y = 0.2 + 0.3 * u
    for centre, height, sigma in PEAKS:
        y = y + height * np.exp(-0.5 * ((u - centre) / sigma) ** 2)
    noise = np.random.default_rng(seed).normal(0.0, 0.002, n)
    return u, y + noise


def walk_down(s, start, direction):
    """The last index of the descent from start in the given direction."""
    i = start
    last = len(s) - 1
    while 0 < i + direction < last and s[i + direction] < s[i]:
        i += direction
    return i


def evaluate(u, y):
    step = u[1] - u[0]
    smoothed = savgol_filter(y, 17, 2)
    derivative = savgol_filter(y, 17, 2, deriv=1, delta=step)
    found, _ = find_peaks(smoothed, prominence=0.05)
    results = []
    for p in found:
        lo = walk_down(smoothed, p, -1)
        hi = walk_down(smoothed, p, +1)
        span = u[lo:hi + 1]
        base = np.interp(span, (u[lo], u[hi]), (smoothed[lo], smoothed[hi]))
        height = smoothed[p] - base[p - lo]
        area = np.trapz(smoothed[lo:hi + 1] - base, span)
        results.append((u[p], height, area, derivative[p]))
    return results


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    u, y = make_curve(n)
    peaks = evaluate(u, y)
    timer = timeit.Timer(lambda: evaluate(u, y))
    calls = 200
    medians = sorted(min(timer.repeat(3, calls)) / calls for _ in range(5))
    print(f"peaks={len(peaks)} median_us={medians[2] * 1e6:.1f}")


if __name__ == "__main__":
    main()
