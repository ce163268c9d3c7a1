// The sample step: the concentration at the mean sample signal, its two
// variance terms against R's delta method and the textbook formula, the
// Welch-Satterthwaite degrees of freedom and the half-widths at 68 % and
// 95 %, the four variance cases and the stored calibrations that would give
// no meaningful degrees of freedom.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calibration/ModelFit.h"
#include "calibration/SampleStep.h"
#include "calibration/TrelCalibration.h"
#include "fit_test_support.h"

namespace {

using namespace fit_test;

// One row of expected results. varianceCase is used directly as an index into the warning and code
// tables of the parameterised test, so it must stay within 0 to 3. textbookStdc is NaN in rows the
// straight-line formula does not cover, and std68 and std95 are half-widths for the same data at
// the two confidence levels.
struct SampleReference {
    const char* name;
    int model;
    bool weighted;
    std::vector<double> xcal, ycal, ym;
    int varianceCase;
    double res, stdm, stdc, textbookStdc, nu, std68, std95;
};

const std::vector<SampleReference> kSamples = {
#include "data/sample_reference.inc"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SampleReference; without it a failing case would be printed as raw bytes.
void PrintTo(const SampleReference& r, std::ostream* os) { *os << r.name; }

// One sample step after a fresh calibration, or from a stored one.
struct Step {
    double x = 0;
    // The odd starting values of stdm, stdc, t and warning are ones no test expects, so a check
    // for 0, for undefined or for an empty text passes only if the sample step really wrote that
    // output.
    double stdm = -7;
    double stdc = -7;
    DefinedDouble t{-1, -1.0};
    WideText warning{u"text before"};
    DefinedDouble Std() const { return ConfidenceHalfWidth(t, stdm, stdc); }
};

// Passes a negative varc and a null cov for a stored calibration without variance. If the sample
// step throws, the Step is lost and only the messages recorded in call remain to be checked.
Step RunStored(BodyCall& call, int ncal, const Array& ym, const Array& fit, double varc, const Matrix* cov,
               int model, int flags = 0) {
    Step s;
    CalCrvSmpl(ncal, ym, call.table, fit, varc, cov, model, -1, flags, s.x, s.stdm, s.stdc, s.t, s.warning,
               call.messages, call.debug);
    return s;
}

// Fits first and then feeds the fitted coefficients, variance and covariance into the sample step.
// Both share one BodyCall, so a message raised by the calibration also shows up in the test's
// message checks. cov owns the matrix and outlives the call that borrows its raw pointer.
Step RunCalibrated(BodyCall& call, const SampleReference& ref) {
    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    DefinedDouble r2{0, 0.0};
    CalCrvCal(Array(ref.xcal), Array(ref.ycal), ref.model, ref.weighted, 0, call.table, fit, varc, cov, r2,
              call.messages, call.debug);
    return RunStored(call, static_cast<int>(ref.xcal.size()), Array(ref.ym), fit, varc, cov.get(), ref.model);
}

// The confidence level is process-wide; every test here leaves it at 68.
class SampleStep : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetConvidenceLevel(68)); }
    // Runs even when a failed ASSERT leaves the test body early, so a test stopped at 95 does not
    // pass that level on to the next one.
    void TearDown() override { SetConvidenceLevel(68); }
};

class SampleAgainstR : public SampleStep, public ::testing::WithParamInterface<SampleReference> {};

TEST_P(SampleAgainstR, ConcentrationVariancesAndHalfWidths) {
    const SampleReference& ref = GetParam();
    const char* const warnings[] = {"", "", "Sample variance guessed from calibration. ",
                                    "No calibration variance available. "};
    const int codes[] = {0, 0, 10000, 10001};
    for (int level : {68, 95}) {
        SCOPED_TRACE(level);
        // The level must be set before the step runs, because the quantile is computed inside it;
        // the expected quantile further down is taken at the same level.
        ASSERT_TRUE(SetConvidenceLevel(level));
        BodyCall call;
        const Step s = RunCalibrated(call, ref);
        EXPECT_TRUE(Close(s.x, ref.res, 3e-8));
        EXPECT_TRUE(Close(s.stdm, ref.stdm, 1e-7));
        EXPECT_TRUE(Close(s.stdc, ref.stdc, 1e-7, 1e-300));
        ASSERT_EQ(s.t.defined, 1);
        EXPECT_TRUE(Close(s.t.value, GetTQuantile(ref.nu, call.table), 1e-8));
        const DefinedDouble Std = s.Std();
        ASSERT_EQ(Std.defined, 1);
        EXPECT_TRUE(Close(Std.value, level == 68 ? ref.std68 : ref.std95, 1e-7));
        EXPECT_EQ(Utf8(s.warning), warnings[ref.varianceCase]);
        if (ref.varianceCase == 1) {
            EXPECT_TRUE(call.Messages().empty());
        } else {
            // A recorded message starts with 0 when the step still returns a result, as here, and
            // with 1 in the tests where it throws.
            EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, codes[ref.varianceCase], {}}}));
        }
        // With the sample variance guessed from the calibration, both terms come out as the same
        // number, hence the exact comparison.
        if (ref.varianceCase == 2) {
            EXPECT_EQ(s.stdm, s.stdc);
        }
        if (ref.varianceCase == 3) {
            EXPECT_EQ(s.stdc, 0);
        }
    }
}

