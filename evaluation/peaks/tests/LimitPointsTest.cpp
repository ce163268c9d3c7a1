// Limit points, stages 1 and 2 and the whole of CheckLimitPoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ReferenceTables.h"
#include "SyntheticCurves.h"
#include "evaluation/peaks/LimitPoints.h"
#include "evaluation/pipeline/DebugTrace.h"

using synthetic::ChainFixture;
using synthetic::GaussianCurve;
using synthetic::MakePeaks;
using synthetic::Num;
using synthetic::Peak;
using synthetic::ResultListPtr;
using synthetic::Substance;
using synthetic::Text;

namespace {

// Builds the synthetic curve in two steps: n, offset and slope go in by position with an empty
// peak list, then the peaks are appended one by one up to peakCount. Their order is kept, so
// peaks[0] of the curve matches front[0], rear[0] and top[0] of the reference.
GaussianCurve FromReference(const reference::GaussCurve& c) {
    GaussianCurve curve{c.n, c.offset, c.slope, {}};
    for (int k = 0; k < c.peakCount; ++k) curve.peaks.push_back({c.peaks[k].height, c.peaks[k].centre, c.peaks[k].sigma});
    return curve;
}

// Searches the table by text and returns a reference into it, so nothing is copied. The
// std::string is needed because comparing two const char* with == would compare addresses. A
// misspelt name throws, which gtest reports as a failure of the calling test.
const reference::GaussCurve& Curve(const char* name) {
    for (const reference::GaussCurve& c : reference::kGaussCurves) {
        if (std::string(c.name) == name) return c;
    }
    throw "no such reference curve";
}

// A peak record on the chain's ds0 with its maximum at top.
Peak At(ChainFixture& chain, const char16_t* name, int top, double front, double rear) {
    // The height is read from chain.ds0 at once, so chain.Use(curve) must come before this call; a
    // record made earlier would carry a topY that does not belong to the curve under test.
    Peak p;
    p.name = name;
    p.top = top;
    p.topY = chain.ds0[top];
    p.limitFront = front;
    p.limitRear = rear;
    return p;
}

// The stage hands its result back through the pointer out, which starts as null, and the returned
// ResultListPtr takes ownership of it. Stage 1 takes ds1 before ds0, while stage 2 takes ds0
// before ds1; swapping them would still compile, as both are passed as the same kind of pointer.
ResultListPtr Stage1(ChainFixture& chain, const TResultList& peaks) {
    TResultList* out = nullptr;
    CheckLimitPoints1(&chain.ds1, out, &chain.ds0, &peaks, true, chain.debug);
    return ResultListPtr(out);
}

// Unlike stage 1 this one also needs the substances, because base line types and fused-ion
// listings decide how two neighbours share a boundary. A test must therefore give the chain both a
// curve and a substance list first.
ResultListPtr Stage2(ChainFixture& chain, const TResultList& peaks) {
    TResultList* out = nullptr;
    CheckLimitPoints2(&chain.ds0, &chain.ds1, &peaks, chain.substances.get(), true, out, chain.debug);
    return ResultListPtr(out);
}

// Looks for a whole line, not a part of one. Numbers in the expected text must therefore have
// exactly the digits and exponent of the trace, which is why callers build them with Num or write
// them out in full.
bool HasLine(const ChainFixture& chain, const std::u16string& line) {
    const std::vector<std::u16string> lines = chain.DebugLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Stage 1 ------------------------------------------------------------------------

// Feet guessed beyond the valley, in the neighbour's flank: each walk passes
// the valley and climbs the neighbour's convex flank up to its inflexion
// point; the limit lands two points back towards the peak.
TEST(CheckLimitPoints1, FootBeyondTheValleyComesBackToTheNeighboursInflexion) {
    const reference::GaussCurve& c = Curve("neighbours");
    ChainFixture chain;
    chain.Use(FromReference(c));
    // A reaches back to 61, one point short of B's maximum at 62, and B reaches forward to 38,
    // beyond A's maximum at 40. Both feet thus start far up the other peak's flank.
    const ResultListPtr peaks = MakePeaks({At(chain, u"A", 40, 20.0, 61.0), At(chain, u"B", 62, 38.0, 85.0)});
    ResultListPtr out = Stage1(chain, *peaks);
    ASSERT_EQ(out->Count(), 2);
    // The result list counts from 1 and the reference arrays from 0, so (*out)[1] is A while
    // front[1] belongs to B. A's rear limit is expected two points before B's front inflexion, and
    // B's front limit two points behind A's rear inflexion.
    EXPECT_NEAR((*out)[1].limitXRearCoarse, c.front[1] - 2, 1.0);
    EXPECT_NEAR((*out)[2].limitXFrontCoarse, c.rear[0] + 2, 1.0);
    EXPECT_TRUE(HasLine(chain, u"CheckLimitPoints: front limit changed to: " + Num((*out)[2].limitXFrontCoarse)));
    EXPECT_TRUE(HasLine(chain, u"CheckLimitPoints: rear limit changed to: " + Num((*out)[1].limitXRearCoarse)));
    // The input is left as it was.
    EXPECT_EQ((*peaks)[2].limitXFrontCoarse, 38.0);
}

// A small peak on the falling flank of a large one: the curve falls all
// the way between its limits. Its front foot follows ds1 from the large
// peak's rear inflexion up to where ds1 turns; behind it ds1 only rises, so
// the rear foot stays.
TEST(CheckLimitPoints1, ShoulderTakesItsFeetFromTheDerivative) {
    const reference::ShoulderCurve& s = reference::kShoulder;
    ChainFixture chain;
    chain.Use(GaussianCurve{s.n, s.offset, s.slope, {{s.large.height, s.large.centre, s.large.sigma},
                                                      {s.small.height, s.small.centre, s.small.sigma}}});
    // The last value is 0.01 for the shoulder against 1.0 for the large peak, and its fourth value
    // is a fixed 1.0 instead of its sigma. The check of the names after DetectAndRefine makes sure
    // that both peaks were really found with these settings.
    chain.Use({Substance{u"Big", s.large.centre, 3.0, s.large.sigma, 4 * s.large.sigma, 1.0},
               Substance{u"Shoulder", s.small.centre, 3.0, 1.0, 4 * s.small.sigma, 0.01}});
    // Detection and refinement supply the records, then the four limits are overwritten by hand.
    // Stage 1 thus starts from known feet: 36 to 64 for the large peak and 64 to 90 for the
    // shoulder, meeting at 64.
    ResultListPtr refined = chain.DetectAndRefine();
    ASSERT_EQ(synthetic::Names(*refined), (std::vector<std::u16string>{u"Big", u"Shoulder"}));
    (*refined)[1].limitXFrontCoarse = 36.0;
    (*refined)[1].limitXRearCoarse = 64.0;
    (*refined)[2].limitXFrontCoarse = 64.0;
    (*refined)[2].limitXRearCoarse = 90.0;

    ResultListPtr out = Stage1(chain, *refined);
    ASSERT_EQ(out->Count(), 2);
    const TResult& shoulder = (*out)[2];
    // The two checks bracket the walk: the foot must have left the minimum of ds1, and it must
    // have stopped within one point of the place where ds1 turns.
    EXPECT_GT(shoulder.limitXFrontCoarse, s.d1Minimum);
    EXPECT_NEAR(shoulder.limitXFrontCoarse, s.d1Turn, 1.0);
    EXPECT_EQ(shoulder.limitXRearCoarse, 90.0);
    EXPECT_EQ((*out)[1].limitXFrontCoarse, 36.0);
    EXPECT_EQ((*out)[1].limitXRearCoarse, 64.0);
    // The 90 in this line is the shoulder's rear limit, written as the trace prints it.
    EXPECT_TRUE(HasLine(chain, u"Shoulder seen at: 9.000000000000000e+001"));
    EXPECT_TRUE(HasLine(chain, u"Shoulder foot left changed from/to: {" + Num(64.0) + u", " +
                                   Num(shoulder.limitXFrontCoarse) + u"}"));
    // The rear foot does not move, so no line may report a change of it. The count goes over the
    // raw trace texts and looks for a part of a line, since the numbers in such a line would not
    // be known here.
    EXPECT_EQ(std::count_if(chain.debug.begin(), chain.debug.end(),
                            [](const char16_t* l) { return Text(l).find(u"foot right") != std::u16string::npos; }),
              0);
}

// The limits front and rear belong to peak A only; kept says whether A survives. The width that
// counts is rear - front, for example 52.5 - 47.5 = 5.
struct NarrowCase {
    const char* what;
    double front;
    double rear;
    bool kept;
};

// gtest uses this operator to print the parameter, so a failing case shows its description instead
// of raw bytes. It has to be in the namespace of NarrowCase to be found by argument-dependent
// look-up.
std::ostream& operator<<(std::ostream& os, const NarrowCase& c) { return os << c.what; }

class NarrowPeaks : public ::testing::TestWithParam<NarrowCase> {};

// A has its maximum at 50 and takes its limits from the case. B, from 65 to 95, is wide enough in
// each case and must survive, so a stage that drops too much is told apart from one that drops the
// narrow peak alone.
TEST_P(NarrowPeaks, AreDroppedBelowFivePoints) {
    const NarrowCase& c = GetParam();
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 1.0, 0.0, {{10.0, 50.0, 5.0}, {10.0, 80.0, 5.0}}});
    const ResultListPtr peaks = MakePeaks({At(chain, u"A", 50, c.front, c.rear), At(chain, u"B", 80, 65.0, 95.0)});
    ResultListPtr out = Stage1(chain, *peaks);
    EXPECT_EQ(synthetic::Names(*out), c.kept ? (std::vector<std::u16string>{u"A", u"B"}) : (std::vector<std::u16string>{u"B"}))
        << c.what;
    if (c.kept) {
        EXPECT_EQ((*out)[1].limitXFrontCoarse, c.front) << "the walks stop beyond these limits";
        EXPECT_EQ((*out)[1].limitXRearCoarse, c.rear);
    }
    // Comparing two booleans checks both directions: the line must be there when A was dropped and
    // must be missing when A was kept.
    EXPECT_EQ(HasLine(chain, u"Peak too narrow, eliminated: A"), !c.kept);
}

