// The point weights and the weighted least-squares fit of the six fitted
// calibration models, checked against R's lm(); the scale of x, the errors
// and the edge cases of the fit; the slope and export form of the models.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "containers/ValueText.h"
#include "fit_test_support.h"

namespace {

using namespace fit_test;

struct FitReference {
    const char* set;
    int model;
    bool weighted;
    std::vector<double> x, y, fit;
    double varc;
    std::vector<double> cov;  // row-major k x k
    double r2;                // unweighted, centred
    double rSquaredOfR;       // R's own: weighted, uncentred through the origin
};

const std::vector<FitReference> kFitReferences = {
#include "data/fit_reference.inc"
};

void PrintTo(const FitReference& r, std::ostream* os) {
    *os << r.set << " model " << r.model << (r.weighted ? " weighted" : " unweighted");
}

// The outputs of one getfit call.
struct Fitted {
    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    DefinedDouble r2{0, 0.0};
};

Fitted Fit(BodyCall& call, const Array& x, const Array& y, int model, bool weighted, int flags = 0) {
    Fitted f;
    const std::unique_ptr<Array> w = GetWeights(y, weighted);
    getfit(x, y, *w, model, flags, call.table, f.fit, f.varc, f.cov, f.r2, call.messages, call.debug);
    return f;
}

class FitAgainstR : public ::testing::TestWithParam<FitReference> {};

TEST_P(FitAgainstR, ParametersVarianceCovarianceAndR2) {
    const FitReference& ref = GetParam();
    BodyCall call;
    const Fitted f = Fit(call, Array(ref.x), Array(ref.y), ref.model, ref.weighted);
    const int k = ModelParameterCount(ref.model);

    ASSERT_EQ(f.fit.Count(), k);
    for (int j = 1; j <= k; ++j) EXPECT_TRUE(Close(f.fit[j], ref.fit[j - 1], 1e-11, 1e-12)) << "p" << j;

    EXPECT_TRUE(Close(f.varc, ref.varc, 1e-10, 1e-15));

    // (X'WX)^-1 without the factor varc; its entries span many orders, so
    // each is held to the size of the largest.
    ASSERT_NE(f.cov, nullptr);
    ASSERT_EQ(f.cov->Rows(), k);
    ASSERT_EQ(f.cov->Columns(), k);
    double largest = 0;
    for (double c : ref.cov) largest = std::max(largest, std::fabs(c));
    for (int i = 1; i <= k; ++i)
        for (int j = 1; j <= k; ++j)
            EXPECT_TRUE(Close((*f.cov)[i][j], ref.cov[(i - 1) * k + (j - 1)], 1e-10, largest * 1e-3))
                << "cov(" << i << ", " << j << ")";

    ASSERT_EQ(f.r2.defined, 1);
    EXPECT_TRUE(Close(f.r2.value, ref.r2, 1e-12, 1));
    // R's r.squared is weighted, and uncentred without an intercept; ours is
    // neither, so the two agree exactly for the unweighted fits with an
    // intercept and visibly differ otherwise.
    const bool intercept = ref.model % 2 == 0;
    if (intercept && !ref.weighted) {
        EXPECT_TRUE(Close(f.r2.value, ref.rSquaredOfR, 1e-12, 1));
    } else {
        EXPECT_GT(std::fabs(f.r2.value - ref.rSquaredOfR), 1e-5);
    }
    EXPECT_TRUE(call.Messages().empty());
}

std::string FitName(const ::testing::TestParamInfo<FitReference>& info) {
    return std::string(info.param.set) + "_model" + std::to_string(info.param.model) +
           (info.param.weighted ? "_weighted" : "_unweighted");
}

INSTANTIATE_TEST_SUITE_P(SevenModels, FitAgainstR, ::testing::ValuesIn(kFitReferences), FitName);

// ---------------------------------------------------------------------------

TEST(RelativeWeight, InverseSquareWithAFloorAtFifteenDigits) {
    const double floor = 15 * (1 / 1e9);
    struct Case {
        bool weighted;
        double y;
        double weight;
    } cases[] = {
        {false, 0.0, 1},           {false, 1e-9, 1},          {false, -250.0, 1},
        {true, 2.0, 0.25},         {true, -4.0, 1.0 / 16},    {true, 1e-9, 1 / (floor * floor)},
        {true, 0.0, 1 / (floor * floor)}, {true, -1.4e-8, 1 / (floor * floor)},
        {true, 1.6e-8, 1 / (1.6e-8 * 1.6e-8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(RelativeWeight(c.weighted, c.y), c.weight);
    }
    // A signal 1e-9 is weighted as 1.5e-8, not with 1e18.
    EXPECT_LT(RelativeWeight(true, 1e-9), 5e15);
}

TEST(GetWeights, OnePerSignalAndANullArrayIsTheContainersText) {
    const std::unique_ptr<Array> w = GetWeights(Array{2.0, -0.5, 1e-20}, true);
    EXPECT_EQ(Values(*w), (std::vector<double>{0.25, 4.0, RelativeWeight(true, 0.0)}));
    EXPECT_EQ(ThrownText([] { GetWeights(static_cast<const Array*>(nullptr), true); }),
              "COneBasedArray::Count() invalid pointer");
}

// The fit works on x / ((min x + max x) / 2); parameters and covariance come
// back in the caller's units, so scaling x by 1000 scales p_j by 1000^-e_j
// and cov_ij by 1000^-(e_i + e_j), e_j the power of x in basis j.
TEST(GetFit, DoesNotDependOnTheUnitOfX) {
    const Array x{0.5, 1, 1, 2, 3, 4, 5, 6};
    const Array y{1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70};
    Array x1000(x);
    x1000.MultiplyValue(1000);
    const std::vector<std::vector<int>> powers = {{1}, {0, 1}, {1, 2}, {0, 1, 2}, {1, 4}, {0, 1, 4}};
    for (int model = 1; model <= 6; ++model) {
        for (bool weighted : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "model " << model << (weighted ? " weighted" : ""));
            BodyCall call;
            const Fitted a = Fit(call, x, y, model, weighted);
            const Fitted b = Fit(call, x1000, y, model, weighted);
            const std::vector<int>& e = powers[model - 1];
            for (std::size_t j = 0; j < e.size(); ++j)
                EXPECT_TRUE(Close(b.fit[j + 1] * std::pow(1000.0, e[j]), a.fit[j + 1], 1e-11, 1e-12));
            for (std::size_t i = 0; i < e.size(); ++i)
                for (std::size_t j = 0; j < e.size(); ++j)
                    EXPECT_TRUE(Close((*b.cov)[i + 1][j + 1] * std::pow(1000.0, e[i] + e[j]),
                                      (*a.cov)[i + 1][j + 1], 1e-10, 1e-12));
            EXPECT_TRUE(Close(b.varc, a.varc, 1e-10));
            EXPECT_TRUE(Close(b.r2.value, a.r2.value, 1e-12));
        }
    }
}

// Extremes of opposite sign and equal size give a scale of 0; the fit then
// works on x itself instead of dividing by zero.
TEST(GetFit, SymmetricXAroundZeroStillFits) {
    const Array x{-2, -1, 0, 1, 2};
    const Array y{-3.9, -2.1, 0.1, 1.9, 4.1};
    BodyCall call;
    const Fitted f = Fit(call, x, y, CalibrationModel::kLin, false);
    // Mean x is 0: intercept = mean y, slope = sum xy / sum x^2, and the
    // unscaled covariance is diag(1/n, 1/Sxx).
    EXPECT_TRUE(Close(f.fit[1], 0.02, 1e-12, 1));
    EXPECT_TRUE(Close(f.fit[2], 20.0 / 10, 1e-12));
    EXPECT_TRUE(Close((*f.cov)[1][1], 0.2, 1e-12));
    EXPECT_TRUE(Close((*f.cov)[2][2], 0.1, 1e-12));
    EXPECT_TRUE(Close((*f.cov)[1][2], 0.0, 1e-12, 1));
    EXPECT_TRUE(std::isfinite(f.varc));
    EXPECT_EQ(f.r2.defined, 1);

    // All x zero: the design has no rank, which the solver reports.
    BodyCall zero;
    EXPECT_EQ(ThrownNumber([&] { Fit(zero, Array{0, 0, 0}, Array{1, 2, 3}, CalibrationModel::kZeroLin, false); }),
              20004);
}

TEST(GetFit, ErrorsAreRecordedThenThrown) {
    struct Case {
        const char* name;
        Array x;
        int model;
        int number;
        std::vector<std::string> params;
    } cases[] = {
        {"two distinct x for three parameters", {1, 1, 2}, 4, 20000, {}},
        {"no points", {}, 1, 20000, {}},
        {"unknown code counts three parameters", {1, 2, 2}, 0, 20000, {}},
        {"linint is not fitted", {1, 2, 3}, 7, 20001, {"\"linint\""}},
        {"unknown code", {1, 2, 3}, 0, 20001, {""}},
        {"code above seven", {1, 2, 3}, 8, 20001, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        Array y(c.x);
        y.AddValue(1);
        EXPECT_EQ(ThrownNumber([&] { Fit(call, c.x, y, c.model, false); }), c.number);
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, c.number, c.params}}));
    }
}

