// CPVS: the segmentation of a curve at its range changes, the spike removal
// inside a segment (SpikeElimCPVS), the piecewise preprocessing, and the
// window measurement DoCPVS1 with its driver DoCPVS.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MessageLists.h"
#include "evaluation/pipeline/Cpvs.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"
#include "platform/wide_text.h"
#include "testsupport/ThrownText.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;
using Strings = std::vector<std::u16string>;
using Ints = std::vector<int>;
using trel::testing::ThrownText;

// A step that divides the range limits exactly.
const double kStep = 1.0 / 64;

// 60 points: a decay down to position 30, the jump 31..33 to the top at 34,
// then a slow relaxation.
Curve JumpCurve() {
    Curve y;
    for (int i = 1; i <= 30; ++i) y.AppendTo(1 + std::exp(-i / 8.0));
    y.AppendTo(2.0);
    y.AppendTo(4.0);
    y.AppendTo(5.0);
    y.AppendTo(5.5);
    for (int i = 35; i <= 60; ++i) y.AppendTo(1.5 + 4 * std::exp(-(i - 34) / 15.0));
    return y;
}

Curve Limits(std::initializer_list<int> positions) {
    Curve x;
    for (int p : positions) x.AppendTo(p * kStep);
    return x;
}

Ints IntsOf(const Positions& p) { return Ints(p.begin(), p.end()); }

struct Segments {
    Ints starts;
    Ints ends;
};

Segments SegmentsOf(const Curve& y, const Curve& limits) {
    Positions s, e;
    CpvsSegmentLimits(y, &limits, kStep, s, e);
    return {IntsOf(s), IntsOf(e)};
}

}  // namespace

// ---- Segmentation -----------------------------------------------------------

TEST(CpvsSegments, EachJumpIsLeftOutBetweenTheFootOfTheRiseAndTheTop) {
    const Curve jump = JumpCurve();
    Curve decay;
    for (int i = 1; i <= 60; ++i) decay.AppendTo(std::exp(-i / 10.0));
    struct Case {
        const char* name;
        const Curve& y;
        Curve limits;
        Ints starts;
        Ints ends;
    } cases[] = {
        // The segment before ends at the last falling step (29 -> 30), the
        // next starts at the top (34): 30..33 belong to no segment.
        {"one jump", jump, Limits({30}), {1, 34}, {29, 60}},
        {"no limits: one segment", jump, Curve(), {1}, {60}},
        {"a first boundary at 8 is dropped", decay, Limits({8}), {1}, {60}},
        {"a first boundary at 10 is dropped", decay, Limits({10}), {1}, {60}},
        {"one at 11 stays", decay, Limits({11}), {1, 11}, {10, 60}},
        // Boundaries two positions apart share a point: the first segment ends
        // at 20 and the next starts there.
        {"two apart", jump, Limits({20, 22}), {1, 20, 34}, {20, 29, 60}},
        // Three consecutive boundaries leave a 2-point segment [20, 21].
        {"three consecutive", jump, Limits({20, 21, 22}), {1, 20, 21, 34}, {20, 21, 29, 60}},
    };
    for (const Case& c : cases) {
        const Segments s = SegmentsOf(c.y, c.limits);
        EXPECT_EQ(s.starts, c.starts) << c.name;
        EXPECT_EQ(s.ends, c.ends) << c.name;
    }
}

TEST(CpvsSegments, MissingLimitsThrowTheCountText) {
    const Curve y = JumpCurve();
    Positions s, e;
    EXPECT_EQ(ThrownText([&] { CpvsSegmentLimits(y, nullptr, kStep, s, e); }),
              "COneBasedArray::Count() invalid pointer");
}

// ---- SpikeElimCPVS ------------------------------------------------------------

namespace {

class SpikeElimCpvsTest : public ::testing::Test {
protected:
    void TearDown() override {
        SafeDeleteArray(cleaned);
        SafeDeleteArray(positions);
        for (char16_t* line : debug) delete[] line;
    }
    void Run(const Curve& s, int traceFlags = 0) {
        SafeDeleteArray(cleaned);
        SafeDeleteArray(positions);
        SpikeElimCPVS(&s, traceFlags, cleaned, positions, debug);
        ASSERT_NE(cleaned, nullptr);
        ASSERT_NE(positions, nullptr);
        ASSERT_EQ(cleaned->Count(), s.Count());
    }
    Ints Found() const { return IntsOf(*positions); }

