// Technique 3 ("DoCPVS") end to end: DoSmooth's piecewise preprocessing and
// DoEval's window measurement, through the exports and their release
// functions (AddressSanitizer watches the hand-over of the curve).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultReaders.h"
#include "evaluation/api/TrelEvaluation.h"
#include "platform/wide_text.h"

namespace {

using Strings = std::vector<std::u16string>;
using Messages = std::vector<ReadMessage>;
using Ints = std::vector<int>;

const int kTechniqueCpvs = 3;
const int kDriversOnly = 0x400;  // a trace word above 0 that no single step reads
const double kStep = 1.0 / 64;   // divides the range limits exactly

// 60 points: a decay down to position 30, the jump 31..33 to the top at 34,
// then a slow relaxation; spikes at 15 and 45.
std::vector<double> JumpCurve(bool spiked) {
    std::vector<double> y;
    for (int i = 1; i <= 30; ++i) y.push_back(1 + std::exp(-i / 8.0));
    for (double v : {2.0, 4.0, 5.0, 5.5}) y.push_back(v);
    for (int i = 35; i <= 60; ++i) y.push_back(1.5 + 4 * std::exp(-(i - 34) / 15.0));
    if (spiked) {
        y[15 - 1] += 0.01;
        y[45 - 1] -= 0.01;
    }
    return y;
}

#include "data/cpvs_reference.inc"

std::vector<double> Limits(std::initializer_list<int> positions) {
    std::vector<double> x;
    for (int p : positions) x.push_back(p * kStep);
    return x;
}

class CpvsSmoothTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadParameterCatalogue({10012, 20007, 20016, 30000, 30001})); }

    static SmoothResultPtr Smooth(const std::vector<double>& y, const std::vector<double>& limits, int level,
                                  int traceFlags = 0) {
        return SmoothResultPtr(DoSmooth(kTechniqueCpvs, y.data(), static_cast<int>(y.size()), kStep,
                                        limits.empty() ? nullptr : limits.data(), static_cast<int>(limits.size()),
                                        level, traceFlags));
    }
};

}  // namespace

TEST_F(CpvsSmoothTest, SpikesAreRemovedPerSegmentAndTheJumpIsLeftAsMeasured) {
    const std::vector<double> clean = JumpCurve(false);
    const std::vector<double> y = JumpCurve(true);
    SmoothResultPtr r = Smooth(y, Limits({30}), 3, kDriversOnly);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(MessagesOf(r.get()), Messages());
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(SpikesOf(r.get()), (Ints{14, 15, 16, 44, 45, 46}));
    const std::vector<double> smoothed = SmoothedOf(r.get());
    ASSERT_EQ(smoothed.size(), y.size());
    for (int i : {30, 31, 32, 33, 34}) EXPECT_EQ(smoothed[i - 1], y[i - 1]) << i;
    for (int i : {15, 45}) EXPECT_NEAR(smoothed[i - 1], clean[i - 1], 1e-4) << i;
    const Strings debug = DebugOf(r.get());
    ASSERT_GE(debug.size(), 3u);
    EXPECT_EQ(debug[0], u"DoSmooth In: ustep=: 1.562500000000000e-002");
    EXPECT_EQ(debug[1], u"Next: PreSmooth");
    EXPECT_EQ(debug.size(), 3u + 3u + 1u + 3u);  // two segments, three spike lines each
}