// The row name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SampleAgainstR, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<SampleReference>& info) { return info.param.name; });

// The unweighted straight line: the calibration term is the textbook
// (s^2/b^2) (1/n + (ym - ybar)^2 / (b^2 Sxx)).
TEST_F(SampleStep, StraightLineCalibrationTermIsTheTextbookFormula) {
    int checked = 0;
    for (const SampleReference& ref : kSamples) {
        if (std::isnan(ref.textbookStdc)) continue;
        SCOPED_TRACE(ref.name);
        BodyCall call;
        EXPECT_TRUE(Close(RunCalibrated(call, ref).stdc, ref.textbookStdc, 1e-9));
        ++checked;
    }
    // Guards against an empty pass: if the reference rows lost their textbook values, the loop
    // would skip them all and check nothing.
    EXPECT_GE(checked, 2);
}

TEST_F(SampleStep, NoVarianceLeavesTheQuantileUndefined) {
    BodyCall call;
    // A single signal has no spread of its own and varc is -1, so neither source gives a variance.
    // The concentration is still found: the coefficients are intercept 0 and slope 2, so (4 - 0) /
    // 2 = 2.
    const Step s = RunStored(call, 2, Array{4.0}, Array{0, 2}, -1, nullptr, CalibrationModel::kLin);
    EXPECT_EQ(s.x, 2);
    EXPECT_EQ(s.stdm, 0);
    EXPECT_EQ(s.stdc, 0);
    EXPECT_EQ(s.t.defined, 0);
    EXPECT_EQ(s.t.value, 0);
    EXPECT_EQ(s.Std().defined, 0);
    EXPECT_EQ(Utf8(s.warning), "No variance available. ");
    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10002, {}}}));
}

// Inverting at the signal 0 would report a concentration nobody measured.
// No number of the tables says so: the refusal is a standard exception with
// its reason (30000 at the export), nothing recorded here.
TEST_F(SampleStep, NoSampleSignalIsRefused) {
    BodyCall call;
    EXPECT_EQ(ThrownText([&] { RunStored(call, 2, Array{}, Array{-1, 2}, -1, nullptr, CalibrationModel::kLin); }),
              "std::exception: The sample step has no sample signal to invert.");
    EXPECT_TRUE(call.Messages().empty());
}

TEST_F(SampleStep, ANegativeConcentrationAtFifteenDigitsIsWarned) {
    struct Case {
        double signal;
        // The limit lies between the two tiny values: -1e-15 still counts as zero, -2e-14 does
        // not. The concentration itself is returned unrounded in either case.
        bool warned;
    } cases[] = {{-1e-15, false}, {0.0, false}, {-1e-3, true}, {-2e-14, true}};
    const Matrix cov{Array{1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        BodyCall call;
        // Slope 1 makes the concentration equal the signal. Two equal replicates give the sample
        // its own variance of 0, and 4 points less 1 coefficient leave 3 degrees of freedom, so no
        // variance warning mixes with the one under test.
        const Step s = RunStored(call, 4, Array{c.signal, c.signal}, Array{1.0}, 0.01, &cov,
                                 CalibrationModel::kZeroLin);
        EXPECT_EQ(s.x, c.signal);
        const std::string warning = Utf8(s.warning);
        if (c.warned) {
            EXPECT_EQ(warning, "Calculated concentration below zero.");
            EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10003, {}}}));
        } else {
            EXPECT_EQ(warning, "");
            EXPECT_TRUE(call.Messages().empty());
        }
    }
    BodyCall call;
    // Both warnings apply here. The texts are appended in the order of the messages, and the
    // trailing space of the first one separates them.
    const Step s = RunStored(call, 2, Array{-0.5}, Array{1.0}, -1, nullptr, CalibrationModel::kZeroLin);
    EXPECT_EQ(Utf8(s.warning), "No variance available. Calculated concentration below zero.");
    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10002, {}}, {0, 10003, {}}}));
}

