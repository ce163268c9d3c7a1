// The PSA driver (a potential over time turned into dt/dE on a 200-point
// potential grid) and the pre-smoothing-only driver DoCP.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverSlots.h"
#include "TechniqueCurves.h"
#include "evaluation/pipeline/DoPSA.h"
#include "evaluation/pipeline/Drivers.h"
#include "evaluation/pipeline/Smoothing.h"
#include "evaluation/pipeline/TechniqueDrivers.h"
#include "testsupport/ThrownText.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using CurvePtr = std::unique_ptr<Curve>;
using trel::testing::ThrownText;

const char* const kIndexText = "Index out of range. Make sure that you pass a one based index!";
const char* const kPastEndText =
    "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";

// scipy.signal.savgol_coeffs(2m+1, 2) for m = 1..40 (see data/make_savgol_kernels.py).
const std::vector<std::vector<double>> kScipyKernels = {
#include "data/savgol_kernels.inc"
};

// The derivative that a coefficient pair gives on a line of slope 1: the
// odd kernel (the half, 0, the half mirrored with its sign changed) summed
// with the offsets -h..h.
double DerivativeGain(const CTrelEvaluation& context, int pair) {
    const Curve& w = context.DerivativeHalf(pair);
    const int h = w.Count();
    double s = 0.0;
    for (int t = 1; t <= h; ++t) s += 2 * w[t] * (t - h - 1);
    return s;
}

Curve Linear(int n, double first, double last) {
    Curve c;
    for (int i = 1; i <= n; ++i) c.AppendTo(first + (last - first) * (i - 1) / (n - 1));
    return c;
}

}  // namespace

// ---- The potential grid ------------------------------------------------------------

TEST(PsaGrid, LinearPotentialMapsTheTimeAxisOntoTheGrid) {
    // Potential 0.1 .. 0.5 over 101 points; the time axis does not start at 0,
    // so the first grid point must hold the first time, not 0.
    struct Case {
        double tstart, tstep;
    } cases[] = {{0.0, 0.01}, {2.0, 0.5}, {-1.0, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tstart);
        const Curve e = Linear(101, 0.1, 0.5);
        const double dE = 0.4 / 199;
        CurvePtr g(TimeOnPotentialGrid(e, c.tstart, c.tstep, 0.1, dE));
        ASSERT_EQ(g->Count(), PsaGridPoints);
        EXPECT_EQ((*g)[1], c.tstart);
        EXPECT_DOUBLE_EQ((*g)[200], c.tstart + 100 * c.tstep);
        // t(E) = tstart + (E - 0.1) / 0.004 tstep on the whole grid.
        for (int k = 1; k <= 200; ++k)
            EXPECT_NEAR((*g)[k], c.tstart + (k - 1) * dE / 0.004 * c.tstep, 1e-12 * (1 + std::fabs(c.tstart))) << k;
    }
}

TEST(PsaGrid, ADipIsHeldAtTheRunningMaximum) {
    Curve e{0.0, 1.0, 2.0, 1.5, 1.0, 2.5, 3.0, 4.0};
    HoldRunningMaximum(e);
    EXPECT_EQ(e, (Curve{0.0, 1.0, 2.0, 2.0, 2.0, 2.5, 3.0, 4.0}));
    // A fall within the last digit is no fall.
    Curve nearly{1.0, 2.0, 2.0 - 1e-16, 3.0};
    HoldRunningMaximum(nearly);
    EXPECT_EQ(nearly[3], 2.0 - 1e-16);

    // The grid over the held curve stays monotone and passes the hold at the
    // time the potential first reached it.
    CurvePtr g(TimeOnPotentialGrid(e, 0.0, 1.0, 0.0, 4.0 / 199));
    for (int k = 2; k <= 200; ++k) EXPECT_GE((*g)[k], (*g)[k - 1]) << k;
    for (int k = 1; k <= 200; ++k) {
        const double E = (k - 1) * 4.0 / 199;
        if (E > 2.0 && E < 2.5) {
            EXPECT_NEAR((*g)[k], 4.0 + (E - 2.0) / 0.5, 1e-12) << k;
        } else if (E < 2.0) {
            EXPECT_NEAR((*g)[k], E, 1e-12) << k;
        }
    }
}

