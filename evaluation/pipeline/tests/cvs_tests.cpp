// The CVS driver: horizontal base lines of their own for the peaks of the
// standard evaluation, at the valley behind the peak, at zero or between the
// manual limits, and the driver on whole curves.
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
#include "evaluation/pipeline/DoCVS.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/SpikeElim.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Strings = std::vector<std::u16string>;
using synthetic::Num;

const double kUstart = 0.2;
const double kUstep = 0.005;

// 100 points: a background that rises from 0 (0.01 per point up to 0.3 at
// 31), stays, falls to a valley of 0.25 at 75 and rises again; a Gaussian
// peak of height 1 at 50 on it.
double Background(double i) {
    if (i <= 31) return 0.01 * (i - 1);
    if (i <= 65) return 0.3;
    if (i <= 75) return 0.3 - 0.005 * (i - 65);
    return 0.25 + 0.01 * (i - 75);
}
double PeakOn(double i) { return std::exp(-(i - 50) * (i - 50) / 32); }

Curve Sampled(const std::function<double(double)>& f, int n = 100) {
    Curve c;
    for (int i = 1; i <= n; ++i) c.AppendTo(f(i));
    return c;
}

// One peak as the chain leaves it (chain type 8 or 10, its own base line).
synthetic::ResultListPtr ChainPeak(const std::u16string& name, const Curve& ds0) {
    synthetic::ResultListPtr list(new TResultList());
    TResult r;
    std::u16string text = name;
    r.substanceName = text.data();
    r.baseLine.startX = 40;
    r.baseLine.endX = 62;
    TPoint points[2] = {{40, ds0[62]}, {62, ds0[62]}};
    r.baseLine.functionPoints = points;
    r.baseLine.functionPointCount = 2;
    r.baseLineType = 8;
    r.maxPeakX = 50;
    r.maxPeakY = ds0[50];
    r.peakHeight = ds0[50] - ds0[62];
    TResult copy;
    CopyResult(copy, r);
    list->AppendTo(copy);
    return list;
}

synthetic::Substance Cvs(int type, double manualStart = 0, double manualEnd = 0) {
    synthetic::Substance s{u"Pb", 0.45, 0.05, 0.01, 0.3, 0.1};
    s.baseLineType = type;
    s.manualStart = manualStart;
    s.manualEnd = manualEnd;
    return s;
}

// Area above zero by trapezoids between two points (every value above 0).
double Trapezoids(const Curve& y, int a, int b) {
    double s = 0.0;
    for (int k = a; k < b; ++k) s += 0.5 * (y[k] + y[k + 1]);
    return s;
}

struct Placed {
    bool ok;
    std::vector<int> dropped;
};

Placed Place(synthetic::DriverSlots& f, const Curve& ds0, TResultList& peaks, int traceFlags = 0) {
    synthetic::SubstanceListPtr chain = synthetic::MakeSubstances({Cvs(CvsChainType((*f.substances)[1].baseLineType))});
    TPositionList dropped;
    const bool ok = PlaceCvsBaseLines(ds0, peaks, *f.substances, *chain, kUstart, kUstep, traceFlags, dropped,
                                      f.messages, f.debug);
    return {ok, std::vector<int>(dropped.begin(), dropped.end())};
}

}  // namespace

TEST(CvsBaseLines, ChainTypesAndTheLevelOfABaseLine) {
    const int types[][2] = {{15, 8}, {16, 10}, {17, 8}, {18, 10}, {1, 0}, {8, 0}, {14, 0}, {19, 0}};
    for (const auto& t : types) EXPECT_EQ(CvsChainType(t[0]), t[1]) << t[0];

    TBaseLine base;
    base.startX = 3.5;
    base.endX = 9.25;
    TPoint three[3] = {{1, 1}, {5, 2}, {8, 3}};
    base.functionPoints = three;
    base.functionPointCount = 3;
    SetBaseLineLevel(base, 0.75);
    EXPECT_EQ(three[0].x, 3.5);
    EXPECT_EQ(three[1].x, 5);
    EXPECT_EQ(three[2].x, 9.25);
    for (const TPoint& p : three) EXPECT_EQ(p.y, 0.75);
    TPoint one[1] = {{1, 1}};
    base.functionPoints = one;
    base.functionPointCount = 1;
    SetBaseLineLevel(base, -2);
    EXPECT_EQ(one[0].x, 3.5);
    EXPECT_EQ(one[0].y, -2);
}

