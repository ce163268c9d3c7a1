// The exports CalibrationCurve, CalibrationCurveCal and CalibrationCurveSmpl:
// the split into calibration and sample step, linear interpolation, the
// messages of the result, the debug lines and the nesting of the test-output
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "fit_test_support.h"
#include "method_test_support.h"
#include "test_support.h"

namespace {

using fit_test::Utf8;
using Values = std::vector<double>;

using Msg = calibration_test::ResultMessage;
using calibration_test::DebugOf;
using calibration_test::MessagesOf;
using calibration_test::WriteCatalogue;

using method_test::ArrayOf;
using CurvePtr = method_test::CalibrationCurvePtr;
using CalPtr = method_test::CalibrationCurveCalPtr;
using SmplPtr = method_test::CalibrationCurveSmplPtr;

// Wraps the raw result in an owning pointer, so each test frees it on leaving scope. The sizes of
// x and y are passed separately, which lets a test hand over arrays of different length. With
// flags at 0 neither debug lines nor records are requested.
CurvePtr Curve(const Values& ym, const Values& x, const Values& y, int model, int weighted, int flags = 0) {
    return CurvePtr(CalibrationCurve(ym.data(), static_cast<int>(ym.size()), x.data(), static_cast<int>(x.size()),
                                     y.data(), static_cast<int>(y.size()), model, weighted, flags));
}
CalPtr Cal(const Values& x, const Values& y, int model, int weighted, int flags = 0) {
    return CalPtr(CalibrationCurveCal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()),
                                      model, weighted, flags));
}
// The sample step from a stored calibration result.
SmplPtr SmplFrom(const CalibrationCurveCalResult* cal, const Values& ym, int ncal, int model, int weighted,
                 int flags = 0) {
    // Fit and covariance are passed as pointers into cal, so cal must stay alive during the call.
    // The number of standards is not taken from cal; the caller supplies it as ncal and must give
    // the count used for the calibration.
    return SmplPtr(CalibrationCurveSmpl(ym.data(), static_cast<int>(ym.size()), cal->GetFit(), cal->GetFitNumber(),
                                        cal->GetVarc(), cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), ncal,
                                        model, weighted, flags));
}
// Takes a hand-written fit instead of a stored one, so a test can set slope, variance and
// covariance independently of any calibration. Weighting is fixed to 0.
SmplPtr Smpl(const Values& ym, const Values& fit, double varc, const double* const* cov, int rows, int columns,
             int ncal, int model, int flags = 0) {
    return SmplPtr(CalibrationCurveSmpl(ym.data(), static_cast<int>(ym.size()), fit.data(),
                                        static_cast<int>(fit.size()), varc, cov, rows, columns, ncal, model, 0,
                                        flags));
}

class CurveExports : public method_test::CleanSettings {};

Values Scaled(const Values& values, double unit) {
    Values out(values);
    for (double& v : out) v *= unit;
    return out;
}

// Eight standards with a replicate at x = 1. The signals rise with x, and the sample signals near
// 8.6 used below fall between 7.30 (x = 3) and 9.96 (x = 4), so they are inside the calibrated
// range.
const Values kX{0.5, 1, 1, 2, 3, 4, 5, 6};
const Values kY{1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70};

