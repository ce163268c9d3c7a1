// The bell-shape check of the limit points (stage 3 of CheckLimitPoints).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ReferenceTables.h"
#include "SyntheticCurves.h"
#include "evaluation/peaks/BellShape.h"
#include "evaluation/pipeline/DebugTrace.h"

using synthetic::ChainFixture;
using synthetic::Curve;
using synthetic::GaussianCurve;
using synthetic::LimitedPeak;
using synthetic::MakePeaks;
using synthetic::Peak;
using synthetic::ResultListPtr;

namespace {

// Runs stage 3 on the fixture's curves and context. Messages and trace lines land in the chain,
// where the tests read them afterwards, and the returned pointer owns the new result list, so no
// test has to release it.
ResultListPtr Stage3(ChainFixture& chain, const TResultList& peaks, bool trace = false) {
    TResultList* out = nullptr;
    CheckLimitPoints3(&chain.ds0, &chain.ds1, chain.context, &peaks, trace, out, chain.messages, chain.debug);
    return ResultListPtr(out);
}

// ---- The test itself ----------------------------------------------------------------

struct WindowCase {
    const char* what;
    std::vector<double> values;  // ds0 over the window 11..
    // One-based position of the starting maximum inside the window: offset 4 stands for index 14
    // of ds0.
    int topOffset;               // peakXCoarse - 11 + 1
    bool bell;
    // The top after the climb, counted like topOffset from the first window point.
    int xp;
    // A hundredth of the detrended height at topOffset, taken as a magnitude and before the climb:
    // 10 gives 0.1, and -3 in the convex window gives 0.03.
    double tol;
};

std::ostream& operator<<(std::ostream& os, const WindowCase& c) { return os << c.what; }

class BellWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(BellWindows, AreJudgedOnTheDetrendedWindow) {
    const WindowCase& c = GetParam();
    // The window starts at 11 of 40 points, so a mix-up of window positions and curve indices
    // shows in the results.
    Curve ds0(40, 0.0);
    for (std::size_t k = 0; k < c.values.size(); ++k) ds0[11 + static_cast<int>(k)] = c.values[k];
    const int o = 11 + static_cast<int>(c.values.size()) - 1;
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 11 + c.topOffset - 1, 11, o)});
    TDebugList debug;
    // The outputs start at -1, a value no case expects, so an output that is left unwritten fails
    // the comparison.
    double tol = -1.0;
    int xp = -1;
    int xpFirst = -1;
    Curve* A = nullptr;
    const bool bell = CheckBellShape(false, &ds0, peaks.get(), 1, 11, o, tol, xp, xpFirst, A, debug);
    EXPECT_EQ(bell, c.bell) << c.what;
    EXPECT_EQ(xp, c.xp) << c.what;
    // xpFirst keeps the position before the climb even when xp moves on: the wrong-start case
    // expects 2 here and 4 in xp.
    EXPECT_EQ(xpFirst, c.topOffset) << c.what;
    EXPECT_NEAR(tol, c.tol, 1e-12) << c.what;
    ASSERT_NE(A, nullptr);
    ASSERT_EQ(A->Count(), static_cast<int>(c.values.size()));
    // The chord runs through both window ends, so subtracting it leaves 0 there. For 0, 5, 12, 19,
    // 18, 17, 18 it rises by 3 per point, and the rest is 0, 2, 6, 10, 6, 2, 0, the same bell as
    // in the first case.
    EXPECT_NEAR((*A)[1], 0.0, 1e-12);
    EXPECT_NEAR((*A)[-1], 0.0, 1e-12);
    // The array comes from CheckBellShape and belongs to the caller afterwards.
    SafeDeleteArray(A);
    EXPECT_TRUE(debug.empty());
}

// The two dip cases enclose the limit: the height is 10, so -4 stays within half of it and -6 goes
// beyond. In the convex window the climb from position 2 (-3) finds the higher neighbour 0 at
// position 1 and stops at the window's edge, which cannot be the top of a bell.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BellWindows,
    ::testing::Values(
        WindowCase{"a bell", {0, 2, 6, 10, 6, 2, 0}, 4, true, 4, 0.1},
        WindowCase{"a bell on a sloped chord", {0, 5, 12, 19, 18, 17, 18}, 4, true, 4, 0.1},
        WindowCase{"climbs from a wrong start; tol is taken before", {0, 2, 6, 10, 6, 2, 0}, 2, true, 4, 0.02},
        WindowCase{"a dip of less than half the height", {0, -4, 5, 10, 5, 2, 0}, 4, true, 4, 0.1},
        WindowCase{"a dip deeper than half the height", {0, -6, 5, 10, 5, 2, 0}, 4, false, 4, 0.1},
        WindowCase{"the top at the last but one point", {0, 2, 4, 6, 8, 10, 0}, 6, false, 6, 0.1},
        WindowCase{"a convex window climbs out to the first point", {0, -3, -5, -6, -5, -3, 0}, 2, false, 1, 0.03},
        WindowCase{"three points: the top has no room", {0, 5, 0}, 2, false, 2, 0.05}));

