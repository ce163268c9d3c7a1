// The DC driver: waves measured between the tangents through their feet on
// the smoothed curve, the feet moved in towards the wave, the threshold, and
// the driver on whole curves.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverSlots.h"
#include "TechniqueCurves.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "evaluation/pipeline/DoDC.h"
#include "evaluation/pipeline/PeakChain.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Strings = std::vector<std::u16string>;
using synthetic::Num;
using synthetic::OutputListPtr;

// One wave as the chain leaves it: base line ends and position in index
// units.
struct Wave {
    std::u16string name;
    double startX, endX, maxPeakX;
    int type = 1;
};

synthetic::ResultListPtr MakeWaves(const std::vector<Wave>& waves) {
    synthetic::ResultListPtr list(new TResultList());
    for (const Wave& w : waves) {
        TResult r;
        std::u16string name = w.name;
        r.substanceName = name.data();
        r.baseLine.startX = w.startX;
        r.baseLine.endX = w.endX;
        TPoint points[2] = {{w.startX, 0.0}, {w.endX, 0.0}};
        r.baseLine.functionPoints = points;
        r.baseLine.functionPointCount = 2;
        r.maxPeakX = w.maxPeakX;
        r.baseLineType = w.type;
        TResult copy;
        CopyResult(copy, r);
        list->AppendTo(copy);
    }
    return list;
}

// ds0 = f(i) and ds1 = its derivative per point at the points 1..n.
void Sample(Curve& ds0, Curve& ds1, int n, const std::function<double(double)>& f,
            const std::function<double(double)>& d) {
    ds0 = Curve();
    ds1 = Curve();
    for (int i = 1; i <= n; ++i) {
        ds0.AppendTo(f(i));
        ds1.AppendTo(d(i));
    }
}

const double kUstart = 0.2;
const double kUstep = 0.005;
double X(double i) { return (i - 1) * kUstep + kUstart; }

}  // namespace

// ---- The wave of one output ---------------------------------------------------------