// A stored calibration handed to the sample step gives exactly the result of
// the one-call method.
TEST_F(CurveExports, CalibrationThenSampleEqualsTheWholeMethod) {
    // Model 7, the linear interpolation, is left out because its calibration step aborts and
    // leaves nothing to hand on; see LinearInterpolationCannotBeStored.
    for (int model = 1; model <= 6; ++model) {
        for (int weighted : {0, 1}) {
            // Three replicates bring a variance of their own, while a single signal leaves only
            // the calibration variance. Both ways to a half-width have to agree between the two
            // routes.
            for (const Values& ym : {Values{8.52, 8.71, 8.60}, Values{8.6}}) {
                SCOPED_TRACE(::testing::Message() << "model " << model << " weighted " << weighted << " samples "
                                                  << ym.size());
                const CurvePtr whole = Curve(ym, kX, kY, model, weighted);
                const CalPtr cal = Cal(kX, kY, model, weighted);
                ASSERT_EQ(whole->HasAborted(), 0);
                ASSERT_EQ(cal->HasAborted(), 0);
                const SmplPtr smpl = SmplFrom(cal.get(), ym, static_cast<int>(kX.size()), model, weighted);
                ASSERT_EQ(smpl->HasAborted(), 0);
                // Compared exactly, not within a tolerance: both routes must do the same
                // arithmetic on the same numbers, so even a difference in the last bit is a
                // failure.
                EXPECT_EQ(smpl->GetRes(), whole->GetRes());
                // Without this check two undefined half-widths would also compare equal, and the
                // comparison of the values would show nothing.
                EXPECT_EQ(smpl->GetStd()->defined, 1);
                EXPECT_EQ(smpl->GetStd()->defined, whole->GetStd()->defined);
                EXPECT_EQ(smpl->GetStd()->value, whole->GetStd()->value);
                EXPECT_EQ(cal->GetR2()->value, whole->GetR2()->value);
                EXPECT_EQ(ArrayOf(cal->GetFung(), cal->GetFungNumber()),
                          ArrayOf(whole->GetFung(), whole->GetFungNumber()));
                EXPECT_EQ(MessagesOf(smpl.get()), MessagesOf(whole.get()));
                // The covariance has one row per fitted parameter, whatever the model.
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber());
            }
        }
    }
}

TEST_F(CurveExports, StraightLineWithReplicates) {
    // The standards lie exactly on y = 1 + 2x and the samples average 5, so the result is (5 - 1)
    // / 2 = 2. Bit 1 requests the debug lines of the whole method.
    const CurvePtr r = Curve({5.0, 5.1, 4.9}, {1, 2, 3}, {3, 5, 7}, 2, 0, 1 << 1);
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_TRUE(fit_test::Close(r->GetRes(), 2, 1e-14));
    EXPECT_EQ(r->GetStd()->defined, 1);
    // The standards fit the line exactly, so the scatter of the samples 4.9 to 5.1 is what makes
    // the half-width clearly positive.
    EXPECT_GT(r->GetStd()->value, 0);
    const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
    // Four coefficients come back although the line has two: intercept first, then slope, and the
    // unused places are filled with 0.
    ASSERT_EQ(fung.size(), 4u);
    EXPECT_TRUE(fit_test::Close(fung[0], 1, 1e-14));
    EXPECT_TRUE(fit_test::Close(fung[1], 2, 1e-14));
    EXPECT_EQ(fung[2], 0);
    EXPECT_EQ(fung[3], 0);
    EXPECT_TRUE(MessagesOf(r.get()).empty());
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 3u);
    // One debug entry can span several lines joined by CR LF, so the count of three above is a
    // count of entries, not of lines.
    EXPECT_EQ(debug[0],
              "ym={5.000000000000000, 5.100000000000000, 4.900000000000000}\r\n"
              "xcal0={1.000000000000000, 2.000000000000000, 3.000000000000000}\r\n"
              "ycal0={3.000000000000000, 5.000000000000000, 7.000000000000000}\r\nmodel=\"lin\"");
    // A match of rfind at position 0 means "starts with". Only the labels are checked, because the
    // variance of an exact fit may be 0 or a rounding remainder.
    EXPECT_EQ(debug[1].rfind("varc=", 0), 0u);
    EXPECT_NE(debug[1].find(";  Sqrt[varc]="), std::string::npos);
    // The warning text is empty, so the line starts with the variances.
    EXPECT_EQ(debug[2].rfind("stdm=", 0), 0u);
    // The expected ending is built from the returned numbers with the library's own string
    // conversion, so the trace must show the very values the caller receives.
    const std::string tail = "\r\nres=" + Utf8(CBasicString<char16_t>(r->GetRes())) + "+/- " +
                             Utf8(CBasicString<char16_t>(r->GetStd()->value));
    EXPECT_EQ(debug[2].substr(debug[2].size() - tail.size()), tail);
}