// Too short a window has no inner point to be a top: no bell, nothing read
// outside it, A as long as the window.
TEST(CheckBellShape, WindowOfTwoPointsOrFewerIsNoBell) {
    Curve ds0(40, 1.0);
    ds0[20] = 5.0;
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 20, 20, 21)});
    // With the start at 20 these ends give windows of 2, 1, 0 and -7 points; the expected length
    // of A is cut off at 0 for the last.
    for (const int o : {21, 20, 19, 12}) {
        TDebugList debug;
        double tol = -1.0;
        int xp = -1;
        int xpFirst = -1;
        // Three elements of 9.0 differ from the expected arrays in both length and content, so an
        // array left in place would be noticed.
        Curve* A = new Curve(3, 9.0);  // whatever the slot held is released
        EXPECT_FALSE(CheckBellShape(true, &ds0, peaks.get(), 1, 20, o, tol, xp, xpFirst, A, debug)) << o;
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->Count(), std::max(o - 20 + 1, 0));
        for (const double a : *A) EXPECT_EQ(a, 0.0);
        // The maximum lies on the window's first point, 20 - 20 + 1 = 1, and with no inner point
        // there is nowhere to climb.
        EXPECT_EQ(xp, 1);
        EXPECT_EQ(xpFirst, 1);
        EXPECT_EQ(tol, 0.0);
        SafeDeleteArray(A);
    }
}

TEST(CheckBellShape, TracesTheWindowBeforeAndAfterTheClimb) {
    Curve ds0(40, 0.0);
    const std::vector<double> values = {0, 2, 6, 10, 6, 2, 0};
    for (std::size_t k = 0; k < values.size(); ++k) ds0[11 + static_cast<int>(k)] = values[k];
    // The maximum is set two points too early, at 12 instead of 14, so that the climb changes the
    // position between the two trace lines.
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 12, 11, 17)});
    TDebugList debug;
    double tol = 0.0;
    int xp = 0;
    int xpFirst = 0;
    Curve* A = nullptr;
    EXPECT_TRUE(CheckBellShape(true, &ds0, peaks.get(), 1, 11, 17, tol, xp, xpFirst, A, debug));
    ASSERT_EQ(debug.size(), 2u);
    // The first three numbers are window positions, the last three the matching indices of ds0:
    // position 2 is index 12.
    EXPECT_EQ(synthetic::Text(debug[0]),
              u"peak {start,peak,end} before change window/orig = 1.000000000000000, 2.000000000000000, "
              u"7.000000000000000, 1.100000000000000e+001, 1.200000000000000e+001, 1.700000000000000e+001");
    // The climb goes over 2, 6 and 10 to position 4, index 14; start and end stay as they were.
    EXPECT_EQ(synthetic::Text(debug[1]),
              u"peak {start,peak,end} after change window/orig = 1.000000000000000, 4.000000000000000, "
              u"7.000000000000000, 1.100000000000000e+001, 1.400000000000000e+001, 1.700000000000000e+001");
    // The lines are arrays owned by the holder of the list, which is a bare one here and not the
    // fixture's.
    for (char16_t* line : debug) delete[] line;
    SafeDeleteArray(A);
}

// ---- Stage 3 ------------------------------------------------------------------------

TEST(CheckLimitPoints3, GaussianOnASlopedLinePassesUnchanged) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 2.0, 0.05, {{10.0, 50.0, 5.0}}});
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 50, 30.3, 69.7)});
    ResultListPtr out = Stage3(chain, *peaks);
    ASSERT_EQ(out->Count(), 1);
    // Compared exactly on purpose: a peak that passes keeps its fractional limits. Limits written
    // back from the rounded window would read 30 and 70.
    EXPECT_EQ((*out)[1].limitXFrontCoarse, 30.3);
    EXPECT_EQ((*out)[1].limitXRearCoarse, 69.7);
    EXPECT_TRUE(chain.messages.empty());
}