TEST(GetFit, PointsOfDifferentCountsAreRefused) {
    BodyCall call;
    Fitted f;
    EXPECT_THROW(getfit(Array{1, 2, 3}, Array{1, 2}, Array{1, 1, 1}, 2, 0, call.table, f.fit, f.varc, f.cov, f.r2,
                        call.messages, call.debug),
                 std::invalid_argument);
    EXPECT_THROW(getfit(Array{1, 2, 3}, Array{1, 2, 3}, Array{1, 1}, 2, 0, call.table, f.fit, f.varc, f.cov, f.r2,
                        call.messages, call.debug),
                 std::invalid_argument);
}

TEST(GetFit, EdgeCases) {
    {
        SCOPED_TRACE("straight line through three exact points");
        BodyCall call;
        const Fitted f = Fit(call, Array{1, 2, 3}, Array{3, 5, 7}, CalibrationModel::kLin, false);
        EXPECT_TRUE(Close(f.fit[1], 1, 1e-14));
        EXPECT_TRUE(Close(f.fit[2], 2, 1e-14));
        EXPECT_TRUE(Close(f.r2.value, 1, 1e-14));
        EXPECT_LT(f.varc, 1e-28);
        EXPECT_NE(f.cov, nullptr);
    }
    {
        SCOPED_TRACE("through the origin: p1 = sum xy / sum x^2");
        BodyCall call;
        const Fitted f = Fit(call, Array{1, 2, 3}, Array{3, 5, 7}, CalibrationModel::kZeroLin, false);
        EXPECT_TRUE(Close(f.fit[1], 34.0 / 14, 1e-14));
    }
    {
        SCOPED_TRACE("two points, two parameters: no variance");
        BodyCall call;
        Fitted f;
        f.cov = std::make_unique<Matrix>();
        Matrix* before = f.cov.get();
        const std::unique_ptr<Array> w = GetWeights(Array{1, 4}, false);
        getfit(Array{1, 3}, Array{1, 4}, *w, 2, 0, call.table, f.fit, f.varc, f.cov, f.r2, call.messages,
               call.debug);
        EXPECT_EQ(f.varc, -1);
        EXPECT_EQ(f.cov.get(), before);  // untouched
        EXPECT_EQ(f.cov->Rows(), 0);
        EXPECT_EQ(f.r2.defined, 1);
        EXPECT_TRUE(Close(f.r2.value, 1, 1e-14));
    }
    {
        // A line through the origin still rises through equal signals (a
        // line with an intercept would be flat: see FlatCalibrations).
        SCOPED_TRACE("all y equal: R2 undefined, variance still computed");
        BodyCall call;
        const Fitted f = Fit(call, Array{1, 2, 3, 4}, Array{5, 5, 5, 5}, CalibrationModel::kZeroLin, false);
        EXPECT_EQ(f.r2.defined, 0);
        EXPECT_EQ(f.r2.value, 0);
        EXPECT_GE(f.varc, 0);
        EXPECT_NE(f.cov, nullptr);
    }
    {
        SCOPED_TRACE("x differing in the 16th digit: distinct for the fit, equal for R2");
        BodyCall call;
        const Fitted f = Fit(call, Array{1, 1.0000000000000002}, Array{2, 2.1}, CalibrationModel::kZeroLin, false);
        EXPECT_EQ(f.r2.defined, 0);
        EXPECT_GE(f.varc, 0);
        EXPECT_TRUE(call.Messages().empty());
    }
}

