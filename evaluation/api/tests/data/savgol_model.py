"""What the reference scripts of this folder share: the quadratic
Savitzky-Golay kernels from their exact fractions, and a dot product of
plain floats summed from the first term on, as the library sums them."""
from fractions import Fraction


def kernel(m):
    den = (2 * m + 1) * (4 * m * m + 4 * m - 3)
    return [float(Fraction(3 * (3 * m * m + 3 * m - 1) - 15 * i * i, den)) for i in range(-m, m + 1)]


def dot(a, b):
    s = 0.0
    for x, w in zip(a, b):
        s += x * w
    return s