TEST(CvsBaseLines, AutomaticTypesSlideToTheValleyAndStartWhereTheCurveRisesThroughTheLevel) {
    struct Case {
        const char* what;
        int type;
        double shift;  // added to the whole curve
        bool flatStart;
        double startX;  // expected
        double level;   // expected level above the shift
        bool dropped;
        int valley;
    } cases[] = {
        // The valley at 75; the background rises through its level at 26.
        {"valley level", 15, 0.0, false, 26.0, 0.25, false, 75},
        {"valley level on a raised curve", 15, 1.0, false, 26.0, 0.25, false, 75},
        // Zero: the curve starts at it and rises at once.
        {"zero", 17, 0.0, false, 1.0, 0.0, false, 75},
        // A flat start at exactly the level (the background four points
        // later): half a step into the flat part.
        {"zero, flat start", 17, 0.0, true, 1.5, 0.0, false, 79},
        // A curve above zero everywhere never rises through it.
        {"zero, curve above it", 17, 1.0, false, 0.0, 0.0, true, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synthetic::DriverSlots f;
        f.Use({Cvs(c.type)});
        const Curve ds0 = Sampled([&](double i) {
            if (c.flatStart && i <= 5) return 0.0;
            return c.shift + Background(c.flatStart ? i - 4 : i) + PeakOn(i);
        });
        synthetic::ResultListPtr peaks = ChainPeak(u"pB", ds0);
        const Placed placed = Place(f, ds0, *peaks, TraceDoCVS);
        ASSERT_TRUE(placed.ok);
        const TResult& p = (*peaks)[1];
        EXPECT_EQ(p.baseLineType, c.type);
        // The end slid down from 62 to the valley.
        EXPECT_EQ(p.baseLine.endX, c.valley);
        if (c.dropped) {
            EXPECT_EQ(placed.dropped, std::vector<int>{1});
            EXPECT_TRUE(f.debug.empty());
            continue;
        }
        EXPECT_TRUE(placed.dropped.empty());
        const double v = c.type == 15 ? ds0[75] : 0.0;
        if (c.type == 15) {
            EXPECT_NEAR(v, c.shift + c.level, 1e-8);
        }
        EXPECT_NEAR(p.baseLine.startX, c.startX, 1e-5);
        ASSERT_EQ(p.baseLine.functionPointCount, 2);
        EXPECT_EQ(p.baseLine.functionPoints[0].x, p.baseLine.startX);
        EXPECT_EQ(p.baseLine.functionPoints[1].x, c.valley);
        EXPECT_EQ(p.baseLine.functionPoints[0].y, v);
        EXPECT_EQ(p.baseLine.functionPoints[1].y, v);
        // Height from the base returned, area under it.
        EXPECT_EQ(p.peakHeight, ds0[50] - v);
        EXPECT_GT(p.peakArea, 0.0);
        EXPECT_EQ(f.DebugLines(),
                  (Strings{u"new base=", u"{xa,xe,y} = {" + Num(p.baseLine.startX) + u", " + Num(c.valley) + u", " +
                                             Num(v) + u"}"}));
    }
}

TEST(CvsBaseLines, TheCrossingSearchStartsAtTheCurvesStartForEveryPeak) {
    // Two peaks; the curve rises through the second valley's level before the
    // first peak, so the second base starts there too.
    synthetic::DriverSlots f;
    f.Use({Cvs(15)});
    const Curve ds0 = Sampled([](double i) { return Background(i) + PeakOn(i) + 0.8 * std::exp(-(i - 85) * (i - 85) / 8); });
    synthetic::ResultListPtr peaks = ChainPeak(u"Pb", ds0);
    {
        TResult second;
        CopyResult(second, (*peaks)[1]);
        second.baseLine.startX = 80;
        second.baseLine.endX = 90;
        second.maxPeakX = 85;
        peaks->AppendTo(second);
    }
    const Placed placed = Place(f, ds0, *peaks);
    ASSERT_TRUE(placed.ok);
    // The second slides to the curve's end (it rises no more after 90).
    const TResult& p2 = (*peaks)[2];
    EXPECT_LT(p2.baseLine.startX, (*peaks)[1].maxPeakX);
    EXPECT_LE(ds0[static_cast<int>(std::floor(p2.baseLine.startX))], ds0[static_cast<int>(p2.baseLine.endX)]);
}

TEST(CvsBaseLines, ManualTypesTakeTheClampedLimitsAndTheirLevel) {
    const Curve ds0 = Sampled([](double i) { return Background(i) + PeakOn(i) + 0.05; });
    struct Case {
        const char* what;
        int type;
        double start, end;        // x units
        double startX, endX;      // expected index units
    } cases[] = {
        {"inside", 16, kUstart + 30 * kUstep, kUstart + 70 * kUstep, 31, 71},
        {"fractional end", 16, kUstart + 30 * kUstep, kUstart + 69.4 * kUstep, 31, 70.4},
        {"before the first and beyond the last x", 16, kUstart - 0.1, kUstart + 200 * kUstep, 1, 100},
        {"zero level inside", 18, kUstart + 30 * kUstep, kUstart + 70 * kUstep, 31, 71},
        {"zero level, clamped", 18, kUstart - 0.1, kUstart + 200 * kUstep, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synthetic::DriverSlots f;
        f.Use({Cvs(c.type, c.start, c.end)});
        synthetic::ResultListPtr peaks = ChainPeak(u"Pb", ds0);
        const Placed placed = Place(f, ds0, *peaks);
        ASSERT_TRUE(placed.ok);
        EXPECT_TRUE(placed.dropped.empty());
        const TResult& p = (*peaks)[1];
        EXPECT_EQ(p.baseLineType, c.type);
        EXPECT_NEAR(p.baseLine.startX, c.startX, 1e-9);
        EXPECT_NEAR(p.baseLine.endX, c.endX, 1e-9);
        const int f0 = static_cast<int>(std::floor(c.endX));
        const double level = c.type == 18 ? 0.0 : ds0[f0] + (c.endX - f0) * (ds0[std::min(f0 + 1, 100)] - ds0[f0]);
        EXPECT_NEAR(p.baseLine.functionPoints[0].y, level, 1e-12);
        EXPECT_NEAR(p.baseLine.functionPoints[1].y, level, 1e-12);
        EXPECT_NEAR(p.peakHeight, ds0[50] - level, 1e-12);
        // At zero the curve lies above the base everywhere: the area is the
        // trapezoid sum between the (whole-point) limits.
        if (c.type == 18) {
            EXPECT_NEAR(p.peakArea, Trapezoids(ds0, static_cast<int>(c.startX), static_cast<int>(c.endX)), 1e-12);
        }
    }
}

TEST(CvsBaseLines, ANonCvsTypeOrAnUnknownNameEndsThePlacement) {
    const Curve ds0 = Sampled([](double i) { return Background(i) + PeakOn(i); });
    {
        synthetic::DriverSlots f;
        f.Use({Cvs(1)});
        synthetic::ResultListPtr peaks = ChainPeak(u"Pb", ds0);
        EXPECT_FALSE(Place(f, ds0, *peaks).ok);
        EXPECT_EQ(f.MessageCodes(), std::vector<int>{20012});
        EXPECT_EQ(f.messages[0]->type, 1);
    }
    {
        synthetic::DriverSlots f;
        f.Use({Cvs(15)});
        synthetic::ResultListPtr peaks = ChainPeak(u"Cu", ds0);
        EXPECT_FALSE(Place(f, ds0, *peaks).ok);
        EXPECT_TRUE(f.messages.empty());
    }
}

// ---- The driver ----------------------------------------------------------------------

namespace {

Curve CvsCurve() { return Curve(technique_curves::CvsCurve{}.Sampled(201)); }

void RunCVS(synthetic::DriverSlots& f, const Curve& y, int traceFlags = 0) {
    DoCVS(f.context, &y, f.substances.get(), 0, traceFlags, 0.0, 0.005, f.results, f.outputs, f.smoothed, f.spikes,
          f.messages, f.debug);
}

}  // namespace

TEST(DoCVS, AType15PeakGetsTheValleyBaseAndItsAreaUnderIt) {
    synthetic::DriverSlots f;
    synthetic::Substance s{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1};
    s.baseLineType = 15;
    f.Use({s});
    RunCVS(f, CvsCurve(), TraceDoCVS);
    ASSERT_NE(f.results, nullptr);
    ASSERT_EQ(f.results->Count(), 1);
    ASSERT_EQ(f.outputs->Count(), 1);
    const TResult& r = (*f.results)[1];
    EXPECT_EQ(r.baseLineType, 15);
    // The valley at 0.7 (point 141; the smoothing moves the rounded corner
    // towards the shallower side) at the level 0.4; the curve rises through
    // 0.4 at x = 0.24 (point 49).
    EXPECT_NEAR(r.baseLine.endX, 140, 2);
    EXPECT_NEAR(r.baseLine.startX, 49, 0.5);
    EXPECT_NEAR(r.baseLine.functionPoints[0].y, 0.4, 0.005);
    const TOutput& o = (*f.outputs)[1];
    EXPECT_NEAR(o.peakVoltage, 0.5, 0.005);
    // Above 0.4 from 0.24 to 0.7: the Gaussian (2 0.02 sqrt(2 pi)) and the
    // background's 0.003 + 0.02 (the smoothing rounds the corners off).
    const double area = 2 * 0.02 * std::sqrt(2 * 3.14159265358979323846) + 0.023;
    EXPECT_NEAR(o.peakArea, area, 0.02 * area);
    // The height is measured from the base returned: 2 + 0.45 - 0.4 less
    // what the smoothing takes off the top.
    EXPECT_EQ(r.peakHeight, r.maxPeakY - r.baseLine.functionPoints[0].y);
    EXPECT_EQ(o.peakHeight, r.peakHeight);
    EXPECT_GT(o.peakHeight, 1.75);
    EXPECT_LT(o.peakHeight, 2.05);
    EXPECT_EQ(f.smoothed->Count(), 201);
    // Its trace lines: the axis and the substances first.
    const Strings lines = f.DebugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"ustart,ustep= 0.0, " + Num(0.005));
    EXPECT_EQ(lines[1], u"Name");
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::u16string(u"DoTrel Out:")), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::u16string(u"new base=")), lines.end());
}

