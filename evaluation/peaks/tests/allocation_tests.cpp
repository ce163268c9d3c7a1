// The per-point hot paths of the peak chain allocate nothing per point:
// Detection per inflexion pair that noise leaves, the area integral and the
// maximum correction per sample under the base line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/Detection.h"
#include "evaluation/peaks/PeakValues.h"
#include "testsupport/AllocationCount.h"

namespace {

using synthetic::ChainFixture;
using synthetic::ResultListPtr;
using synthetic::Substance;
using trel::testing::AllocationsOf;

// A derivative that zig-zags at every point: an inflexion pair every two
// points, none of which fits the substance (its height threshold is far
// out of reach).
long DetectionAllocations(int n) {
    ChainFixture chain;
    for (int i = 1; i <= n; ++i) {
        chain.ds0.AppendTo(0.0);
        chain.ds1.AppendTo(((i % 4) < 2 ? 1.0 : -1.0) * (1.0 + 1e-3 * i));
    }
    chain.Use({Substance{u"Pb", n / 2.0, n / 2.0, 0.0, 1e9, 1e12}});
    ResultListPtr found;
    const long count = AllocationsOf([&] { found = chain.Detect(); });
    EXPECT_EQ(found->Count(), 0);
    return count;
}

TEST(HotPathAllocations, DetectionAllocatesNothingPerInflexionPair) {
    EXPECT_EQ(DetectionAllocations(20000), DetectionAllocations(200));
}

// A peak whose base line runs from a to b through count points.
struct OwnedBase {
    OwnedBase(double a, double b, int count) : points(static_cast<std::size_t>(count)) {
        for (int k = 0; k < count; ++k) {
            const double x = a + (b - a) * k / (count - 1);
            points[static_cast<std::size_t>(k)] = TPoint{x, 0.1 + 0.001 * x};
        }
        r.baseLineType = 1;
        r.baseLine = TBaseLine{a, b, points.data(), count};
    }
    std::vector<TPoint> points;
    TResult r;
};

TEST(HotPathAllocations, AreaIntegralAllocatesNothing) {
    COneBasedNumericArray<double> y;
    for (int k = 1; k <= 5000; ++k) y.AppendTo(1.0 + std::sin(k * 0.01));
    for (int count : {2, 7, 400}) {
        const OwnedBase peak(10.5, 4800.25, count);
        double area = 0.0;
        EXPECT_EQ(AllocationsOf([&] { area = PeakAreaBetween(peak.r, &y); }), 0) << count << " points";
        EXPECT_GT(area, 0.0);
    }
}

long CorrectPeakMaxAllocations(double end) {
    ChainFixture chain;
    for (int k = 1; k <= 5000; ++k) {
        const double z = (k - end / 2) / (end / 8);
        chain.ds0.AppendTo(0.1 + 0.001 * k + std::exp(-0.5 * z * z));
    }
    const OwnedBase peak(10.0, end, 2);
    TResultList peaks;
    peaks.AppendTo(peak.r);
    TResultList* out = nullptr;
    const long count = AllocationsOf(
        [&] { CorrectPeakMax(chain.context, &chain.ds0, &peaks, 0, out, chain.messages, chain.debug); });
    // peaks holds the caller's record (its points belong to peak), out deep copies.
    peaks[1].baseLine.functionPoints = nullptr;
    ResultListPtr release(out);
    return count;
}

TEST(HotPathAllocations, CorrectPeakMaxAllocatesPerPeakNotPerSample) {
    EXPECT_EQ(CorrectPeakMaxAllocations(4000.0), CorrectPeakMaxAllocations(60.0));
}

}  // namespace
