// The AC2 driver: the offset of the flat parts, the refinement of the base
// ends, the measurement of a lobe pair, the checks that drop peaks, and the
// driver on whole curves.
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
#include "evaluation/pipeline/DoAC2.h"
#include "evaluation/pipeline/PeakChain.h"
#include "evaluation/pipeline/TechniqueDrivers.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Strings = std::vector<std::u16string>;
using synthetic::Num;
using synthetic::OutputListPtr;

Curve Sampled(const std::function<double(double)>& f, int n) {
    Curve c;
    for (int i = 1; i <= n; ++i) c.AppendTo(f(i));
    return c;
}

const double kUstart = 0.1;
const double kUstep = 0.01;
double X(double i) { return (i - 1) * kUstep + kUstart; }

// A +1 / -1 triangle pair: 0 up to 20, rising to +1 at 25, falling through
// 0 at 30 to -1 at 35, back to 0 at 40, then 0 again; times sign.
Curve Triangles(double sign = 1, int n = 80) {
    return Sampled(
        [sign](double i) {
            double y = 0.0;
            if (i > 20 && i <= 30) y = 1 - std::fabs(i - 25) / 5;
            if (i > 30 && i < 40) y = -(1 - std::fabs(i - 35) / 5);
            return sign * y;
        },
        n);
}

Curve Extended(const Curve& s, double sign) {
    Curve e(s);
    e.PadRight(12, 0.0);
    for (double& y : e) y = sign * y;
    return e;
}

TOutput LobeOutput(double o, double v, double h) {
    TOutput out;
    out.baseStartVoltage = X(o);
    out.peakVoltage = X(v);
    out.baseEndVoltage = X(h);
    return out;
}

}  // namespace

// ---- The offset ---------------------------------------------------------------------

TEST(Ac2Offset, TheMeanOverTheFirstLongestFlatRun) {
    // d1 is 1 except on the runs given (value 0 there); d0 = position.
    struct Case {
        const char* what;
        int n;
        std::vector<std::pair<int, int>> runs;  // flat positions first..last
        double offset;
    } cases[] = {
        {"one long run", 60, {{10, 30}}, 20.0},
        // Two runs of equal length: the first wins.
        {"first of two equal runs", 60, {{5, 15}, {30, 40}}, 10.0},
        {"the longer of two runs", 60, {{5, 10}, {30, 45}}, 37.5},
        // N / 15 = 4: a run must span more than 4 points (last - first > 4).
        {"run spanning exactly N / 15", 60, {{10, 14}}, 0.0},
        {"run spanning one more", 60, {{10, 15}}, 12.5},
        // Single flat positions never count.
        {"single positions", 60, {{3, 3}, {7, 7}, {11, 11}}, 0.0},
        {"no flat run", 60, {}, 0.0},
        {"run at the end", 60, {{50, 60}}, 55.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Curve d0 = Sampled([](double i) { return i; }, c.n);
        Curve d1 = Sampled(
            [&](double i) {
                for (const auto& r : c.runs)
                    if (i >= r.first && i <= r.second) return 0.0;
                // Alternating signs: the magnitude decides.
                return static_cast<int>(i) % 2 == 0 ? 1.0 : -1.0;
            },
            c.n);
        EXPECT_DOUBLE_EQ(Ac2Offset(d0, d1), c.offset);
    }
    // The limit is max |d1| / 25: 0.04 of a top of -1 still counts as flat.
    Curve d0 = Sampled([](double) { return 3.0; }, 60);
    Curve d1 = Sampled([](double i) { return i == 1 ? -1.0 : (i >= 20 && i <= 40 ? 0.04 : 0.5); }, 60);
    EXPECT_EQ(Ac2Offset(d0, d1), 3.0);
    d1[30] = 0.0401;
    EXPECT_EQ(Ac2Offset(d0, d1), 3.0);  // 31..40 still spans 9 > 4
    for (int i = 20; i <= 40; ++i) d1[i] = 0.0401;
    EXPECT_EQ(Ac2Offset(d0, d1), 0.0);
}

// ---- The base ends ------------------------------------------------------------------

TEST(Ac2BaseEnds, WideningAndTangencyPassesAtTheirBoundaries) {
    // exp(-|i - 50| / 10): every step outward is flatter than the one before
    // and follows the (level) chord more closely, so each pass moves both
    // ends out by one, while the gap is at least 5, at most 9 times, never
    // below the lower limit a nor beyond the last point.
    const Curve s = Sampled([](double i) { return std::exp(-std::fabs(i - 50) / 10); }, 100);
    const Curve shortCurve = Sampled([](double i) { return std::exp(-std::fabs(i - 50) / 10); }, 56);
    struct Case {
        const char* what;
        const Curve* s;
        int a, an, ao;
        int an1, ao1;  // expected
    } cases[] = {
        {"gap 4: no pass", &s, 2, 48, 52, 48, 52},
        {"gap 5: nine passes", &s, 2, 48, 53, 39, 62},
        {"gap 10: nine passes", &s, 2, 45, 55, 36, 64},
        {"lower limit", &s, 43, 45, 55, 43, 64},
        {"start at the limit", &s, 45, 45, 55, 45, 64},
        {"last point", &shortCurve, 2, 45, 55, 36, 56},
    };
    for (const Case& c : cases) {
        for (bool tangent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (tangent ? " (tangency)" : " (widening)"));
            int an = c.an, ao = c.ao;
            if (tangent) {
                TangentBase(*c.s, c.a, an, ao);
            } else {
                WidenBase(*c.s, c.a, an, ao);
            }
            EXPECT_EQ(an, c.an1);
            EXPECT_EQ(ao, c.ao1);
        }
    }
}