TEST(PsaGrid, APotentialThatDoesNotRiseRaisesTheIndexText) {
    struct Case {
        const char* what;
        Curve e;
        double E1, dE;
        const char* text;
    } cases[] = {
        {"flat", Curve{0.3, 0.3, 0.3, 0.3, 0.3}, 0.3, 0.0, kIndexText},
        {"falling", Linear(50, 0.5, 0.1), 0.5, -0.4 / 199, kIndexText},
        // A grid reaching beyond the curve runs past its last point.
        {"grid beyond the curve", Linear(50, 0.1, 0.5), 0.1, 0.8 / 199, kPastEndText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThrownText([&] { delete TimeOnPotentialGrid(c.e, 0.0, 1.0, c.E1, c.dE); }), c.text);
    }
}

TEST(PsaGrid, OnALinearPotentialTheDerivativeIsTheGainOfEachKernel) {
    // t = 2 + 0.5 k per grid step: dt/dE = 0.5 / dE times the gain of the
    // derivative kernel that covers the position. The interior takes the
    // widest pair (7); the edge passes of the step 0.001 take pairs 6, 5, 4
    // and 3 over the first 19, 11, 9 and 7 points.
    synthetic::DriverSlots f;
    CTrelEvaluation& context = f.context;
    auto gain = [&](int pair) { return DerivativeGain(context, pair); };
    Curve g;
    for (int k = 1; k <= 200; ++k) g.AppendTo(2.0 + 0.5 * (k - 1));
    const double dE = 0.002;
    CurvePtr d(GridDerivative(context, g, dE, 0, f.messages, f.debug));
    ASSERT_TRUE(d != nullptr);
    ASSERT_EQ(d->Count(), 200);
    EXPECT_TRUE(f.messages.empty());

    // Which pair computed each position: the main pass gives 200 - 2 h7
    // values; each edge pass (pair, window) puts its window - 2 h values in
    // front of (and behind) what is there; the outermost positions repeat the
    // nearest computed value.
    std::vector<int> front;
    const int edges[][2] = {{6, 19}, {5, 11}, {4, 9}, {3, 7}};
    for (const auto& e : edges) {
        const int h = context.DerivativeHalf(e[0]).Count();
        front.insert(front.begin(), static_cast<std::size_t>(e[1] - 2 * h), e[0]);
    }
    front.insert(front.begin(), static_cast<std::size_t>(f.context.HWFIL - 1), front.front());
    std::vector<int> pairAt(201, 7);
    for (std::size_t i = 0; i < front.size(); ++i) pairAt[i + 1] = pairAt[200 - i] = front[i];
    for (int i = 1; i <= 200; ++i)
        EXPECT_NEAR((*d)[i], 0.5 / dE * gain(pairAt[i]), 1e-9) << i << " pair " << pairAt[i];
    // The interior is constant, the edges differ from it.
    EXPECT_NE(gain(3), gain(7));
    for (int i = 13; i <= 188; ++i) EXPECT_NEAR((*d)[i], 0.5 / dE * gain(7), 1e-9) << i;
}

// ---- DoPSA -------------------------------------------------------------------------

namespace {

Curve Sampled(const std::vector<double>& v) { return Curve(v); }

}  // namespace