    Curve* cleaned = nullptr;
    Positions* positions = nullptr;
    TDebugList debug;
};

// 40 points on the line 0.1 + 0.01 i.
Curve Line(int n = 40, double offset = 0.1, double slope = 0.01) {
    Curve y;
    for (int i = 1; i <= n; ++i) y.AppendTo(offset + slope * i);
    return y;
}

}  // namespace

TEST_F(SpikeElimCpvsTest, BumpOfGrowingHeightFlagsOneThreeAndFiveOfSevenPoints) {
    // A single raised point at 20 strays from the 7-point smoothing by 2/3
    // of its height, its neighbours by 2/7, 1/7 and 2/21 of it.
    struct Case {
        double height;
        Ints flagged;
    } cases[] = {
        {0.002, {20}},
        {0.005, {19, 20, 21}},
        {0.02, {18, 19, 20, 21, 22}},  // 17..23 flagged, the run's two ends given back
    };
    const Curve line = Line();
    for (const Case& c : cases) {
        Curve s = line;
        s[20] += c.height;
        Run(s);
        EXPECT_EQ(Found(), c.flagged) << c.height;
        // The cubic through two points on each side lies on the line.
        for (int i = 1; i <= 40; ++i) EXPECT_NEAR((*cleaned)[i], line[i], 1e-12) << c.height << " at " << i;
        // The input is not changed.
        EXPECT_EQ(s[20], line[20] + c.height);
    }
}

TEST_F(SpikeElimCpvsTest, RunsOfSevenAndMoreAreReportedButKept) {
    // Two raised points flag 17..25; trimmed to 18..24 the run still has 7.
    Curve s = Line();
    s[20] += 0.02;
    s[22] += 0.02;
    Run(s);
    EXPECT_EQ(Found(), (Ints{18, 19, 20, 21, 22, 23, 24}));
    for (int i = 1; i <= 40; ++i) EXPECT_EQ((*cleaned)[i], s[i]) << i;
}

TEST_F(SpikeElimCpvsTest, RunAtTheSegmentEndIsInterpolatedThroughDistinctSupportPoints) {
    // Raised points near the end flag a run up to the last point; trimmed,
    // it ends one before it, so the two support points behind it would both
    // be the last point and leave the cubic undetermined. Three points before
    // the run and the last one take their place: the line comes back.
    for (int p : {37, 38}) {
        Curve s = Line();
        s[p] += 0.02;
        Run(s);
        Ints expected;
        for (int k = p - 2; k <= 39; ++k) expected.push_back(k);
        EXPECT_EQ(Found(), expected) << p;
        const Curve line = Line();
        // (The cubic terms reach 40^3: a few digits go to its conditioning.)
        for (int i = 1; i <= 40; ++i) EXPECT_NEAR((*cleaned)[i], line[i], 1e-10) << p << " at " << i;
    }
}

TEST_F(SpikeElimCpvsTest, RepetitionsNearTheFront) {
    // A very flat line: repeated values stray too little to be flagged as
    // residuals, but the scan for repetitions sees them.
    const Curve flat = Line(80, 1.0, 1e-5);
    struct Case {
        const char* name;
        int from, to;  // positions holding the value of `from`
        bool unchanged;
        Ints flagged;
    } cases[] = {
        {"four equal values: the segment is left alone", 10, 13, true, {}},
        {"three equal values: all but the first flagged", 10, 12, false, {11, 12, 30}},
        {"two equal values", 20, 21, false, {21, 30}},
        {"behind position 50 nothing is looked for", 60, 63, false, {30}},
    };
    for (const Case& c : cases) {
        Curve s = flat;
        for (int k = c.from + 1; k <= c.to; ++k) s[k] = s[c.from];
        s[30] += 0.002;  // a spike the residuals find
        Run(s);
        EXPECT_EQ(Found(), c.flagged) << c.name;
        if (c.unchanged) {
            for (int i = 1; i <= 80; ++i) EXPECT_EQ((*cleaned)[i], s[i]) << c.name << " at " << i;
        } else {
            EXPECT_NEAR((*cleaned)[30], flat[30], 1e-12) << c.name;
            // Interpolated repetitions come back onto the line.
            for (int k : c.flagged)
                if (k < 50) {
                    EXPECT_NEAR((*cleaned)[k], flat[k], 1e-12) << c.name << " at " << k;
                }
        }
    }
}