TEST_F(CurveExports, LinearInterpolationFitsTheWindowLine) {
    const Values x{1, 2, 3, 4, 5};
    const Values y{1.1, 2.0, 2.9, 4.2, 5.0};
    // The samples average 3.5, which lies between the signals 2.9 and 4.2. The line through these
    // two standards has slope 1.3 and intercept 2.9 - 3 * 1.3 = -1, hence x = (3.5 + 1) / 1.3,
    // about 3.46.
    const CurvePtr r = Curve({3.4, 3.6, 3.5}, x, y, 7, 0);
    ASSERT_EQ(r->HasAborted(), 0);
    // The line through (3, 2.9) and (4, 4.2).
    EXPECT_TRUE(fit_test::Close(r->GetRes(), 4.5 / 1.3, 1e-13));
    const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
    ASSERT_EQ(fung.size(), 4u);
    EXPECT_TRUE(fit_test::Close(fung[0], -1.0, 1e-13));
    EXPECT_TRUE(fit_test::Close(fung[1], 1.3, 1e-13));
    EXPECT_EQ(r->GetR2()->defined, 1);
    // R2 describes the two points of the window, not all five standards. A line through two points
    // meets both, so it is 1.
    EXPECT_TRUE(fit_test::Close(r->GetR2()->value, 1, 1e-14));
    // Two points: no calibration variance; three samples give one.
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10001"}}));
    EXPECT_EQ(r->GetStd()->defined, 1);
}

TEST_F(CurveExports, LinearInterpolationAboveEveryStandardExtrapolates) {
    // The signal 6.0 is above the highest standard, 5.0. The line through the two highest
    // standards has slope 0.8 and is continued to 4 + (6.0 - 4.2) / 0.8 = 6.25.
    const CurvePtr r = Curve({6.0}, {1, 2, 3, 4, 5}, {1.1, 2.0, 2.9, 4.2, 5.0}, 7, 0, 1 << 1);
    ASSERT_EQ(r->HasAborted(), 0);
    // The two highest standards: (4, 4.2) and (5, 5.0).
    EXPECT_TRUE(fit_test::Close(r->GetRes(), 4 + 1.8 / 0.8, 1e-13));
    // The order counts: first the extrapolation, then the missing variance. A single sample and a
    // two-point line give no variance at all, so the half-width is undefined, yet both messages
    // have type 0 and the result stands.
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10004"}, {0, "10002"}}));
    EXPECT_EQ(r->GetStd()->defined, 0);
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 3u);
    // The warning texts are strung together without a separator, so "used." and "No variance"
    // touch. The messages above hold bare numbers, while the trace spells the warnings out.
    EXPECT_EQ(debug[2].rfind("Y-sample not inside y range. Calibration type= linear interpolation. Extrapolation "
                             "used.No variance available. stdm=",
                             0),
              0u);
    EXPECT_NE(debug[0].find("model=\"linint\""), std::string::npos);
}

TEST_F(CurveExports, CalibrationWithoutResidualVarianceHasAnEmptyCovariance) {
    // Two points for two parameters leave no residual degrees of freedom. The variance is then
    // reported as -1, a marker and not a measured value, while the fit itself is still complete.
    const CalPtr r = Cal({1, 3}, {2, 7}, 2, 0, 1 << 2);
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetVarc(), -1);
    // An empty covariance is a non-null pointer with 0 rows and 0 columns. After an abort the
    // pointer is null instead, so callers should go by the row count before reading.
    EXPECT_NE(r->GetCov(), nullptr);
    EXPECT_EQ(r->GetCovRows(), 0);
    EXPECT_EQ(r->GetCovColumns(), 0);
    EXPECT_EQ(r->GetFitNumber(), 2);
    // The trace takes the root of the marker as it stands, which is why NaN appears here.
    EXPECT_EQ(DebugOf(r.get()), (std::vector<std::string>{"varc=-1.000000000000000;  Sqrt[varc]=NaN"}));
}

