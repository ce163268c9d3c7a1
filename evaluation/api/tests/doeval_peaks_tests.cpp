// DoEval with technique DoTrel from raw curves to peaks and outputs in the
// caller's units: Gaussian peaks on a sloped background, rising and falling
// axes, coarse steps that are resampled, fixed-seed noise, fused peaks, and
// the second run after a rejected fused peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ResultReaders.h"
#include "SyntheticCurves.h"
#include "evaluation/api/TrelEvaluation.h"
#include "evaluation/pipeline/EvaluationContext.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Gauss {
    double height, centre, sigma;  // x units
};

// Deterministic normal noise (a 64-bit LCG and Box-Muller): the same numbers
// on every platform.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : m_state(seed) {}
    double Next(double sd) {
        const double u1 = (Uniform() + 1.0) / 2.0;
        const double u2 = Uniform();
        return sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    double Uniform() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    std::uint64_t m_state;
};

struct Curve {
    double ustart, uend;
    int n;
    std::vector<double> y;
    double Step() const { return (uend - ustart) / (n - 1); }
};

// offset + slope x + the peaks, times sign, with noise of standard
// deviation sd.
Curve Make(double ustart, double uend, int n, double offset, double slope, const std::vector<Gauss>& peaks,
           double sign = 1, double sd = 0, std::uint64_t seed = 7) {
    Curve c{ustart, uend, n, {}};
    Noise noise(seed);
    for (int i = 0; i < n; ++i) {
        const double x = ustart + i * c.Step();
        double v = offset + slope * x;
        for (const Gauss& g : peaks) {
            const double z = (x - g.centre) / g.sigma;
            v += g.height * std::exp(-0.5 * z * z);
        }
        c.y.push_back(sign * v + (sd > 0 ? noise.Next(sd) : 0.0));
    }
    return c;
}

// A substance as the tables give it (window and threshold, fused ions), with
// manual limits set by hand where a test needs them; x units throughout.
struct SubstanceInput : synthetic::Substance {
    SubstanceInput(std::u16string name, double umid, double tol, double wmin, double wmax, double ithr,
                   std::vector<std::u16string> fused = {})
        : synthetic::Substance{std::move(name), umid, tol, wmin, wmax, ithr} {
        fusedIons = std::move(fused);
    }
};

EvalResultPtr Evaluate(const Curve& c, const std::vector<SubstanceInput>& specs, int options = 0) {
    std::vector<TSubstance> subs(specs.size());
    std::vector<std::vector<char16_t*>> fused(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) subs[i] = synthetic::BorrowSubstance(specs[i], fused[i]);
    return EvalResultPtr(DoEval(1, c.y.data(), c.n, c.ustart, c.uend, subs.data(), static_cast<int>(subs.size()),
                                nullptr, 0, 0, options, 0));
}

// The height the evaluation should see for a Gaussian of the given width
// whose centre lies on a point of the evaluated (possibly resampled) curve:
// the caller's samples, linearly interpolated at the resampled points; the
// smoothing kernel the driver picks for the step; the five-point parabola
// fitted to the top. Each is a weighted sum, taken here in closed form.
double ExpectedHeight(const Gauss& g, double ustart, double step) {
    int K = 1;
    if (step >= 0.03) K = static_cast<int>(std::ceil(step / 0.03));
    const double inner = step / K;
    auto sampled = [&](double x) {
        const double z = (x - g.centre) / g.sigma;
        return g.height * std::exp(-0.5 * z * z);
    };
    auto resampled = [&](double x) {
        const double i = std::floor((x - ustart) / step + 1e-9);
        const double xa = ustart + i * step;
        const double f = (x - xa) / step;
        return sampled(xa) + f * (sampled(xa + step) - sampled(xa));
    };
    int pair = 3;
    if (inner < 0.0035) {
        pair = 7;
    } else if (inner < 0.0055) {
        pair = 6;
    } else if (inner < 0.0075) {
        pair = 5;
    } else if (inner < 0.0095) {
        pair = 4;
    }
    CTrelEvaluation context;
    const COneBasedNumericArray<double>& half = context.SmoothingHalf(pair);
    const int h = half.Count() - 1;
    auto smoothed = [&](int t) {
        double v = 0.0;
        for (int u = -h; u <= h; ++u) v += half[h + 1 - std::abs(u)] * resampled(g.centre + (t + u) * inner);
        return v;
    };
    const double fit[5] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
    double top = 0.0;
    for (int t = -2; t <= 2; ++t) top += fit[t + 2] * smoothed(t);
    return top;
}

std::vector<int> Codes(DoEvalResult* r) { return MessageCodesOf(r); }

class DoEvalPeaksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LoadParameterCatalogue({10000, 10001, 10003, 10005, 10006, 10007, 10008, 10013, 20001, 30000}));
    }
};

}  // namespace