// The middle case pins down the comparison at 15 digits: 52.49999999999999 reads 52.5 when rounded
// to 15 digits, so A still has its five points. An exact comparison of doubles would drop it.
// 52.49 stays different at that precision and A goes.
INSTANTIATE_TEST_SUITE_P(
    Widths, NarrowPeaks,
    ::testing::Values(NarrowCase{"exactly 5 points", 47.5, 52.5, true},
                      NarrowCase{"short of 5 by a last digit (15 digits)", 47.5, 52.49999999999999, true},
                      NarrowCase{"4.99 points", 47.5, 52.49, false}));

// ---- Stage 2 ------------------------------------------------------------------------

// Two curves for the pairs: "overlapping pair" of the reference table (maxima
// at 55.04 and 73.00, valley at 64.99 high above the background, rear
// inflexion of the first at 59.59), and two peaks apart on a zero background
// (maxima at 40 and 70, valley near 55 almost at zero).
enum PairCurve { Overlapping, Apart };

// One pair of neighbours with its expected boundary. In the field names d is the first peak, A,
// and e the second, B. The expected mode is -2 for a fused base, -1 for separate bases and 1 for a
// pair that was not examined.
struct PairCase {
    const char* what;
    PairCurve curve;
    double dFront, dRear, eFront, eRear;
    int dType, eType;
    int dSingle, eSingle;
    // True gives A's substance a fused-ion entry for B. The listing goes one way only; B never
    // lists A here.
    bool dListsE;
    int mode;           // expected d's rear mode = e's front mode
    double splitLow;    // the split point lies in [splitLow, splitHigh];
    double splitHigh;   // 0, 0: the limits are unchanged
    // Whether the line about the cut base line is traced. It is independent of mode: with a
    // listing the cut is traced and the pair is fused all the same.
    bool cutTraced;
};

