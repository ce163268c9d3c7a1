// The decisions of the tolerant comparison that need no digits: exact
// comparisons, equal values, opposite signs, and values far apart at the
// last kept digit. Inline, so that the engines decide most comparisons
// without a call; CompareValues starts with the same function, so both
// always agree. What is left (values within about two units of the last
// kept digit, and comparisons against zero) goes to the digits.
#pragma once

#include <cmath>

namespace trel::common {

namespace quick_detail {

// More digits than this cannot be held by a 64-bit mantissa; longer counts
// keep 18 digits.
constexpr int kLongestMantissa = 18;

// Relative distances beyond which two values of equal sign are surely more
// than one unit apart at `kept` digits (entry kept): two units of the last
// kept digit of the larger magnitude M are at most 2 * 10^(1 - kept) * M,
// and each 16-digit cut lies within 1e-15 * M plus the rounding of its scale
// (a few units in the last place, 5e-15 * M allowed) of its value.
inline constexpr double kApart[kLongestMantissa + 1] = {
    0,         2.000000002e0 + 1e-14,  2.000000002e-1 + 1e-14, 2.000000002e-2 + 1e-14,
    2.000000002e-3 + 1e-14,  2.000000002e-4 + 1e-14,  2.000000002e-5 + 1e-14,
    2.000000002e-6 + 1e-14,  2.000000002e-7 + 1e-14,  2.000000002e-8 + 1e-14,
    2.000000002e-9 + 1e-14,  2.000000002e-10 + 1e-14, 2.000000002e-11 + 1e-14,
    2.000000002e-12 + 1e-14, 2.000000002e-13 + 1e-14, 2.000000002e-14 + 1e-14,
    2.000000002e-15 + 1e-14, 2.000000002e-16 + 1e-14, 2.000000002e-17 + 1e-14};

// Below this magnitude the margins above are not kept (subnormal products).
constexpr double kApartSmallest = 1e-290;

// Against 0.0 a value counts as zero when its first digit lies at -digits or
// below. Magnitudes from kNotZero[digits] up surely have their first digit at
// 1 - digits or above, those below kZero[digits] surely at -digits or below
// (1e-12 off 10^(1 - digits), where the number text's exponent may turn).
inline constexpr double kPowerOneMinus[kLongestMantissa + 1] = {
    1e1,  1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7, 1e-8,
    1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17};
constexpr double kTurnMargin = 1e-12;

}  // namespace quick_detail

// true with result = -1, 0 or 1 when the comparison of a and b at digits is
// decided without the digits; false when the digits must decide.
inline bool QuickCompare(double a, double b, int digits, int& result) {
    if (digits < 0 || !std::isfinite(a) || !std::isfinite(b)) {
        result = a > b ? 1 : a != b ? -1 : 0;
        return true;
    }
    // Equal doubles have equal texts (0 and -0 both write "0.0"); with no
    // digit kept every mantissa is 0, so every finite pair is equal.
    if (a == b || digits == 0) {
        result = 0;
        return true;
    }
    if (a == 0 || b == 0) {
        if (digits > quick_detail::kLongestMantissa) return false;
        const double x = a == 0 ? b : a;
        const double threshold = quick_detail::kPowerOneMinus[digits];
        const double ax = std::fabs(x);
        if (ax >= threshold * (1.0 + quick_detail::kTurnMargin)) {
            result = (x > 0) == (a == 0) ? -1 : 1;
            return true;
        }
        if (ax < threshold * (1.0 - quick_detail::kTurnMargin)) {
            result = 0;
            return true;
        }
        return false;
    }
    const int kept = digits < quick_detail::kLongestMantissa ? digits : quick_detail::kLongestMantissa;
    if ((a < 0) != (b < 0)) {
        // The value of the larger exponent keeps a mantissa of at least
        // 10^(kept - 1); the other one, of the other sign, cannot bring the
        // difference down to one unit unless a single digit is kept.
        if (kept < 2) return false;
        result = a < 0 ? -1 : 1;
        return true;
    }
    // Far apart at the larger magnitude's last kept digit: no cut or
    // alignment can bring them within one unit.
    const double ma = std::fabs(a);
    const double mb = std::fabs(b);
    const double larger = ma > mb ? ma : mb;
    if (larger >= quick_detail::kApartSmallest && std::fabs(a - b) > quick_detail::kApart[kept] * larger) {
        result = a > b ? 1 : -1;
        return true;
    }
    return false;
}

}  // namespace trel::common