TEST(Ac2BaseEnds, TheCutsTakeTheFirstPointAtOrPastTheirMark) {
    // A straight line from 10 to 40 with one point off it; v = 25 puts the
    // front mark at 16 and the rear one at 31 (v = 26: 16.4 and 31.6).
    // A front end moved to a dip lowers the chord, and the rear cut then
    // takes every point down to its own mark.
    struct Case {
        const char* what;
        double v;
        int off;
        double by;
        int an, ao;  // expected
    } cases[] = {
        {"dip inside the front part", 25, 13, -1, 13, 31},
        {"dip at the front mark", 25, 16, -1, 16, 31},
        {"dip past the front mark", 25, 17, -1, 10, 40},
        {"dip at the first point past a fractional mark", 26, 17, -1, 17, 31},
        {"bump at the rear mark", 25, 31, 1, 10, 31},
        {"bump past the rear mark", 25, 30, 1, 10, 40},
        {"bump at the first point past a fractional mark", 26, 31, 1, 10, 31},
        // The other way off the chord moves nothing.
        {"bump in the front part", 25, 13, 1, 10, 40},
        {"dip in the rear part", 25, 35, -1, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Curve s = Sampled([](double i) { return 0.1 * i; }, 50);
        s[c.off] += c.by;
        int an = 10, ao = 40;
        CutBase(s, c.v, an, ao);
        EXPECT_EQ(an, c.an);
        EXPECT_EQ(ao, c.ao);
    }
    // The chord follows the moved end: two dips, the second below the chord
    // from the first.
    Curve s = Sampled([](double i) { return 0.1 * i; }, 50);
    s[12] -= 1;
    s[14] -= 0.95;
    int an = 10, ao = 40;
    CutBase(s, 25, an, ao);
    EXPECT_EQ(an, 14);
    // A peak position beyond the end never lets the front cut reach it.
    an = 10;
    ao = 12;
    CutBase(Sampled([](double) { return 0.0; }, 50), 40, an, ao);
    EXPECT_EQ(an, 10);
    EXPECT_EQ(ao, 12);
}

// ---- The lobes of one output ---------------------------------------------------------

TEST(Ac2Lobes, ATrianglePairHasHeightTwoAndAreaTenSteps) {
    const Curve s = Triangles();
    TOutput o = LobeOutput(20, 30, 40);
    const LobeVerdict verdict = MeasureLobes(s, Extended(s, 1), Extended(s, -1), o, 20, 30, 40, kUstart, kUstep);
    EXPECT_EQ(verdict, LobeVerdict::Kept);
    EXPECT_NEAR(o.peakHeight, 2.0, 1e-12);
    EXPECT_NEAR(o.diffFirstDeriv, 2.0, 1e-12);
    // Each triangle is 10 steps wide and 1 high.
    EXPECT_NEAR(o.peakArea, 10 * kUstep, 1e-12);
    ASSERT_EQ(o.baseLineFunctionPointCount, 2);
    EXPECT_EQ(o.baseLineFunctionPoints[0].x, X(20));
    EXPECT_EQ(o.baseLineFunctionPoints[1].x, X(40));
    EXPECT_NEAR(o.baseLineFunctionPoints[0].y, 0.0, 1e-12);
    EXPECT_NEAR(o.baseLineFunctionPoints[1].y, 0.0, 1e-12);
    delete[] o.baseLineFunctionPoints;
}

TEST(Ac2Lobes, ShapesThatAreNoLobePair) {
    struct Case {
        const char* what;
        Curve s;
        double o, v, h;
        LobeVerdict verdict;
    } cases[] = {
        // Negative lobe first: the flat parts pass for the extrema, but the
        // curve lies below its base before the peak.
        {"inverted", Triangles(-1), 15, 30, 45, LobeVerdict::NotStraddling},
        // No front maximum inside the window (the curve rises up to v).
        {"no front maximum", Triangles(), 20, 25, 40, LobeVerdict::NoLobes},
        // Lobes wider than the search around v: no change of sign within 5
        // points of it.
        {"no zero crossing near the peak",
         Sampled(
             [](double i) {
                 if (i > 20 && i <= 40) return 1 - std::fabs(i - 30) / 10;
                 if (i > 40 && i < 60) return -(1 - std::fabs(i - 50) / 10);
                 return 0.0;
             },
             80),
         20, 31, 60, LobeVerdict::NotStraddling},
        // A base that does not reach over the peak.
        {"base ending before it starts", Triangles(), 20, 30, 19, LobeVerdict::NoLobes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOutput o = LobeOutput(c.o, c.v, c.h);
        EXPECT_EQ(MeasureLobes(c.s, Extended(c.s, 1), Extended(c.s, -1), o, c.o, c.v, c.h, kUstart, kUstep),
                  c.verdict);
        delete[] o.baseLineFunctionPoints;
    }
}

// ---- The peaks of one evaluation ------------------------------------------------------

namespace {

struct Lobes {
    std::u16string name;
    double o, v, h;
};

// Results and outputs as the integral evaluation leaves them.
void MakeLobePeaks(const std::vector<Lobes>& lobes, synthetic::ResultListPtr& results, OutputListPtr& outputs) {
    std::vector<synthetic::Peak> peaks;
    for (const Lobes& l : lobes) {
        synthetic::Peak p;
        p.name = l.name;
        p.top = static_cast<int>(l.v);
        peaks.push_back(p);
    }
    results = synthetic::MakePeaks(peaks);
    for (int j = 1; j <= results->Count(); ++j) {
        TResult& r = (*results)[j];
        r.baseLine.startX = lobes[j - 1].o;
        r.baseLine.endX = lobes[j - 1].h;
        r.maxPeakX = lobes[j - 1].v;
    }
    TOutputList* built = nullptr;
    BuildOutputs(results.get(), built, kUstart, kUstep);
    outputs.reset(built);
}

synthetic::Substance Lobed(const std::u16string& name, double ithr, int type = 1, double umid = 0.3) {
    synthetic::Substance s{name, umid, 0.05, 0.01, 0.8, ithr};
    s.baseLineType = type;
    return s;
}

}  // namespace

TEST(Ac2Peaks, FailingShapesAndLowPairsAreDroppedWithTheirWarnings) {
    // Three triangle pairs: a clean one, an inverted one (10010) and one
    // below its substance's threshold (10011).
    Curve s = Triangles(1, 200);
    for (int i = 1; i <= 200; ++i) {
        if (i > 60 && i < 100) s[i] = -Triangles(1, 200)[i - 40];
        if (i > 120 && i < 160) s[i] = 0.5 * Triangles(1, 200)[i - 100];
    }
    synthetic::DriverSlots f;
    synthetic::SubstanceListPtr chain =
        synthetic::MakeSubstances({Lobed(u"A", 0), Lobed(u"B", 0, 2), Lobed(u"C", 0, 2)});
    f.Use({Lobed(u"A", 1.5), Lobed(u"B", 0.1, 2), Lobed(u"C", 1.5, 2)});
    synthetic::ResultListPtr results;
    OutputListPtr outputs;
    MakeLobePeaks({{u"A", 20, 30, 40}, {u"B", 55, 70, 85}, {u"C", 120, 130, 140}}, results, outputs);
    TResultList* kept = nullptr;
    TOutputList* keptOutputs = nullptr;
    EvaluateLobePairs(s, *results, *outputs, *chain, *f.substances, kUstart, kUstep, TraceDoAC2, kept, keptOutputs,
                      f.messages, f.debug);
    synthetic::ResultListPtr keptPtr(kept);
    OutputListPtr keptOutputsPtr(keptOutputs);
    EXPECT_EQ(synthetic::Names(*kept), (Strings{u"A"}));
    ASSERT_EQ(keptOutputs->Count(), 1);
    EXPECT_NEAR((*keptOutputs)[1].peakHeight, 2.0, 1e-12);
    EXPECT_EQ(f.MessageCodes(), (std::vector<int>{10010, 10011}));
    EXPECT_EQ(f.Parameters(0), (Strings{u"B"}));
    EXPECT_EQ(f.Parameters(1), (Strings{u"C", Num((*outputs)[3].peakHeight), Num(1.5)}));
    EXPECT_NEAR((*outputs)[3].peakHeight, 1.0, 1e-12);
    // The type-1 peak's refined ends, the removed peak's base.
    const Strings lines = f.DebugLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(u"start, end (pts/U)= " + Num(20) + u", " + Num(41), 0), 0u);
    EXPECT_EQ(lines[1], u"Removed peak, ustart, uend = " + Num(X(55)) + u", " + Num(X(85)));
    // The results keep the values of the integral evaluation.
    EXPECT_EQ((*kept)[1].baseLine.endX, 40);
}

TEST(Ac2Peaks, TheLowerLimitIsCarriedFromThePeakBefore) {
    // Two pairs sharing the stretch 40..50: the second base start is never
    // placed before the first base end; one carried past its own end leaves
    // no chord and the peak is dropped (no division by a zero length).
    Curve s = Triangles(1, 120);
    for (int i = 41; i <= 120; ++i) s[i] = Triangles(1, 120)[i - 20] + (i < 60 ? 0.0 : 0.0);
    synthetic::SubstanceListPtr chain = synthetic::MakeSubstances({Lobed(u"A", 0), Lobed(u"B", 0)});
    struct Case {
        const char* what;
        double o2;
        double h2;
        std::size_t kept;
    } cases[] = {
        {"start inside the first base", 35, 60, 2},
        {"end at the first base end", 35, 41, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synthetic::DriverSlots f;
        f.Use({Lobed(u"A", 0), Lobed(u"B", 0)});
        synthetic::ResultListPtr results;
        OutputListPtr outputs;
        MakeLobePeaks({{u"A", 20, 30, 40}, {u"B", c.o2, 50, c.h2}}, results, outputs);
        TResultList* kept = nullptr;
        TOutputList* keptOutputs = nullptr;
        EvaluateLobePairs(s, *results, *outputs, *chain, *f.substances, kUstart, kUstep, 0, kept, keptOutputs,
                          f.messages, f.debug);
        synthetic::ResultListPtr keptPtr(kept);
        OutputListPtr keptOutputsPtr(keptOutputs);
        ASSERT_EQ(static_cast<std::size_t>(keptOutputs->Count()), c.kept);
        EXPECT_TRUE(f.messages.empty());
        if (c.kept == 2) {
            EXPECT_GE((*keptOutputs)[2].baseStartVoltage, (*keptOutputs)[1].baseEndVoltage);
            EXPECT_NEAR((*keptOutputs)[2].peakHeight, 2.0, 1e-12);
        }
    }
}

// ---- The driver ----------------------------------------------------------------------

namespace {

void RunAC2(synthetic::DriverSlots& f, const Curve& y, int level = 0, int traceFlags = 0) {
    DoAC2(f.context, &y, f.substances.get(), static_cast<int16_t>(level), traceFlags, f.results, f.outputs,
          f.smoothed, f.spikes, f.messages, f.debug, 0.0, 0.005);
}

}  // namespace

TEST(DoAC2, ACleanLobePairOnAnOffset) {
    // -z exp(-z^2 / 2), z = (x - 0.5) / 0.04, on an offset of 0.3 that the
    // flat parts give back: lobe extrema +-e^-1/2 at 0.5 -+ 0.04; between
    // base ends at za and zb (in z) the lobes hold s (2 - e^-za^2/2 -
    // e^-zb^2/2) in x units.
    const double sigma = 0.04;
    const technique_curves::LobeCurve lobes{0.0, 0.005, 0.3, 1.0, 0.5, sigma, 1.0};
    const Curve y(lobes.Sampled(201));
    for (int level : {0, 3}) {
        SCOPED_TRACE(level);
        synthetic::DriverSlots f;
        f.Use({Lobed(u"Cd", 0.5, 1, 0.5)});
        RunAC2(f, y, level, TraceDoAC2);
        ASSERT_NE(f.outputs, nullptr);
        ASSERT_EQ(f.outputs->Count(), 1);
        ASSERT_EQ(f.results->Count(), 1);
        const TOutput& o = (*f.outputs)[1];
        EXPECT_NEAR(o.peakVoltage, 0.5, 0.005);
        // The lobe extrema of the smoothed curve (the widest pair of the
        // step, applied here to the samples on its own).
        const Curve& half = f.context.SmoothingHalf(6);
        const int h = half.Count() - 1;
        double top = -1e9, bottom = 1e9;
        for (int i = 1 + h; i <= 201 - h; ++i) {
            double v = 0.0;
            for (int u = -h; u <= h; ++u) v += half[h + 1 - std::abs(u)] * y[i + u];
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
        EXPECT_NEAR(o.peakHeight, top - bottom, level == 0 ? 1e-9 : 0.02);
        EXPECT_NEAR(o.peakHeight, 2 * std::exp(-0.5), 0.05);
        const double za = (o.baseStartVoltage - 0.5) / sigma;
        const double zb = (o.baseEndVoltage - 0.5) / sigma;
        EXPECT_LT(za, -1.5);
        EXPECT_GT(zb, 1.5);
        const double area = sigma * (2 - std::exp(-0.5 * za * za) - std::exp(-0.5 * zb * zb));
        // The smoothing and the straight base near the tails lose a little.
        EXPECT_NEAR(o.peakArea, area, 0.025 * area);
        ASSERT_EQ(o.baseLineFunctionPointCount, 2);
        EXPECT_NEAR(o.baseLineFunctionPoints[0].y, 0.3, 0.01);
        EXPECT_NEAR(o.baseLineFunctionPoints[1].y, 0.3, 0.01);
        EXPECT_EQ(f.smoothed->Count(), 201);
        EXPECT_TRUE(f.messages.empty());
        // The offset of the flat parts is traced; the substance list now
        // forces single bases and keeps its thresholds.
        const Strings lines = f.DebugLines();
        bool offsetLine = false;
        for (const std::u16string& l : lines)
            offsetLine = offsetLine || l.rfind(u"offset= 2.99", 0) == 0 || l.rfind(u"offset= 3.00", 0) == 0;
        EXPECT_TRUE(offsetLine);
        EXPECT_EQ((*f.substances)[1].singleBase, 1);
        EXPECT_EQ((*f.substances)[1].Ithr, 0.5);
    }
}

TEST(DoAC2, APairBelowItsThresholdGivesTheWarningWithThreeParameters) {
    const technique_curves::LobeCurve lobes{0.0, 0.005, 0.0, 1.0, 0.5, 0.02, 1.0};
    synthetic::DriverSlots f;
    f.Use({Lobed(u"Cd", 5.0, 1, 0.5)});
    RunAC2(f, Curve(lobes.Sampled(201)));
    ASSERT_NE(f.outputs, nullptr);
    EXPECT_EQ(f.outputs->Count(), 0);
    EXPECT_EQ(f.results->Count(), 0);
    EXPECT_EQ(f.MessageCodes(), std::vector<int>{10011});
    const Strings params = f.Parameters(0);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0], u"Cd");
    EXPECT_EQ(params[2], Num(5.0));
}

TEST(DoAC2, RefusalsAndShortCurves) {
    {
        synthetic::DriverSlots f;
        f.Use({Lobed(u"Cd", 0.5), Lobed(u"Pb", 0.5, 3)});
        RunAC2(f, Curve(technique_curves::LobeCurve{}.Sampled(201)));
        EXPECT_EQ(f.MessageCodes(), std::vector<int>{20011});
        EXPECT_EQ(f.messages[0]->type, 1);
        EXPECT_EQ(f.results, nullptr);
        EXPECT_EQ(f.outputs, nullptr);
        EXPECT_EQ(f.smoothed, nullptr);
        EXPECT_EQ(f.spikes, nullptr);
    }
    {
        synthetic::DriverSlots f;
        f.Use({Lobed(u"Cd", 0.5)});
        RunAC2(f, Curve{0, 1, 0, -1, 0});
        EXPECT_EQ(f.MessageCodes(), std::vector<int>{20017});
        EXPECT_EQ(f.results, nullptr);
        EXPECT_EQ(f.outputs, nullptr);
        EXPECT_EQ(f.smoothed, nullptr);
    }
}
