// Peak search on the first derivative and recognition of the substances.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/Detection.h"
#include "evaluation/pipeline/DebugTrace.h"

using synthetic::ChainFixture;
using synthetic::Gaussian;
using synthetic::GaussianCurve;
using synthetic::Num;
using synthetic::ResultListPtr;
using synthetic::Substance;
using synthetic::Text;

namespace {

// A substance made for a Gaussian: centred on it, widths and height with
// room on both sides.
Substance For(const char16_t* name, const Gaussian& g, double tol = 4.0) {
    Substance s;
    s.name = name;
    s.Umid = g.centre;
    s.Tol = tol;
    // Half of WMin and twice WMax are the real bounds, so the width may run from sigma to 8 sigma.
    // For sigma 5 the inflexions are 10 points apart, which Recognition estimates as a width of
    // 28, well inside 5 to 40.
    s.WMin = 2 * g.sigma;
    s.WMax = 4 * g.sigma;
    // For a Gaussian the derivative differs by about 1.21 * height / sigma between its inflexions,
    // so the estimate, times 0.41 * 2 sigma, comes to about 0.995 of the height. Only 0.6 of this
    // threshold, 0.3 of the height, is demanded.
    s.Ithr = g.height / 2;
    return s;
}

// A recognised peak as its substance name and the indices of its two inflexions, the maximum and
// the minimum of ds1.
struct Expected {
    std::u16string name;
    int front;
    int rear;
};

struct InflexionCase {
    const char* what;
    GaussianCurve curve;
    std::vector<Expected> expected;
};

std::ostream& operator<<(std::ostream& os, const InflexionCase& c) { return os << c.what; }

class ExactInflexions : public ::testing::TestWithParam<InflexionCase> {};

// With integer centres and widths the extremes of the exact derivative lie
// on the points centre -/+ sigma.
TEST_P(ExactInflexions, AreFoundAndRecognised) {
    const InflexionCase& c = GetParam();
    ChainFixture chain;
    chain.Use(c.curve);
    std::vector<Substance> specs;
    // Peaks, substances and expected results are paired by position, so a case must list them in
    // the same order and number.
    for (std::size_t k = 0; k < c.curve.peaks.size(); ++k) specs.push_back(For(c.expected[k].name.c_str(), c.curve.peaks[k]));
    chain.Use(specs);

    ResultListPtr found = chain.Detect();
    ASSERT_EQ(found->Count(), static_cast<int>(c.expected.size())) << c.what;
    for (int k = 1; k <= found->Count(); ++k) {
        const TResult& r = (*found)[k];
        // The result list counts from 1, the vector of expectations from 0.
        const Expected& e = c.expected[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(Text(r.substanceName), e.name);
        EXPECT_EQ(r.inflexionXFrontCoarse, e.front) << c.what << ", peak " << k;
        EXPECT_EQ(r.inflexionXRearCoarse, e.rear) << c.what << ", peak " << k;
        // Nothing else is known yet: every other field is zero.
        EXPECT_EQ(r.baseLineType, 0);
        EXPECT_EQ(r.peakXCoarse, 0);
        EXPECT_EQ(r.inflexionXFrontFine, 0.0);
        EXPECT_EQ(r.limitModeFront, 0);
        EXPECT_EQ(r.limitModeRear, 0);
        EXPECT_EQ(r.limitXRearCoarse, 0.0);
        EXPECT_EQ(r.baseLine.functionPoints, nullptr);
        EXPECT_EQ(r.baseLine.functionPointCount, 0);
    }
    EXPECT_TRUE(chain.messages.empty());
}

// The expected indices are centre -/+ sigma, such as 110 - 6 = 104 and 110 + 6 = 116. Offset and
// slope of the line add at most a constant to the derivative, which does not move its extremes.
INSTANTIATE_TEST_SUITE_P(
    Gaussians, ExactInflexions,
    ::testing::Values(
        InflexionCase{"one peak", {101, 1.0, 0.01, {{10.0, 50.0, 5.0}}}, {{u"Pb", 45, 55}}},
        InflexionCase{"two peaks", {161, 0.5, 0.02, {{8.0, 50.0, 4.0}, {5.0, 110.0, 6.0}}},
                      {{u"Pb", 46, 54}, {u"Cd", 104, 116}}},
        InflexionCase{"three peaks",
                      {221, 2.0, -0.02, {{6.0, 40.0, 3.0}, {9.0, 100.0, 6.0}, {4.0, 170.0, 5.0}}},
                      {{u"Zn", 37, 43}, {u"Pb", 94, 106}, {u"Cu", 165, 175}}}));

TEST(Detection, MonotonicDerivativeGivesNoPair) {
    // The squares make ds1 rise all the way, or fall all the way for -1, so a maximum followed by
    // a minimum never occurs inside the curve.
    for (const double step : {1.0, -1.0}) {
        ChainFixture chain;
        for (int i = 1; i <= 60; ++i) {
            chain.ds0.AppendTo(0.0);
            chain.ds1.AppendTo(step * i * i);
        }
        // The window covers the whole curve, with hardly a limit on width and height, so an empty
        // result cannot be blamed on the thresholds.
        chain.Use({Substance{u"Pb", 30.0, 30.0, 0.0, 1e9, 0.0}});
        ResultListPtr found = chain.Detect(TraceRecognition);
        EXPECT_EQ(found->Count(), 0);
        // The recognition trace is switched on, so a wide enough pair handed over would have left
        // a line here.
        EXPECT_TRUE(chain.debug.empty()) << "Recognition was never asked";
    }
}

TEST(Detection, CurveShorterThanTwiceTheMarginGivesNothing) {
    ChainFixture chain(3);
    // 7 points: the scan would start at 5 and must end at 4.
    chain.ds1 = synthetic::Curve{0.0, 1.0, 0.0, -1.0, 0.0, 1.0, 0.0};
    // The swinging derivative has extremes and the substance takes nearly everything, so only the
    // margins, 3 points at each end, keep the result empty.
    chain.ds0 = chain.ds1;
    chain.Use({Substance{u"Pb", 4.0, 10.0, 0.0, 1e9, 0.0}});
    EXPECT_EQ(chain.Detect(TraceRecognition)->Count(), 0);
    EXPECT_TRUE(chain.debug.empty());
}

TEST(Detection, DerivativeFallingFromTheStartPairsWithTheFirstScannedPoint) {
    // The rising flank lies before the scan: the first minimum (at 7) forms
    // a pair with HWFIL + 1.
    ChainFixture chain(3);
    // With centre 1 and sigma 6 the maximum of the derivative would lie at -5, before the curve
    // begins, and its minimum at 1 + 6 = 7.
    const GaussianCurve curve{40, 0.0, 0.0, {{10.0, 1.0, 6.0}}};
    chain.Use(curve);
    // The pair 4 and 7 has its middle at 5.5, exactly on this Umid.
    chain.Use({Substance{u"Pb", 5.5, 2.0, 2.0, 10.0, 0.0}});
    ResultListPtr found = chain.Detect();
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ((*found)[1].inflexionXFrontCoarse, 4);
    EXPECT_EQ((*found)[1].inflexionXRearCoarse, 7);
}

// Steps equal at 15 digits count as rising. Both the top and the bottom of
// ds1 are two points whose second is lower in the last digit only: the
// maximum is the second point of the top, the minimum the first of the
// bottom.
TEST(Detection, StepEqualAtFifteenDigitsCountsAsRising) {
    ChainFixture chain(3);
    chain.ds1 = synthetic::Curve{0.0,  0.0, 0.0,  0.2,  0.4,  0.6, 0.8, 1.0, 1.0 - 1e-16, 0.6,
                                 0.2, -0.2, -1.0 + 1e-16, -1.0, -0.6, -0.2, 0.0, 0.0, 0.0, 0.0};
    // These two checks make sure that the tiny steps survive as real falls in double precision; if
    // the literals rounded to equal values, the test would no longer show the tolerance at work.
    ASSERT_LT(chain.ds1[9], chain.ds1[8]);
    ASSERT_LT(chain.ds1[14], chain.ds1[13]);
    chain.ds0 = chain.ds1;
    chain.Use({Substance{u"Pb", 11.0, 5.0, 0.0, 1e9, 0.0}});
    ResultListPtr found = chain.Detect();
    ASSERT_EQ(found->Count(), 1);
    // The step from 8 to 9 counts as rising, so the maximum moves on to 9. The step from 13 to 14
    // counts as rising too, so the fall already ends at 13.
    EXPECT_EQ((*found)[1].inflexionXFrontCoarse, 9);
    EXPECT_EQ((*found)[1].inflexionXRearCoarse, 13);
}

// Three peaks; X's window reaches all of them, Y's only the middle one.
struct NearestCase {
    const char* what;
    double xUmid;
    std::vector<Expected> expected;
};

std::ostream& operator<<(std::ostream& os, const NearestCase& c) { return os << c.what; }

// Checks that a substance ends up with one peak even when several fit it, and that a peak goes to
// one substance.
class OnePeakPerSubstance : public ::testing::TestWithParam<NearestCase> {};

TEST_P(OnePeakPerSubstance, KeepsTheNearer) {
    const NearestCase& c = GetParam();
    ChainFixture chain;
    // The inflexions lie 4 points beside the centres, giving 36/44, 76/84 and 116/124. The three
    // peaks are alike, so only the distance to Umid can decide.
    chain.Use(GaussianCurve{161, 0.0, 0.0, {{5.0, 40.0, 4.0}, {5.0, 80.0, 4.0}, {5.0, 120.0, 4.0}}});
    // Y first: on equal distance the first listed substance wins the middle peak.
    chain.Use({Substance{u"Y", 80.0, 5.0, 8.0, 16.0, 1.0}, Substance{u"X", c.xUmid, 80.0, 8.0, 16.0, 1.0}});
    ResultListPtr found = chain.Detect();
    ASSERT_EQ(found->Count(), static_cast<int>(c.expected.size())) << c.what;
    for (int k = 1; k <= found->Count(); ++k) {
        const Expected& e = c.expected[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(Text((*found)[k].substanceName), e.name) << c.what;
        EXPECT_EQ((*found)[k].inflexionXFrontCoarse, e.front) << c.what;
        EXPECT_EQ((*found)[k].inflexionXRearCoarse, e.rear) << c.what;
    }
}

// X at 110 is 70 away from the first peak and 10 from the last, so the last replaces the first. At
// 80 both outer peaks are 40 away and the earlier one stays; the middle one, at distance 0 for
// both substances, goes to Y.
INSTANTIATE_TEST_SUITE_P(
    Distances, OnePeakPerSubstance,
    ::testing::Values(
        NearestCase{"the later peak is nearer: it replaces the earlier, the list stays sorted", 110.0,
                    {{u"Y", 76, 84}, {u"X", 116, 124}}},
        NearestCase{"the earlier peak is nearer", 50.0, {{u"X", 36, 44}, {u"Y", 76, 84}}},
        NearestCase{"equal distances keep the earlier", 80.0, {{u"X", 36, 44}, {u"Y", 76, 84}}}));

TEST(Detection, TracesItsThresholdsAndEveryInterval) {
    ChainFixture chain;
    // The second peak has its middle at 80, outside the window 46 to 54, so the trace shows one
    // accepted and one refused interval.
    chain.Use(GaussianCurve{101, 1.0, 0.0, {{10.0, 50.0, 5.0}, {1.0, 80.0, 4.0}}});
    chain.Use({Substance{u"Pb", 50.0, 4.0, 10.0, 20.0, 5.0}});
    ResultListPtr found = chain.Detect(TraceDetection);
    ASSERT_EQ(found->Count(), 1);
    // The thresholds are traced once, ahead of the intervals, with the window already worked out
    // as Umid -/+ Tol. Width and height limits appear as given, without the factors that
    // Recognition applies.
    const std::vector<std::u16string> expected = {
        u"Detection: thresh 1.peak: {umin,umax,widthmin,widthmax,heightmin} = " + Num(46.0) + u", " + Num(54.0) +
            u", " + Num(10.0) + u", " + Num(20.0) + u", " + Num(5.0),
        u"Detection: peak interval, recognized=4.500000000000000e+001, 5.500000000000000e+001 Yes",
        u"Detection: peak interval, recognized=7.600000000000000e+001, 8.400000000000000e+001 No",
    };
    EXPECT_EQ(chain.DebugLines(), expected);
}

TEST(Detection, TracesAnEmptySubstanceList) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 1.0, 0.0, {{10.0, 50.0, 5.0}}});
    // An empty list is valid input: the threshold line says so, and the pair is still searched for
    // and traced as not recognised.
    chain.Use(std::vector<Substance>{});
    EXPECT_EQ(chain.Detect(TraceDetection)->Count(), 0);
    const std::vector<std::u16string> expected = {
        u"Detection: thresh 1.peak: empty substance list.",
        u"Detection: peak interval, recognized=4.500000000000000e+001, 5.500000000000000e+001 No",
    };
    EXPECT_EQ(chain.DebugLines(), expected);
}

