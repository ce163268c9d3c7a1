// Tolerant comparisons of the peak chain: the common services library's
// decimal comparison at 15 significant digits, as bools. Decisions of the
// chain go through these unless a step compares directly on purpose.
//
// Most pairs are decided inline by the comparison's own quick decisions
// (equal, opposite signs, far apart); only the rest calls the export.
#pragma once

#include "common/QuickComparison.h"
#include "common/TrelCommonDLL.h"

namespace peaks {

const int kDigits = 15;

inline bool Gt(double a, double b) {
    int r;
    return trel::common::QuickCompare(a, b, kDigits, r) ? r > 0 : IsGreater(a, b, kDigits) != 0;
}
inline bool Lt(double a, double b) {
    int r;
    return trel::common::QuickCompare(a, b, kDigits, r) ? r < 0 : IsSmaller(a, b, kDigits) != 0;
}
inline bool Ge(double a, double b) {
    int r;
    return trel::common::QuickCompare(a, b, kDigits, r) ? r >= 0 : IsGreaterOrEqual(a, b, kDigits) != 0;
}
inline bool Le(double a, double b) {
    int r;
    return trel::common::QuickCompare(a, b, kDigits, r) ? r <= 0 : IsSmallerOrEqual(a, b, kDigits) != 0;
}
inline bool Eq(double a, double b) {
    int r;
    return trel::common::QuickCompare(a, b, kDigits, r) ? r == 0 : AreEqual(a, b, kDigits) != 0;
}

// Sign without tolerance: -1, 0 or 1.
inline int ExactSign(double x) { return Sign(x, -1); }

}  // namespace peaks
