// Five-point quadratic fits against numpy's least squares, and the peak
// refinement on sampled Gaussians.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ReferenceTables.h"
#include "SyntheticCurves.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/pipeline/DebugTrace.h"

namespace reference {
// Test names print the case's name.
std::ostream& operator<<(std::ostream& os, const FivePointFit& f) { return os << f.name; }
// Both operators have to be in namespace reference, where the parameter types are defined; gtest
// finds them there by argument-dependent look-up.
std::ostream& operator<<(std::ostream& os, const GaussCurve& c) { return os << c.name; }
}  // namespace reference

using synthetic::ChainFixture;
using synthetic::Curve;
using synthetic::GaussianCurve;
using synthetic::Num;
using synthetic::ResultListPtr;
using synthetic::Substance;
using synthetic::Text;

namespace {

// An absolute bound, which suits fits at or near the window. Checks far away from the centre scale
// it up.
const double kFitTolerance = 1e-12;

// Nine points with the window q1..q5 at first..first+4; the others far off,
// so that a wrong window shows.
Curve WindowAt(const double (&q)[5], int first) {
    // Positions count from 1, so first may be 1 to 5: with 5 the window fills points 5 to 9, the
    // end of the data. The filler 1000 would pull a fit that touched one wrong point far outside
    // the tolerance.
    Curve data(9, 1000.0);
    for (int k = 0; k < 5; ++k) data[first + k] = q[k];
    return data;
}

class FivePointFits : public ::testing::TestWithParam<reference::FivePointFit> {};

// The window occupies points 3 to 7 around centre 5, and the reference offset is counted from that
// centre. Both outputs start at -1; for x that is outside the window, so a call that wrote nothing
// would be noticed.
TEST_P(FivePointFits, VertexMatchesTheLeastSquaresParabola) {
    const reference::FivePointFit& f = GetParam();
    const Curve data = WindowAt(f.q, 3);
    TMessageList messages;
    double x = -1.0;
    double y = -1.0;
    FitLocalExtremum(5, &data, x, y, messages);
    EXPECT_NEAR(x, 5 + f.vertexOffset, kFitTolerance) << f.name;
    EXPECT_NEAR(y, f.vertexValue, kFitTolerance) << f.name;
    EXPECT_TRUE(messages.empty());
}

TEST_P(FivePointFits, ValueIsTheParabolaInsideAndOutsideTheWindow) {
    const reference::FivePointFit& f = GetParam();
    const Curve data = WindowAt(f.q, 3);
    TMessageList messages;
    // The offsets run from the centre to well outside the window. At -6 the position is -1, before
    // the first data point, so the value has to come from the fitted parabola and not from a
    // sample.
    for (const double t : {0.0, 0.5, -1.25, 2.0, 3.5, -6.0}) {
        double value = 0.0;
        FitLocalValue(5, &data, value, messages, 5 + t);
        // The rounding error of the quadratic term grows with the square of the offset, so the
        // tolerance does too: 1e-12 at the centre and 37e-12 at offset -6.
        EXPECT_NEAR(value, f.a0 + f.a1 * t + f.a2 * t * t, kFitTolerance * (1 + t * t)) << f.name << " at offset " << t;
    }
    EXPECT_TRUE(messages.empty());
}

// The centre moves inward at the ends: 1 and 2 use the window 1..5, 9 and 8
// the window 5..9.
TEST_P(FivePointFits, CentreNearAnEndUsesTheWindowInside) {
    const reference::FivePointFit& f = GetParam();
    TMessageList messages;
    const Curve front = WindowAt(f.q, 1);
    const Curve back = WindowAt(f.q, 5);
    // All three centres must give the same answer, that of the fit around 3, because 1 and 2 are
    // moved there.
    for (const int centre : {1, 2, 3}) {
        double x = 0.0;
        double y = 0.0;
        FitLocalExtremum(centre, &front, x, y, messages);
        EXPECT_NEAR(x, 3 + f.vertexOffset, kFitTolerance) << f.name << " centre " << centre;
        double value = 0.0;
        // The position stays 3.0 whatever the centre, so this reads the parabola at offset 0,
        // where only a0 is left. It shows that the value is taken relative to the moved centre,
        // not the one passed in.
        FitLocalValue(centre, &front, value, messages, 3.0);
        EXPECT_NEAR(value, f.a0, kFitTolerance);
    }
    // The mirror image at the far end: 7 already has two neighbours on each side, while 8 and 9
    // have to be moved back to it.
    for (const int centre : {7, 8, 9}) {
        double x = 0.0;
        double y = 0.0;
        FitLocalExtremum(centre, &back, x, y, messages);
        EXPECT_NEAR(x, 7 + f.vertexOffset, kFitTolerance) << f.name << " centre " << centre;
        EXPECT_NEAR(y, f.vertexValue, kFitTolerance);
    }
    EXPECT_TRUE(messages.empty());
}

// Each row of the reference table runs through all tests of the fixture, so a new row needs no
// change here.
INSTANTIATE_TEST_SUITE_P(Numpy, FivePointFits, ::testing::ValuesIn(reference::kFivePointFits));

TEST(FitLocalExtremum, VertexBeyondTwoStepsIsClampedWithItsSign) {
    TMessageList messages;
    double x = 0.0;
    double y = 0.0;
    // 0, 1, 3, 6, 10: a0 3, a1 2.5, a2 0.5, vertex offset -2.5.
    const Curve rising{0.0, 1.0, 3.0, 6.0, 10.0};
    // The offset -2.5 is limited to -2, which puts x at 3 - 2 = 1. The value is taken at the
    // limited place: 3 - 2.5 * 2 + 0.5 * 4 = 0. At the true vertex it would have been -0.125.
    FitLocalExtremum(3, &rising, x, y, messages);
    EXPECT_NEAR(x, 1.0, 1e-14);
    EXPECT_NEAR(y, 0.0, 1e-13);
    // The same samples reversed turn a1 into -2.5 and the offset into +2.5, so the limit has to
    // act as +2 and x becomes 5. A clamp that lost the sign would give 1 again.
    const Curve falling{10.0, 6.0, 3.0, 1.0, 0.0};
    FitLocalExtremum(3, &falling, x, y, messages);
    EXPECT_NEAR(x, 5.0, 1e-14);
    EXPECT_NEAR(y, 0.0, 1e-13);
}

// A straight window has no vertex: the centre stands for it, instead of an
// infinite or undefined offset.
TEST(FitLocalExtremum, StraightWindowGivesTheCentre) {
    // The sloping line has a2 = 0 with a1 not 0, which would divide to infinity; the two level
    // ones have both at 0, which would give an undefined quotient. Either way x must be exactly 3
    // and y the value on the line there.
    for (const Curve& line : {Curve{1.0, 2.0, 3.0, 4.0, 5.0}, Curve{7.0, 7.0, 7.0, 7.0, 7.0}, Curve{0.0, 0.0, 0.0, 0.0, 0.0}}) {
        TMessageList messages;
        double x = 0.0;
        double y = 0.0;
        FitLocalExtremum(3, &line, x, y, messages);
        EXPECT_EQ(x, 3.0);
        EXPECT_DOUBLE_EQ(y, line[3]);
        EXPECT_TRUE(std::isfinite(y));
    }
}

TEST(FitLocal, FewerThanFivePointsRecordAnErrorAndLeaveTheOutputs) {
    const Curve four{1.0, 2.0, 1.0, 0.0};
    TMessageList messages;
    // Three different start values, so that an output that was overwritten or mixed up with
    // another shows at once.
    double x = 17.0;
    double y = 18.0;
    double value = 19.0;
    FitLocalExtremum(2, &four, x, y, messages);
    FitLocalValue(2, &four, value, messages, 2.0);
    EXPECT_EQ(x, 17.0);
    EXPECT_EQ(y, 18.0);
    EXPECT_EQ(value, 19.0);
    // Each call adds one record of its own, in call order: 20004 from the extremum and 20005 from
    // the value. The size is asserted first because the lines after it index both records.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->code, 20004);
    EXPECT_EQ(messages[0]->type, 1);
    EXPECT_EQ(messages[0]->paramCount, 0);
    EXPECT_EQ(messages[1]->code, 20005);
    EXPECT_EQ(messages[1]->type, 1);
    // This message list is a local one and holds plain pointers, so the test releases the records
    // itself. The other tests with a local list expect it to be empty and have nothing to release.
    for (MessageRecord* m : messages) trel::messages_detail::DeleteRecord(m);
}

TEST(FitLocal, MissingDataThrows) {
    TMessageList messages;
    double x = 0.0;
    double y = 0.0;
    // A missing curve is treated differently from one that is too short: it throws a text and is
    // not recorded as a message.
    EXPECT_THROW(FitLocalExtremum(3, nullptr, x, y, messages), const char*);
    EXPECT_THROW(FitLocalValue(3, nullptr, x, messages, 3.0), const char*);
}

TEST(ChordDistance, IsTheHeightAboveTheLineThroughTheEnds) {
    // Counted from 1, ds0[2] is 1 and ds0[5] is 4, so the line between them has the value 2 at
    // point 3 and the distance there is 5 - 2 = 3. At either end the distance is 0.
    const Curve ds0{0.0, 1.0, 5.0, 2.0, 4.0, 0.0};
    EXPECT_EQ(ChordDistance(&ds0, 2, 5, 3), 5.0 - (1.0 + 3.0 * 1 / 3));
    EXPECT_EQ(ChordDistance(&ds0, 2, 5, 2), 0.0);
    EXPECT_EQ(ChordDistance(&ds0, 2, 5, 5), 0.0);
    const ResultListPtr peaks = synthetic::MakePeaks({{u"Pb", 2, 5}});
    // The same line, with its ends 2 and 5 taken from the peak record. At point 4 the line stands
    // at 3 and the curve at 2, so the result is -1: the distance keeps its sign when the curve
    // runs below the line.
    EXPECT_EQ(PeakChordDistance(&ds0, peaks.get(), 1, 4), 2.0 - (1.0 + 3.0 * 2 / 3));
}

// ---- RefineP on sampled Gaussians ------------------------------------------------

GaussianCurve FromReference(const reference::GaussCurve& c) {
    // peakCount bounds the copy, and the peaks keep the order of the reference, which the tests
    // rely on when they pair found peak k with top[k - 1].
    GaussianCurve curve{c.n, c.offset, c.slope, {}};
    for (int k = 0; k < c.peakCount; ++k) {
        curve.peaks.push_back({c.peaks[k].height, c.peaks[k].centre, c.peaks[k].sigma});
    }
    return curve;
}

// Derives one substance from each Gaussian, so each curve of the table can be detected without
// settings of its own. The names are S1, S2 and so on; the digit comes from adding k to a
// character, which gives digits only up to nine peaks.
std::vector<Substance> SubstancesFor(const GaussianCurve& curve) {
    std::vector<Substance> specs;
    for (std::size_t k = 0; k < curve.peaks.size(); ++k) {
        const synthetic::Gaussian& g = curve.peaks[k];
        specs.push_back(Substance{u"S" + std::u16string(1, static_cast<char16_t>(u'1' + k)), g.centre, 4.0,
                                  g.sigma, 4 * g.sigma, g.height / 4});
    }
    return specs;
}

class RefineGaussians : public ::testing::TestWithParam<reference::GaussCurve> {};

TEST_P(RefineGaussians, PlacesInflexionsAndMaximum) {
    const reference::GaussCurve& c = GetParam();
    ChainFixture chain;
    const GaussianCurve curve = FromReference(c);
    chain.Use(curve);
    chain.Use(SubstancesFor(curve));
    // Detection and refinement run separately so that the detected list remains at hand and can be
    // checked for changes at the end.
    ResultListPtr found = chain.Detect();
    ResultListPtr refined = chain.Refine(*found);
    // An assertion, because the loop below uses each index for the reference arrays too; more
    // peaks than expected would read past the reference values.
    ASSERT_EQ(refined->Count(), c.peakCount) << c.name;
    for (int k = 1; k <= refined->Count(); ++k) {
        const TResult& r = (*refined)[k];
        const int i = k - 1;
        // The five-point parabola on the skewed extreme of y' is biased by
        // up to about 0.14 point.
        EXPECT_NEAR(r.inflexionXFrontFine, c.front[i], 0.2) << c.name << " peak " << k;
        EXPECT_NEAR(r.inflexionXRearFine, c.rear[i], 0.2) << c.name << " peak " << k;
        // The expected height is the analytic derivative of the whole curve at the reference
        // inflexion, with a tolerance of one percent.
        EXPECT_NEAR(r.inflexionYFrontFine, curve.Derivative(c.front[i]), 0.01 * curve.Derivative(c.front[i]));
        // On the falling flank the derivative is negative, so the factor is -0.01 to keep the
        // tolerance positive.
        EXPECT_NEAR(r.inflexionYRearFine, curve.Derivative(c.rear[i]), -0.01 * curve.Derivative(c.rear[i]));
        // The sample nearest the true maximum, and its value.
        EXPECT_EQ(r.peakXCoarse, static_cast<int>(std::lround(c.top[i]))) << c.name << " peak " << k;
        // Exact equality is right here: the coarse height is a sample of ds0, not a fitted value.
        EXPECT_EQ(r.peakYCoarse, chain.ds0[r.peakXCoarse]);
        // Fitted around it, the maximum lies within 0.1 point of the truth.
        double x = 0.0;
        double y = 0.0;
        // The refined maximum serves as the centre of a fit on ds0, which shows that it is close
        // enough to the top to start from. Any error would be recorded in chain.messages, which is
        // checked after the loop.
        FitLocalExtremum(r.peakXCoarse, &chain.ds0, x, y, chain.messages);
        EXPECT_NEAR(x, c.top[i], 0.1) << c.name << " peak " << k;
        EXPECT_NEAR(y, curve.Value(c.top[i]), 1e-3 * c.peaks[i].height);
    }
    // The input list is left as it was.
    EXPECT_EQ((*found)[1].peakXCoarse, 0);
    EXPECT_TRUE(chain.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Scipy, RefineGaussians, ::testing::ValuesIn(reference::kGaussCurves));

// Two Gaussians with a convex stretch between them whose maximum cannot be
// placed strictly between its inflexion points.
TEST(RefineP, PeakWithoutAPlaceForItsMaximumIsDroppedAndTheOthersKeepTheirOrder) {
    ChainFixture chain;
    // A and C are ordinary peaks on either side. The one between them is made by hand, because two
    // Gaussians alone leave no candidate there.
    chain.Use(GaussianCurve{160, 0.0, 0.0, {{10.0, 40.0, 5.0}, {10.0, 125.0, 5.0}}});
    // The stretch follows a parabola with its minimum at 95, so ds0 only falls from 70 to 90.
    // Between 76 and 82 the highest point is therefore 76 itself, at 3.61, which is B's front
    // inflexion and not strictly inside. Setting ds1 to 0 overwrites what belonged to the former
    // curve.
    for (int k = 70; k <= 90; ++k) {
        chain.ds0[k] = 0.01 * (k - 95) * (k - 95);
        chain.ds1[k] = 0.0;
    }
    const ResultListPtr peaks = synthetic::MakePeaks({{u"A", 35, 45}, {u"B", 76, 82}, {u"C", 120, 130}});
    ResultListPtr refined = chain.Refine(*peaks, TraceRefineP);
    // The names show which peak went, and the positions 40 and 125 that the others kept their own
    // data when the list closed up.
    EXPECT_EQ(synthetic::Names(*refined), (std::vector<std::u16string>{u"A", u"C"}));
    EXPECT_EQ((*refined)[1].peakXCoarse, 40);
    EXPECT_EQ((*refined)[2].peakXCoarse, 125);
    const std::vector<std::u16string> lines = chain.DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        u"RefineP: Peak rejected infl,peak,infr= 7.600000000000000e+001, 7.600000000000000e+001, "
                        u"8.200000000000000e+001"),
              lines.end());
    // The trace opens with the input and has one output heading, even though a peak was rejected
    // in between.
    EXPECT_EQ(lines.front(), u"RefineP in=");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"RefineP out="), 1);
}

