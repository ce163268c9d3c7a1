#!/usr/bin/env python3
"""Writes number_text.tsv: doubles and their expected number texts.

The rule, computed here with exact rational arithmetic and independently of
the C++ code: for the first-digit exponent d, P = 10^|15-d| formed by
square-and-multiply in double; the scaled value s is the double nearest to
|x| * P (or to |x| * fl(1/P) for negative 15-d); h = floor(s). The search
starts at d = floor(log10|x|) (the correctly rounded log10, from a 60-digit
decimal logarithm) and steps d down while h < 10^15 and up while
h >= 10^16. Where it would swing between two exponents (the rounded product
at d-1 reaches 10^16 while that at d falls short of 10^15), the cut of the
product at d-1 is written at d: h = floor(s_(d-1)) // 10.

Only magnitudes whose powers stay in the double range (about 1e-293 and up)
are listed; below that the C++ code widens its range and is checked for
form only.

Columns: the IEEE-754 bits of x in hex, the expected text, repr(x).
Run: python3 make_number_text.py > number_text.tsv
"""
import math
import random
import struct
import sys
from decimal import Decimal, localcontext
from fractions import Fraction

LO, HI = 10 ** 15, 10 ** 16


def pow10_double(m):
    r, b = 1.0, 10.0
    while True:
        if m % 2 == 1:
            r = r * b
        if m < 2:
            break
        m //= 2
        b = b * b
    return r


def nearest_double(q):
    # int / int true division is correctly rounded in Python.
    return q.numerator / q.denominator


def cut(ax, d):
    n = 15 - d
    assert n <= 308, "outside the double range of the power"
    p = pow10_double(abs(n))
    if n >= 0:
        s = nearest_double(Fraction(ax) * Fraction(p))
    else:
        recip = nearest_double(Fraction(1) / Fraction(p))
        s = nearest_double(Fraction(ax) * Fraction(recip))
    return int(Fraction(s))  # floor of a non-negative value


def exact_exponent(ax):
    q = Fraction(ax)
    e = len(str(int(q))) - 1 if q >= 1 else -1
    while Fraction(10) ** e > q:
        e -= 1
    while Fraction(10) ** (e + 1) <= q:
        e += 1
    return e


def start_exponent(ax):
    # floor of the correctly rounded double log10, from a 60-digit logarithm.
    with localcontext() as ctx:
        ctx.prec = 60
        return math.floor(float(Decimal(ax).log10()))


def number_text(x):
    if x == 0:
        return "0.0"
    ax = abs(x)
    d = start_exponent(ax)
    assert abs(d - exact_exponent(ax)) <= 1
    h = cut(ax, d)
    for _ in range(8):
        if h < LO:
            lower = cut(ax, d - 1)
            if lower >= HI:  # the swing: the higher exponent wins
                h = lower // 10
                break
            d, h = d - 1, lower
        elif h >= HI:
            higher = cut(ax, d + 1)
            if higher < LO:
                h //= 10
                d += 1
                break
            d, h = d + 1, higher
        else:
            break
    digits = str(h)
    assert len(digits) == 16
    text = ("-" if x < 0 else "") + digits[0] + "." + digits[1:]
    if d != 0:
        text += ("e+" if d > 0 else "e-") + "%03d" % abs(d)
    return text


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def values():
    named = [
        0.0, -0.0, 1.0, 7.0, -2.5, 12.0, 0.5, -0.001, 123.456, 2.0 / 3.0, 0.3,
        0.07, -0.07, 0.35, 1.5e-8, 0.3 - 0.2, 99.99999999999999, 1e23, 1e100,
        0.1, 3.141592653589793, 4.35, 1e300, 1.7976931348623157e308,
        2.0 ** 53, 2.0 ** 53 + 2, 2.0 ** 63, 2.0 ** 64, -1e-5, 1e-100,
        1e-8, 1e-14, 1e-20, 1e29, 0.09999999999999999, 0.1 + 0.2,
        123456789012345678.0, 1234567890123456.0, 999999999999999.9,
        9999999999999998.0, 1e15, 1e16, 1e22, 1e-290, 1e-293, -1e200,
        2.2250738585072014e-308 * 1e16, 1e308, 5e-1, 0.25, 0.125, 1e-1 * 3,
    ]
    out = list(named)
    # Neighbours of powers of ten, where the exponent correction works.
    for k in list(range(-290, 309, 7)) + [-8, -14, -20, 29, -1, 1, 2, 23, 100]:
        p = float("1e%d" % k)
        b = bits(p)
        out += [from_bits(b - 2), from_bits(b - 1), p, from_bits(b + 1)]
    rnd = random.Random(20240611)
    for _ in range(400):
        e = rnd.randint(-290, 307)
        m = rnd.random() * 9 + 1
        x = float("%.17ge%d" % (m, e))
        out.append(-x if rnd.random() < 0.3 else x)
    for _ in range(100):  # short decimal fractions, as measured data are
        x = rnd.randint(1, 99999) / 10 ** rnd.randint(0, 8)
        out.append(x)
    seen, unique = set(), []
    for x in out:
        if bits(x) not in seen and x == x and abs(x) != float("inf"):
            if x != 0 and exact_exponent(abs(x)) - 2 < -293:
                continue
            seen.add(bits(x))
            unique.append(x)
    return unique


def main():
    w = sys.stdout.write
    w("# bits\texpected\trepr  (made by make_number_text.py)\n")
    for x in values():
        w("%016x\t%s\t%r\n" % (bits(x), number_text(x), x))


if __name__ == "__main__":
    main()