TEST_F(CurveExports, LinearInterpolationCannotBeStored) {
    // Interpolation chooses its two standards by the sample signal, which this step does not
    // receive, so there is no single fit to store.
    const CalPtr r = Cal({1, 2, 3}, {1, 2, 3}, 7, 0);
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, "20005"}, {1, "20005"}}));
    EXPECT_EQ(r->GetFit(), nullptr);
    EXPECT_EQ(r->GetFitNumber(), 0);
    EXPECT_EQ(r->GetCov(), nullptr);
    EXPECT_EQ(r->GetCovRows(), 0);
    EXPECT_EQ(r->GetFung(), nullptr);
    EXPECT_EQ(r->GetR2()->defined, 0);
    // The value of an undefined number is 0 too, so a reader has to look at defined to tell it
    // from a real zero.
    EXPECT_EQ(r->GetR2()->value, 0);
}

TEST_F(CurveExports, SampleStepRefusesModelsItCannotInvert) {
    calibration_test::TempDir dir;
    const std::string catalogue = dir.File("messages.txt");
    // A catalogue line is the message number, a semicolon and the text, in which $PARAM1 marks the
    // place of the parameter.
    WriteCatalogue(catalogue, "20001;Model $PARAM1 cannot be used\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    // The covariance is passed as an array of row pointers. This one matches the two-parameter
    // fit, which leaves the model as the only reason for refusal.
    const double row1[] = {1, 0};
    const double row2[] = {0, 1};
    const double* cov[] = {row1, row2};
    struct Case {
        int model;
        // The quotes belong to the model name that is filled in. Model 0 has an empty name without
        // quotes, which leaves two spaces in a row.
        const char* text;
    } cases[] = {{7, "Model \"linint\" cannot be used"}, {0, "Model  cannot be used"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const SmplPtr r = Smpl({5.0}, {1, 2}, 0.1, cov, 2, 2, 5, c.model);
        EXPECT_EQ(r->HasAborted(), 1);
        // The first message has its parameter filled in; the second repeats the number's text with
        // the placeholder untouched.
        EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, c.text}, {1, "Model $PARAM1 cannot be used"}}));
    }
}

TEST_F(CurveExports, SampleStepWithoutAnyVariance) {
    // The variance -1 tells the step that no covariance is needed, so a null pointer is accepted.
    // One sample adds no variance either, and what remains is the bare result (5 - 1) / 2 = 2. Bit
    // 3 is the trace of this step.
    const SmplPtr r = Smpl({5.0}, {1, 2}, -1, nullptr, 0, 0, 2, 2, 1 << 3);
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetRes(), 2);
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10002"}}));
    // Both variance terms print as 0.0 although neither exists; the missing half-width shows only
    // as NA.
    EXPECT_EQ(DebugOf(r.get()), (std::vector<std::string>{"No variance available. stdm=0.0, stdc=0.0\r\n"
                                                          "res=2.000000000000000+/- NA"}));
}

// A stored calibration that claims a variance but brings no covariance.
TEST_F(CurveExports, SampleStepWithAVarianceButNoCovarianceIsAborted) {
    // Unlike the marker -1 in the previous test, a variance of 0.1 requires a covariance, and 0
    // rows cannot provide it. This error is recorded once, not twice.
    const SmplPtr r = Smpl({5.0, 5.2}, {1, 2}, 0.1, nullptr, 0, 0, 5, 2);
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, "30001"}}));
}

// An exact calibration (residual variance exactly 0) and identical replicate
// signals: both variance terms are 0 and so is the half-width.
TEST_F(CurveExports, ExactDataWithIdenticalReplicatesHasAZeroHalfWidth) {
    // All four points lie on y = 2x. One parameter leaves three degrees of freedom, so the
    // residual variance is a true 0 and not the marker -1.
    const Values x{1, 1, 3, 3};
    const Values y{2, 2, 6, 6};
    ASSERT_EQ(Cal(x, y, 1, 0)->GetVarc(), 0);
    // Three equal signals have a sample variance of 0, and a single signal has none. In both cases
    // the calibration variance of 0 is enough to keep the half-width defined.
    for (const Values& ym : {Values{2, 2, 2}, Values{2}}) {
        SCOPED_TRACE(ym.size());
        const CurvePtr r = Curve(ym, x, y, 1, 0);
        ASSERT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(r->GetRes(), 1);
        EXPECT_EQ(r->GetStd()->defined, 1);
        EXPECT_EQ(r->GetStd()->value, 0);
    }
}