TEST(Detection, MissingInputsThrowTheContainerTexts) {
    ChainFixture chain;
    chain.Use(GaussianCurve{101, 1.0, 0.0, {{10.0, 50.0, 5.0}}});
    TResultList* out = nullptr;
    // The container throws plain text pointers, not exception objects, so the tests catch const
    // char*. With tracing on, the list is already needed for the threshold line.
    try {
        Detection(chain.context, &chain.ds1, nullptr, TraceDetection, out, chain.debug);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
    // Untraced, the first pair of width 3 or more asks for the list.
    try {
        Detection(chain.context, &chain.ds1, nullptr, 0, out, chain.debug);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
    try {
        Detection(chain.context, nullptr, nullptr, 0, out, chain.debug);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
    // The output is still null after all three throws, so there is nothing to release before the
    // pointer is used again.
    EXPECT_EQ(out, nullptr);
    // Without such a pair nothing needs the list.
    chain.ds1 = synthetic::Curve(101, 0.25);
    Detection(chain.context, &chain.ds1, nullptr, 0, out, chain.debug);
    // Finding nothing yields an empty list, not a null pointer, and the caller has to release it.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Count(), 0);
    DeleteResults(out);
}

// ---- Recognition at its boundaries ---------------------------------------------------
// jdf = 10, jdr = 20, ds1 +0.5 and -0.5 there: umid 15, uwidth 28,
// ithr = 1 * 0.41 * 10.

const double kIthr = std::fabs(0.5 - -0.5) * 0.41 * 10;

// One set of substance limits against the fixed pair 10/20. Each refused case moves a single limit
// past its bound and leaves the others fitting, so a failure points to one comparison.
struct BoundaryCase {
    const char* what;
    double Umid;
    double Tol;
    double WMin;
    double WMax;
    double Ithr;
    bool fits;
};

std::ostream& operator<<(std::ostream& os, const BoundaryCase& c) { return os << c.what; }

class RecognitionBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(RecognitionBoundary, FitsOnTheBoundaryAndNotBeyond) {
    const BoundaryCase& c = GetParam();
    synthetic::Curve ds1(30, 0.0);
    ds1[10] = 0.5;
    ds1[20] = -0.5;
    const synthetic::SubstanceListPtr list = synthetic::MakeSubstances({Substance{u"Pb", c.Umid, c.Tol, c.WMin, c.WMax, c.Ithr}});
    TDebugList debug;
    TResultList* out = nullptr;
    Recognition(list.get(), &ds1, 10, 20, 0, out, debug);
    ResultListPtr owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Count(), c.fits ? 1 : 0) << c.what;
}

// The bounds belong to the range: 56 / 2 and 2 * 14 are both exactly the width 28, while 56.001 /
// 2 = 28.0005 is too much. 56.00000000000002 / 2 exceeds 28 only beyond the 15th digit and still
// fits. The height estimate is 4.1, so a threshold of 4.1 / 0.6, about 6.83, is the largest
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, RecognitionBoundary,
    ::testing::Values(BoundaryCase{"inside every range", 15.0, 1.0, 28.0, 28.0, 1.0, true},
                      BoundaryCase{"centre on the window's lower end", 16.0, 1.0, 28.0, 28.0, 1.0, true},
                      BoundaryCase{"centre on the window's upper end", 14.0, 1.0, 28.0, 28.0, 1.0, true},
                      BoundaryCase{"centre below the window", 16.001, 1.0, 28.0, 28.0, 1.0, false},
                      BoundaryCase{"centre above the window", 13.999, 1.0, 28.0, 28.0, 1.0, false},
                      BoundaryCase{"width at half the minimum width", 15.0, 1.0, 56.0, 28.0, 1.0, true},
                      BoundaryCase{"width below half the minimum width", 15.0, 1.0, 56.001, 28.0, 1.0, false},
                      BoundaryCase{"a last-digit excess still fits (15 digits)", 15.0, 1.0, 56.00000000000002, 28.0,
                                   1.0, true},
                      BoundaryCase{"width at twice the maximum width", 15.0, 1.0, 28.0, 14.0, 1.0, true},
                      BoundaryCase{"width beyond twice the maximum width", 15.0, 1.0, 28.0, 13.999, 1.0, false},
                      BoundaryCase{"height at 0.6 of the threshold", 15.0, 1.0, 28.0, 28.0, kIthr / 0.6, true},
                      BoundaryCase{"height below 0.6 of the threshold", 15.0, 1.0, 28.0, 28.0, kIthr / 0.6 * 1.0001,
                                   false}));

TEST(Recognition, NarrowPairIsNeverRecognisedAndNotTraced) {
    synthetic::Curve ds1(30, 0.0);
    // Large extremes and wide open limits leave the distance of 2 points as the only ground for
    // refusal; a pair needs at least 3.
    ds1[10] = 50.0;
    ds1[12] = -50.0;
    const synthetic::SubstanceListPtr list = synthetic::MakeSubstances({Substance{u"Pb", 11.0, 5.0, 0.0, 100.0, 0.0}});
    TDebugList debug;
    TResultList* out = nullptr;
    Recognition(list.get(), &ds1, 10, 12, TraceRecognition, out, debug);
    ResultListPtr owned(out);
    EXPECT_EQ(out->Count(), 0);
    EXPECT_TRUE(debug.empty());
}

TEST(Recognition, NearestUmidWinsAndTheFirstOnATie) {
    synthetic::Curve ds1(30, 0.0);
    ds1[10] = 0.5;
    ds1[20] = -0.5;
    struct Case {
        double a;
        double b;
        const char16_t* winner;
    };
    // The pair's middle is 15. In the first two cases the distances are 2 and 1, and the nearer
    // substance wins from either place in the list. In the last two both are 1 away, and the first
    // listed wins. A Tol of 3 lets every candidate fit.
    for (const Case& c : {Case{13.0, 16.0, u"B"}, Case{16.0, 13.0, u"A"}, Case{14.0, 16.0, u"A"}, Case{16.0, 14.0, u"A"}}) {
        const synthetic::SubstanceListPtr list = synthetic::MakeSubstances(
            {Substance{u"A", c.a, 3.0, 28.0, 28.0, 1.0}, Substance{u"B", c.b, 3.0, 28.0, 28.0, 1.0}});
        TDebugList debug;
        TResultList* out = nullptr;
        Recognition(list.get(), &ds1, 10, 20, 0, out, debug);
        ResultListPtr owned(out);
        ASSERT_EQ(out->Count(), 1);
        EXPECT_EQ(Text((*out)[1].substanceName), c.winner) << c.a << " / " << c.b;
    }
}

TEST(Recognition, TracesItsEstimates) {
    synthetic::Curve ds1(30, 0.0);
    ds1[10] = 0.5;
    ds1[20] = -0.5;
    const synthetic::SubstanceListPtr list = synthetic::MakeSubstances({Substance{u"Pb", 15.0, 1.0, 28.0, 28.0, 1.0}});
    TDebugList debug;
    TResultList* out = nullptr;
    Recognition(list.get(), &ds1, 10, 20, TraceRecognition, out, debug);
    ResultListPtr owned(out);
    ASSERT_EQ(debug.size(), 1u);
    // The line carries the estimates and not the thresholds: the middle (10 + 20) / 2 = 15, the
    // width 28, the height and the two indices.
    EXPECT_EQ(Text(debug[0]), u"Recognition: {umid,uwidth,ithr,jdf,jdr}=1.500000000000000e+001, "
                              u"2.800000000000000e+001, " +
                                  Num(kIthr) + u", 1.000000000000000e+001, 2.000000000000000e+001");
    delete[] debug[0];
}

TEST(Recognition, MissingDerivativeThrowsTheAtText) {
    TDebugList debug;
    TResultList* out = nullptr;
    try {
        Recognition(nullptr, nullptr, 10, 20, 0, out, debug);
        FAIL();
    } catch (const char* text) {
        // Both inputs are null, yet the text is that of At() and not of Count(): the derivative is
        // read before the substance list is asked for its length.
        EXPECT_STREQ(text, "COneBasedArray::At() invalid pointer");
    }
    EXPECT_EQ(out, nullptr);
}

}  // namespace