// Agreement at 15 digits relative to the larger magnitude: what AreEqual does
// for values of order 1, and the same for values of any size.
TEST(EqualAtTheirOwnScale, FifteenDigitsRelativeToTheLargerValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, b;
        bool equal;
    } cases[] = {
        {1, 1, true},
        {1, 1 + 2e-16, true},
        {1, 1 + 1e-13, false},
        {0.7, 0.7 * (1 + 3e-16), true},
        {1e-20, 1e-20 * (1 + 3e-16), true},
        {1e-20, 2e-20, false},  // AreEqual at 15 digits: both "zero"
        {1e-20, 1.00000000001e-20, false},
        {1e300, 1e300 * (1 + 3e-16), true},
        {-5e-310, -5e-310, true},  // subnormal
        {4e-310, 5e-310, false},
        {0, 0, true},
        {0, 1e-300, false},
        {1, -1, false},
        {1e-15, -1e-15, false},
        {1e15, 1e15 + 0.5, true},
        {inf, inf, true},
        {inf, -inf, false},
        {inf, 1e308, false},
        {kNaN, kNaN, false},
        {kNaN, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(EqualAtTheirOwnScale(c.a, c.b), c.equal);
        EXPECT_EQ(EqualAtTheirOwnScale(c.b, c.a), c.equal);
    }
}