TEST(DcWaves, HeightBetweenTheTangentsInClosedForm) {
    // Two straight lines of slope m per point joined by a step of H between
    // the points 48 and 52; the feet lie on the lines, where the tangents are
    // the lines themselves. The height is the rear line at xp + h minus the
    // front line at xp - h (h = 1e-5 in x units): H + 2 m h / ustep.
    struct Case {
        const char* what;
        double m, H;
        int type;
    } cases[] = {
        {"flat feet", 0.0, 2.0, 1},
        {"rising lines", 0.03, 2.0, 1},
        {"falling lines, falling step", -0.02, -1.5, 1},
        {"manual base", 0.03, 2.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synthetic::DriverSlots f;
        auto step = [&](double i) { return i <= 48 ? 0.0 : i >= 52 ? c.H : c.H * (i - 48) / 4; };
        Sample(f.ds0, f.ds1, 100, [&](double i) { return 1.0 + c.m * i + step(i); },
               [&](double i) { return c.m + (i > 48 && i < 52 ? c.H / 4 : 0.0); });
        synthetic::ResultListPtr waves = MakeWaves({{u"Zn", 30.0, 70.0, 50.3, c.type}});
        TOutputList* built = nullptr;
        BuildOutputs(waves.get(), built, kUstart, kUstep);
        OutputListPtr outputs(built);
        EvaluateWaves(f.ds0, f.ds1, *waves, *outputs, 0, f.debug, kUstart, kUstep);
        const TOutput& o = (*outputs)[1];
        EXPECT_NEAR(o.peakHeight, c.H + 2 * c.m * 1e-5 / kUstep, 1e-12);
        // The signal at the position, read from the smoothed curve.
        EXPECT_NEAR(o.peakY, 1.0 + c.m * 50.3 + c.H * 2.3 / 4, 1e-12);
        // Feet on straight lines do not move; the base is the two tangents.
        EXPECT_DOUBLE_EQ(o.baseStartVoltage, X(30));
        EXPECT_DOUBLE_EQ(o.baseEndVoltage, X(70));
        ASSERT_EQ(o.baseLineFunctionPointCount, 2);
        EXPECT_NEAR(o.baseLineFunctionPoints[0].y, f.ds0[30], 1e-12);
        EXPECT_NEAR(o.baseLineFunctionPoints[1].y, f.ds0[70], 1e-12);
        EXPECT_TRUE(f.debug.empty());
    }
}

TEST(DcWaves, FeetMoveInButNeverReachThePosition) {
    // A front that curves down and a rear that curves up: every tangent cuts
    // into the wave, so both feet move in as far as they may, to the first
    // points at least two points from xp.
    struct Case {
        double xp;
        int s, e;
    } cases[] = {{50.3, 49, 52}, {50.0, 48, 52}, {49.5, 48, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        synthetic::DriverSlots f;
        Sample(f.ds0, f.ds1, 100,
               [](double i) { return i < 50 ? -(i - 50) * (i - 50) / 10 : (i - 50) * (i - 50) / 10; },
               [](double i) { return std::fabs(i - 50) / 5; });
        synthetic::ResultListPtr waves = MakeWaves({{u"Zn", 20.0, 80.0, c.xp}});
        TOutputList* built = nullptr;
        BuildOutputs(waves.get(), built, kUstart, kUstep);
        OutputListPtr outputs(built);
        EvaluateWaves(f.ds0, f.ds1, *waves, *outputs, TraceDoDC, f.debug, kUstart, kUstep);
        const TOutput& o = (*outputs)[1];
        EXPECT_DOUBLE_EQ(o.baseStartVoltage, X(c.s));
        EXPECT_DOUBLE_EQ(o.baseEndVoltage, X(c.e));
        EXPECT_LT(c.s, c.xp);
        EXPECT_GT(c.e, c.xp);
        // The tangents keep the slopes of the feet before the cut.
        const double front = f.ds0[c.s] + (c.xp - 1e-5 / kUstep - c.s) * f.ds1[20];
        const double rear = f.ds0[c.e] + (c.xp + 1e-5 / kUstep - c.e) * f.ds1[80];
        EXPECT_NEAR(o.peakHeight, rear - front, 1e-9);
        EXPECT_EQ(f.DebugLines(), (Strings{u"start/end before cut elimination = " + Num(20) + u", " + Num(80),
                                           u"start/end after cut elimination = " + Num(c.s) + u", " + Num(c.e)}));
    }
}

TEST(DcWaves, AManualBaseKeepsItsVoltagesAndTracesOnlyTheRoundedFeet) {
    synthetic::DriverSlots f;
    Sample(f.ds0, f.ds1, 100, [](double i) { return i < 50 ? -(i - 50) * (i - 50) / 10 : (i - 50) * (i - 50) / 10; },
           [](double i) { return std::fabs(i - 50) / 5; });
    synthetic::ResultListPtr waves = MakeWaves({{u"Zn", 20.4, 79.6, 50.0, 2}});
    TOutputList* built = nullptr;
    BuildOutputs(waves.get(), built, kUstart, kUstep);
    OutputListPtr outputs(built);
    EvaluateWaves(f.ds0, f.ds1, *waves, *outputs, TraceDoDC, f.debug, kUstart, kUstep);
    const TOutput& o = (*outputs)[1];
    EXPECT_DOUBLE_EQ(o.baseStartVoltage, X(20.4));
    EXPECT_DOUBLE_EQ(o.baseEndVoltage, X(79.6));
    // The tangents go through the rounded feet 20 and 80.
    EXPECT_NEAR(o.baseLineFunctionPoints[0].y, f.ds0[20] + 0.4 * f.ds1[20], 1e-12);
    EXPECT_NEAR(o.baseLineFunctionPoints[1].y, f.ds0[80] - 0.4 * f.ds1[80], 1e-12);
    EXPECT_EQ(f.DebugLines(), (Strings{u"start/end before cut elimination = " + Num(20) + u", " + Num(80)}));
}

TEST(DcWaves, WavesBelowTheirThresholdAreListedWithWarnings) {
    synthetic::DriverSlots f;
    f.Use({{u"Zn", 0.3, 0.05, 0.01, 0.3, 0.5}, {u"Cd", 0.5, 0.05, 0.01, 0.3, 0.0}});
    TOutputList outputs(3);
    const char16_t* names[] = {u"Zn", u"zN", u"Cd"};
    const double heights[] = {0.6, 0.25, 0.01};
    for (int k = 1; k <= 3; ++k) {
        outputs[k].substanceName = const_cast<char16_t*>(names[k - 1]);
        outputs[k].peakHeight = heights[k - 1];
    }
    std::unique_ptr<TPositionList> low(WavesBelowThreshold(outputs, *f.substances, f.messages, f.debug));
    for (TOutput& o : outputs) o.substanceName = nullptr;
    EXPECT_EQ(*low, TPositionList{2});
    EXPECT_EQ(f.MessageCodes(), (std::vector<int>{10009}));
    EXPECT_EQ(f.messages[0]->type, 0);
    EXPECT_EQ(f.Parameters(0), (Strings{u"zN", Num(0.25), Num(0.5)}));
}

// ---- The driver ----------------------------------------------------------------------

namespace {

Curve Sampled(const std::vector<double>& v) { return Curve(v); }

void RunDC(synthetic::DriverSlots& f, const Curve& y, int level = 0, int traceFlags = 0) {
    DoDC(f.context, &y, f.substances.get(), static_cast<int16_t>(level), traceFlags, 0.0, 0.005, f.results,
         f.outputs, f.smoothed, f.spikes, f.messages, f.debug);
}

}  // namespace

TEST(DoDC, AStepCurveGivesTheStepAsHeight) {
    const technique_curves::WaveCurve wave{0.0, 0.005, 1.0, 0.0, 2.0, 0.5, 0.02};
    const Curve y = Sampled(wave.Sampled(201));
    for (int level : {0, 4}) {
        SCOPED_TRACE(level);
        synthetic::DriverSlots f;
        f.Use({{u"Zn", 0.5, 0.05, 0.01, 0.4, 0.5}});
        RunDC(f, y, level);
        ASSERT_NE(f.outputs, nullptr);
        ASSERT_EQ(f.outputs->Count(), 1);
        ASSERT_EQ(f.results->Count(), 1);
        const TOutput& o = (*f.outputs)[1];
        EXPECT_NEAR(o.peakVoltage, 0.5, 0.005);
        EXPECT_NEAR(o.peakHeight, 2.0, 0.01);
        // The signal at the wave, not the derivative's peak.
        EXPECT_NEAR(o.peakY, 2.0, 0.05);
        EXPECT_EQ(f.smoothed->Count(), 201);
        EXPECT_LT(o.baseStartVoltage, 0.5 - 0.04);
        EXPECT_GT(o.baseEndVoltage, 0.5 + 0.04);
        // The result keeps the values of the derivative's peak: at most the
        // derivative's top 2 / (s sqrt(2 pi)) per x unit, 0.1995 per point,
        // flattened by two smoothings.
        EXPECT_LT((*f.results)[1].peakHeight, 0.1995);
        EXPECT_GT((*f.results)[1].peakHeight, 0.15);
    }
}

TEST(DoDC, LowWavesAreRemovedKeepingTheOrder) {
    technique_curves::WaveCurve a{0.0, 0.005, 1.0, 0.0, 2.0, 0.3, 0.015};
    technique_curves::WaveCurve b{0.0, 0.005, 0.0, 0.0, 0.4, 0.6, 0.015};
    technique_curves::WaveCurve c{0.0, 0.005, 0.0, 0.0, 1.5, 0.9, 0.015};
    std::vector<double> v = a.Sampled(241);
    for (int i = 0; i < 241; ++i) v[i] += b.At(i * 0.005) + c.At(i * 0.005);
    synthetic::DriverSlots f;
    f.Use({{u"A", 0.3, 0.05, 0.01, 0.2, 1.0}, {u"B", 0.6, 0.05, 0.01, 0.2, 1.0}, {u"C", 0.9, 0.05, 0.01, 0.2, 1.0}});
    RunDC(f, Sampled(v));
    ASSERT_NE(f.outputs, nullptr);
    EXPECT_EQ(synthetic::Names(*f.results), (Strings{u"A", u"C"}));
    ASSERT_EQ(f.outputs->Count(), 2);
    EXPECT_EQ(std::u16string((*f.outputs)[1].substanceName), u"A");
    EXPECT_EQ(std::u16string((*f.outputs)[2].substanceName), u"C");
    EXPECT_EQ(f.MessageCodes(), (std::vector<int>{10009}));
    EXPECT_EQ(f.Parameters(0).at(0), u"B");
}

TEST(DoDC, BaseLineTypesOtherThanLinearEndTheCallWithNothingFilled) {
    const Curve y = Sampled(technique_curves::WaveCurve{}.Sampled(201));
    for (int type : {3, 11, 12, 13, 14}) {
        SCOPED_TRACE(type);
        synthetic::DriverSlots f;
        synthetic::Substance s{u"Zn", 0.5, 0.05, 0.01, 0.4, 0.5};
        s.baseLineType = type;
        f.Use({{u"Cd", 0.3, 0.05, 0.01, 0.4, 0.5}, s});
        RunDC(f, y);
        EXPECT_EQ(f.MessageCodes(), (std::vector<int>{20010}));
        EXPECT_EQ(f.messages[0]->type, 1);
        EXPECT_EQ(f.results, nullptr);
        EXPECT_EQ(f.outputs, nullptr);
        EXPECT_EQ(f.smoothed, nullptr);
        EXPECT_EQ(f.spikes, nullptr);
    }
}

TEST(DoDC, TooFewPointsToSmoothEndsAfterTheSmoothing) {
    synthetic::DriverSlots f;
    f.Use({{u"Zn", 0.01, 0.05, 0.001, 0.4, 0.5}});
    const Curve y{1, 1, 2, 3, 3};
    RunDC(f, y);
    EXPECT_EQ(f.MessageCodes(), (std::vector<int>{20017}));
    EXPECT_EQ(f.results, nullptr);
    EXPECT_EQ(f.outputs, nullptr);
    EXPECT_EQ(f.smoothed, nullptr);
    EXPECT_EQ(f.Spikes(), std::vector<int>());
}

TEST(DoDC, PreSmoothingLineUnderItsOwnBit) {
    const Curve y = Sampled(technique_curves::WaveCurve{}.Sampled(201));
    for (int flags : {0x200000, 1}) {
        synthetic::DriverSlots f;
        f.Use({{u"Zn", 0.5, 0.05, 0.01, 0.4, 0.5}});
        RunDC(f, y, 3, flags);
        const Strings lines = f.DebugLines();
        // DoTrel's own preprocessing writes the line when the word is above 0.
        const auto count = std::count(lines.begin(), lines.end(), std::u16string(u"Next: PreSmooth"));
        EXPECT_EQ(count, flags == 1 ? 1 : 2) << flags;
    }
}