TEST(DoCVS, ANonCvsTypeIsRefusedBeforeTheChainWithOnlyTheSpikesFilled) {
    synthetic::DriverSlots f;
    synthetic::Substance s{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1};
    s.baseLineType = 15;
    synthetic::Substance t{u"Cd", 0.3, 0.05, 0.01, 0.3, 0.1};
    t.baseLineType = 2;
    f.Use({s, t});
    RunCVS(f, CvsCurve());
    EXPECT_EQ(f.MessageCodes(), std::vector<int>{20012});
    EXPECT_EQ(f.results, nullptr);
    EXPECT_EQ(f.outputs, nullptr);
    EXPECT_EQ(f.smoothed, nullptr);
    EXPECT_NE(f.spikes, nullptr);
}

TEST(DoCVS, TooFewPointsToSmoothEndsAfterTheSmoothing) {
    synthetic::DriverSlots f;
    synthetic::Substance s{u"Pb", 0.01, 0.05, 0.001, 0.3, 0.1};
    s.baseLineType = 17;
    f.Use({s});
    RunCVS(f, Curve{1, 2, 3, 2, 1});
    EXPECT_EQ(f.MessageCodes(), std::vector<int>{20017});
    EXPECT_EQ(f.results, nullptr);
    EXPECT_EQ(f.outputs, nullptr);
    EXPECT_EQ(f.smoothed, nullptr);
}

