// Integer powers by square-and-multiply: r = 1, b = base; while m > 0: r *= b
// when m is odd, then b *= b and m /= 2 (the last squaring is skipped).
// Every power in the libraries is formed this way rather than by std::pow, so
// that the rounding of each step is the same everywhere: the number text of
// 1e100 and the comparisons built on it depend on it.
#pragma once

// constexpr so that tables of powers can be built at compile time with the
// very same roundings.
template <class T>
constexpr T PowerBySquaring(T base, unsigned m) {
    T r = 1;
    T b = base;
    for (;;) {
        if (m % 2u == 1u) r = r * b;
        if (m < 2u) break;
        m = m / 2u;
        b = b * b;
    }
    return r;
}