// Identical replicates on an exact calibration: both variances are 0, so the
// Welch-Satterthwaite degrees of freedom are 0/0; the half-width is 0.
TEST_F(SampleStep, BothVariancesZeroGiveAZeroHalfWidth) {
    const Matrix cov = MatrixOf({{0.5, -0.1}, {-0.1, 0.05}});
    // Three replicates have a variance of 0 of their own; the single signal has to take it from
    // the calibration, where varc 0 counts as available, unlike -1.
    for (const Array& ym : {Array{5, 5, 5}, Array{5}}) {
        SCOPED_TRACE(ym.Count());
        BodyCall call;
        const Step s = RunStored(call, 5, ym, Array{1, 2}, 0, &cov, CalibrationModel::kLin);
        EXPECT_EQ(s.x, 2);
        EXPECT_EQ(s.stdm, 0);
        EXPECT_EQ(s.stdc, 0);
        ASSERT_EQ(s.t.defined, 1);
        EXPECT_TRUE(std::isfinite(s.t.value));
        const DefinedDouble Std = s.Std();
        EXPECT_EQ(Std.defined, 1);
        EXPECT_EQ(Std.value, 0);
    }
}

// A stored calibration with fewer residual degrees of freedom than one
// (ncal - k < 1) has no usable calibration variance; the most negative ncal
// must not wrap round to a large count.
TEST_F(SampleStep, StoredCalibrationWithoutResidualDegreesOfFreedom) {
    const Matrix cov = MatrixOf({{0.5, -0.1}, {-0.1, 0.05}});
    // The line has two coefficients, so 2 is the largest count that fails: 2 - 2 = 0. Subtracting
    // 2 from the smallest int in 32-bit arithmetic could wrap to 2147483646 and look like ample
    // data.
    for (int ncal : {2, 1, 0, -3, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(ncal);
        {
            BodyCall call;
            const Step s = RunStored(call, ncal, Array{4.9, 5.1, 5.3}, Array{1, 2}, 0.04, &cov, CalibrationModel::kLin);
            EXPECT_EQ(s.stdc, 0);
            ASSERT_EQ(s.t.defined, 1);
            // Only the three replicates contribute, which leaves 3 - 1 = 2 degrees of freedom.
            EXPECT_EQ(s.t.value, GetTQuantile(2, call.table));
            EXPECT_EQ(s.Std().defined, 1);
            EXPECT_TRUE(std::isfinite(s.Std().value));
            EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10001, {}}}));
        }
        {
            // A single signal would normally borrow the calibration variance, but that is ruled
            // out despite varc 0.04 and a valid matrix, so the result is 10002 and not the guessed
            // case 10000.
            BodyCall call;
            const Step s = RunStored(call, ncal, Array{5.0}, Array{1, 2}, 0.04, &cov, CalibrationModel::kLin);
            EXPECT_EQ(s.Std().defined, 0);
            EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10002, {}}}));
        }
    }
}

TEST_F(SampleStep, AvailableVarianceWithoutCovarianceIsTheContainersText) {
    BodyCall call;
    // Five points on two coefficients leave 3 degrees of freedom and varc is not negative, so the
    // covariance is really read and its absence surfaces as the container's own exception.
    EXPECT_EQ(ThrownText([&] { RunStored(call, 5, Array{5.0, 5.2}, Array{1, 2}, 0.04, nullptr, 2); }),
              "COneBasedMatrix::IsEqualColumnSize() invalid pointer");
    // A 1 by 1 matrix fits a one-coefficient model, not the two coefficients passed here.
    const Matrix wrongSize{Array{1.0}};
    EXPECT_EQ(ThrownText([&] { RunStored(call, 5, Array{5.0, 5.2}, Array{1, 2}, 0.04, &wrongSize, 2); }),
              "COneBasedNumericArray::DotProduct() input tensors have incompatible shapes");
}