// A's window ends in B's front flank: the first minimum of ds0 behind A's
// maximum becomes its rear foot, and the second test passes.
TEST(CheckLimitPoints3, FootInTheNeighboursFlankMovesToTheMinimum) {
    const reference::GaussCurve* ref = nullptr;
    for (const reference::GaussCurve& c : reference::kGaussCurves) {
        if (std::string(c.name) == "neighbours") ref = &c;
    }
    // The curve is picked by name from the reference table; without this stop a renamed entry
    // would lead to a null pointer below.
    ASSERT_NE(ref, nullptr);
    ChainFixture chain;
    GaussianCurve curve{ref->n, ref->offset, ref->slope, {}};
    for (int k = 0; k < ref->peakCount; ++k) curve.peaks.push_back({ref->peaks[k].height, ref->peaks[k].centre, ref->peaks[k].sigma});
    chain.Use(curve);
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 40, 24.5, 60.0)});
    ResultListPtr out = Stage3(chain, *peaks, true);
    ASSERT_EQ(out->Count(), 1);
    const TResult& a = (*out)[1];
    // The new foot is a whole data index while the reference valley lies between points, hence the
    // tolerance of one point.
    EXPECT_NEAR(a.limitXRearCoarse, ref->valley[0], 1.0);
    const int rear = static_cast<int>(a.limitXRearCoarse);
    EXPECT_EQ(a.limitXRearCoarse, rear);
    // Strictly lower than both neighbours, so the foot is a true local minimum of the data and not
    // just a point near the valley.
    EXPECT_LT(chain.ds0[rear], chain.ds0[rear - 1]);
    EXPECT_LT(chain.ds0[rear], chain.ds0[rear + 1]);
    // Moving one foot writes back both: the front was 24.5 and comes out as the whole index the
    // window was tested with.
    EXPECT_EQ(a.limitXFrontCoarse, 24.0) << "the rounded front of the tests";
    EXPECT_TRUE(chain.messages.empty());
    const std::vector<std::u16string> lines = chain.DebugLines();
    ASSERT_FALSE(lines.empty());
    // The first bell test traces two lines, before and after its climb, so the verdict is the
    // third. Searching backwards from position 0 can match only at the start, which makes this a
    // prefix test.
    EXPECT_EQ(lines[2].rfind(u"Not bell shaped Min[dat],Max[dat],xpeak = ", 0), 0u);
}

// Three peaks on a straight line: the middle one never looks like a bell
// and is dropped with 10004; its neighbours sit on fused bases and keep
// their limits, and their facing modes turn positive.
TEST(CheckLimitPoints3, PeakThatIsNeverABellIsDroppedWith10004) {
    ChainFixture chain;
    // On a straight line the detrended window is 0 throughout, and the constant derivative offers
    // no extreme either, so neither way of finding new feet can produce a bell.
    for (int i = 1; i <= 80; ++i) {
        chain.ds0.AppendTo(i);
        chain.ds1.AppendTo(1.0);
    }
    Peak ramp = LimitedPeak(u"Ramp", 30, 20.0, 40.0);
    // These positions differ from the limits 20 and 40 so that the retry can be told apart: 25 and
    // 35 return in the trace line and in the message parameters.
    ramp.frontFine = 25.0;
    ramp.rearFine = 35.0;
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"Before", 10, 5.0, 15.0, -2, -2), ramp,
                                           LimitedPeak(u"After", 55, 45.0, 50.0, -1, -2)});
    ResultListPtr out = Stage3(chain, *peaks, true);
    EXPECT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"Before", u"After"}));
    // Only the sign of a facing mode changes, the amount stays: -2 becomes 2 here and -1 becomes 1
    // for the peak behind.
    EXPECT_EQ((*out)[1].limitModeRear, 2);
    EXPECT_EQ((*out)[2].limitModeFront, 1);
    EXPECT_EQ((*out)[1].limitXFrontCoarse, 5.0);
    EXPECT_EQ((*out)[1].limitXRearCoarse, 15.0);
    EXPECT_EQ((*out)[2].limitXFrontCoarse, 45.0);
    EXPECT_EQ((*out)[2].limitXRearCoarse, 50.0);
    // The braces build a vector with the single element 10004, so a second message would fail the
    // test too.
    ASSERT_EQ(chain.MessageCodes(), std::vector<int>{10004});
    EXPECT_EQ(chain.messages[0]->type, 0);
    EXPECT_EQ(chain.Parameters(0), (std::vector<std::u16string>{u"25", u"30", u"35", u"0.0", u"0.0", u"0.0"}));
    const std::vector<std::u16string> lines = chain.DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"no min found try max. 2. deriv."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        u"feet changed to: 2.500000000000000e+001, 3.500000000000000e+001, check peak again"),
              lines.end());
}

struct ShortCase {
    double front;
    double rear;
    std::vector<std::u16string> params;
};

std::ostream& operator<<(std::ostream& os, const ShortCase& c) { return os << "window " << c.front << ".." << c.rear; }

class ShortWindows : public ::testing::TestWithParam<ShortCase> {};