std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << c.what; }

class NeighbourPairs : public ::testing::TestWithParam<PairCase> {};

// Each case places A and B on one of the two curves, runs stage 2 alone and checks the boundary
// between them from both sides. The outer limits have no neighbour, so their modes must stay 1.
TEST_P(NeighbourPairs, AreSplitAndClassified) {
    const PairCase& c = GetParam();
    const reference::GaussCurve& ref = Curve("overlapping pair");
    const GaussianCurve curve = c.curve == Overlapping ? FromReference(ref)
                                                       : GaussianCurve{111, 0.0, 0.0, {{10.0, 40.0, 4.0}, {8.0, 70.0, 4.0}}};
    // The reference maxima lie between points, but a peak record needs a whole index: 55.04
    // becomes 55 and 73.00 becomes 73.
    const int dTop = c.curve == Overlapping ? static_cast<int>(std::lround(ref.top[0])) : 40;
    const int eTop = c.curve == Overlapping ? static_cast<int>(std::lround(ref.top[1])) : 70;
    ChainFixture chain;
    chain.Use(curve);
    Substance d{u"A", curve.peaks[0].centre, 3.0, 1.0, 50.0, 1.0, c.dType, c.dSingle};
    // The entry is lower case while the substance is called B, so the fused cases also depend on
    // names being matched without regard to case.
    if (c.dListsE) d.fusedIons = {u"b"};
    chain.Use({d, Substance{u"B", curve.peaks[1].centre, 3.0, 1.0, 50.0, 1.0, c.eType, c.eSingle}});
    const ResultListPtr peaks = MakePeaks({At(chain, u"A", dTop, c.dFront, c.dRear), At(chain, u"B", eTop, c.eFront, c.eRear)});

    ResultListPtr out = Stage2(chain, *peaks);
    ASSERT_EQ(out->Count(), 2) << c.what;
    const TResult& a = (*out)[1];
    const TResult& b = (*out)[2];
    EXPECT_EQ(a.limitModeRear, c.mode) << c.what;
    EXPECT_EQ(b.limitModeFront, c.mode) << c.what;
    EXPECT_EQ(a.limitModeFront, 1);
    EXPECT_EQ(b.limitModeRear, 1);
    // A split point is a position on the curve and never 0 in these cases, so splitHigh == 0 can
    // mark the pairs whose limits must come back exactly as they went in.
    if (c.splitHigh == 0) {
        EXPECT_EQ(a.limitXRearCoarse, c.dRear) << c.what;
        EXPECT_EQ(b.limitXFrontCoarse, c.eFront) << c.what;
    } else {
        // After a split both peaks use the very same position, which leaves neither a gap nor an
        // overlap between them. The range check on A's limit therefore covers B's as well.
        EXPECT_EQ(a.limitXRearCoarse, b.limitXFrontCoarse) << c.what;
        EXPECT_GE(a.limitXRearCoarse, c.splitLow) << c.what;
        EXPECT_LE(a.limitXRearCoarse, c.splitHigh) << c.what;
    }
    EXPECT_EQ(HasLine(chain, u"CheckLimitPoints: basline cut, not fused"), c.cutTraced) << c.what;
    EXPECT_EQ(HasLine(chain, u"Fused base found, peakno 1.000000000000000, 2.000000000000000"), c.mode == -2) << c.what;
}