TEST_F(CurveExports, StandardsAndSignalsOfDifferentCountsAreRefused) {
    calibration_test::TempDir dir;
    const std::string catalogue = dir.File("messages.txt");
    WriteCatalogue(catalogue, "30000;Failure: $PARAM1\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    // Model 2 goes through the fit and model 7 through the interpolation first; both routes must
    // notice three x values against two signals.
    for (int model : {2, 7}) {
        SCOPED_TRACE(model);
        const CurvePtr r = Curve({5.0}, {1, 2, 3}, {1, 2}, model, 0);
        EXPECT_EQ(r->HasAborted(), 1);
        ASSERT_EQ(r->GetMessagesNumber(), 1);
        // Only the start of the text is compared, so the rest of the wording can change without
        // breaking the test.
        EXPECT_EQ(Utf8(r->GetMessages()[0].text).rfind("Failure: The calibration x values", 0), 0u);
    }
}

TEST_F(CurveExports, OnlyOneCountsAsWeighted) {
    const Values ym{8.6, 8.7};
    const CurvePtr unweighted = Curve(ym, kX, kY, 4, 0);
    // A weighting flag of 2 must behave like 0, not like "any nonzero value".
    const CurvePtr two = Curve(ym, kX, kY, 4, 2);
    const CurvePtr weighted = Curve(ym, kX, kY, 4, 1);
    EXPECT_EQ(two->GetRes(), unweighted->GetRes());
    EXPECT_EQ(two->GetStd()->value, unweighted->GetStd()->value);
    // Shows that weighting changes the result for these data at all; otherwise the two equalities
    // above would prove nothing.
    EXPECT_NE(weighted->GetRes(), unweighted->GetRes());
}

TEST_F(CurveExports, AnErrorAbortsWithItsNumberTwice) {
    // Three standards at the same x offer one distinct value for a line with two parameters.
    const CurvePtr r = Curve({5.0}, {1, 1, 1}, {1, 2, 3}, 2, 0);
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, "20000"}, {1, "20000"}}));
    EXPECT_EQ(r->GetFung(), nullptr);
    EXPECT_EQ(r->GetFungNumber(), 0);
    EXPECT_EQ(r->GetStd()->defined, 0);
    EXPECT_EQ(r->GetR2()->defined, 0);

    // The same kind of input has its own number under interpolation, since no window between two
    // different x values can be formed.
    const CurvePtr interpolation = Curve({5.0}, {2, 2, 2}, {1, 2, 3}, 7, 0);
    EXPECT_EQ(MessagesOf(interpolation.get()), (std::vector<Msg>{{1, "20003"}, {1, "20003"}}));
    // With every x at 0 the sum of the squared x is 0 and the slope through the origin cannot be
    // determined. This error is recorded once.
    const CurvePtr solver = Curve({5.0}, {0, 0, 0}, {1, 2, 3}, 1, 0);
    EXPECT_EQ(MessagesOf(solver.get()), (std::vector<Msg>{{1, "20004"}}));
}

// No sample signal: refused (one 30000 with the reason) before any fit, so
// even a calibration that the fit would refuse with another number, and the
// fit's own debug line (bit 15), never appear.
TEST_F(CurveExports, NoSampleSignalIsRefusedBeforeAnyFit) {
    calibration_test::TempDir dir;
    const std::string catalogue = dir.File("messages.txt");
    WriteCatalogue(catalogue, "30000;Failure: $PARAM1\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    const double ignored = 5.0;
    struct Case {
        const char* what;
        Values x, y;
        int model;
        const double* ym;  // with the count 0
    } cases[] = {
        {"straight line", {1, 2, 3}, {3, 5, 7}, 2, nullptr},
        {"through the origin, an array of no values", {1, 2, 3}, {3, 5, 7}, 1, &ignored},
        {"curved", kX, kY, 6, nullptr},
        {"interpolation over equal x (else 20003)", {2, 2, 2}, {1, 2, 3}, 7, nullptr},
        {"too few distinct x (else 20000 of the fit)", {1, 1, 1}, {1, 2, 3}, 2, nullptr},
        {"equal signals (else 20002 of the fit)", {1, 2, 3}, {4, 4, 4}, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CurvePtr r(CalibrationCurve(c.ym, 0, c.x.data(), static_cast<int>(c.x.size()), c.y.data(),
                                          static_cast<int>(c.y.size()), c.model, 0, 1 << 15));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()),
                  (std::vector<Msg>{{1, "Failure: CalibrationCurve: there is no sample signal."}}));
        EXPECT_TRUE(DebugOf(r.get()).empty());
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetStd()->defined, 0);
    }
    const double row1[] = {1, 0};
    const double row2[] = {0, 1};
    const double* cov[] = {row1, row2};
    for (int model : {2, 7}) {
        SCOPED_TRACE(model);
        const SmplPtr smpl = Smpl({}, {1, 2}, 0.1, cov, 2, 2, 5, model);
        EXPECT_EQ(smpl->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(smpl.get()),
                  (std::vector<Msg>{{1, "Failure: CalibrationCurveSmpl: there is no sample signal."}}));
        EXPECT_EQ(smpl->GetStd()->defined, 0);
    }
}

