// Every technique but DoCPVS through DoEval on a curve it is made for: what
// comes back in the caller's units and sampling (peaks, outputs, smoothed
// data, spikes), never silently nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ResultReaders.h"
#include "SyntheticCurves.h"
#include "TechniqueCurves.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

using technique_curves::CvsCurve;
using technique_curves::LobeCurve;
using technique_curves::PeakCurve;
using technique_curves::PsaCurve;
using technique_curves::WaveCurve;

struct Input {
    int technique;
    std::vector<double> y;
    double ustart, uend;
    std::vector<synthetic::Substance> substances;
    int level = 0;
    int options = 0;
};

EvalResultPtr Evaluate(const Input& in) {
    std::vector<TSubstance> subs(in.substances.size());
    std::vector<std::vector<char16_t*>> fused(in.substances.size());
    for (std::size_t i = 0; i < in.substances.size(); ++i)
        subs[i] = synthetic::BorrowSubstance(in.substances[i], fused[i]);
    return EvalResultPtr(DoEval(in.technique, in.y.data(), static_cast<int>(in.y.size()), in.ustart, in.uend,
                                subs.data(), static_cast<int>(subs.size()), nullptr, 0, in.level, in.options, 0));
}

std::vector<std::u16string> Codes(DoEvalResult* r) {
    std::vector<std::u16string> codes;
    for (const ReadMessage& m : MessagesOf(r)) codes.push_back(m.parts.at(0));
    return codes;
}

class DoEvalTechniquesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LoadParameterCatalogue(
            {10000, 10001, 10003, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 20001, 20010, 20011, 20012,
             20013, 20017, 30000}));
    }
};

}  // namespace

TEST_F(DoEvalTechniquesTest, DoCPReturnsThePreSmoothedCurveOnly) {
    const std::vector<double> y = PeakCurve{0.0, 0.01, 1.0, {{2.0, 0.5, 0.05}}}.Sampled(101);
    for (int level : {0, 1, 5}) {
        SCOPED_TRACE(level);
        EvalResultPtr r = Evaluate({4, y, 0.0, 1.0, {{u"Cd", 0.5, 0.05, 0.01, 0.3, 0.1}}, level});
        EXPECT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(r->GetResultsNumber(), 0);
        EXPECT_EQ(r->GetOutputsNumber(), 0);
        EXPECT_EQ(r->GetSpikesNumber(), 0);
        EXPECT_TRUE(MessagesOf(r.get()).empty());
        const std::vector<double> s = SmoothedOf(r.get());
        ASSERT_EQ(s.size(), y.size());
        if (level < 2) {
            EXPECT_EQ(s, y);
        } else {
            // The top of the Gaussian is flattened a little, the ends kept.
            EXPECT_LT(s[50], y[50]);
            EXPECT_GT(s[50], y[50] - 0.05);
            EXPECT_EQ(s[0], y[0]);
            EXPECT_EQ(s[100], y[100]);
        }
    }
    // A falling axis mirrors the curve for the smoothing and back.
    EvalResultPtr r = Evaluate({4, y, 1.0, 0.0, {}, 0});
    EXPECT_EQ(SmoothedOf(r.get()), y);
}

TEST_F(DoEvalTechniquesTest, DoPSAFindsTheWaveOfTimeAtItsPotential) {
    // The time step 0.005 needs no resampling; 0.05 is resampled by 2, but
    // the peaks and the smoothed data stay on the 200-point potential grid.
    const PsaCurve psa;
    for (double tstep : {0.005, 0.05}) {
        SCOPED_TRACE(tstep);
        const int n = 600;
        EvalResultPtr r = Evaluate({7, psa.Sampled(n), 1.0, 1.0 + (n - 1) * tstep, {{u"Pb", 0.3, 0.03, 0.005, 0.2, 0.1}}});
        ASSERT_EQ(r->HasAborted(), 0) << Narrow(MessagesOf(r.get()).at(0).parts.at(0));
        ASSERT_EQ(r->GetResultsNumber(), 1);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        EXPECT_NEAR(r->GetOutputs()[0].peakVoltage, psa.Ep, 0.4 / 199);
        // Grid position of 0.3: (0.3 - 0.1) / (0.4 / 199) + 1 = 100.5.
        EXPECT_NEAR(r->GetResults()[0].maxPeakX, 100.5, 1.0);
        EXPECT_EQ(r->GetSmoothedDataNumber(), 200);
        // The area is the time spent in the wave in the caller's time units
        // (times the gain of the widest derivative kernel, about 1.05).
        const double area = psa.b * tstep / psa.TimeStep(n);
        EXPECT_NEAR(r->GetOutputs()[0].peakArea, 1.05 * area, 0.02 * area);
    }
}