// In the first case the overlap runs from 58 to 70 and holds neither maximum, so the split falls
// on the valley near 65. With a rear limit of 80 the overlap takes in B's maximum at 73, and the
// split moves to the steep flank near 59.6. In the cut cases the feet at 37 and 73 are only three
// points outside the maxima, still about 7.5 and 6.0 high, so a line between them runs far above
// the valley.
INSTANTIATE_TEST_SUITE_P(
    Classification, NeighbourPairs,
    ::testing::Values(
        PairCase{"high valley, type 1: fused, split at the lowest point", Overlapping, 30, 70, 58, 100, 1, 1, 0, 0, false,
                 -2, 64, 66, false},
        PairCase{"type 3", Overlapping, 30, 70, 58, 100, 3, 3, 0, 0, false, -2, 64, 66, false},
        PairCase{"type 5", Overlapping, 30, 70, 58, 100, 5, 5, 0, 0, false, -2, 64, 66, false},
        PairCase{"type 2 keeps separate bases", Overlapping, 30, 70, 58, 100, 2, 2, 0, 0, false, -1, 64, 66, false},
        PairCase{"types differ", Overlapping, 30, 70, 58, 100, 1, 3, 0, 0, false, -1, 64, 66, false},
        PairCase{"first forces a single base", Overlapping, 30, 70, 58, 100, 1, 1, 1, 0, false, -1, 64, 66, false},
        PairCase{"second forces a single base", Overlapping, 30, 70, 58, 100, 1, 1, 0, 1, false, -1, 64, 66, false},
        PairCase{"overlap past a maximum: split at the steepest point", Overlapping, 30, 80, 58, 100, 1, 1, 0, 0, false, -2,
                 59, 60, false},
        PairCase{"valley almost at zero: separate", Apart, 20, 60, 50, 90, 1, 1, 0, 0, false, -1, 54, 57, false},
        PairCase{"feet high on the flanks: the line cuts the valley", Apart, 37, 60, 50, 73, 1, 1, 0, 0, false, -1, 54, 57,
                 true},
        PairCase{"a fused-ion listing fuses despite the cut", Apart, 37, 60, 50, 73, 1, 1, 0, 0, true, -2, 54, 57, true},
        PairCase{"a listing does not fuse type 2", Apart, 37, 60, 50, 73, 2, 2, 0, 0, true, -1, 54, 57, true},
        PairCase{"overlap of exactly one point is not examined", Apart, 20, 51, 50, 90, 1, 1, 0, 0, false, 1, 0, 0, false},
        PairCase{"unless the first lists the second", Apart, 20, 51, 50, 90, 1, 1, 0, 0, true, -2, 54, 57, false}));

