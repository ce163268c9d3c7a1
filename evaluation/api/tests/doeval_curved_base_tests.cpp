// DoEval end to end with the curved base lines (types 3 to 6): a Gaussian on
// a convex exponential background. The base under the peak must follow the
// background, and the reported height and area must be those of the data
// above the base line the result returns.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ResultReaders.h"
#include "SyntheticCurves.h"
#include "evaluation/api/TrelEvaluation.h"
#include "evaluation/peaks/CurvedBase.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kStart = 0.0, kEnd = 0.6;
const int kPoints = 301;
const double kStep = (kEnd - kStart) / (kPoints - 1);
const double kHeight = 4.0, kCentre = 0.3, kSigma = 0.02;

using Fn = std::function<double(double)>;

// A valley of two exponentials, lowest under the peak.
const Fn kValley = [](double x) { return 0.5 + 0.5 * (std::exp((x - 0.3) / 0.08) + std::exp(-(x - 0.3) / 0.08)); };
const Fn kValleySlope = [](double x) {
    return 0.5 / 0.08 * (std::exp((x - 0.3) / 0.08) - std::exp(-(x - 0.3) / 0.08));
};
// Falling or rising throughout.
const Fn kFalling = [](double x) { return 1 + 3 * std::exp(-x / 0.15); };
const Fn kFallingSlope = [](double x) { return -20 * std::exp(-x / 0.15); };
const Fn kRising = [](double x) { return 1 + 0.2 * std::exp(x / 0.15); };
const Fn kRisingSlope = [](double x) { return 0.2 / 0.15 * std::exp(x / 0.15); };

std::vector<double> Samples(const Fn& background) {
    std::vector<double> y;
    for (int i = 0; i < kPoints; ++i) {
        const double x = kStart + i * kStep;
        const double z = (x - kCentre) / kSigma;
        y.push_back(background(x) + kHeight * std::exp(-0.5 * z * z));
    }
    return y;
}

// Linear interpolation of the base line's points at x (index units).
double OnBase(const TBaseLine& b, double x) {
    int k = 1;
    while (k < b.functionPointCount - 1 && b.functionPoints[k].x < x) ++k;
    const TPoint& p = b.functionPoints[k - 1];
    const TPoint& q = b.functionPoints[k];
    return p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x);
}

std::vector<int> Codes(DoEvalResult* r) { return MessageCodesOf(r); }

class DoEvalCurvedBaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LoadParameterCatalogue({10000, 10002, 10003, 10005, 10006, 10007, 10008, 20008, 20009, 30000}));
    }
};

}  // namespace

TEST_F(DoEvalCurvedBaseTest, BaseFollowsTheBackgroundAndValuesUseTheReturnedBase) {
    struct Case {
        const char* what;
        const Fn* background;
        const Fn* slope;   // of the background, per x unit
        int type;
        int storedType;    // 1: fell back to the tangent
        int points;
        std::vector<int> codes;
        double areaShare;  // |area - true area| / true area
    } cases[] = {
        {"exponential, falling", &kFalling, &kFallingSlope, 3, 3, 56, {}, 0.01},
        {"exponential manual, falling", &kFalling, &kFallingSlope, 4, 4, 56, {}, 0.01},
        {"exponential, rising", &kRising, &kRisingSlope, 3, 3, 56, {}, 0.01},
        {"exponential manual, rising", &kRising, &kRisingSlope, 4, 4, 56, {}, 0.015},
        {"polynomial, valley", &kValley, &kValleySlope, 5, 5, 26, {}, 0.04},
        {"polynomial manual, valley", &kValley, &kValleySlope, 6, 6, 26, {}, 0.04},
        {"polynomial manual, falling", &kFalling, &kFallingSlope, 6, 6, 26, {}, 0.015},
        // A polynomial base needs a valley, an exponential one a monotone
        // background: otherwise the tangent base stands in.
        {"polynomial, falling", &kFalling, &kFallingSlope, 5, 1, 2, {20009, 10008}, 0.04},
        {"exponential, valley", &kValley, &kValleySlope, 3, 1, 2, {10008}, 0.2},
    };
    const double trueArea = kHeight * kSigma * std::sqrt(2 * kPi);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> y = Samples(*c.background);
        synthetic::Substance s{u"Cd", kCentre, 0.03, 0.01, 0.5, 0.1};
        s.baseLineType = c.type;
        s.manualStart = kCentre - 4 * kSigma;
        s.manualEnd = kCentre + 4 * kSigma;
        s.startSet = s.endSet = 1;
        std::vector<char16_t*> fused;
        TSubstance sub = synthetic::BorrowSubstance(s, fused);
        EvalResultPtr r(DoEval(1, y.data(), kPoints, kStart, kEnd, &sub, 1, nullptr, 0, 0, 0, 0));
        ASSERT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(Codes(r.get()), c.codes);
        ASSERT_EQ(r->GetResultsNumber(), 1);
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        const TResult& p = r->GetResults()[0];
        const TOutput& o = r->GetOutputs()[0];
        const TBaseLine& b = p.baseLine;
        EXPECT_EQ(p.baseLineType, c.storedType);
        EXPECT_EQ(b.functionPointCount, c.points);
        for (int k = 1; k < b.functionPointCount; ++k) ASSERT_LT(b.functionPoints[k - 1].x, b.functionPoints[k].x);
        EXPECT_EQ(b.startX, b.functionPoints[0].x);
        EXPECT_EQ(b.endX, b.functionPoints[b.functionPointCount - 1].x);

        // Under the peak the base lies on the background.
        const double centre = (kCentre - kStart) / kStep + 1;
        const double truth = (*c.background)(kCentre);
        if (c.storedType != 1) {
            // The construction itself, applied to the background alone from
            // the same ends with its exact slopes, misses the background by
            // some amount: the returned base may miss it by little more.
            auto X = [](double index) { return kStart + (index - 1) * kStep; };
            TMessageList messages;
            TDebugList debug;
            FlatPointList* ideal = nullptr;
            CurvedBase1(messages, ideal, c.type <= 4 ? 3 : 5, 0, debug, b.startX, b.endX, (*c.background)(X(b.startX)),
                        (*c.background)(X(b.endX)), (*c.slope)(X(b.startX)) * kStep, (*c.slope)(X(b.endX)) * kStep);
            ASSERT_NE(ideal, nullptr);
            const double allowed = std::fabs(PolylineValueAt(ideal, centre) - truth);
            delete ideal;
            EXPECT_NEAR(OnBase(b, centre), truth, allowed + 0.005 * kHeight) << allowed;
        } else {
            EXPECT_NEAR(OnBase(b, centre), truth, 0.1 * kHeight);
        }
        EXPECT_NEAR(o.peakVoltage, kCentre, kStep);

        // Height and area are those of the smoothed data above this base.
        EXPECT_NEAR(p.peakHeight, p.maxPeakY - OnBase(b, p.maxPeakX), 1e-12);
        EXPECT_DOUBLE_EQ(o.peakHeight, p.peakHeight);
        const std::vector<double> d = SmoothedOf(r.get());
        ASSERT_EQ(static_cast<int>(d.size()), kPoints);
        auto data = [&](double x) {
            const int f = static_cast<int>(std::floor(x));
            return f >= kPoints ? d[kPoints - 1] : d[f - 1] + (x - f) * (d[f] - d[f - 1]);
        };
        std::vector<double> xs{b.startX};
        for (int k = static_cast<int>(std::ceil(b.startX)); k <= static_cast<int>(std::floor(b.endX)); ++k)
            if (k > b.startX && k < b.endX) xs.push_back(k);
        xs.push_back(b.endX);
        double area = 0;
        for (std::size_t k = 1; k < xs.size(); ++k) {
            const double u = std::max(0.0, data(xs[k - 1]) - OnBase(b, xs[k - 1]));
            const double v = std::max(0.0, data(xs[k]) - OnBase(b, xs[k]));
            area += 0.5 * (u + v) * (xs[k] - xs[k - 1]);
        }
        EXPECT_NEAR(p.peakArea, area, 1e-3 * area);
        EXPECT_NEAR(o.peakArea, p.peakArea * kStep, 1e-12);
        EXPECT_NEAR(o.peakArea, trueArea, c.areaShare * trueArea);
    }
}