// A fit whose fitted signal does not change across the calibration's own x
// (and from 0 at x = 0 for the models through the origin) has no
// sensitivity: 20002 with the model's name, recorded and thrown. The same
// data in any unit of x or of the signals gives the same answer; a signal
// change in the 12th digit is a sensitivity.
TEST(GetFit, AFlatCalibrationIsRefusedInEveryUnit) {
    struct Case {
        const char* what;
        Array x, y;
        int model;
        const char* refused;  // the model's name, or null
    } cases[] = {
        {"equal signals, straight line", {1, 2, 3}, {4, 4, 4}, CalibrationModel::kLin, "\"lin\""},
        {"signals equal at 15 digits", {1, 2, 3}, {4, 4 * (1 + 4e-16), 4}, CalibrationModel::kLin, "\"lin\""},
        {"equal signals, quadratic", {1, 2, 3}, {4, 4, 4}, CalibrationModel::kQuadr, "\"quadr\""},
        {"equal signals, fourth power", {1, 2, 3, 5}, {4, 4, 4, 4}, CalibrationModel::kNlin, "\"nlin\""},
        {"zero signals through the origin", {1, 2, 3}, {0, 0, 0}, CalibrationModel::kZeroLin, "\"0lin\""},
        {"zero signals, quadratic", {1, 2, 3}, {0, 0, 0}, CalibrationModel::kZeroQuadr, "\"0quadr\""},
        {"zero signals, fourth power", {1, 2, 3}, {0, 0, 0}, CalibrationModel::kZeroNlin, "\"0nlin\""},
        {"signals changing in the 12th digit", {1, 2, 3}, {4, 4 * (1 + 1e-12), 4 * (1 + 2e-12)},
         CalibrationModel::kLin, nullptr},
        {"equal signals through the origin", {1, 2, 3}, {4, 4, 4}, CalibrationModel::kZeroLin, nullptr},
        {"equal signals, quadratic through the origin", {1, 2, 3}, {4, 4, 4}, CalibrationModel::kZeroQuadr, nullptr},
        {"equal signals, fourth power through the origin", {1, 2, 3}, {4, 4, 4}, CalibrationModel::kZeroNlin,
         nullptr},
        {"a parabola equal at both ends", {1, 2, 3}, {4, 5, 4}, CalibrationModel::kQuadr, nullptr},
    };
    for (const Case& c : cases) {
        for (double xUnit : {1e-9, 1e-3, 1.0, 1e3, 1e9}) {
            for (double signalUnit : {1e-6, 1.0, 1e6}) {
                for (bool weighted : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << c.what << ", x x " << xUnit << ", signals x " << signalUnit
                                                      << (weighted ? ", weighted" : ""));
                    Array x(c.x);
                    x.MultiplyValue(xUnit);
                    Array y(c.y);
                    y.MultiplyValue(signalUnit);
                    BodyCall call;
                    Fitted f;
                    const int thrown = ThrownNumber([&] { f = Fit(call, x, y, c.model, weighted); });
                    if (c.refused != nullptr) {
                        EXPECT_EQ(thrown, 20002);
                        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20002, {c.refused}}}));
                    } else {
                        EXPECT_EQ(thrown, -1);
                        EXPECT_TRUE(call.Messages().empty());
                        EXPECT_EQ(f.fit.Count(), ModelParameterCount(c.model));
                    }
                }
            }
        }
    }
}

