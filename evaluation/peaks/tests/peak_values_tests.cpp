// Peak maximum above a sloping base, areas, heights and the small array
// operations of the peak values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/peaks/SpecialBase.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/peaks/tests/data/peak_area_reference.inc"

namespace {

using synthetic::ChainFixture;
using synthetic::Curve;
using synthetic::ResultListPtr;

// A peak record whose base line is the straight line through two points.
TResult PeakOnLine(double x1, double y1, double x2, double y2) {
    TResult r;
    r.baseLine.startX = x1;
    r.baseLine.endX = x2;
    r.baseLine.functionPointCount = 2;
    r.baseLine.functionPoints = new TPoint[2]{{x1, y1}, {x2, y2}};
    return r;
}

struct OwnedPeak {
    TResult r;
    explicit OwnedPeak(TResult value) : r(value) {}
    ~OwnedPeak() { delete[] r.baseLine.functionPoints; }
    OwnedPeak(const OwnedPeak&) = delete;
    OwnedPeak& operator=(const OwnedPeak&) = delete;
};

Curve Ramp(int n, double a, double b) {
    Curve c;
    for (int k = 1; k <= n; ++k) c.AppendTo(a + b * k);
    return c;
}

// A list with one record that the list owns.
ResultListPtr ListOf(const TResult& r) {
    TResultList staging;
    staging.AppendTo(r);
    TResultList* list = nullptr;
    const TPositionList none;
    RemoveResults(&staging, &none, list);
    return ResultListPtr(list);
}

}  // namespace

TEST(ArgExtremes, FirstOfEqualValuesAndZeroWithoutElements) {
    const Curve a{1, 3, 3, 2};
    EXPECT_EQ(ArgMaxTolerant(&a), 2);
    const Curve b{2, 1, 1 + 1e-16, 5};
    EXPECT_EQ(ArgMinTolerant(&b), 2);  // equal at 15 digits: the first stays
    const Curve empty;
    EXPECT_EQ(ArgMaxTolerant(&empty), 0);
    EXPECT_EQ(ArgMinTolerant(nullptr), 0);
}

struct SegmentCase {
    double y1, y2, b1, b2, area;
};

TEST(SegmentArea, OnlyThePartAboveTheBaseCounts) {
    const SegmentCase cases[] = {
        {0, 2, 1, 1, 0.25},     // rises through the base at half the step
        {2, 0, 1, 1, 0.25},     // falls through it
        {2, 2, 1, 1, 1.0},      // above all the way
        {0, 0, 1, 1, 0.0},      // below all the way
        {1, 1, 1, 1, 0.0},      // on the base
        {3, 1, 0, 2, 1.125},    // crossing at 3/4 of the step: 0.5 * 3 * 0.75
        {1, 4, 0, 0, 2.5},      // trapezoid
    };
    for (const SegmentCase& c : cases)
        EXPECT_DOUBLE_EQ(SegmentArea(c.y1, c.y2, c.b1, c.b2), c.area) << c.y1 << " " << c.y2 << " " << c.b1 << " " << c.b2;
}

TEST(PeakAreaBetween, LinearRampOverFractionalLimitsIsTheExactIntegral) {
    // y = 2 + 0.5 x: the linear interpolation is exact, so the area is the
    // integral of y minus the base.
    const Curve y = Ramp(40, 2.0, 0.5);
    auto integral = [](double a, double b, double level) {
        auto F = [level](double x) { return (2.0 - level) * x + 0.25 * x * x; };
        return F(b) - F(a);
    };
    struct Case {
        double a, b, level;
    } cases[] = {
        {10, 20, 0},       // whole segments only
        {9.5, 20.25, 0},   // both ends fractional
        {9.3, 9.7, 0},     // both ends inside one segment: counted once
        {9.5, 20.25, 7},   // the ramp crosses the base at 10: only above it
        {12.2, 12.9, 1},   // one segment, above the base
    };
    for (const Case& c : cases) {
        OwnedPeak p(PeakOnLine(c.a, c.level, c.b, c.level));
        const double lower = std::max(c.a, 2 * (c.level - 2.0));
        EXPECT_NEAR(PeakAreaBetween(p.r, &y), integral(lower, c.b, c.level), 1e-12) << c.a << " .. " << c.b;
    }
}

TEST(PeakAreaBetween, GaussianAboveASlopedBaseMatchesTheTrapezoidRule) {
    Curve y;
    for (int k = 1; k <= kAreaPoints; ++k) {
        const double z = (k - kAreaCentre) / kAreaSigma;
        y.AppendTo(kAreaOffset + kAreaSlope * k + kAreaHeight * std::exp(-0.5 * z * z));
    }
    for (const auto& c : kAreaCases) {
        OwnedPeak p(PeakOnLine(c[0], kAreaOffset + kAreaSlope * c[0], c[1], kAreaOffset + kAreaSlope * c[1]));
        EXPECT_NEAR(PeakAreaBetween(p.r, &y), c[2], 1e-12) << c[0] << " .. " << c[1];
    }
}

TEST(RangeSpanAndFloorDivide, SubRangeSpanAndFloors) {
    const Curve a{5, 1, 7, 2, 9, 0};
    EXPECT_DOUBLE_EQ(RangeSpan(&a, 1.5, 4.9), 6.0);  // positions 2..4: 7 - 1
    EXPECT_DOUBLE_EQ(RangeSpan(&a, 1, 6), 9.0);
    EXPECT_THROW(RangeSpan(&a, 3.2, 3.8), const char*);  // no position inside

    const Curve v{-0.5, 3.9};
    std::unique_ptr<COneBasedNumericArray<int>> f(FloorDivide(&v, 1));
    EXPECT_EQ(*f, (COneBasedNumericArray<int>{-1, 3}));
    EXPECT_EQ(v, (Curve{-0.5, 3.9}));
    const Curve w{7, -7, 0.5};
    std::unique_ptr<COneBasedNumericArray<int>> g(FloorDivide(&w, 2));
    EXPECT_EQ(*g, (COneBasedNumericArray<int>{3, -4, 0}));
}