// A's substance is not in the list. Its look-up answers -1, which as a
// position would be the last substance, Z: of type 1 and listing B, so A and
// B would be examined and fused. An unknown substance lists nothing and
// shares no base.
TEST(CheckLimitPoints2, PeakOfAnUnknownSubstanceSharesNoBase) {
    struct Case {
        const char* what;
        // B's front limit is fixed at 50, so a rear limit of 51 gives an overlap of one point and
        // 56 gives one of six.
        double dRear;
        int mode;
    };
    for (const Case& c : {Case{"overlap of one point: not examined", 51.0, 1},
                          Case{"real overlap with a high valley: separate bases", 56.0, -1}}) {
        ChainFixture chain;
        // With sigma 6 and centres 22 points apart the curve between the peaks stays about 3.3
        // high, so the valley itself gives no reason to keep the bases separate; the unknown
        // substance has to be the reason.
        chain.Use(GaussianCurve{111, 0.0, 0.0, {{10.0, 40.0, 6.0}, {8.0, 62.0, 6.0}}});
        Substance z{u"Z", 90.0, 3.0, 1.0, 50.0, 1.0, 1};
        z.fusedIons = {u"B"};
        // A is left out on purpose and Z has to stay last. In another order a position of -1 would
        // not reach the entry that lists B, and the test would prove nothing.
        chain.Use({Substance{u"B", 62.0, 3.0, 1.0, 50.0, 1.0, 1}, z});
        const ResultListPtr peaks = MakePeaks({At(chain, u"A", 40, 20.0, c.dRear), At(chain, u"B", 62, 50.0, 85.0)});
        ResultListPtr out = Stage2(chain, *peaks);
        ASSERT_EQ(out->Count(), 2) << c.what;
        EXPECT_EQ((*out)[1].limitModeRear, c.mode) << c.what;
        EXPECT_EQ((*out)[2].limitModeFront, c.mode) << c.what;
        EXPECT_FALSE(HasLine(chain, u"Fused base found, peakno 1.000000000000000, 2.000000000000000")) << c.what;
        EXPECT_TRUE(HasLine(chain, u"Error in GetSubsProp. Name='A'")) << c.what;
    }
}

TEST(CheckLimitPoints2, PeakWhoseMaximumLeftItsLimitsIsDroppedAndFreesItsNeighbours) {
    ChainFixture chain;
    // The curve has no peaks at all, so only the positions in the records can decide which peak is
    // dropped. The limits do not overlap either, which keeps the pair logic out of the result.
    chain.Use(GaussianCurve{200, 0.0, 0.0, {}});
    chain.Use({Substance{u"A"}, Substance{u"B"}, Substance{u"C"}, Substance{u"D"}});
    // A's rear mode and D's front mode start as -1, as if they shared a boundary with B and C.
    // Once those two are gone the marks must go back to 1.
    Peak a = At(chain, u"A", 20, 10.0, 30.0);
    a.modeRear = -1;
    Peak b = At(chain, u"B", 40, 45.0, 60.0);  // maximum before its limits
    b.modeFront = -1;
    // A maximum equal to the rear limit is already enough to lose the peak: 70 has to be strictly
    // below the limit.
    Peak c = At(chain, u"C", 70, 62.0, 70.0);  // maximum on its rear limit
    // The maximum at 90 lies before the front limit at 92, the same condition that removes B, yet
    // D must remain because it is last.
    Peak d = At(chain, u"D", 90, 92.0, 99.0);  // the last peak is never checked
    d.modeFront = -1;
    const ResultListPtr peaks = MakePeaks({a, b, c, d});
    ResultListPtr out = Stage2(chain, *peaks);
    EXPECT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"A", u"D"}));
    EXPECT_EQ((*out)[1].limitModeRear, 1);
    EXPECT_EQ((*out)[2].limitModeFront, 1);
    EXPECT_TRUE(HasLine(chain, u"CheckLimitPoints: Peak deleted: 4.500000000000000e+001, 6.000000000000000e+001"));
    EXPECT_TRUE(HasLine(chain, u"CheckLimitPoints: Peak deleted: 6.200000000000000e+001, 7.000000000000000e+001"));
}