// At the vertex of a curved calibration the slope is 0, and both variance
// terms would divide by it: refused with 20002 naming the model. The slope
// counts as zero when its two terms (the linear coefficient and the
// curvature term) cancel at 15 digits, which holds in every unit of x and of
// the signals; a slope that is merely small in the caller's units is a slope.
// Each case starts Newton at the point itself, where it has converged.
TEST_F(SampleStep, ASlopeLostInItsOwnTermsIsRefusedInEveryUnit) {
    struct Case {
        const char* what;
        int model;
        Array fit;  // in units where the point is x = 1
        double y;   // the signal there
        double x;
        const char* refused;  // the model's name, or null for a result
    } cases[] = {
        {"2x - x^2 at its vertex", CalibrationModel::kZeroQuadr, {2, -1}, 1, 1, "\"0quadr\""},
        {"1 + 2x - x^2 at its vertex", CalibrationModel::kQuadr, {1, 2, -1}, 2, 1, "\"quadr\""},
        {"4x - x^4 at its vertex", CalibrationModel::kZeroNlin, {4, -1}, 3, 1, "\"0nlin\""},
        {"0.5 + 4x - x^4 at its vertex", CalibrationModel::kNlin, {0.5, 4, -1}, 3.5, 1, "\"nlin\""},
        {"2x - x^2 beside its vertex", CalibrationModel::kZeroQuadr, {2, -1}, 0.75, 0.5, nullptr},
        {"2x - x^2 close to its vertex", CalibrationModel::kZeroQuadr, {2, -1}, 1 - 1e-12, 1 - 1e-6, nullptr},
        {"a rising curve whose terms are small", CalibrationModel::kZeroQuadr, {1e-20, 1e-20}, 2e-20, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The power of x behind each coefficient.
        std::vector<int> powers;
        switch (c.model) {
            case CalibrationModel::kZeroQuadr: powers = {1, 2}; break;
            case CalibrationModel::kQuadr: powers = {0, 1, 2}; break;
            case CalibrationModel::kZeroNlin: powers = {1, 4}; break;
            default: powers = {0, 1, 4}; break;
        }
        for (double xUnit : {1e-9, 1e-3, 1.0, 1e3, 1e9}) {
            for (double signalUnit : {1e-6, 1.0, 1e6}) {
                SCOPED_TRACE(::testing::Message() << c.what << ", x x " << xUnit << ", signals x " << signalUnit);
                // The same function in the other units.
                Array fit(c.fit);
                for (int j = 1; j <= fit.Count(); ++j)
                    fit[j] = c.fit[j] * signalUnit / std::pow(xUnit, powers[j - 1]);
                BodyCall call;
                Step s;
                const Array ym{c.y * signalUnit};
                const int thrown = ThrownNumber([&] {
                    CalCrvSmpl(6, ym, call.table, fit, -1, nullptr, c.model, c.x * xUnit, 0, s.x, s.stdm, s.stdc,
                               s.t, s.warning, call.messages, call.debug);
                });
                if (c.refused != nullptr) {
                    EXPECT_EQ(thrown, 20002);
                    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20002, {c.refused}}}));
                } else {
                    EXPECT_EQ(thrown, -1);
                    EXPECT_TRUE(Close(s.x, c.x * xUnit, 1e-9));
                }
            }
        }
    }
}

TEST_F(SampleStep, ErrorsOfTheInversionPassThrough) {
    BodyCall call;
    EXPECT_EQ(ThrownNumber([&] { RunStored(call, 5, Array{1.0}, Array{1, 2}, -1, nullptr, 7); }), 20001);
    // The inversion fails before any variance is looked at, so its error is the only message
    // although varc is -1.
    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20001, {"\"linint\""}}}));
}

TEST_F(SampleStep, DebugLineOfItsBit) {
    BodyCall call;
    // Bit 16 alone switches this line on; the second call sets both neighbouring bits and must
    // stay silent.
    RunStored(call, 2, Array{4.0}, Array{0, 2}, -1, nullptr, CalibrationModel::kLin, 1 << 16);
    EXPECT_EQ(call.DebugLines(),
              (std::vector<std::string>{"varm,varc,devm,devc,stud,errmsg={-1.000000000000000, -1.000000000000000, "
                                        "0.0, 0.0, NA, \"No variance available. \"}"}));
    BodyCall quiet;
    RunStored(quiet, 2, Array{4.0}, Array{0, 2}, -1, nullptr, CalibrationModel::kLin, (1 << 15) | (1 << 17));
    EXPECT_TRUE(quiet.DebugLines().empty());
}

TEST(ConfidenceHalfWidth, DefinedOnlyForADefinedQuantileAndAFiniteResult) {
    // The two terms add as variances under the root: 2 * sqrt(0.5 + 0.5) = 2.
    EXPECT_EQ(ConfidenceHalfWidth(DefinedDouble{1, 2.0}, 0.5, 0.5).value, 2.0);
    EXPECT_EQ(ConfidenceHalfWidth(DefinedDouble{1, 2.0}, 0.5, 0.5).defined, 1);
    EXPECT_EQ(ConfidenceHalfWidth(DefinedDouble{0, 2.0}, 0.5, 0.5).defined, 0);
    // The sum is -0.25, which has no real root, so the result is undefined even though the
    // quantile is defined.
    EXPECT_EQ(ConfidenceHalfWidth(DefinedDouble{1, 2.0}, -0.5, 0.25).defined, 0);
    EXPECT_EQ(ConfidenceHalfWidth(DefinedDouble{1, kNaN}, 0.5, 0.5).defined, 0);
}

}  // namespace