// A calibration without sensitivity is refused with 20002 naming the model,
// by the fit, whatever the unit of the signals and of x: equal signals (a
// line with an intercept, a curve with a constant term), zero signals through
// the origin, a flat interpolation window. Before, equal signals left a slope
// of rounding noise whose refusal hung on its size (below 1e-14), so that the
// same flat data in other units gave a concentration of order 1e16, and a
// sound calibration in amperes over ng/L was refused.
TEST_F(CurveExports, ACalibrationWithoutSensitivityIsRefusedInEveryUnit) {
    calibration_test::TempDir dir;
    const std::string catalogue = dir.File("messages.txt");
    WriteCatalogue(catalogue, "20002;No result for model $PARAM1\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    struct WholeCase {
        const char* what;
        Values ym, x, y;
        int model;
        const char* name;
    } whole[] = {
        {"equal signals, straight line", {0.7, 0.71}, {1, 2, 3, 4, 5}, {0.7, 0.7, 0.7, 0.7, 0.7}, 2, "\"lin\""},
        {"signals equal at 15 digits", {0.7, 0.71}, {1, 2, 3}, {0.7, 0.7 * (1 + 3e-16), 0.7}, 2, "\"lin\""},
        {"equal signals, quadratic", {0.7, 0.71}, {1, 2, 3, 4}, {0.7, 0.7, 0.7, 0.7}, 4, "\"quadr\""},
        {"equal signals, fourth power", {0.7, 0.71}, {1, 2, 3, 4}, {0.7, 0.7, 0.7, 0.7}, 6, "\"nlin\""},
        {"zero signals through the origin", {0.0, 0.1}, {1, 2, 3}, {0, 0, 0}, 1, "\"0lin\""},
        {"zero signals, quadratic through the origin", {0.1}, {1, 2, 3}, {0, 0, 0}, 3, "\"0quadr\""},
        {"zero signals, fourth power through the origin", {0.1}, {1, 2, 3}, {0, 0, 0}, 5, "\"0nlin\""},
        {"equal signals in the interpolation window", {0.7}, {1, 2, 3}, {0.7, 0.7, 0.7}, 7, "\"lin\""},
    };
    for (const WholeCase& c : whole) {
        for (double signalUnit : {1e-6, 1.0, 1e6}) {
            for (double xUnit : {1e-9, 1.0, 1e9}) {
                SCOPED_TRACE(::testing::Message() << c.what << ", signals x " << signalUnit << ", x x " << xUnit);
                const Values ym = Scaled(c.ym, signalUnit);
                const Values x = Scaled(c.x, xUnit);
                const Values y = Scaled(c.y, signalUnit);
                const std::vector<Msg> refused{{1, std::string("No result for model ") + c.name},
                                               {1, "No result for model $PARAM1"}};
                for (int weighted : {0, 1}) {
                    const CurvePtr r = Curve(ym, x, y, c.model, weighted);
                    EXPECT_EQ(r->HasAborted(), 1);
                    EXPECT_EQ(MessagesOf(r.get()), refused);
                    EXPECT_EQ(r->GetStd()->defined, 0);
                    if (c.model == 7) continue;
                    // The calibration step alone refuses the same: no slope of
                    // rounding noise is stored for a later sample step.
                    const CalPtr cal = Cal(x, y, c.model, weighted);
                    EXPECT_EQ(cal->HasAborted(), 1);
                    EXPECT_EQ(MessagesOf(cal.get()), refused);
                    EXPECT_EQ(cal->GetFit(), nullptr);
                }
            }
        }
    }
    // Through the origin, equal signals are a rising line, not a flat one.
    for (int model : {1, 3, 5}) {
        SCOPED_TRACE(model);
        const CurvePtr r = Curve({0.7}, {1, 2, 3, 4}, {0.7, 0.7, 0.7, 0.7}, model, 0);
        EXPECT_EQ(r->HasAborted(), 0);
        EXPECT_GT(r->GetRes(), 0);
    }
}