TEST_F(DoEvalCurvedBaseTest, FusedPeaksOnOneCurveEachKeepAscendingPoints) {
    // Two overlapping peaks on the falling exponential share one curved
    // base; each result holds only its own stretch of it.
    std::vector<double> y;
    for (int i = 0; i < kPoints; ++i) {
        const double x = kStart + i * kStep;
        const double z1 = (x - 0.27) / 0.02;
        const double z2 = (x - 0.33) / 0.02;
        y.push_back(kFalling(x) + 4.0 * std::exp(-0.5 * z1 * z1) + 3.0 * std::exp(-0.5 * z2 * z2));
    }
    synthetic::Substance pb{u"Pb", 0.27, 0.03, 0.01, 0.5, 0.1};
    synthetic::Substance cu{u"Cu", 0.33, 0.03, 0.01, 0.5, 0.1};
    pb.baseLineType = cu.baseLineType = 3;
    pb.fusedIons = {u"Cu"};
    std::vector<char16_t*> f1, f2;
    TSubstance subs[2] = {synthetic::BorrowSubstance(pb, f1), synthetic::BorrowSubstance(cu, f2)};
    EvalResultPtr r(DoEval(1, y.data(), kPoints, kStart, kEnd, subs, 2, nullptr, 0, 0, 0, 0));
    ASSERT_EQ(r->HasAborted(), 0);
    // The peak checks call base lines of fused neighbours that differ in
    // their point counts "not entirely distinct": a warning only.
    EXPECT_EQ(Codes(r.get()), std::vector<int>{10007});
    ASSERT_EQ(r->GetResultsNumber(), 2);
    const TResult& a = r->GetResults()[0];
    const TResult& b = r->GetResults()[1];
    EXPECT_EQ(a.limitModeRear, -2);
    for (const TResult* p : {&a, &b}) {
        EXPECT_EQ(p->baseLineType, 3);
        const TBaseLine& base = p->baseLine;
        ASSERT_GE(base.functionPointCount, 3);
        EXPECT_EQ(base.functionPoints[0].x, base.startX);
        EXPECT_EQ(base.functionPoints[base.functionPointCount - 1].x, base.endX);
        for (int k = 1; k < base.functionPointCount; ++k) EXPECT_LT(base.functionPoints[k - 1].x, base.functionPoints[k].x);
    }
    // One curve: the first ends where the second starts, at the same height.
    EXPECT_EQ(a.baseLine.endX, b.baseLine.startX);
    EXPECT_DOUBLE_EQ(a.baseLine.functionPoints[a.baseLine.functionPointCount - 1].y, b.baseLine.functionPoints[0].y);
    EXPECT_EQ(a.baseLine.functionPointCount + b.baseLine.functionPointCount, 56 + 2);
    // Both areas together hold both peaks.
    const double total = (4.0 + 3.0) * 0.02 * std::sqrt(2 * kPi);
    EXPECT_NEAR(r->GetOutputs()[0].peakArea + r->GetOutputs()[1].peakArea, total, 0.02 * total);
}