TEST_F(DoEvalPeaksTest, GaussianOnASlopedBackgroundGivesPositionAreaAndHeight) {
    struct Case {
        const char* what;
        double ustart, uend;
        int n;
        double sigma;
        double sd;
        double sign;  // a falling sweep records its peak downwards
        int options;
    } cases[] = {
        {"rising", 0.0, 0.6, 301, 0.04, 0, 1, 0},
        {"rising with noise", 0.0, 0.6, 301, 0.04, 0.01, 1, 0},
        {"falling", 0.6, 0.0, 301, 0.04, 0, -1, 0},
        {"falling, y kept by option", 0.6, 0.0, 301, 0.04, 0, 1, 1},
        {"falling with noise", 0.6, 0.0, 301, 0.04, 0.01, -1, 0},
        {"step 0.005", 0.0, 0.6, 121, 0.04, 0, 1, 0},
        {"coarse, resampled by 2", 0, 1.2, 31, 0.05, 0, 1, 0},
        {"coarse, one point per width", 0, 1.2, 31, 0.04, 0, 1, 0},
        {"coarse, resampled by 2, with noise", 0, 1.2, 31, 0.05, 0.01, 1, 0},
        {"coarse, falling", 1.2, 0, 31, 0.05, 0, -1, 0},
        {"coarse, step 0.06", 0, 1.8, 31, 0.06, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Gauss peak{5.0, 0.3, c.sigma};
        const double trueArea = peak.height * peak.sigma * std::sqrt(2 * kPi);
        const Curve curve = Make(c.ustart, c.uend, c.n, 1.0, 2.0, {peak}, c.sign, c.sd);
        EvalResultPtr r = Evaluate(curve, {{u"Cd", 0.3, c.sigma, c.sigma / 4, 20 * c.sigma, 0.1}}, c.options);
        ASSERT_EQ(r->HasAborted(), 0);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        ASSERT_EQ(r->GetResultsNumber(), 1);
        const TOutput& o = r->GetOutputs()[0];
        const double step = std::fabs(curve.Step());
        EXPECT_EQ(std::u16string(o.substanceName), u"Cd");
        EXPECT_NEAR(o.peakVoltage, peak.centre, step);
        // The base line spans the peak in the caller's x units.
        EXPECT_LT(std::min(o.baseStartVoltage, o.baseEndVoltage), peak.centre - 2 * peak.sigma);
        EXPECT_GT(std::max(o.baseStartVoltage, o.baseEndVoltage), peak.centre + 2 * peak.sigma);
        // The smoothing kernels preserve area.
        EXPECT_NEAR(o.peakArea, c.sign * trueArea, 0.005 * trueArea);
        // Resampling, smoothing and the fit of the top flatten the peak by
        // their own factors; noise and the base line's rest on the tails add
        // a little.
        const double height = ExpectedHeight(peak, std::min(c.ustart, c.uend), step);
        EXPECT_NEAR(o.peakHeight, c.sign * height, (c.sd > 0 ? 0.005 : 0.002) * peak.height) << height;
        EXPECT_EQ(r->GetSmoothedDataNumber(), c.n);
    }
}

TEST_F(DoEvalPeaksTest, FusedPeaksShareOneBaseLine) {
    const Curve curve = Make(0.0, 0.6, 301, 1.0, 1.0, {{4.0, 0.27, 0.02}, {3.0, 0.33, 0.02}});
    EvalResultPtr r = Evaluate(curve, {{u"Pb", 0.27, 0.03, 0.01, 0.5, 0.1, {u"Cu"}}, {u"Cu", 0.33, 0.03, 0.01, 0.5, 0.1}});
    ASSERT_EQ(r->HasAborted(), 0);
    ASSERT_EQ(r->GetResultsNumber(), 2);
    const TResult& a = r->GetResults()[0];
    const TResult& b = r->GetResults()[1];
    EXPECT_EQ(a.limitModeRear, -2);
    EXPECT_EQ(b.baseLineType, 1);
    // One line: A ends where B starts, and both lie on the line from A's
    // start to B's end.
    EXPECT_EQ(a.baseLine.endX, b.baseLine.startX);
    const TPoint p0 = a.baseLine.functionPoints[0];
    const TPoint p1 = b.baseLine.functionPoints[b.baseLine.functionPointCount - 1];
    const TPoint mid = a.baseLine.functionPoints[a.baseLine.functionPointCount - 1];
    EXPECT_NEAR(mid.y, p0.y + (mid.x - p0.x) * (p1.y - p0.y) / (p1.x - p0.x), 1e-9);
    const TOutput& oa = r->GetOutputs()[0];
    const TOutput& ob = r->GetOutputs()[1];
    EXPECT_NEAR(oa.peakVoltage, 0.27, 0.004);
    EXPECT_NEAR(ob.peakVoltage, 0.33, 0.004);
    // Together the two areas hold both peaks.
    const double total = (4.0 + 3.0) * 0.02 * std::sqrt(2 * kPi);
    EXPECT_NEAR(oa.peakArea + ob.peakArea, total, 0.01 * total);
    EXPECT_EQ(Codes(r.get()), std::vector<int>{});
}

TEST_F(DoEvalPeaksTest, RejectedFusedPeakIsDroppedAndTheChainRunsAgain) {
    const Curve curve = Make(0.0, 0.6, 301, 1.0, 1.0, {{4.0, 0.27, 0.02}, {3.0, 0.33, 0.02}});
    // Cu's base (about 0.15 wide) is wider than its WMax, which the
    // recognition's width estimate (about 0.11) still passes: rejected by the
    // checks, and it shares a foot.
    EvalResultPtr r = Evaluate(curve, {{u"Pb", 0.27, 0.03, 0.01, 0.5, 0.1, {u"Cu"}}, {u"Cu", 0.33, 0.03, 0.01, 0.1, 0.1}});
    ASSERT_EQ(r->HasAborted(), 0);
    const std::vector<ReadMessage> messages = MessagesOf(r.get());
    std::vector<int> codes = Codes(r.get());
    ASSERT_EQ(codes, (std::vector<int>{10006, 10005, 10001}));
    EXPECT_EQ(messages[2].parts, (std::vector<std::u16string>{u"10001", u"Cu"}));
    ASSERT_EQ(r->GetResultsNumber(), 1);
    EXPECT_EQ(std::u16string(r->GetResults()[0].substanceName), u"Pb");
    // The second run gives Pb a base of its own.
    EXPECT_GT(r->GetResults()[0].limitModeRear, 0);
    ASSERT_EQ(r->GetOutputsNumber(), 1);
    EXPECT_NEAR(r->GetOutputs()[0].peakVoltage, 0.27, 0.004);
}

// Manual limits on the far side of the curve used to index past its end and
// end the whole evaluation as 30000; now they only cost their own peak.
TEST_F(DoEvalPeaksTest, ManualLimitOffTheCurveNeverAbortsTheEvaluation) {
    const Curve curve = Make(0.0, 0.6, 301, 1.0, 2.0, {{5.0, 0.2, 0.02}, {4.0, 0.4, 0.02}});
    for (int type : {2, 9, 10, 12, 13, 14}) {
        for (const auto& limits : {std::pair<double, double>{0.9, 1.2}, std::pair<double, double>{-0.6, -0.3}}) {
            SubstanceInput cd{u"Cd", 0.2, 0.03, 0.01, 0.5, 0.1};
            SubstanceInput pb{u"Pb", 0.4, 0.03, 0.01, 0.5, 0.1};
            pb.baseLineType = type;
            pb.manualStart = limits.first;
            pb.manualEnd = limits.second;
            pb.startSet = pb.endSet = 1;
            EvalResultPtr r = Evaluate(curve, {cd, pb});
            ASSERT_EQ(r->HasAborted(), 0) << "type " << type << " limits " << limits.first;
            const std::vector<int> codes = Codes(r.get());
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 30000), 0) << "type " << type;
            ASSERT_GE(r->GetOutputsNumber(), 1) << "type " << type;
            EXPECT_EQ(std::u16string(r->GetOutputs()[0].substanceName), u"Cd") << "type " << type;
        }
    }
}