// Where only a stored fit is given, a straight line's slope counts as zero
// only when it is zero in every unit: exactly 0. A small slope is a slope
// (its x unit may be small). The curved models: SampleStep tests.
TEST_F(CurveExports, AStoredSlopeCountsAsZeroOnlyWhenItIsZeroInEveryUnit) {
    calibration_test::TempDir dir;
    const std::string catalogue = dir.File("messages.txt");
    WriteCatalogue(catalogue, "20002;No result for model $PARAM1\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    struct StoredCase {
        Values ym, fit;
        int model;
        const char* name;  // null: a result
    } stored[] = {
        {{2.0}, {1, 0.0}, 2, "\"lin\""},
        {{2.0}, {0.0}, 1, "\"0lin\""},
        {{2.0}, {1, 5e-17}, 2, nullptr},
        {{2.0}, {1, -9.9e-15}, 2, nullptr},
        {{2.0}, {2e-300}, 1, nullptr},
    };
    for (const StoredCase& c : stored) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " fit " << c.fit.back());
        const SmplPtr r = Smpl(c.ym, c.fit, -1, nullptr, 0, 0, 5, c.model);
        EXPECT_EQ(r->HasAborted(), c.name != nullptr ? 1 : 0);
        if (c.name != nullptr) {
            EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, std::string("No result for model ") + c.name},
                                                             {1, "No result for model $PARAM1"}}));
        } else {
            EXPECT_TRUE(std::isfinite(r->GetRes()));
        }
    }
}

TEST_F(CurveExports, EachBodyTracesOnlyWithItsOwnBit) {
    const Values ym{8.6, 8.7};
    // The whole method also calibrates and evaluates the sample, yet the bits 2 and 3 of the
    // separate steps stay without effect there; its own trace is bit 1.
    EXPECT_TRUE(DebugOf(Curve(ym, kX, kY, 2, 0, (1 << 2) | (1 << 3)).get()).empty());
    EXPECT_EQ(DebugOf(Cal(kX, kY, 2, 0, (1 << 1) | (1 << 3)).get()).size(), 0u);
    EXPECT_EQ(DebugOf(Cal(kX, kY, 2, 0, 1 << 2).get()).size(), 1u);
    // The routines below the bodies have their own bits.
    EXPECT_EQ(DebugOf(Curve(ym, kX, kY, 2, 0, (1 << 15) | (1 << 16)).get()).size(), 3u);
}

// ---------------------------------------------------------------------------
// Test-output records.

using calibration_test::RecordHead;
// Returns the routine names with their nesting depth. depthAtEnd receives the number of braces
// still open at the end, so 0 means that the record was closed.
std::vector<RecordHead> RecordHeads(const std::string& content, int& depthAtEnd) {
    return calibration_test::RecordHeadsOf(content, depthAtEnd);
}

class CurveRecords : public method_test::MethodExports {
protected:
    void SetUp() override {
        MethodExports::SetUp();
        // Stops here if there is no directory. A fatal failure in SetUp also keeps the test body
        // from running, so no test continues without a place for its records.
        ASSERT_FALSE(m_dir.path().empty());
        Records();
    }
};