// The slope counts as zero where it is divided by only when it is zero in
// every unit: exactly 0, or the two terms of a curved model cancelling at 15
// digits. Their size says nothing.
TEST(ModelFunctions, ASlopeCountsAsZeroOnlyWhenZeroInEveryUnit) {
    struct Case {
        int model;
        Array fit;
        double x;
        bool zero;
    } cases[] = {
        {CalibrationModel::kZeroLin, {0.0}, 3, true},
        {CalibrationModel::kLin, {5, 0.0}, 3, true},
        {CalibrationModel::kLin, {5, -0.0}, 3, true},
        {CalibrationModel::kLin, {5, 1e-300}, 3, false},
        {CalibrationModel::kZeroLin, {-9.9e-15}, 3, false},
        {CalibrationModel::kZeroQuadr, {2, -1}, 1, true},
        {CalibrationModel::kZeroQuadr, {2, -1}, 1 + 1e-16, true},
        {CalibrationModel::kZeroQuadr, {2, -1}, 1 + 1e-13, false},
        {CalibrationModel::kZeroQuadr, {2e-20, -1e-20}, 1, true},
        {CalibrationModel::kZeroQuadr, {2e-20, 1e-20}, 1, false},
        {CalibrationModel::kQuadr, {7, 2, -1}, 1, true},
        {CalibrationModel::kQuadr, {7, 0.0, 1}, 0, true},   // both terms 0
        {CalibrationModel::kQuadr, {7, 0.0, 1}, 1e-20, false},  // 2e-20: a slope
        {CalibrationModel::kZeroNlin, {4, -1}, 1, true},
        {CalibrationModel::kNlin, {7, 4e9, -1e36}, 1e-9, true},
        {CalibrationModel::kNlin, {7, 4e9, -1e36}, 0.5e-9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " at " << c.x);
        EXPECT_EQ(SlopeCountsAsZero(c.model, c.fit, c.x), c.zero);
    }
}