TEST_F(SpikeElimCpvsTest, TailPassReplacesSmallSpikesOnFallingStretchesOnly) {
    // +0.0012 strays from the smoothing by only 0.0008 (no residual flag),
    // but lies well beyond 6 % of the small signal.
    struct Case {
        const char* name;
        double slope;
        Ints found;
    } cases[] = {
        {"falling", -0.0001, {25}},
        {"rising", 0.0001, {}},
    };
    for (const Case& c : cases) {
        const Curve line = Line(40, 0.01 - 40 * std::max(0.0, c.slope), c.slope);
        Curve s = line;
        s[25] += 0.0012;
        Run(s, TraceSpikeElim);
        EXPECT_EQ(Found(), c.found) << c.name;
        if (c.found.empty()) {
            EXPECT_EQ((*cleaned)[25], s[25]) << c.name;
        } else {
            EXPECT_NEAR((*cleaned)[25], line[25], 1e-15) << c.name;
        }
    }
    EXPECT_EQ(Strings(debug.begin(), debug.end()), (Strings{u"SpikeElim: spike at: 2.500000000000000e+001"}));
}

TEST_F(SpikeElimCpvsTest, TailPassStartsAtTheLastFlaggedPoint) {
    // A point flagged and interpolated first; a small spike on the falling
    // stretch after it is then found by the tail pass.
    Curve s = Line(40, 0.02, -0.0002);
    const Curve line = s;
    s[10] += 0.003;   // flagged by its residual
    s[30] += 0.0012;  // too small for a residual flag
    Run(s);
    EXPECT_EQ(Found(), (Ints{10, 30}));
    for (int i = 1; i <= 40; ++i) EXPECT_NEAR((*cleaned)[i], line[i], 1e-12) << i;
}

TEST_F(SpikeElimCpvsTest, SegmentsShorterThanFourPointsThrowIndexTexts) {
    for (int n : {0, 1, 2, 3}) {
        const Curve s = Line(n);
        EXPECT_NE(ThrownText([&] { SpikeElimCPVS(&s, 0, cleaned, positions, debug); }), "no exception") << n;
        EXPECT_EQ(cleaned, nullptr);
        EXPECT_EQ(positions, nullptr);
    }
    const Curve four = Line(4);
    Run(four);
    EXPECT_EQ(Found(), Ints());
}

// ---- PreprocessCPVS -------------------------------------------------------------

namespace {

class PreprocessCpvsTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (smoothed != work) delete work;
        SafeDeleteArray(smoothed);
        SafeDeleteArray(spikes);
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
    void Run(const Curve& y, const Curve& limits, int level, int traceFlags = 0) {
        work = new Curve(y);
        PreprocessCPVS(context, traceFlags, static_cast<int16_t>(level), work, &limits, smoothed, spikes,
                       *messages, *debug, kStep);
        ASSERT_EQ(smoothed, work);  // the curve itself, handed over
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const MessageRecord* m : *messages) codes.push_back(m->code * 10 + m->type);
        return codes;
    }

    CTrelEvaluation context;
    Curve* work = nullptr;
    Curve* smoothed = nullptr;
    Positions* spikes = nullptr;
    MessageList* messages = new MessageList();
    DebugList* debug = new DebugList();
};

}  // namespace