TEST(DoCVS, BothSpikeRemovalsAreReportedInTheirOrderWithRepetitions) {
    // A curve at the zero level with fixed wiggles and two spikes: the second
    // removal (inside DoTrel, on the smoothed curve) judges spikes against a
    // limit near zero and finds some of its own.
    synthetic::DriverSlots f;
    synthetic::Substance s{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1};
    s.baseLineType = 17;
    f.Use({s});
    Curve y;
    for (int i = 1; i <= 201; ++i) y.AppendTo(1e-6 * std::sin(1.7 * i * i));
    y[40] += 1e-3;
    y[120] += 1e-3;
    RunCVS(f, y);
    // The two runs on their own.
    Curve* c1 = nullptr;
    COneBasedNumericArray<int>* first = nullptr;
    SpikeElim(f.context, &y, true, 0, first, f.debug, c1);
    Curve* s1 = nullptr;
    Curve* d1 = nullptr;
    Smooth(f.context, c1, 0, s1, d1, f.messages, f.debug, 0.005);
    Curve* c2 = nullptr;
    COneBasedNumericArray<int>* second = nullptr;
    SpikeElim(f.context, s1, true, 0, second, f.debug, c2);
    std::vector<int> expected(first->begin(), first->end());
    expected.insert(expected.end(), second->begin(), second->end());
    EXPECT_EQ(f.Spikes(), expected);
    EXPECT_GE(first->Count(), 2);
    EXPECT_GT(second->Count(), 0);
    // Some positions are found by both runs and listed twice.
    std::vector<int> sorted = f.Spikes();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (Curve* c : {c1, s1, d1, c2}) delete c;
    delete first;
    delete second;
}

TEST(DoCVS, NoPeakListFromTheChainLeavesNoResultsAndNoThrow) {
    // A fused ion that names no substance: the chain converts no substances
    // and returns no peak list (its one message names the ion); the smoothed
    // data and spikes stay.
    synthetic::DriverSlots f;
    synthetic::Substance s{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1};
    s.baseLineType = 15;
    s.fusedIons = {u"Xx"};
    f.Use({s});
    RunCVS(f, CvsCurve());
    EXPECT_EQ(f.results, nullptr);
    EXPECT_EQ(f.outputs, nullptr);
    ASSERT_NE(f.smoothed, nullptr);
    EXPECT_EQ(f.smoothed->Count(), 201);
    EXPECT_NE(f.spikes, nullptr);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0]->code, 20018);
}