// A Gaussian at 50.3 on a sloped background, with the background as base.
class CorrectPeakMaxTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.context.HWFIL = 4;
        synthetic::GaussianCurve c;
        c.n = 100;
        c.offset = 3.0;
        c.slope = 0.08;
        c.peaks = {{2.0, 50.3, 4.0}};
        curve = c;
        fixture.Use(c);
    }
    ResultListPtr Run(const TResult& r, int traceFlags = 0) {
        ResultListPtr in = ListOf(r);
        TResultList* out = nullptr;
        CorrectPeakMax(fixture.context, &fixture.ds0, in.get(), traceFlags, out, fixture.messages, fixture.debug);
        return ResultListPtr(out);
    }
    double Background(double x) const { return 3.0 + 0.08 * x; }

    ChainFixture fixture;
    synthetic::GaussianCurve curve;
};

TEST_F(CorrectPeakMaxTest, FindsTheTopAboveASlopedBase) {
    OwnedPeak p(PeakOnLine(30, Background(30), 70, Background(70)));
    p.r.maxPeakX = 51;  // as the fit on the sloping curve left it
    p.r.maxPeakY = 1;
    ResultListPtr out = Run(p.r);
    ASSERT_EQ(out->Count(), 1);
    // On the curve itself the top lies past the centre; above the base it
    // is the Gaussian's own centre.
    EXPECT_NEAR((*out)[1].maxPeakX, 50.3, 0.02);
    // The five-point parabola flattens the top of a Gaussian of width 4 by
    // about 0.15 % of its height.
    EXPECT_NEAR((*out)[1].maxPeakY, curve.Value((*out)[1].maxPeakX), 0.004);
    EXPECT_LT((*out)[1].maxPeakY, curve.Value((*out)[1].maxPeakX));
    EXPECT_TRUE(fixture.messages.empty());
}

TEST_F(CorrectPeakMaxTest, SpecialTypesAndWindowEndsKeepTheirMaximum) {
    OwnedPeak special(PeakOnLine(30, Background(30), 70, Background(70)));
    special.r.baseLineType = 9;
    special.r.maxPeakX = 12.5;
    special.r.maxPeakY = -4;
    ResultListPtr a = Run(special.r);
    EXPECT_EQ((*a)[1].maxPeakX, 12.5);
    EXPECT_EQ((*a)[1].maxPeakY, -4);

    // A window from 52 on: the curve above the base falls all the way, so the
    // largest value is the first point.
    OwnedPeak edge(PeakOnLine(52, Background(52), 70, Background(70)));
    edge.r.maxPeakX = 60;
    edge.r.maxPeakY = 7;
    ResultListPtr b = Run(edge.r, TraceCorrectPeakMax);
    EXPECT_EQ((*b)[1].maxPeakX, 60);
    EXPECT_EQ((*b)[1].maxPeakY, 7);
    for (const std::u16string& line : fixture.DebugLines()) EXPECT_EQ(line.find(u"Max changed"), std::u16string::npos);
}

TEST_F(CorrectPeakMaxTest, TopAtTheSecondPointIsTakenWithoutFitAndTheWindowStartsAtTheMargin) {
    // Base from 0.5: the window starts at HWFIL = 4; the top above the base
    // (at 50.3) is the second point of a window 49..60.
    OwnedPeak early(PeakOnLine(0.5, Background(0.5), 70, Background(70)));
    ResultListPtr a = Run(early.r, TraceCorrectPeakMax);
    EXPECT_EQ(fixture.DebugLines().at(20), u"CorrectPeakMax: {x1,x2}= " + synthetic::Num(4) + u", " + synthetic::Num(70));

    OwnedPeak second(PeakOnLine(49, Background(49), 60, Background(60)));
    ResultListPtr b = Run(second.r);
    EXPECT_EQ((*b)[1].maxPeakX, 50.0);
    EXPECT_DOUBLE_EQ((*b)[1].maxPeakY, fixture.ds0[50]);
}

TEST(GetOutValues, HeightAreaAndDerivativeSpanAboveTheBase) {
    const Curve ds0 = Ramp(30, 1.0, 0.0);  // flat at 1
    Curve ds1;
    for (int k = 1; k <= 30; ++k) ds1.AppendTo(std::sin(k * 0.7));
    Curve peak(ds0);
    for (int k = 10; k <= 20; ++k) peak[k] = 1.0 + (k <= 15 ? k - 10 : 20 - k);  // triangle of height 5
    OwnedPeak p(PeakOnLine(10, 1.0, 20, 1.0));
    p.r.maxPeakX = 15;
    p.r.maxPeakY = 6;
    ResultListPtr in = ListOf(p.r);
    TResultList* out = nullptr;
    GetOutValues(&peak, &ds1, in.get(), out);
    ResultListPtr owned(out);
    const TResult& r = (*out)[1];
    EXPECT_DOUBLE_EQ(r.peakHeight, 5.0);
    EXPECT_DOUBLE_EQ(r.peakArea, 25.0);
    double lo = ds1[10], hi = ds1[10];
    for (int k = 10; k <= 20; ++k) lo = std::min(lo, ds1[k]), hi = std::max(hi, ds1[k]);
    EXPECT_DOUBLE_EQ(r.diffFirstDeriv, hi - lo);
    EXPECT_EQ((*in)[1].peakArea, 0.0);  // the input stays as it was
}