TEST_F(DoEvalTechniquesTest, DoDCMeasuresTheWaveOnTheCallersAxis) {
    // A wave of height 2 at 0.5; rising and falling axes, and a coarse step
    // that is resampled by 2.
    struct Case {
        const char* what;
        double ustart, uend;
        int n;
        double sign;  // a wave that rises along x falls along a falling sweep
    } cases[] = {
        {"rising", 0.0, 1.0, 201, 1},
        {"falling", 1.0, 0.0, 201, -1},
        {"coarse", 0.0, 1.2, 31, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double step = (c.uend - c.ustart) / (c.n - 1);
        const WaveCurve wave{c.ustart, step, 1.0, 0.0, 2.0, 0.5, c.n > 100 ? 0.02 : 0.08};
        EvalResultPtr r = Evaluate({6, wave.Sampled(c.n), c.ustart, c.uend, {{u"Zn", 0.5, 0.1, 0.01, 0.6, 0.5}}});
        ASSERT_EQ(r->HasAborted(), 0);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        ASSERT_EQ(r->GetResultsNumber(), 1);
        const TOutput& o = r->GetOutputs()[0];
        EXPECT_NEAR(o.peakVoltage, 0.5, std::fabs(step));
        // Mirrored back for the falling sweep.
        EXPECT_NEAR(o.peakHeight, c.sign * 2.0, 0.02);
        EXPECT_EQ(r->GetSmoothedDataNumber(), c.n);
        ASSERT_EQ(o.baseLineFunctionPointCount, 2);
        EXPECT_EQ(o.baseLineFunctionPoints[0].x, o.baseStartVoltage);
    }
    // Types 11 to 14 pass the dispatch and are refused by the driver.
    synthetic::Substance s{u"Zn", 0.5, 0.1, 0.01, 0.6, 0.5};
    s.baseLineType = 12;
    EvalResultPtr r = Evaluate({6, WaveCurve{}.Sampled(201), 0.0, 1.0, {s}});
    EXPECT_EQ(Codes(r.get()), (std::vector<std::u16string>{u"20010"}));
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(r->GetOutputsNumber(), 0);
}

TEST_F(DoEvalTechniquesTest, DoCVSGivesEachPeakAHorizontalBaseOfItsOwn) {
    // Type 15: the valley behind the peak (0.4 at 0.7); type 18: zero
    // between the manual limits; on a rising and on a falling axis.
    struct Case {
        const char* what;
        int type;
        bool falling;
        double level;
    } cases[] = {
        {"valley, rising", 15, false, 0.4},
        {"valley, falling", 15, true, 0.4},
        {"manual at zero, rising", 18, false, 0.0},
        {"manual at zero, falling", 18, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> y = CvsCurve{}.Sampled(201);
        double ustart = 0.0, uend = 1.0;
        synthetic::Substance s{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1};
        s.baseLineType = c.type;
        s.manualStart = 0.35;
        s.manualEnd = 0.65;
        s.startSet = s.endSet = 1;
        if (c.falling) {
            // The same points on an axis from 1 down to 0, the signal negative
            // (as a falling sweep records it): the driver sees the same curve.
            // The valley behind the peak, point 141, lies at x = 0.3.
            for (double& v : y) v = -v;
            std::swap(ustart, uend);
        }
        EvalResultPtr r = Evaluate({2, y, ustart, uend, {s}});
        ASSERT_EQ(r->HasAborted(), 0);
        ASSERT_EQ(r->GetResultsNumber(), 1);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        const TResult& res = r->GetResults()[0];
        const TOutput& o = r->GetOutputs()[0];
        EXPECT_EQ(res.baseLineType, c.type);
        EXPECT_NEAR(o.peakVoltage, 0.5, 0.005);
        const double sign = c.falling ? -1.0 : 1.0;
        ASSERT_EQ(o.baseLineFunctionPointCount, 2);
        EXPECT_NEAR(o.baseLineFunctionPoints[0].y, sign * c.level, 0.005);
        EXPECT_EQ(o.baseLineFunctionPoints[1].y, o.baseLineFunctionPoints[0].y);
        if (c.type == 18) {
            EXPECT_NEAR(std::min(o.baseStartVoltage, o.baseEndVoltage), 0.35, 1e-9);
            EXPECT_NEAR(std::max(o.baseStartVoltage, o.baseEndVoltage), 0.65, 1e-9);
        } else {
            EXPECT_NEAR(o.baseEndVoltage, c.falling ? 0.3 : 0.7, 0.015);
        }
        EXPECT_GT(sign * o.peakArea, 0.1);
        EXPECT_EQ(r->GetSmoothedDataNumber(), 201);
    }
}

TEST_F(DoEvalTechniquesTest, DoAC2MeasuresTheLobePair) {
    // A clean lobe pair (extrema +-e^-1/2 at 0.5 -+ 0.04) on an offset; the
    // same pair recorded negated and mirrored back by option bit 0, whose
    // lobe heights and areas are not mirrored again.
    const LobeCurve pair{0.0, 0.005, 0.3, 1.0, 0.5, 0.04, 1.0};
    const LobeCurve negated{0.0, 0.005, -0.3, -1.0, 0.5, 0.04, 1.0};
    const synthetic::Substance cd{u"Cd", 0.5, 0.05, 0.01, 0.8, 0.5};
    struct Case {
        const char* what;
        const LobeCurve* curve;
        int options;
        double baseY;
    } cases[] = {{"as recorded", &pair, 0, 0.3}, {"negated, mirrored back", &negated, 1, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvalResultPtr r = Evaluate({5, c.curve->Sampled(201), 0.0, 1.0, {cd}, 0, c.options});
        ASSERT_EQ(r->HasAborted(), 0);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        ASSERT_EQ(r->GetResultsNumber(), 1);
        const TOutput& o = r->GetOutputs()[0];
        EXPECT_NEAR(o.peakVoltage, 0.5, 0.005);
        EXPECT_NEAR(o.peakHeight, 2 * std::exp(-0.5), 0.05);
        EXPECT_NEAR(o.peakArea, 0.08, 0.003);
        ASSERT_EQ(o.baseLineFunctionPointCount, 2);
        // The base points are signal values: mirrored back with the curve.
        EXPECT_NEAR(c.options == 1 ? -o.baseLineFunctionPoints[0].y : o.baseLineFunctionPoints[0].y, c.baseY, 0.01);
        EXPECT_EQ(r->GetSmoothedDataNumber(), 201);
    }
    // A threshold above the pair's height: the peak goes with 10011.
    synthetic::Substance high = cd;
    high.Ithr = 5;
    EvalResultPtr r = Evaluate({5, pair.Sampled(201), 0.0, 1.0, {high}});
    EXPECT_EQ(Codes(r.get()), (std::vector<std::u16string>{u"10011"}));
    EXPECT_EQ(r->GetOutputsNumber(), 0);
    EXPECT_EQ(r->HasAborted(), 0);
}

TEST_F(DoEvalTechniquesTest, DoTrelFindsAGaussianPeak) {
    const PeakCurve curve{0.0, 0.005, 0.5, {{2.0, 0.5, 0.02}}};
    EvalResultPtr r = Evaluate({1, curve.Sampled(201), 0.0, 1.0, {{u"Pb", 0.5, 0.05, 0.01, 0.3, 0.1}}});
    ASSERT_EQ(r->HasAborted(), 0);
    ASSERT_EQ(r->GetOutputsNumber(), 1);
    EXPECT_NEAR(r->GetOutputs()[0].peakVoltage, 0.5, 0.005);
    EXPECT_NEAR(r->GetOutputs()[0].peakArea, 2 * 0.02 * std::sqrt(2 * 3.14159265358979323846), 0.002);
}

TEST_F(DoEvalTechniquesTest, DoPSAOnAPotentialThatDoesNotRiseAbortsWithTheInternalError) {
    // The grid cannot be read off a falling or flat potential.
    std::vector<double> falling = PsaCurve{}.Sampled(300);
    std::reverse(falling.begin(), falling.end());
    const std::vector<double> flat(300, 0.25);
    const std::vector<double>* curves[] = {&falling, &flat};
    for (const std::vector<double>* y : curves) {
        EvalResultPtr r = Evaluate({7, *y, 0.0, 2.99, {{u"Pb", 0.3, 0.03, 0.005, 0.2, 0.1}}});
        EXPECT_EQ(Codes(r.get()), (std::vector<std::u16string>{u"30000"}));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetResultsNumber(), 0);
    }
}

namespace {

// Deterministic uniform numbers (a 64-bit LCG).
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : m_state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double Uniform(double lo, double hi) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    int Int(int lo, int hi) { return std::min(hi, lo + static_cast<int>(Uniform(0, hi - lo + 1))); }

private:
    std::uint64_t m_state;
};

bool Finite(double x) { return std::isfinite(x); }

}  // namespace

TEST_F(DoEvalTechniquesTest, VariedCurvesOfEachTechniqueGiveWellFormedFiniteResults) {
    // Each technique on its own kind of curve with a random position, width,
    // size, offset, noise, pre-smoothing level and point count, substances of
    // the types the technique admits: every number returned is finite and
    // every output has its result.
    for (int technique : {2, 5, 6, 7}) {
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(std::to_string(technique) + " seed " + std::to_string(seed));
            Lcg rnd(seed * 10 + static_cast<std::uint64_t>(technique));
            const int n = rnd.Int(40, 600);
            const double step = 1.0 / (n - 1);
            const double centre = rnd.Uniform(0.25, 0.75);
            const double width = rnd.Uniform(0.01, 0.06);
            const double size = rnd.Uniform(0.05, 3.0);
            std::vector<double> y;
            switch (technique) {
                case 2:
                    y = PeakCurve{0.0, step, rnd.Uniform(-0.5, 0.5), {{size, centre, width}}}.Sampled(n);
                    break;
                case 5:
                    y = LobeCurve{0.0, step, rnd.Uniform(-0.5, 0.5), size, centre, width, 1.0}.Sampled(n);
                    break;
                case 6:
                    y = WaveCurve{0.0, step, rnd.Uniform(-1, 1), rnd.Uniform(-0.5, 0.5), size, centre, width}.Sampled(n);
                    break;
                default: {
                    PsaCurve psa;
                    psa.Ep = 0.1 + 0.4 * centre;
                    psa.s = width / 4;
                    psa.b = size;
                    y = psa.Sampled(n);
                }
            }
            const double noise = rnd.Uniform(0, 0.02) * (technique == 7 ? 0.01 : size);
            for (double& v : y) v += rnd.Uniform(-noise, noise);
            std::vector<synthetic::Substance> subs;
            const int count = rnd.Int(1, 2);
            for (int k = 0; k < count; ++k) {
                synthetic::Substance s{k == 0 ? u"Pb" : u"Cd",
                                       technique == 7 ? 0.1 + 0.4 * centre : centre + rnd.Uniform(-0.1, 0.1),
                                       rnd.Uniform(0.01, 0.1), rnd.Uniform(0.001, 0.02), rnd.Uniform(0.1, 0.8),
                                       rnd.Uniform(0, 0.2)};
                s.baseLineType = technique == 2 ? rnd.Int(15, 18) : rnd.Int(1, 2);
                s.manualStart = centre - rnd.Uniform(0, 0.3);
                s.manualEnd = centre + rnd.Uniform(-0.05, 0.3);
                s.startSet = s.endSet = 1;
                subs.push_back(s);
            }
            const double tend = technique == 7 ? rnd.Uniform(1.0, 40.0) : 1.0;
            EvalResultPtr r = Evaluate({technique, y, 0.0, tend, subs, rnd.Int(0, 5)});
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->GetResultsNumber(), r->GetOutputsNumber());
            for (int i = 0; i < r->GetOutputsNumber(); ++i) {
                const TOutput& o = r->GetOutputs()[i];
                EXPECT_TRUE(Finite(o.peakVoltage) && Finite(o.baseStartVoltage) && Finite(o.baseEndVoltage));
                EXPECT_TRUE(Finite(o.peakY) && Finite(o.peakHeight) && Finite(o.peakArea) && Finite(o.diffFirstDeriv));
                EXPECT_LE(o.baseStartVoltage, o.baseEndVoltage);
                for (int k = 0; k < o.baseLineFunctionPointCount; ++k)
                    EXPECT_TRUE(Finite(o.baseLineFunctionPoints[k].x) && Finite(o.baseLineFunctionPoints[k].y));
            }
            for (double v : SmoothedOf(r.get())) ASSERT_TRUE(Finite(v));
        }
    }
}