TEST_F(CurveRecords, WholeMethodWithInterpolationNestsEveryRoutine) {
    // Flag bit 0 turns on the test-output record. The sample mean of 3.5 selects the window from x
    // = 3 to x = 4.
    const CurvePtr r = Curve({3.4, 3.6}, {1, 2, 3, 4, 5}, {1.1, 2.0, 2.9, 4.2, 5.0}, 7, 0, 1);
    ASSERT_EQ(r->HasAborted(), 0);
    int depth = -1;
    const std::string content = Content();
    // The heads follow the order of the calls. The interpolation comes first, because its window
    // is the input of the calibration, and the sample step is last; getfit and getx are one level
    // deeper than their callers.
    EXPECT_EQ(RecordHeads(content, depth),
              (std::vector<RecordHead>{{"CalibrationCurve", 0}, {"getInterpolation", 1}, {"CalCrvCal", 1},
                                       {"getfit", 2}, {"CalCrvSmpl", 1}, {"getx", 2}}));
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(content.front(), '{');
    EXPECT_EQ(content.back(), '}');
    // The head names the caller's model, the window works with the line.
    EXPECT_NE(content.find("\"linint\", False},{"), std::string::npos);
    EXPECT_NE(content.find("{{3.000000000000000, 4.000000000000000}, {2.900000000000000, 4.200000000000000}, "
                           "\"lin\", \"\"}"),
              std::string::npos);
}

TEST_F(CurveRecords, CalibrationAndSampleSteps) {
    // Two points are chosen so that the stored result carries the variance marker, which the
    // sample step below has to take over.
    const CalPtr cal = Cal({1, 3}, {2, 7}, 2, 1, 1);
    int depth = -1;
    std::string content = Content();
    // Called alone, the step is the outermost record, but CalCrvCal and getfit are nested below it
    // just as in the whole method.
    EXPECT_EQ(RecordHeads(content, depth),
              (std::vector<RecordHead>{{"CalibrationCurveCal", 0}, {"CalCrvCal", 1}, {"getfit", 2}}));
    EXPECT_EQ(depth, 0);
    // No covariance without residual degrees of freedom; weighted is "True".
    EXPECT_NE(content.find(", -1.000000000000000, NULL, "), std::string::npos);
    EXPECT_NE(content.find("\"lin\", True},{"), std::string::npos);

    // After this call the content shows the record of the sample step alone; the heads of the
    // calibration before it are no longer there.
    const SmplPtr smpl = SmplFrom(cal.get(), {4.5, 4.6}, 2, 2, 1, 1);
    content = Content();
    EXPECT_EQ(RecordHeads(content, depth),
              (std::vector<RecordHead>{{"CalibrationCurveSmpl", 0}, {"CalCrvSmpl", 1}, {"getx", 2}}));
    EXPECT_EQ(depth, 0);
    // The marker -1 from the stored calibration arrives here as a warning text. The two samples
    // still supply a variance of their own.
    EXPECT_NE(content.find("\"No calibration variance available. \"}"), std::string::npos);
}

TEST_F(CurveRecords, AnErrorLeavesTheRecordOpen) {
    // The abort happens before any inner routine is entered, so the record holds a single head.
    const CalPtr cal = Cal({1, 2, 3}, {1, 2, 3}, 7, 0, 1);
    ASSERT_EQ(cal->HasAborted(), 1);
    int depth = -1;
    const std::string content = Content();
    EXPECT_EQ(RecordHeads(content, depth), (std::vector<RecordHead>{{"CalibrationCurveCal", 0}}));
    EXPECT_GT(depth, 0);
    // The inputs have been written and the next brace opened when the error strikes. Nothing
    // closes it afterwards, so a reader of these files must expect unbalanced braces after an
    // abort.
    EXPECT_EQ(content.substr(content.size() - 2), ",{");
}

TEST_F(CurveRecords, WithoutBitZeroNothingIsWritten) {
    // Bit 1 asks for debug lines, and those travel inside the result. Without bit 0 the record
    // file is not even created.
    const CurvePtr r = Curve({8.6}, kX, kY, 2, 0, 1 << 1);
    EXPECT_FALSE(calibration_test::FileExists(m_path));
}

}  // namespace