TEST_F(PreprocessCpvsTest, SegmentsAreCleanedAndSmoothedAloneTheJumpIsLeftAsMeasured) {
    const Curve y = JumpCurve();
    Curve spiked = y;
    spiked[15] += 0.01;
    spiked[45] -= 0.01;
    Run(spiked, Limits({30}), 3, 0x400);
    EXPECT_EQ(IntsOf(*spikes), (Ints{14, 15, 16, 44, 45, 46}));
    // The rising flank belongs to no segment; the first point of each
    // segment is never smoothed.
    for (int i : {1, 30, 31, 32, 33, 34}) EXPECT_EQ((*smoothed)[i], y[i]) << i;
    // Elsewhere the smoothing of a clean, slowly bending curve stays close
    // to it, and the spikes are gone.
    // (The back of each segment is padded with its last value, which bends
    // the last few smoothed points: they are not compared.)
    for (int i = 1; i <= 60; ++i)
        if (i <= 26 || (i >= 34 && i <= 57)) {
            EXPECT_NEAR((*smoothed)[i], y[i], 1e-4) << i;
        }
    // The front of a segment stays raw up to the first kernel wider than
    // three points.
    for (int i : {2, 3, 4, 5, 35, 36, 37, 38}) EXPECT_EQ((*smoothed)[i], y[i]) << i;
    EXPECT_NE((*smoothed)[6], y[6]);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(Strings(debug->begin(), debug->end()),
              (Strings{u"Next: PreSmooth",
                       // Both "%s" receive the whole list of numbers.
                       u"piecewise SpikeElim between positions: (start,end) = (1.000000000000000, "
                       u"2.900000000000000e+001,1.000000000000000, 2.900000000000000e+001)",
                       u"Spike in pData at: 1.400000000000000e+001, 1.400000000000000e+001, (in the actual "
                       u"stripping/plating range at: 1.400000000000000e+001, 1.400000000000000e+001)",
                       u"Spike in pData at: 1.500000000000000e+001, 1.500000000000000e+001, (in the actual "
                       u"stripping/plating range at: 1.500000000000000e+001, 1.500000000000000e+001)",
                       u"Spike in pData at: 1.600000000000000e+001, 1.600000000000000e+001, (in the actual "
                       u"stripping/plating range at: 1.600000000000000e+001, 1.600000000000000e+001)",
                       u"piecewise SpikeElim between positions: (start,end) = (3.400000000000000e+001, "
                       u"6.000000000000000e+001,3.400000000000000e+001, 6.000000000000000e+001)",
                       u"Spike in pData at: 4.400000000000000e+001, 1.100000000000000e+001, (in the actual "
                       u"stripping/plating range at: 4.400000000000000e+001, 1.100000000000000e+001)",
                       u"Spike in pData at: 4.500000000000000e+001, 1.200000000000000e+001, (in the actual "
                       u"stripping/plating range at: 4.500000000000000e+001, 1.200000000000000e+001)",
                       u"Spike in pData at: 4.600000000000000e+001, 1.300000000000000e+001, (in the actual "
                       u"stripping/plating range at: 4.600000000000000e+001, 1.300000000000000e+001)"}));
}

TEST_F(PreprocessCpvsTest, LevelBelowOneLeavesTheCurveAndFindsNoSpikes) {
    Curve spiked = JumpCurve();
    spiked[15] += 0.01;
    Run(spiked, Limits({30}), 0, 0x400);
    EXPECT_EQ(spikes, nullptr);
    for (int i = 1; i <= 60; ++i) EXPECT_EQ((*smoothed)[i], spiked[i]) << i;
    EXPECT_TRUE(debug->empty());
    EXPECT_TRUE(Codes().empty());
}

TEST_F(PreprocessCpvsTest, FlatCurveWarns10012AlsoWithoutPreprocessing) {
    struct Case {
        double span;
        int level;
        bool warned;
    } cases[] = {
        {0.0, 3, true}, {0.5e-7, 3, true}, {0.5e-7, 0, true}, {2e-7, 0, false}, {2e-7, 3, false},
    };
    for (const Case& c : cases) {
        TearDown();
        messages = new MessageList();
        debug = new DebugList();
        work = smoothed = nullptr;
        spikes = nullptr;
        Curve y;
        for (int i = 1; i <= 40; ++i) y.AppendTo(2.0 + c.span * (i - 1) / 39.0);
        Run(y, Curve(), c.level);
        EXPECT_EQ(Codes(), c.warned ? std::vector<int>{100120} : std::vector<int>{}) << c.span << " " << c.level;
    }
}