TEST_F(DoEvalPeaksTest, ManualBaseEndingBeforeItsStartDropsOnlyItsOwnPeak) {
    const Curve curve = Make(0.0, 0.6, 301, 1.0, 2.0, {{5.0, 0.2, 0.02}, {4.0, 0.4, 0.02}});
    SubstanceInput cd{u"Cd", 0.2, 0.03, 0.01, 0.5, 0.1};
    SubstanceInput pb{u"Pb", 0.4, 0.03, 0.01, 0.5, 0.1};
    pb.baseLineType = 2;
    pb.manualStart = 0.45;
    pb.manualEnd = 0.35;
    pb.startSet = pb.endSet = 1;
    EvalResultPtr r = Evaluate(curve, {cd, pb});
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(Codes(r.get()), (std::vector<int>{10013, 10005}));
    ASSERT_EQ(r->GetOutputsNumber(), 1);
    EXPECT_EQ(std::u16string(r->GetOutputs()[0].substanceName), u"Cd");
    EXPECT_NEAR(r->GetOutputs()[0].peakVoltage, 0.2, 0.002);

    // The same limits the right way round measure Pb on its straight base.
    std::swap(pb.manualStart, pb.manualEnd);
    EvalResultPtr ok = Evaluate(curve, {cd, pb});
    EXPECT_EQ(Codes(ok.get()), std::vector<int>{});
    ASSERT_EQ(ok->GetOutputsNumber(), 2);
    EXPECT_EQ(ok->GetResults()[1].baseLineType, 2);
    EXPECT_NEAR(ok->GetOutputs()[1].baseStartVoltage, 0.35, 1e-12);
    EXPECT_NEAR(ok->GetOutputs()[1].baseEndVoltage, 0.45, 1e-12);
}