// ---- All three stages -----------------------------------------------------------------

// A peak close to the end of the computed range, feet as the guess clamps
// them (rear at n - HWFIL - 0.5): nothing is read beyond the curve and the
// peak stays.
TEST(CheckLimitPoints, PeakNearTheEndOfTheComputedRange) {
    // The argument is the smoothing margin HWFIL. With 100 points it gives the rear foot used
    // below: 100 - 5 - 0.5 = 94.5.
    ChainFixture chain(5);
    const GaussianCurve curve{100, 0.5, 0.01, {{6.0, 40.0, 4.0}, {10.0, 86.0, 3.0}}};
    chain.Use(curve);
    chain.Use({Substance{u"A", 40.0, 3.0, 4.0, 16.0, 1.0}, Substance{u"B", 86.0, 3.0, 3.0, 12.0, 1.0}});
    ResultListPtr refined = chain.DetectAndRefine();
    ASSERT_EQ(refined->Count(), 2);
    (*refined)[1].limitXFrontCoarse = 25.5;
    (*refined)[1].limitXRearCoarse = 55.5;
    (*refined)[2].limitXFrontCoarse = 72.5;
    (*refined)[2].limitXRearCoarse = 94.5;
    // All boundaries start as unshared, so a mark found afterwards can only come from the limit
    // check.
    for (TResult& r : *refined) r.limitModeFront = r.limitModeRear = 1;

    ResultListPtr out = chain.CheckLimits(*refined, TraceCheckLimitPoints);
    ASSERT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"A", u"B"}));
    const TResult& b = (*out)[2];
    EXPECT_LT(b.limitXFrontCoarse, b.peakXCoarse);
    EXPECT_GT(b.limitXRearCoarse, b.peakXCoarse);
    EXPECT_LE(b.limitXRearCoarse, 94.5);
    EXPECT_TRUE(chain.messages.empty());

    const std::vector<std::u16string> lines = chain.DebugLines();
    std::vector<std::u16string> heads;
    for (const std::u16string& l : lines) {
        // Keeps only the headings of the trace. The prefix test comes first and, by short-circuit,
        // guards back(), which must not be called on an empty line.
        if (l.rfind(u"CheckLimitPoints", 0) == 0 && (l.back() == u':' || l.back() == u'=')) heads.push_back(l);
    }
    // The order matters as well as the texts: input, result of stage 1, result of stage 2, output.
    EXPECT_EQ(heads, (std::vector<std::u16string>{u"CheckLimitPoints In:", u"CheckLimitPoints1 res=",
                                                  u"CheckLimitPoints2 res=", u"CheckLimitPoints Out:"}));
}

TEST(CheckLimitPoints, WithoutTheTraceBitWritesNothing) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 1.0, 0.0, {{10.0, 50.0, 5.0}}});
    chain.Use({Substance{u"A", 50.0, 3.0, 5.0, 20.0, 1.0}});
    ResultListPtr refined = chain.DetectAndRefine();
    ASSERT_EQ(refined->Count(), 1);
    (*refined)[1].limitXFrontCoarse = 30.0;
    (*refined)[1].limitXRearCoarse = 70.0;
    // Detection and refinement have already run on this chain, so the trace is emptied to make
    // sure that any line found later comes from CheckLimits.
    chain.ClearDebug();
    // Every bit except the stage's own is set. Code that merely tested the flags for non-zero
    // would write lines here and fail.
    ResultListPtr out = chain.CheckLimits(*refined, ~TraceCheckLimitPoints);
    EXPECT_EQ(out->Count(), 1);
    EXPECT_TRUE(chain.debug.empty());
}

TEST(IsInList, LeavesTheListToItsCaller) {
    // The three values cover a hit in the middle, a hit at the last position and a miss; the empty
    // list is a miss too. The final checks read the list again, where [1] is the first element, to
    // show that the searches did not consume it.
    const TPositionList list{3, 1, 4};
    EXPECT_TRUE(IsInList(1, list));
    EXPECT_TRUE(IsInList(4, list));
    EXPECT_FALSE(IsInList(2, list));
    EXPECT_FALSE(IsInList(2, TPositionList{}));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], 3);
}

}  // namespace