TEST_F(PreprocessCpvsTest, SegmentsThatCannotBeTakenThrowAndTheCurveStaysTheCallers) {
    struct Case {
        const char* name;
        Curve limits;
        std::string text;
    } cases[] = {
        {"three consecutive boundaries: a 2-point segment", Limits({20, 21, 22}),
         "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range"},
        {"a limit beyond the curve", Limits({70}),
         "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range"},
        {"limits not increasing", Limits({40, 30}),
         "COneBasedArray::Internal_Take(int nStartIdx, int nEndIdx) nEndIdx < nStartIdx - 1."},
        {"limits far before the curve", Curve{-1e300, -1e300},
         "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range"},
        {"a limit far behind the curve", Curve{1e300},
         "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range"},
    };
    for (const Case& c : cases) {
        work = new Curve(JumpCurve());
        EXPECT_EQ(ThrownText([&] {
                      PreprocessCPVS(context, 0, 3, work, &c.limits, smoothed, spikes, *messages, *debug, kStep);
                  }),
                  c.text)
            << c.name;
        EXPECT_EQ(smoothed, nullptr) << c.name;
        delete work;
        work = nullptr;
        SafeDeleteArray(spikes);  // the slot's list, as far as it got
    }
}

// ---- DoCPVS1 and DoCPVS ----------------------------------------------------------

namespace {

// One stripping signal: the maximum 3.0 at 6, the first minimum after it 0.9
// at 10, then a plateau.
const std::vector<double> kSignal = {1.0, 1.0, 1.1, 1.5, 2.5, 3.0, 2.6, 1.8, 1.2, 0.9,
                                     0.95, 1.3, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6};

class CpvsWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        DeleteCpvsResult(result);
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
    void Window(int type, double start, double end, int traceFlags = 0) {
        DeleteCpvsResult(result);
        DoCPVS1(type, traceFlags, result, start, end, *messages, *debug, &curve);
    }

    const Curve curve{kSignal};
    TResult* result = nullptr;
    MessageList* messages = new MessageList();
    DebugList* debug = new DebugList();
};

}  // namespace

TEST_F(CpvsWindowTest, BaseLevelHeightAndAreaOfEachType) {
    // Areas by hand: trapezoids of the data above the horizontal base line,
    // the part of [4, 5] above 1.65 a triangle of 0.85^2 / 2, and the
    // fractional end at 8.25 interpolated.
    struct Case {
        int type;
        double start, end;
        double s, e, h;
        double maxX, height, area;
    } cases[] = {
        {17, 2, 14, 3, 10, 0.0, 6, 3.0, 13.6},
        {15, 2, 14, 3, 10, 0.9, 6, 2.1, 7.3},
        {16, 2, 8.25, 2, 8.25, 1.65, 6, 1.35, 0.36125 + 1.1 + 1.15 + 0.55 + 0.01875},
        {18, 2, 8.25, 2, 8.25, 0.0, 6, 3.0, 1.05 + 1.3 + 2.0 + 2.75 + 2.8 + 2.2 + 0.43125},
        // Cut at the curve's end; h is then the last value.
        {16, 2, 25, 2, 20, 1.6, 6, 1.4, -1},
        // A start before the curve begins at point 1.
        {18, 0.3, 25, 1, 20, 0.0, 6, 3.0, -1},
        {16, -4, 8.25, 1, 8.25, 1.65, 6, 1.35, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " window " << c.start << ".." << c.end);
        Window(c.type, c.start, c.end);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::u16string(result->substanceName), u"\"brightener\"");
        EXPECT_EQ(result->baseLineType, c.type);
        EXPECT_EQ(result->baseLine.startX, c.s);
        EXPECT_EQ(result->baseLine.endX, c.e);
        ASSERT_EQ(result->baseLine.functionPointCount, 2);
        EXPECT_EQ(result->baseLine.functionPoints[0].x, c.s);
        EXPECT_EQ(result->baseLine.functionPoints[1].x, c.e);
        EXPECT_NEAR(result->baseLine.functionPoints[0].y, c.h, 1e-15);
        EXPECT_NEAR(result->baseLine.functionPoints[1].y, c.h, 1e-15);
        EXPECT_EQ(result->maxPeakX, c.maxX);
        EXPECT_EQ(result->maxPeakY, 3.0);
        EXPECT_NEAR(result->peakHeight, c.height, 1e-15);
        if (c.area >= 0) {
            EXPECT_NEAR(result->peakArea, c.area, 1e-13);
        }
        EXPECT_TRUE(messages->empty());
    }
}