TEST_F(CpvsSmoothTest, PreprocessingMatchesTheModel) {
    // Two ranges with a short run, a single spike, a run of seven, one too
    // long to interpolate and a small spike on the falling tail
    // (data/make_cpvs_reference.py).
    SmoothResultPtr r(DoSmooth(kTechniqueCpvs, kCpvsCurve.data(), static_cast<int>(kCpvsCurve.size()), kCpvsStep,
                               kCpvsLimits.data(), static_cast<int>(kCpvsLimits.size()), kCpvsLevel, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(MessagesOf(r.get()), Messages());
    EXPECT_EQ(SpikesOf(r.get()), kCpvsSpikes);
    const std::vector<double> smoothed = SmoothedOf(r.get());
    ASSERT_EQ(smoothed.size(), kCpvsSmoothed.size());
    // The model solves its cubics by LU, the library by orthogonalisation.
    for (std::size_t i = 0; i < smoothed.size(); ++i)
        EXPECT_NEAR(smoothed[i], kCpvsSmoothed[i], 1e-13) << "point " << i + 1;
}

TEST_F(CpvsSmoothTest, LevelZeroAndFlatCurves) {
    const std::vector<double> y = JumpCurve(true);
    const std::vector<double> flat(40, 2.5);
    struct Case {
        const char* name;
        const std::vector<double>& y;
        int level;
        Messages messages;
        bool spikeList;
    } cases[] = {
        {"level 0: unchanged, no spike list", y, 0, {}, false},
        {"flat, level 3: a warning, the evaluation goes on", flat, 3, {{0, {u"10012"}}}, true},
        {"flat, level 0: the warning all the same", flat, 0, {{0, {u"10012"}}}, false},
    };
    for (const Case& c : cases) {
        SmoothResultPtr r = Smooth(c.y, Limits({30}), c.level);
        EXPECT_EQ(MessagesOf(r.get()), c.messages) << c.name;
        EXPECT_EQ(r->HasAborted(), 0) << c.name;
        // (Smoothing a constant may change its last bits.)
        const std::vector<double> smoothed = SmoothedOf(r.get());
        ASSERT_EQ(smoothed.size(), c.y.size()) << c.name;
        for (std::size_t i = 0; i < smoothed.size(); ++i) EXPECT_NEAR(smoothed[i], c.y[i], 1e-13) << c.name << " " << i;
        EXPECT_EQ(r->GetSpikes() != nullptr, c.spikeList) << c.name;
        EXPECT_EQ(r->GetSpikesNumber(), 0) << c.name;
    }
}

TEST_F(CpvsSmoothTest, InfiniteValueTheSpikeRemovalLeavesIsRefusedWithItsPosition) {
    // Two infinite values side by side are no spike of one point: below
    // level 1 they stay as measured, above it they spread through the
    // pre-smoothing of their range. Either way the call is refused with the
    // first position they hold, never NaN data reported as success.
    std::vector<double> y = JumpCurve(false);
    y[40 - 1] = y[41 - 1] = HUGE_VAL;
    for (int level : {0, 3, 25}) {
        SmoothResultPtr r = Smooth(y, Limits({30}), level);
        const Messages messages = MessagesOf(r.get());
        ASSERT_EQ(messages.size(), 1u) << level;
        EXPECT_EQ(messages[0].type, 1) << level;
        ASSERT_EQ(messages[0].parts.size(), 2u) << level;
        EXPECT_EQ(messages[0].parts[0], u"30000") << level;
        const std::u16string lead = u"the preprocessed curve holds ";
        ASSERT_EQ(messages[0].parts[1].rfind(lead, 0), 0u) << Narrow(messages[0].parts[1]);
        const std::u16string& sentence = messages[0].parts[1];
        const int at = std::stoi(Narrow(sentence.substr(sentence.rfind(u' ') + 1)));
        EXPECT_LE(at, 40) << level;
        if (level == 0) {
            EXPECT_EQ(at, 40);
        }
        EXPECT_EQ(r->HasAborted(), 1) << level;
    }
}

TEST_F(CpvsSmoothTest, SegmentThatCannotBeCleanedEndsTheCallWithoutLeaks) {
    // Three consecutive boundaries leave a 2-point segment: the handed-over
    // curve and the spike list so far are released once.
    SmoothResultPtr r = Smooth(JumpCurve(true), Limits({20, 21, 22}), 3);
    EXPECT_EQ(MessagesOf(r.get()),
              (Messages{{1, {u"30000", u"COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range"}}}));
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(r->GetDespikedSmoothedData(), nullptr);
    EXPECT_EQ(r->GetSpikes(), nullptr);
}

namespace {

class CpvsEvalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadParameterCatalogue({10012, 20013, 20014, 20016, 30000, 30001})); }
    void TearDown() override {
        for (TSubstance& s : substances) delete[] s.name;
    }
    // x = (i - 1) / 64.
    static double X(double i) { return (i - 1) * kStep; }
    void Add(const char16_t* name, int type, double start, double end) {
        TSubstance s;
        s.name = trel::platform::WideCopyToNew(std::u16string_view(name));
        s.baseLineType = type;
        s.Umid = X(start);
        s.Tol = X(end);
        s.manualStart = X(start);
        s.manualEnd = X(end);
        substances.push_back(s);
    }
    EvalResultPtr Eval(const std::vector<double>& y, const std::vector<double>& limits, int level,
                       bool falling = false) {
        const double last = X(static_cast<double>(y.size()));
        // A falling axis keeps y as it is with option bit 0.
        return EvalResultPtr(DoEval(kTechniqueCpvs, y.data(), static_cast<int>(y.size()), falling ? last : 0.0,
                                    falling ? 0.0 : last, substances.data(), static_cast<int>(substances.size()),
                                    limits.empty() ? nullptr : limits.data(), static_cast<int>(limits.size()),
                                    level, falling ? 1 : 0, 0));
    }
    std::vector<TSubstance> substances;
};

// One stripping signal: the maximum 3.0 at 6, the first minimum after it 0.9
// at 10, then a plateau.
const std::vector<double> kSignal = {1.0, 1.0, 1.1, 1.5, 2.5, 3.0, 2.6, 1.8, 1.2, 0.9,
                                     0.95, 1.3, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6};

}  // namespace

TEST_F(CpvsEvalTest, InfiniteValueTheSpikeRemovalLeavesMeasuresNothing) {
    std::vector<double> y = kSignal;
    y[15 - 1] = y[16 - 1] = -HUGE_VAL;
    Add(u"Cu", 15, 3, 18);
    EvalResultPtr r = Eval(y, {}, 0);
    EXPECT_EQ(MessagesOf(r.get()),
              (Messages{{1, {u"30000", u"the preprocessed curve holds an infinite value at position 15"}}}));
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(r->GetResultsNumber(), 0);
    EXPECT_EQ(r->GetOutputsNumber(), 0);
}