// Signals near the ends of the double range: the sums of squares of R2 would
// overflow (Inf / Inf) or underflow (0 / 0), yet R2 does not depend on the
// unit of y.
TEST(GetFit, R2OfSignalsNearTheEndsOfTheRange) {
    const Array x{1, 2, 3, 4, 5};
    const Array y{1.1, 1.9, 3.2, 3.9, 5.1};
    BodyCall plain;
    const Fitted reference = Fit(plain, x, y, CalibrationModel::kLin, false);
    ASSERT_EQ(reference.r2.defined, 1);
    for (double unit : {1e300, 1e-300}) {
        SCOPED_TRACE(::testing::Message() << "unit " << unit);
        Array scaled(y);
        scaled.MultiplyValue(unit);
        BodyCall call;
        const Fitted f = Fit(call, x, scaled, CalibrationModel::kLin, false);
        EXPECT_EQ(f.r2.defined, 1);
        EXPECT_TRUE(Close(f.r2.value, reference.r2.value, 1e-12));
        EXPECT_TRUE(Close(f.fit[2], reference.fit[2] * unit, 1e-12));
    }
}

// Residuals of 1e300 square beyond the double range: no residual variance
// can be given, which is reported as none available (not as Inf).
TEST(GetFit, ResidualVarianceBeyondTheRangeIsNotAvailable) {
    BodyCall call;
    Array y{1.1, 1.9, 3.2, 3.9, 5.1};
    y.MultiplyValue(1e300);
    const Fitted f = Fit(call, Array{1, 2, 3, 4, 5}, y, CalibrationModel::kLin, false, 1 << 15);
    EXPECT_EQ(f.varc, -1);
    EXPECT_EQ(f.cov, nullptr);
    EXPECT_EQ(f.r2.defined, 1);
    const std::vector<std::string> lines = call.DebugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "No variance available");
}

// x of 1e-80 makes 1/s^4 infinite (s^4 is below the smallest normal double):
// the x^4 parameter is beyond the double range and no fit can be reported.
TEST(GetFit, ParametersBeyondTheRangeAreAFailedSolve) {
    BodyCall call;
    EXPECT_EQ(ThrownNumber([&] {
                  Fit(call, Array{0, 1e-80, 2e-80, 3e-80}, Array{0.1, 1.0, 2.1, 2.9}, CalibrationModel::kZeroNlin,
                      false);
              }),
              20004);
}

// x of 1e-100 with the 0quadr model: the parameters are finite (p2 near
// 1e200), but cov_22 = M_22 / s^4 is not; then no variance is available.
TEST(GetFit, CovarianceBeyondTheRangeLeavesNoVariance) {
    BodyCall call;
    const Fitted f = Fit(call, Array{1e-100, 2e-100, 3e-100, 4e-100, 5e-100}, Array{1.2, 3.9, 9.1, 16.2, 24.8},
                         CalibrationModel::kZeroQuadr, false);
    ASSERT_EQ(f.fit.Count(), 2);
    EXPECT_TRUE(std::isfinite(f.fit[1]));
    EXPECT_TRUE(std::isfinite(f.fit[2]));
    EXPECT_EQ(f.varc, -1);
    EXPECT_EQ(f.cov, nullptr);
}

// A weighted fit with one zero signal: its weight 1 / (1.5e-8)^2 dwarfs the
// others, X'WX is numerically singular, and its computed inverse had
// negative variances on the diagonal. That is a failed inverse.
TEST(GetFit, InverseWithoutPositiveVariancesIsAFailedSolve) {
    BodyCall call;
    EXPECT_EQ(ThrownNumber([&] {
                  Fit(call, Array{-3, -2, -1, 0, 1, 2, 3}, Array{-0.21, 2.48, 0, 5.64, 7.52, 9.56, 11.66},
                      CalibrationModel::kNlin, true);
              }),
              20004);
}