// Windows that never reach three points end in 10004 with "NA" for the
// positions the window does not have.
TEST_P(ShortWindows, EndIn10004WithNA) {
    const ShortCase& c = GetParam();
    ChainFixture chain;
    for (int i = 1; i <= 60; ++i) {
        chain.ds0.AppendTo(i);
        chain.ds1.AppendTo(1.0);
    }
    Peak p = LimitedPeak(u"A", 30, c.front, c.rear);
    // The fine positions repeat the limits, so a retry that falls back on them gets the same short
    // window and cannot widen it.
    p.frontFine = c.front;
    p.rearFine = c.rear;
    const ResultListPtr peaks = MakePeaks({p});
    ResultListPtr out = Stage3(chain, *peaks);
    EXPECT_EQ(out->Count(), 0);
    ASSERT_EQ(chain.MessageCodes(), std::vector<int>{10004});
    EXPECT_EQ(chain.Parameters(0), c.params);
}

// Rear limits 31, 30 and 29 give windows of two, one and no points. The fewer points there are,
// the more of the last three parameters turn into NA: one, two, then all three.
INSTANTIATE_TEST_SUITE_P(
    Fewer, ShortWindows,
    ::testing::Values(ShortCase{30, 31, {u"30", u"30", u"31", u"NA", u"0.0", u"0.0"}},
                      ShortCase{30, 30, {u"30", u"30", u"30", u"NA", u"0.0", u"NA"}},
                      ShortCase{30, 29, {u"30", u"30", u"29", u"NA", u"NA", u"NA"}}));

// A bell whose window ends on the outer slopes of two dips (A = ds0 - 2:
// 0, -1.5, -1.8, -1, 1, 4, 8, 4, 1, -1, -1.8, -1.5, 0; tol 0.08): each foot
// moves in to the bottom of its dip, window positions 3 and 11.
TEST(CheckLimitPoints3, FeetOnTheOuterSlopesOfDipsMoveToTheirBottoms) {
    ChainFixture chain;
    chain.ds0 = Curve(40, 0.0);
    chain.ds1 = Curve(40, 0.0);
    const std::vector<double> values = {2, 0.5, 0.2, 1, 3, 6, 10, 6, 3, 1, 0.2, 0.5, 2};
    // Thirteen values fill the indices 11 to 23, and the maximum 10 stands at 17, window position
    // 7.
    for (std::size_t k = 0; k < values.size(); ++k) chain.ds0[11 + static_cast<int>(k)] = values[k];
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 17, 11.0, 23.0)});
    ResultListPtr out = Stage3(chain, *peaks, true);
    ASSERT_EQ(out->Count(), 1);
    // Window position 3 is index 11 + 3 - 1 = 13, and position 11 is index 21.
    EXPECT_EQ((*out)[1].limitXFrontCoarse, 13.0);
    EXPECT_EQ((*out)[1].limitXRearCoarse, 21.0);
    EXPECT_TRUE(chain.messages.empty());
    const std::vector<std::u16string> lines = chain.DebugLines();
    // Only the last two lines matter here: they name the feet as window positions, 3 and 11, not
    // as indices of ds0.
    const std::vector<std::u16string> tail(lines.end() - 2, lines.end());
    EXPECT_EQ(tail, (std::vector<std::u16string>{u"CheckLimitPoints: Left limit changed to. " + synthetic::Num(3.0),
                                                 u"CheckLimitPoints: Right limit changed to. " + synthetic::Num(11.0)}));
}

// Neighbours with bases of their own: the gap between them closes at the
// first one's rear foot.
TEST(CheckLimitPoints3, GapBetweenSeparateNeighboursCloses) {
    ChainFixture chain;
    chain.Use(GaussianCurve{121, 1.0, 0.0, {{10.0, 40.0, 4.0}, {10.0, 80.0, 4.0}}});
    // Each window reaches four sigma to both sides, 40 -/+ 16 and 80 -/+ 16, which leaves 56 to 64
    // uncovered between the peaks.
    const ResultListPtr peaks = MakePeaks({LimitedPeak(u"A", 40, 24.0, 56.0, 1, -1), LimitedPeak(u"B", 80, 64.0, 96.0, -1, 1)});
    ResultListPtr out = Stage3(chain, *peaks);
    ASSERT_EQ(out->Count(), 2);
    EXPECT_EQ((*out)[1].limitXRearCoarse, 56.0);
    // Only the second peak's front moves, from 64 to 56; the first one's rear foot and the outer
    // limit stay put.
    EXPECT_EQ((*out)[2].limitXFrontCoarse, 56.0);
    EXPECT_EQ((*out)[2].limitXRearCoarse, 96.0);
}

}  // namespace