TEST_F(CpvsEvalTest, WindowsAreMeasuredInTheCallersXUnits) {
    Add(u"Pb", 17, 2, 14);
    Add(u"Cu", 18, 2, 8.25);
    Add(u"Cd", 16, 9, 4);  // reversed: no result
    EvalResultPtr r = Eval(kSignal, {}, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(MessagesOf(r.get()), Messages());
    ASSERT_EQ(r->GetOutputsNumber(), 2);
    ASSERT_EQ(r->GetResultsNumber(), 2);
    const TOutput& pb = r->GetOutputs()[0];
    EXPECT_EQ(std::u16string(pb.substanceName), u"Pb");
    EXPECT_DOUBLE_EQ(pb.baseStartVoltage, X(3));
    EXPECT_DOUBLE_EQ(pb.baseEndVoltage, X(10));
    EXPECT_DOUBLE_EQ(pb.peakVoltage, X(6));
    EXPECT_EQ(pb.peakHeight, 3.0);
    EXPECT_NEAR(pb.peakArea, 13.6 * kStep, 1e-14);
    EXPECT_EQ(pb.diffFirstDeriv, 0.0);
    const TOutput& cu = r->GetOutputs()[1];
    EXPECT_EQ(std::u16string(cu.substanceName), u"Cu");
    EXPECT_NEAR(cu.peakArea, 12.53125 * kStep, 1e-14);
    EXPECT_EQ(std::u16string(r->GetResults()[1].substanceName), u"Cu");
    EXPECT_EQ(SmoothedOf(r.get()), kSignal);
    EXPECT_EQ(r->GetSpikesNumber(), 0);
}

TEST_F(CpvsEvalTest, PreprocessedCurveIsMeasuredAndReturned) {
    Add(u"Pb", 17, 33, 50);
    const std::vector<double> y = JumpCurve(true);
    EvalResultPtr r = Eval(y, Limits({30}), 3);
    EXPECT_EQ(MessagesOf(r.get()), Messages());
    EXPECT_EQ(SpikesOf(r.get()), (Ints{14, 15, 16, 44, 45, 46}));
    ASSERT_EQ(r->GetOutputsNumber(), 1);
    // The window starts after the flank's top; the relaxation falls all the
    // way, so the first minimum is the window's last point.
    EXPECT_DOUBLE_EQ(r->GetOutputs()[0].peakVoltage, X(34));
    EXPECT_DOUBLE_EQ(r->GetOutputs()[0].baseEndVoltage, X(49));
    EXPECT_EQ(r->GetOutputs()[0].peakY, 5.5);
    ASSERT_EQ(r->GetSmoothedDataNumber(), 60);
}

TEST_F(CpvsEvalTest, FlatCurveWarnsAndIsStillMeasured) {
    Add(u"Pb", 18, 2, 10);
    EvalResultPtr r = Eval(std::vector<double>(20, 1.0), {}, 2);
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{0, {u"10012"}}}));
    EXPECT_EQ(r->HasAborted(), 0);
    ASSERT_EQ(r->GetOutputsNumber(), 1);
    EXPECT_NEAR(r->GetOutputs()[0].peakArea, 8 * kStep, 1e-15);
}

TEST_F(CpvsEvalTest, FallingAxisMeasuresTheSameWindowsInTheCallersXValues) {
    // Point i lies at x = (20 - i) / 64: the window of points 2..14 runs from
    // x(19) down to x(7), given in either order; manual limits likewise.
    const double last = X(20);
    auto XF = [last](double i) { return last - X(i); };
    Add(u"Pb", 17, 0, 0);
    substances.back().Umid = XF(2);
    substances.back().Tol = XF(14);
    Add(u"Zn", 15, 0, 0);
    substances.back().Umid = XF(14);
    substances.back().Tol = XF(2);
    Add(u"Cu", 18, 0, 0);
    substances.back().manualStart = XF(2);
    substances.back().manualEnd = XF(8.25);
    EvalResultPtr r = Eval(kSignal, {}, 0, true);
    EXPECT_EQ(MessagesOf(r.get()), Messages());
    ASSERT_EQ(r->GetOutputsNumber(), 3);
    for (int k : {0, 1}) {
        const TOutput& o = r->GetOutputs()[k];
        EXPECT_DOUBLE_EQ(o.baseStartVoltage, XF(3)) << k;
        EXPECT_DOUBLE_EQ(o.baseEndVoltage, XF(10)) << k;
        EXPECT_DOUBLE_EQ(o.peakVoltage, XF(6)) << k;
    }
    EXPECT_NEAR(r->GetOutputs()[0].peakArea, 13.6 * kStep, 1e-14);
    EXPECT_NEAR(r->GetOutputs()[1].peakArea, 7.3 * kStep, 1e-14);
    const TOutput& cu = r->GetOutputs()[2];
    EXPECT_DOUBLE_EQ(cu.baseStartVoltage, XF(2));
    EXPECT_DOUBLE_EQ(cu.baseEndVoltage, XF(8.25));
    EXPECT_NEAR(cu.peakArea, 12.53125 * kStep, 1e-14);
}