TEST(GetFit, DebugLinesOfItsBit) {
    const int bit = 1 << 15;
    {
        BodyCall call;
        const Fitted f = Fit(call, Array{1, 2, 4}, Array{3, 5, 9.5}, CalibrationModel::kLin, false, bit);
        const std::vector<std::string> lines = call.DebugLines();
        ASSERT_EQ(lines.size(), 2u);
        // sqrt(varc / sum w * n), three unit weights.
        EXPECT_EQ(lines[0], "calibMeanDev=" + Utf8(WideText(std::sqrt(f.varc / 3 * 3))));
        EXPECT_EQ(lines[1], "Fit parameters=" + Utf8(ArrayText(f.fit)) + "\r\nvarc, Covariance of parameters, R2={" +
                                Utf8(WideText(f.varc)) + ", " +
                                Utf8(MatrixText(f.cov.get())) + ", " + Utf8(DefinedDoubleText(f.r2)) + "}");
        EXPECT_EQ(lines[1].rfind("Fit parameters={", 0), 0u);
    }
    {
        BodyCall call;
        // Through the origin, equal signals are no flat calibration.
        const Fitted f = Fit(call, Array{1, 2}, Array{5, 5}, CalibrationModel::kZeroQuadr, false, bit);
        const std::vector<std::string> lines = call.DebugLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "No variance available");
        EXPECT_EQ(lines[1], "Fit parameters=" + Utf8(ArrayText(f.fit)) +
                                "\r\nvarc, Covariance of parameters, R2={-1.000000000000000, NULL, NA}");
    }
    {
        BodyCall call;
        Fit(call, Array{1, 2, 4}, Array{3, 5, 9.5}, CalibrationModel::kLin, false, bit >> 1);
        EXPECT_TRUE(call.DebugLines().empty());
    }
}

// ---------------------------------------------------------------------------

// The slope, the gradient and the export form agree with the model's own
// function y(x).
TEST(ModelFunctions, SlopeGradientAndFungAgreeWithTheModel) {
    const std::vector<Array> fits = {{2.5}, {0.3, 2.2}, {2.1, 0.05}, {0.3, 2.2, 0.05},
                                     {2.1, 0.002}, {0.3, 2.2, -0.001}};
    auto value = [](int model, const Array& p, double x) {
        switch (model) {
            case 1: return p[1] * x;
            case 2: return p[1] + p[2] * x;
            case 3: return ZeroQuadrValue(p, x);
            case 4: return QuadrValue(p, x);
            case 5: return ZeroNlinValue(p, x);
            default: return NlinValue(p, x);
        }
    };
    for (int model = 1; model <= 6; ++model) {
        SCOPED_TRACE(model);
        const Array& p = fits[model - 1];
        const Array fung = MakeFung(p, model);
        ASSERT_EQ(fung.Count(), 4);
        for (double x : {0.0, 0.7, 3.0, 5.5}) {
            const double viaFung = fung[1] + fung[2] * x + fung[3] * x * x + fung[4] * x * x * x * x;
            EXPECT_TRUE(Close(viaFung, value(model, p, x), 1e-14, 1));
            const double h = 1e-5;
            const double numeric = (value(model, p, x + h) - value(model, p, x - h)) / (2 * h);
            const double slope = GetSlope(model, p, x);
            EXPECT_TRUE(Close(slope, numeric, 1e-8, 1));
            // g_j y'(x) is the basis function b_j(x) = d y / d p_j.
            const std::unique_ptr<Array> g = GetXGradient(model, p, x);
            ASSERT_EQ(g->Count(), p.Count());
            for (int j = 1; j <= p.Count(); ++j) {
                Array bumped(p);
                bumped[j] += h;
                const double basis = (value(model, bumped, x) - value(model, p, x)) / h;
                EXPECT_TRUE(Close((*g)[j] * slope, basis, 1e-6, 1)) << "j " << j << " x " << x;
            }
        }
    }
    for (int model : {0, 7, 8}) {
        EXPECT_EQ(MakeFung(Array{1, 2, 3}, model).Count(), 0);
        EXPECT_EQ(GetXGradient(model, Array{1, 2, 3}, 1.0)->Count(), 0);
    }
    EXPECT_EQ(Values(MakeFung(Array{1.5, 2.5, 3.5}, 6)), (std::vector<double>{1.5, 2.5, 0, 3.5}));
    EXPECT_EQ(Values(MakeFung(Array{1.5, 2.5}, 5)), (std::vector<double>{0, 1.5, 0, 2.5}));
}

}  // namespace
