// Tolerant comparisons of the peak chain: the common services library's
// decimal comparison at 15 significant digits, as bools. Decisions of the
// chain go through these unless a step compares directly on purpose.
#pragma once

#include "common/TrelCommonDLL.h"

namespace peaks {

const int kDigits = 15;

inline bool Gt(double a, double b) { return IsGreater(a, b, kDigits) != 0; }
inline bool Lt(double a, double b) { return IsSmaller(a, b, kDigits) != 0; }
inline bool Ge(double a, double b) { return IsGreaterOrEqual(a, b, kDigits) != 0; }
inline bool Le(double a, double b) { return IsSmallerOrEqual(a, b, kDigits) != 0; }
inline bool Eq(double a, double b) { return AreEqual(a, b, kDigits) != 0; }

// Sign without tolerance: -1, 0 or 1.
inline int ExactSign(double x) { return Sign(x, -1); }

}  // namespace peaks
