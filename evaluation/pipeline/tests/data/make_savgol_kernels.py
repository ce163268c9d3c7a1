#!/usr/bin/python3
"""Writes savgol_kernels.inc: the quadratic Savitzky-Golay smoothing weights
of half-widths 1..40 as computed by scipy, one brace row per half-width,
weights for the relative positions -m..+m. Run once; the table is committed
so that the tests need no python.

    /usr/bin/python3 make_savgol_kernels.py > savgol_kernels.inc
"""
import scipy
from scipy.signal import savgol_coeffs

print("// Made by make_savgol_kernels.py with scipy %s: savgol_coeffs(2m+1, 2, use='dot')," % scipy.__version__)
print("// m = 1..40, weights for the relative positions -m..+m.")
for m in range(1, 41):
    c = savgol_coeffs(2 * m + 1, 2, use="dot")
    print("{" + ", ".join(repr(float(v)) for v in c) + "},")