// A derivative that overflowed around a coarse inflexion gives fits without
// a position (NaN): that peak has no place for its maximum and is dropped,
// without converting the NaN to an index; the other peak stays.
TEST(RefineP, PeakWhoseFitsGiveNoPositionIsDropped) {
    for (double bad : {std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(bad);
        ChainFixture chain;
        chain.Use(GaussianCurve{160, 0.0, 0.0, {{10.0, 40.0, 5.0}, {10.0, 125.0, 5.0}}});
        for (int k = 33; k <= 37; ++k) chain.ds1[k] = k % 2 == 0 ? bad : -bad;
        const ResultListPtr peaks = synthetic::MakePeaks({{u"A", 35, 45}, {u"C", 120, 130}});
        ResultListPtr refined = chain.Refine(*peaks, TraceRefineP);
        EXPECT_EQ(synthetic::Names(*refined), (std::vector<std::u16string>{u"C"}));
        EXPECT_EQ((*refined)[1].peakXCoarse, 125);
        EXPECT_TRUE(chain.messages.empty());
        const std::vector<std::u16string> lines = chain.DebugLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            u"RefineP: Peak rejected infl,peak,infr= 3.500000000000000e+001, 0.0, "
                            u"4.500000000000000e+001"),
                  lines.end());
    }
}