TEST(DoPSA, LinearPotentialGivesAConstantDerivativeAndNoPeak) {
    synthetic::DriverSlots f;
    const Curve e = Linear(400, 0.1, 0.5);
    f.Use({{u"Cd", 0.3, 0.05, 0.01, 0.2, 0.1}});
    DoPSA(f.context, &e, f.substances.get(), 0, 0, f.results, f.outputs, f.smoothed, f.spikes, f.messages,
          f.debug, 0.0, 0.01);
    // dt/dE = 3.99 / 0.4 everywhere inside (times the gain of the widest
    // derivative kernel): no peak, and the substance is reported missing.
    ASSERT_NE(f.smoothed, nullptr);
    ASSERT_EQ(f.smoothed->Count(), 200);
    const double slope = 3.99 / 0.4 * DerivativeGain(f.context, 7);
    for (int k = 30; k <= 170; ++k) EXPECT_NEAR((*f.smoothed)[k], slope, 1e-9) << k;
    ASSERT_NE(f.results, nullptr);
    EXPECT_EQ(f.results->Count(), 0);
    EXPECT_EQ(f.MessageCodes(), (std::vector<int>{10005}));
    EXPECT_EQ(f.Spikes(), std::vector<int>());
}

TEST(DoPSA, APeakOfTimeAppearsAtItsPotential) {
    const technique_curves::PsaCurve psa;
    const Curve e = Sampled(psa.Sampled(1000));
    struct Case {
        int level;
        double tstart;
    } cases[] = {{0, 0.0}, {5, 0.0}, {0, 7.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        synthetic::DriverSlots f;
        f.Use({{u"Pb", 0.3, 0.03, 0.005, 0.2, 0.1}});
        DoPSA(f.context, &e, f.substances.get(), static_cast<int16_t>(c.level), 0, f.results, f.outputs,
              f.smoothed, f.spikes, f.messages, f.debug, c.tstart, 0.005);
        ASSERT_NE(f.outputs, nullptr);
        ASSERT_EQ(f.outputs->Count(), 1);
        const TOutput& o = (*f.outputs)[1];
        // Potential units: the peak sits at Ep, its area is the time b spent
        // in the wave (times the time step's scale: tstep 0.005 per point).
        EXPECT_NEAR(o.peakVoltage, psa.Ep, 0.4 / 199);
        const double tstep = psa.TimeStep(1000);
        const double area = psa.b * 0.005 / tstep * DerivativeGain(f.context, 7);
        EXPECT_NEAR(o.peakArea, area, 0.01 * area);
        EXPECT_EQ(f.smoothed->Count(), 200);
    }
}

TEST(DoPSA, TraceLinesOnlyUnderItsOwnBit) {
    const Curve e = Linear(100, 0.1, 0.5);
    struct Case {
        int flags;
        bool psaLine;
        bool trelLine;
    } cases[] = {{0, false, false}, {1, false, true}, {0x100000, true, true}, {int(0x80100000), true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        synthetic::DriverSlots f;
        f.Use(std::vector<synthetic::Substance>{});
        DoPSA(f.context, &e, f.substances.get(), 3, c.flags, f.results, f.outputs, f.smoothed, f.spikes,
              f.messages, f.debug, 1.0, 0.01);
        const std::vector<std::u16string> lines = f.DebugLines();
        auto has = [&](const std::u16string& prefix) {
            for (const std::u16string& l : lines)
                if (l.rfind(prefix, 0) == 0) return true;
            return false;
        };
        EXPECT_EQ(has(u"DoPSA In: tstart, tstep = 1.000000000000000, 1.000000000000000e-002"), c.psaLine);
        // Its own pre-smoothing line, and that of DoTrel's preprocessing.
        const auto presmooth = std::count(lines.begin(), lines.end(), std::u16string(u"Next: PreSmooth"));
        EXPECT_EQ(presmooth, (c.psaLine ? 1 : 0) + (c.trelLine ? 1 : 0));
        EXPECT_EQ(has(u"DoTrel In:"), c.trelLine);
    }
}

TEST(DoPSA, AFallingPotentialRaisesTheIndexText) {
    synthetic::DriverSlots f;
    const Curve e = Linear(100, 0.5, 0.1);
    f.Use(std::vector<synthetic::Substance>{});
    EXPECT_EQ(ThrownText([&] {
                  DoPSA(f.context, &e, f.substances.get(), 0, 0, f.results, f.outputs, f.smoothed, f.spikes,
                        f.messages, f.debug, 0.0, 0.01);
              }),
              kIndexText);
    EXPECT_EQ(ThrownText([&] {
                  DoPSA(f.context, nullptr, f.substances.get(), 0, 0, f.results, f.outputs, f.smoothed,
                        f.spikes, f.messages, f.debug, 0.0, 0.01);
              }),
              "COneBasedArray::Count() invalid pointer");
}

// ---- DoCP --------------------------------------------------------------------------

TEST(DoCP, LevelsZeroOneAndFive) {
    // A noisy-looking curve (fixed values) of 40 points.
    Curve y;
    for (int i = 1; i <= 40; ++i) y.AppendTo(std::sin(0.37 * i) + 0.1 * std::cos(2.9 * i * i));
    const std::vector<double> data(y.begin(), y.end());
    for (int level : {0, 1, 5}) {
        SCOPED_TRACE(level);
        synthetic::DriverSlots f;
        DoCP(f.context, &y, static_cast<int16_t>(level), 1, f.smoothed, f.messages, f.debug);
        ASSERT_NE(f.smoothed, nullptr);
        ASSERT_EQ(f.smoothed->Count(), 40);
        EXPECT_EQ(f.DebugLines(), level > 0 ? std::vector<std::u16string>{u"Next: PreSmooth"}
                                            : std::vector<std::u16string>{});
        if (level < 2) {
            EXPECT_EQ(*f.smoothed, y);
            continue;
        }
        // The two outermost points at each end stay; the body is the
        // quadratic Savitzky-Golay value of half-width 5 (scipy's weights).
        for (int i : {1, 2, 39, 40}) EXPECT_EQ((*f.smoothed)[i], y[i]) << i;
        const std::vector<double>& w = kScipyKernels[4];
        for (int k = 6; k <= 35; ++k) {
            double v = 0.0;
            for (int t = -5; t <= 5; ++t) v += w[static_cast<std::size_t>(t + 5)] * data[static_cast<std::size_t>(k + t - 1)];
            EXPECT_NEAR((*f.smoothed)[k], v, 1e-13) << k;
        }
    }
    // A level without trace flags writes nothing; the input stays.
    synthetic::DriverSlots f;
    const Curve before = y;
    DoCP(f.context, &y, 5, 0, f.smoothed, f.messages, f.debug);
    EXPECT_TRUE(f.debug.empty());
    EXPECT_EQ(y, before);
}

// ---- Mapping back after resampling ------------------------------------------------

TEST(DoPSA, AfterResamplingOnlyTheSpikesOfTheTimeCurveAreMappedBack) {
    // The peaks and the smoothed data lie on the 200-point potential grid;
    // the spikes on the resampled time curve (factor 3, 5 caller points).
    TResultList* results = new TResultList(1);
    (*results)[1].peakXCoarse = 150;
    (*results)[1].maxPeakX = 150.5;
    (*results)[1].peakArea = 2.0;
    (*results)[1].diffFirstDeriv = 0.5;
    Curve* smoothed = new Curve();
    smoothed->PadRight(200, 1.0);
    COneBasedNumericArray<int>* spikes = new COneBasedNumericArray<int>{4, 7, 10};
    MapBack(TechniqueDoPSA, false, false, 3, 5, results, nullptr, smoothed, spikes);
    EXPECT_EQ((*results)[1].peakXCoarse, 150);
    EXPECT_EQ((*results)[1].maxPeakX, 150.5);
    EXPECT_EQ((*results)[1].peakArea, 2.0);
    EXPECT_EQ((*results)[1].diffFirstDeriv, 0.5);
    EXPECT_EQ(smoothed->Count(), 200);
    EXPECT_EQ(*spikes, (COneBasedNumericArray<int>{2, 3, 4}));
    DeleteResults(results);
    SafeDeleteArray(smoothed);
    SafeDeleteArray(spikes);
}