TEST_F(CpvsWindowTest, NoResultUnlessTheRoundedEndLiesAboveTheRoundedStart) {
    struct Case {
        int type;
        double start, end;
    } cases[] = {
        {18, 5.2, 5.4},   // one position
        {16, 5.2, 4.9},
        {18, 10, 5},      // reversed
        {16, 12, 3},
        {18, 30, 40},     // beyond the curve: cut to [30, 20]
        {16, 3, 0.5},     // ends before the curve
        {17, 9, 10},      // the window ends at its first point
    };
    for (const Case& c : cases) {
        Window(c.type, c.start, c.end);
        EXPECT_EQ(result, nullptr) << c.type << " " << c.start << ".." << c.end;
    }
    EXPECT_TRUE(messages->empty());
}

TEST_F(CpvsWindowTest, OtherTypesRecord20014) {
    for (int type : {14, 19, 1, 0}) {
        Window(type, 2, 14);
        EXPECT_EQ(result, nullptr) << type;
    }
    ASSERT_EQ(messages->size(), 4u);
    for (const MessageRecord* m : *messages) {
        EXPECT_EQ(m->code, 20014);
        EXPECT_EQ(m->type, 1);
        EXPECT_EQ(m->paramCount, 0);
    }
}

TEST_F(CpvsWindowTest, AutomaticWindowOffTheCurveThrowsTheIndexText) {
    const std::string behind = "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
    const std::string before = "Index out of range. Make sure that you pass a one based index!";
    const double huge = 1e300;  // Round saturates at the int range
    struct Case {
        double start, end;
        const std::string& text;
    } cases[] = {
        {2, 30, behind},
        {25, 30, behind},
        {huge, huge, behind},
        // Before the curve: negative positions would silently count from its
        // end and measure the wrong points.
        {-10, -5, before},
        {-3, 8, before},
        {-huge, 8, before},
    };
    for (const Case& c : cases) {
        for (int type : {15, 17}) {
            EXPECT_EQ(ThrownText([&] { Window(type, c.start, c.end); }), c.text) << type << " " << c.start;
            EXPECT_EQ(result, nullptr);
        }
    }
    // The manual types cut such windows instead.
    Window(18, -huge, huge);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->baseLine.startX, 1.0);
    EXPECT_EQ(result->baseLine.endX, 20.0);
    Window(16, -10, -5);
    EXPECT_EQ(result, nullptr);
}

TEST_F(CpvsWindowTest, TraceLines) {
    Window(17, 2, 14, TraceDoCPVS1);
    EXPECT_EQ(Strings(debug->begin(), debug->end()),
              (Strings{u"DoCPVS1 in: start0,end0,# data=2.000000000000000, 1.400000000000000e+001, "
                       u"2.000000000000000e+001",
                       u"start,end= 3.000000000000000, 1.000000000000000e+001"}));
    ReleaseDebugVector(&debug);
    debug = new DebugList();
    Window(17, 2, 14, TraceDoCPVS);
    EXPECT_TRUE(debug->empty());
}

