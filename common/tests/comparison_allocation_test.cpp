// The tolerant comparison and the exports built on it allocate nothing: the
// engines call them per point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/Comparison.h"
#include "common/TrelCommonDLL.h"
#include "testsupport/AllocationCount.h"

namespace {

using trel::testing::AllocationsOf;

TEST(ComparisonAllocations, NoneOnAnyPathOfTheComparison) {
    // Far apart, equal, one unit apart, straddling a power of ten (the full
    // digit search), against zero, tiny, subnormal, huge, non-finite.
    const double values[] = {1.0,   1.00000000000001, 2.0,     -3.5,    0.0,    -0.0,   1e-15,
                             1e-14, 9.999999999999999, 10.0,   0.1,     1e-8,   1e23,   1e-300,
                             5e-324, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    long allocations = 0;
    int sink = 0;
    double extremes = 0.0;
    for (double a : values)
        for (double b : values)
            for (int digits : {-1, 0, 1, 15, 17, 25})
                allocations += AllocationsOf([&] { sink += trel::common::CompareValues(a, b, digits); });
    EXPECT_EQ(allocations, 0) << sink;

    allocations = AllocationsOf([&] {
        sink += AreEqual(1.0, 1.0 + 1e-15, 15) + IsGreater(2.0, 1.0, 15) + IsSmaller(1.0, 2.0, 15) +
                IsGreaterOrEqual(1e23, 1e23 * (1 + 1e-16), 15) + IsSmallerOrEqual(0.1, 0.3 - 0.2, 15) +
                Sign(-1e-15, 15) + Sign(1e-8, 15) + LessEqual(values, 18) + GreaterEqual(values, 18);
        extremes = MinVal(values, 16) + MaxVal(values, 16);
    });
    EXPECT_EQ(allocations, 0) << sink << " " << extremes;
}

}  // namespace