namespace {

// A substance without a name: the recognised peak carries the empty text,
// found by Detection and returned by Recognition alike.
TEST(Detection, SubstanceWithoutNameGivesTheEmptyText) {
    ChainFixture chain;
    const GaussianCurve curve{101, 1.0, 0.01, {{10.0, 50.0, 5.0}}};
    chain.Use(curve);
    chain.Use({For(u"Pb", curve.peaks[0])});
    TSubstance& s = (*chain.substances)[1];
    // The name is an array owned by the substance, so it is released before the pointer is
    // cleared.
    delete[] s.name;
    s.name = nullptr;

    ResultListPtr found = chain.Detect();
    ASSERT_EQ(found->Count(), 1);
    // The result must hold a real empty string: a null name would break the conversion in the next
    // line, so it is ruled out first.
    ASSERT_NE((*found)[1].substanceName, nullptr);
    EXPECT_EQ(Text((*found)[1].substanceName), u"");

    TResultList* list = nullptr;
    TDebugList debug;
    // 45 and 55 are the inflexions 50 -/+ 5 that Detection finds on this curve, so both calls
    // judge the same pair.
    Recognition(chain.substances.get(), &chain.ds1, 45, 55, 0, list, debug);
    ResultListPtr recognised(list);
    ASSERT_EQ(recognised->Count(), 1);
    ASSERT_NE((*recognised)[1].substanceName, nullptr);
    EXPECT_EQ(Text((*recognised)[1].substanceName), u"");
}

}  // namespace