namespace {

class DoCpvsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (TSubstance& s : substances) delete[] s.name;
        if (results != nullptr) DeleteResults(results);
        if (outputs != nullptr) DeleteOutputs(outputs);
        SafeDeleteArray(smoothed);
        SafeDeleteArray(spikes);
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
    // x = 0.5 + 0.25 (i - 1).
    static double X(double i) { return 0.5 + 0.25 * (i - 1); }
    void Add(const char16_t* name, int type, double start, double end, double manualStart = 0,
             double manualEnd = 0) {
        TSubstance s;
        s.name = trel::platform::WideCopyToNew(std::u16string_view(name));
        s.baseLineType = type;
        s.Umid = X(start);
        s.Tol = X(end);
        s.manualStart = X(manualStart);
        s.manualEnd = X(manualEnd);
        substances.AppendTo(s);
    }
    void Run(int level, int traceFlags = 0) {
        DoCPVS(context, &substances, results, &curve, &limits, level, traceFlags, outputs, smoothed, spikes,
               *messages, *debug, 0.5, 0.25);
    }

    CTrelEvaluation context;
    const Curve curve{kSignal};
    const Curve limits;
    TSubstanceList substances;
    TResultList* results = nullptr;
    TOutputList* outputs = nullptr;
    Curve* smoothed = nullptr;
    Positions* spikes = nullptr;
    MessageList* messages = new MessageList();
    DebugList* debug = new DebugList();
};

}  // namespace

TEST_F(DoCpvsTest, ResultsAndOutputsInSubstanceOrderNamedAfterTheirSubstances) {
    Add(u"Pb", 17, 2, 14);
    Add(u"Zn", 19, 2, 14);                // 20014, the next substance follows
    Add(u"Cu", 16, 40, 40, 2, 8.25);      // manual limits; Umid and Tol are not read
    Add(u"Cd", 18, 2, 14, 10, 5);         // manual limits reversed: no result
    Run(0);
    ASSERT_NE(results, nullptr);
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(results->Count(), 2);
    ASSERT_EQ(outputs->Count(), 2);
    EXPECT_EQ(std::u16string((*results)[1].substanceName), u"Pb");
    EXPECT_EQ(std::u16string((*results)[2].substanceName), u"Cu");
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ((*messages)[0]->code, 20014);

    const TOutput& pb = (*outputs)[1];
    EXPECT_EQ(std::u16string(pb.substanceName), u"Pb");
    EXPECT_DOUBLE_EQ(pb.baseStartVoltage, X(3));
    EXPECT_DOUBLE_EQ(pb.baseEndVoltage, X(10));
    EXPECT_DOUBLE_EQ(pb.peakVoltage, X(6));
    EXPECT_EQ(pb.peakY, 3.0);
    EXPECT_EQ(pb.peakHeight, 3.0);
    EXPECT_NEAR(pb.peakArea, 13.6 * 0.25, 1e-13);
    EXPECT_EQ(pb.diffFirstDeriv, 0.0);
    const TOutput& cu = (*outputs)[2];
    EXPECT_DOUBLE_EQ(cu.baseStartVoltage, X(2));
    EXPECT_DOUBLE_EQ(cu.baseEndVoltage, X(8.25));
    EXPECT_NEAR(cu.peakHeight, 1.35, 1e-15);
    EXPECT_EQ(cu.diffFirstDeriv, 0.0);
    ASSERT_EQ(cu.baseLineFunctionPointCount, 2);
    EXPECT_NEAR(cu.baseLineFunctionPoints[1].y, 1.65, 1e-15);

    // Level 0: the smoothed data are the curve, no spike list.
    ASSERT_NE(smoothed, nullptr);
    EXPECT_EQ(std::vector<double>(smoothed->begin(), smoothed->end()), kSignal);
    EXPECT_EQ(spikes, nullptr);
}

TEST_F(DoCpvsTest, NoSubstancesGiveEmptyLists) {
    Run(3);
    ASSERT_NE(results, nullptr);
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(results->Count(), 0);
    EXPECT_EQ(outputs->Count(), 0);
    ASSERT_NE(spikes, nullptr);  // the preprocessing ran
    EXPECT_EQ(smoothed->Count(), 20);
}