// Neighbours equal at 15 digits count as a flat top: the climb stays where
// it started, although each point is a few units of the last digit higher.
TEST(RefineP, FlatTopStopsTheClimb) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 0.0, 0.0, {{10.0, 50.0, 5.0}}});
    // The steps add up to 2e-14 at point 56, and at 15 digits all eleven values read 10. A strict
    // comparison of doubles would see a rising curve and carry the maximum away from 50 towards
    // the rear.
    for (int k = 46; k <= 56; ++k) chain.ds0[k] = 10.0 + (k - 46) * 2e-15;
    const ResultListPtr peaks = synthetic::MakePeaks({{u"A", 45, 55}});
    ResultListPtr refined = chain.Refine(*peaks);
    ASSERT_EQ(refined->Count(), 1);
    EXPECT_EQ((*refined)[1].peakXCoarse, 50);
    EXPECT_EQ((*refined)[1].peakYCoarse, chain.ds0[50]);
}

TEST(RefineP, TracesEachPeak) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 0.0, 0.0, {{10.0, 50.0, 5.0}}});
    const ResultListPtr peaks = synthetic::MakePeaks({{u"A", 45, 55}});
    ResultListPtr refined = chain.Refine(*peaks, TraceRefineP);
    ASSERT_EQ(refined->Count(), 1);
    const TResult& r = (*refined)[1];
    const std::vector<std::u16string> lines = chain.DebugLines();
    // "RefineP in=", 19 dump lines, the two lines of the peak, "RefineP out=", 19.
    ASSERT_EQ(lines.size(), 42u);
    // The mean of the two inflexion slopes. They nearly cancel for a symmetric peak, so the
    // expected text is computed from the result, not written as a constant.
    const std::u16string drm = Num((r.inflexionYRearFine + r.inflexionYFrontFine) * 0.5);
    EXPECT_EQ(lines[20].substr(0, 11), u"jrm, drm = ");
    // Only the beginning and the end of the line are compared; the value printed for jrm between
    // them is left open.
    EXPECT_EQ(lines[20].substr(lines[20].size() - drm.size()), drm);
    EXPECT_EQ(lines[21], u"inflex l<peak<inflexr = " + Num(r.inflexionXFrontFine) + u", 5.000000000000000e+001, " +
                             Num(r.inflexionXRearFine));
    EXPECT_EQ(lines[22], u"RefineP out=");
}

}  // namespace