TEST_F(DoCpvsTest, TraceEndsWithTheDumpOfTheResults) {
    Add(u"Pb", 17, 2, 14);
    Run(0, TraceDoCPVS);
    const Strings lines(debug->begin(), debug->end());
    ASSERT_EQ(lines.size(), 1u + 1u + 19u);
    EXPECT_EQ(lines[0], u"start,end,basetype = 7.500000000000000e-001, 3.750000000000000, 1.700000000000000e+001");
    EXPECT_EQ(lines[1], u"DoCPVS: Out=\n");
    EXPECT_EQ(lines[2], u"Substance name:");
    EXPECT_EQ(lines[3], u"Pb");
    EXPECT_EQ(lines[18], u" peak height: 3.000000000000000");
}

TEST_F(DoCpvsTest, AThrowAfterThePreprocessingLeavesTheSmoothedCurveInItsSlot) {
    Add(u"Pb", 17, 2, 40);  // the window reaches beyond the curve
    EXPECT_EQ(ThrownText([&] { Run(0); }),
              "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range");
    ASSERT_NE(smoothed, nullptr);  // owned by the slot: TearDown frees it once
    EXPECT_EQ(smoothed->Count(), 20);
}

TEST_F(DoCpvsTest, MissingListsThrowTheCountText) {
    EXPECT_EQ(ThrownText([&] {
                  DoCPVS(context, &substances, results, nullptr, &limits, 3, 0, outputs, smoothed, spikes,
                         *messages, *debug, 0.5, 0.25);
              }),
              "COneBasedArray::Count() invalid pointer");
    EXPECT_EQ(smoothed, nullptr);
    EXPECT_EQ(ThrownText([&] {
                  DoCPVS(context, nullptr, results, &curve, &limits, 3, 0, outputs, smoothed, spikes, *messages,
                         *debug, 0.5, 0.25);
              }),
              "COneBasedArray::Count() invalid pointer");
    EXPECT_NE(smoothed, nullptr);  // handed over before the substances are read; TearDown frees it
}

// ---- Robustness -------------------------------------------------------------------

TEST_F(SpikeElimCpvsTest, RandomSegmentsChangeOnlyTheListedPointsEachListedOnce) {
    // Fixed-seed curves of every kind the spike removal meets: noise of
    // several sizes, spikes and runs anywhere (also at the ends), repeated
    // values.
    unsigned state = 12345u;
    auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 4 + static_cast<int>(uniform() * 120);
        const double noise = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 1e-4 : 3e-3);
        Curve s;
        for (int i = 1; i <= n; ++i) s.AppendTo(0.05 + 0.02 * std::sin(i / 7.0) + noise * (uniform() - 0.5));
        const int bumps = static_cast<int>(uniform() * 4);
        for (int b = 0; b < bumps; ++b) {
            const int p = 1 + static_cast<int>(uniform() * n);
            const int width = 1 + static_cast<int>(uniform() * 4);
            for (int k = p; k <= std::min(n, p + width - 1); ++k) s[k] += (uniform() - 0.3) * 0.05;
        }
        if (trial % 7 == 0 && n > 8) s[5] = s[4];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);
        Run(s);
        const Ints found = Found();
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_GE(found[k], 1);
            EXPECT_LE(found[k], n);
            if (k > 0) {
                EXPECT_LT(found[k - 1], found[k]);
            }
        }
        for (int i = 1; i <= n; ++i) {
            EXPECT_TRUE(std::isfinite((*cleaned)[i])) << i;
            if (std::find(found.begin(), found.end(), i) == found.end()) {
                EXPECT_EQ((*cleaned)[i], s[i]) << i;
            }
        }
    }
}

TEST_F(CpvsWindowTest, NonFiniteWindowsGiveNoResultOrAnIndexText) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    for (int type : {15, 16, 17, 18}) {
        for (double start : {nan, inf, -inf, 3.0}) {
            for (double end : {nan, inf, -inf, 12.0}) {
                const std::string text = ThrownText([&] { Window(type, start, end); });
                if (text == "no exception") {
                    if (result != nullptr) {
                        EXPECT_GE(result->baseLine.startX, 1.0);
                        EXPECT_LE(result->baseLine.endX, 20.0);
                    }
                } else {
                    EXPECT_TRUE(text == "Index out of range. Make sure that you pass a one based index!" ||
                                text == "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range")
                        << text;
                    EXPECT_EQ(result, nullptr);
                }
            }
        }
    }
}
